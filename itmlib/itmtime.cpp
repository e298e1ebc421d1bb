// Time values. Each one belongs to an owner, which keeps its time values in
// an interface (under "time" in its extension) together with the time base
// they share. A value is kept in the measure of its unit: ms (or samples) for
// fixed units, ticks for the others; the other measure is derived at the
// time base's tempo when asked. Scheduling uses a scheduler clock for fixed
// units and a time-base clock for the others. Used on the owner's scheduler
// thread.

#include "kiv/itmtime.h"

#include "core/internal/callcast.h"
#include "core/internal/sched.h"
#include "itmlib/itm.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/clock.h"
#include "kiv/hashtab.h"
#include "kiv/itmclock.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <vector>

// Holds a time value with its unit and runs its owner's task when the time comes. time_setvalue
// parses atoms into the value, and time_schedule then picks one of two clocks by the
// TIME_FLAGS_FIXED bit, which follows the unit last parsed. With TIME_FLAGS_USEQUEUE a firing
// clock goes through time_tick, which runs the task and keeps the state of limited schedules;
// without it the clocks call the task directly. Values of one owner share the time base held in
// its itm_interface, so transport_set moves them together. Attribute accessors reach a value by
// looking its attribute name up in that interface.
struct _timeobject {
    object ob;
    double ticks;
    // Used while the unit is fixed, except for samples, which fixed_ms converts from the samples
    // field each time.
    double ms;
    double samples;
    double lookahead;  // stored negated
    symbol *unit;
    symbol *attrname;
    // Mixes the caller's options with state: parse_into rewrites TIME_FLAGS_FIXED and
    // TIME_FLAGS_BBUSOURCE at each successful parse.
    long flags;
    object *owner;
    t_clock *clock;
    t_itmclock *itmclock;
    method ticktask;
    symbol *eventlist;
    symbol *listenattr;
    double next;  // next allowed time of a limited schedule (ms or ticks)
    // Remembered by time_schedule_limit so that time_tick can work out the next allowed time with
    // the same grid.
    t_timeobject *quantize;
    char deferflag;
    // Set while this object is attached to the time base; time_class_free and transport_set detach
    // on the strength of it.
    char attached;
    // Set while a limited schedule waits for its clock; further time_schedule_limit calls are
    // dropped until time_tick or time_stop clears it.
    char pending;
    // The bars, beats and units as parsed, meaningful while TIME_FLAGS_BBUSOURCE is set;
    // timesig_changed converts them again.
    long bars, beats, units;
    symbol *clocksym;
    void *obex;
};

namespace {

// The owner's time values by attribute name and the time base they use.
struct itm_interface {
    object ob;
    t_hashtab *values;
    t_itm *tb;
};

kivclass *g_time_class = nullptr;
kivclass *g_interface_class = nullptr;

symbol *sym(const char *s) { return gensym(s); }

// Gives back the time base reference that interface_get took, or the one transport_set put in its
// place.
void interface_free(itm_interface *i)
{
    if (i->values)
        hashtab_chuck(i->values);
    itm_dereference(i->tb);
}

// Finds the interface in the owner's extension. With create false a missing one gives null, so
// lookups and the freeing of a value do not bring one into being.
itm_interface *interface_get(object *owner, bool create)
{
    object *found = nullptr;
    if (object_obex_lookup(owner, sym("time"), &found) == 0 && found)
        return (itm_interface *)found;
    if (!create)
        return nullptr;
    itm_interface *i = (itm_interface *)object_alloc(g_interface_class);
    if (!i)
        return nullptr;
    i->values = hashtab_new(0);
    // Entries are held as references: a value's life ends through time_free, and time_class_free
    // takes its key out of the table.
    hashtab_flags(i->values, CONTAINER_FLAG_REFERENCE);
    i->tb = itm_getfromarg(owner, sym(""));
    itm_reference(i->tb);
    object_obex_store(owner, sym("time"), (object *)i);
    return i;
}

// Read afresh at each use instead of being cached in the value, so a change made by transport_set
// reaches all of the owner's values at once. Without an interface or time base the global one
// serves.
t_itm *tb_of(t_timeobject *x)
{
    itm_interface *i = x->owner ? interface_get(x->owner, false) : nullptr;
    return i && i->tb ? i->tb : itm_getglobal();
}

t_scheduler *scheduler_of(t_timeobject *x) { return scheduler_fromobject(x->owner); }

double scheduler_now(t_timeobject *x)
{
    double t = 0;
    scheduler_gettime(scheduler_of(x), &t);
    return t;
}

bool fixed(const t_timeobject *x) { return (x->flags & TIME_FLAGS_FIXED) != 0; }

void run_ticktask(t_timeobject *x)
{
    if (x->ticktask)
        as_fn<void (*)(object *, long)>(x->ticktask)(x->owner, x->deferflag);
}

// The listened attribute always holds the value in ms.
void refresh_listened(t_timeobject *x)
{
    if (!x->listenattr || !x->owner)
        return;
    atom a;
    atom_setfloat(&a, time_getms(x));
    object_attr_setvalueof(x->owner, x->listenattr, 1, &a);
}

// Reads a new value; a failed parse keeps the old one. Answers 0 or -1.
long parse_into(t_timeobject *x, long argc, atom *argv)
{
    // Everything is parsed into locals first, so the early returns below leave the value
    // untouched.
    t_itm *tb = tb_of(x);
    double ticks = 0, ms = 0;
    symbol *unit = nullptr;
    long bbu[3] = {0, 0, 0};
    char given = 0;
    // Only the options that restrict the input go to the parser, not the state bits or the
    // scheduling options.
    long pflags = x->flags & (TIME_FLAGS_LOCATION | TIME_FLAGS_TICKSONLY | TIME_FLAGS_FIXEDONLY |
                              TIME_FLAGS_POSITIVE);
    if (itm_parse(tb, argc, argv, pflags, &ticks, &ms, &unit, bbu, &given) != 0)
        return -1;
    if (fixed(x) && ticks < 0 && ms < 0)
        return -1;
    x->ticks = ticks;
    x->ms = ms;
    x->unit = unit;
    if (itm_isunitfixed(unit)) {
        x->flags |= TIME_FLAGS_FIXED;
        // The sample count is kept as the source, so the duration follows the sampling rate: 44100
        // samples last 1000 ms at 44100 Hz but 918.75 ms at 48000 Hz.
        if (unit == sym("samples"))
            x->samples = itm_mstosamps(tb, ms);
    } else {
        x->flags &= ~TIME_FLAGS_FIXED;
    }
    // Keeps the musical form so that a time signature change can recompute the ticks; any other
    // form clears the bit, and timesig_changed then leaves the value alone.
    if (given) {
        x->flags |= TIME_FLAGS_BBUSOURCE;
        x->bars = bbu[0];
        x->beats = bbu[1];
        x->units = bbu[2];
    } else {
        x->flags &= ~TIME_FLAGS_BBUSOURCE;
    }
    return 0;
}

// With TIME_FLAGS_CHECKSCHEDULE the owner decides, by answering "canschedule" for this attribute
// name. A failed call counts as a refusal.
bool may_schedule(t_timeobject *x)
{
    if (!(x->flags & TIME_FLAGS_CHECKSCHEDULE))
        return true;
    atom a, result = {};
    atom_setsym(&a, x->attrname);
    if (object_method_typed(x->owner, sym("canschedule"), 1, &a, &result) != 0)
        return false;
    return atom_getlong(&result) != 0;
}

// The delay in ticks after `value` that lands on the quantize grid.
double quantized(t_timeobject *, t_itm *tb, double value, t_timeobject *q)
{
    double grid = q ? time_getticks(q) : 0;
    // No quantize value, or one of zero length, leaves the delay as it is; this also keeps the
    // division below from dividing by zero.
    if (grid == 0)
        return value;
    // The target is rounded as a position on the transport, not as a delay, so the result depends
    // on where the transport is now.
    double p = itm_getticks(tb) + value;
    double r = p / grid;
    double n = std::trunc(r);
    double f = r - n;
    // Moves up to the next grid line when more than 0.49 of a step past one, or when the delay is
    // shorter than the grid, since rounding down could then land in the past. With grid 480 at
    // position 1000, a delay of 480 aims at 1480 and goes back to 1440, giving 440. A delay of 100
    // aims at 1100 and goes up to 1440, also giving 440.
    double d = (f > 0.49 || (f > 0 && grid > value)) ? (n + 1) * grid - p : n * grid - p;
    double answer = value + d;
    return answer < 0 ? value - d : answer;
}

void arm_ticks(t_timeobject *x, t_itm *tb, double delay, t_timeobject *q)
{
    // The clock receives the grid in whole ticks, with the fraction cut off, while the delay keeps
    // its fraction. Without a quantize value the grid is 0.
    long grid = q ? itm_tolong(std::trunc(time_getticks(q))) : 0;
    itmclock_delay(x->itmclock, tb, x->eventlist, delay, grid);
}

double fixed_ms(t_timeobject *x)
{
    if (x->unit == sym("samples"))
        return itm_sampstoms(tb_of(x), x->samples);
    return x->ms;
}

// A bars.beats.units value is recomputed in the new signature, unless it is a
// position the transport has already passed.
void timesig_changed(t_timeobject *x)
{
    if (!(x->flags & TIME_FLAGS_BBUSOURCE))
        return;
    t_itm *tb = tb_of(x);
    char position = (char)(x->flags & TIME_FLAGS_LOCATION);
    // The flag tells positions from durations, both here and in the conversion below; the check
    // for having been passed applies to positions alone.
    if (position) {
        long bars = 0, beats = 0;
        double units = 0;
        itm_tickstobarbeatunits(tb, &bars, &beats, &units, 1, itm_getticks(tb));
        // Compares bars first, then beats, then units, a later field counting only when the
        // earlier ones are equal. With the transport at 3 1 0, a value of 2 4 0 has been passed
        // although its beat is higher; a value of exactly 3 1 0 has not and is recomputed.
        bool passed = bars != x->bars     ? bars > x->bars
                      : beats != x->beats ? beats > x->beats
                                          : units > (double)x->units;
        if (passed)
            return;
    }
    double ticks = 0;
    itm_barbeatunitstoticks(tb, x->bars, x->beats, &ticks, position, (double)x->units);
    x->ticks = ticks;
    x->ms = itm_tickstoms(tb, ticks);
    // A permanent value is armed again at its new ticks. For others a clock already set keeps its
    // old tick, and the new length counts from the next time_schedule.
    if (fixed(x))
        refresh_listened(x);
    else if (x->flags & TIME_FLAGS_PERMANENT)
        time_schedule(x, nullptr);
}

// Messages from senders other than the current time base are ignored. A changed attribute of the
// time base, such as its tempo, can alter the ms of a value kept in ticks, so the listened
// attribute is written again.
void *time_notify(t_timeobject *x, symbol *, symbol *msg, void *sender, void *)
{
    if (!x || sender != (void *)tb_of(x))
        return nullptr;
    if (msg == sym("attr_modified"))
        refresh_listened(x);
    else if (msg == sym("timesigchanged"))
        timesig_changed(x);
    return nullptr;
}

void time_class_free(t_timeobject *x)
{
    // The name leaves the owner's table first, so time_getnamed cannot return an object that is
    // being freed.
    if (x->owner) {
        if (itm_interface *i = interface_get(x->owner, false))
            if (i->values)
                hashtab_chuckkey(i->values, x->attrname);
    }
    // The detach needs the time base the value was attached to, which is the interface's current
    // one because transport_set moves attachments along with it.
    if (x->attached)
        object_detach_byptr(x, tb_of(x));
    if (x->clock)
        clock_free(x->clock);
    if (x->itmclock)
        itmclock_free(x->itmclock);
}

// Runs its body once. g_time_class serves as the guard and is set last, after both classes are
// registered.
void time_initclass()
{
    if (g_time_class)
        return;
    itm_initclass();
    kivclass *i = class_new("itm_interface", nullptr, as_method(interface_free),
                            (long)sizeof(itm_interface), nullptr, 0);
    class_register(sym("nobox"), i);
    g_interface_class = i;
    kivclass *c = class_new("time", nullptr, as_method(time_class_free), (long)sizeof(t_timeobject),
                            nullptr, 0);
    // Gives time values an extension of their own, which time_new needs to store the scheduler
    // under "#S".
    class_obexoffset_set(c, (long)offsetof(t_timeobject, obex));
    class_addmethod(c, as_method(time_notify), "notify", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    g_time_class = c;
}

}  // namespace

KIV_EXPORT t_timeobject *time_new(object *owner, symbol *attrname, method ticktask, long flags)
{
    if (!owner)
        return nullptr;
    time_initclass();
    // The interface comes before the object, so a failure here leaves no half-made time value
    // behind.
    itm_interface *iface = interface_get(owner, true);
    if (!iface)
        return nullptr;
    t_timeobject *x = (t_timeobject *)object_alloc(g_time_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->attrname = attrname ? attrname : sym("");
    x->ticktask = ticktask;
    x->flags = flags;
    x->unit = (flags & TIME_FLAGS_TICKSONLY) ? sym("ticks") : sym("ms");
    x->eventlist = sym("");
    x->clocksym = sym("");
    t_scheduler *sched = scheduler_fromobject(owner);
    object_obex_store(x, sym("#S"), (object *)sched);
    // Without this flag neither clock exists: time_schedule and time_now then do nothing, and
    // time_schedule_limit can only run the task at once or drop the call.
    if (flags & TIME_FLAGS_USECLOCK) {
        bool queue = flags & TIME_FLAGS_USEQUEUE;
        // With a queue the clocks call time_tick on the value itself, which passes the defer flag
        // on and advances the limit. Otherwise they call the task on the owner directly. Both
        // clocks get the same target and task, so a unit change does not alter who is called.
        void *target = queue ? (void *)x : (void *)owner;
        method task = queue ? as_method(time_tick) : ticktask;
        x->clock = clock_new_withscheduler(target, task, sched);
        x->itmclock =
            itmclock_new(target, x, task, nullptr, (flags & TIME_FLAGS_PERMANENT) ? 1 : 0);
    }
    hashtab_storeflags(iface->values, x->attrname, (object *)x, CONTAINER_FLAG_REFERENCE);
    return x;
}

KIV_EXPORT void time_free(t_timeobject *x)
{
    if (x)
        object_free(x);
}

KIV_EXPORT long time_setvalue(t_timeobject *x, symbol *s, long argc, atom *argv)
{
    if (!x)
        return -1;
    std::vector<atom> atoms;
    // A message selector other than "list" is part of the value: a message 4n arrives as the
    // selector with no arguments and becomes the single atom 4n.
    if (s && s != sym("list") && s->name[0]) {
        atom first;
        atom_setsym(&first, s);
        atoms.push_back(first);
    }
    for (long i = 0; i < argc && argv; i++)
        atoms.push_back(argv[i]);
    // On failure the old value, its schedule and the listened attribute all stay as they were.
    if (parse_into(x, (long)atoms.size(), atoms.empty() ? nullptr : atoms.data()) != 0)
        return -1;
    // Permanent values arm themselves when set; others wait for the owner to call time_schedule.
    if ((x->flags & TIME_FLAGS_PERMANENT) && may_schedule(x))
        time_schedule(x, nullptr);
    refresh_listened(x);
    return 0;
}

KIV_EXPORT long time_getvalue(t_timeobject *x, long *argc, atom **argv)
{
    if (!x)
        return -1;
    return itm_format(tb_of(x), x->flags, x->unit, argc, argv, time_getms(x), time_getticks(x));
}

// A fixed value is converted at the tempo of the moment, so its answer in ticks may differ between
// calls without the value having changed.
KIV_EXPORT double time_getticks(t_timeobject *x)
{
    if (!x)
        return 0;
    return fixed(x) ? itm_mstoticks(tb_of(x), fixed_ms(x)) : x->ticks;
}

KIV_EXPORT double time_getms(t_timeobject *x)
{
    if (!x)
        return 0;
    return fixed(x) ? fixed_ms(x) : itm_tickstoms(tb_of(x), x->ticks);
}

KIV_EXPORT long time_isfixedunit(t_timeobject *x) { return x && fixed(x) ? 1 : 0; }

KIV_EXPORT symbol *time_getunit(t_timeobject *x) { return x ? x->unit : nullptr; }

// Treats the value as the length of a repeating cycle on the transport. Fixed units have no place
// on it and give 0 for all three results; each output pointer may be null.
KIV_EXPORT void time_getphase(t_timeobject *x, double *phase, double *slope, double *ticks)
{
    double ph = 0, sl = 0, tk = 0;
    if (x && !fixed(x)) {
        t_itm *tb = tb_of(x);
        tk = itm_getticks(tb);
        // With a length of 480 ticks at position 1200 the remainder is 240, so the phase is 0.5. A
        // zero length keeps phase 0 and avoids the division.
        if (x->ticks != 0)
            ph = std::fmod(tk, x->ticks) / x->ticks;
        // The slope is the phase gained per sample, and 0 while the transport stands still. A
        // cycle lasting 22050 samples gives 1/22050.
        if (slope && itm_getstate(tb)) {
            double samples = itm_mstosamps(tb, itm_tickstoms(tb, x->ticks));
            sl = samples > 0 ? 1.0 / samples : 0;
        }
    }
    if (phase)
        *phase = ph;
    if (slope)
        *slope = sl;
    if (ticks)
        *ticks = tk;
}

KIV_EXPORT double time_calcquantize(t_timeobject *x, t_itm *tb, t_timeobject *q)
{
    if (!x)
        return 0;
    return quantized(x, tb ? tb : tb_of(x), time_getticks(x), q);
}

// A fixed value becomes a plain delay and q has no effect on it. In ticks, a permanent location is
// set at its absolute position, while everything else counts from the transport's present one.
KIV_EXPORT void time_schedule(t_timeobject *x, t_timeobject *q)
{
    if (!x)
        return;
    if (fixed(x)) {
        if (x->clock)
            clock_fdelay(x->clock, fixed_ms(x));
        return;
    }
    if (!x->itmclock)
        return;
    t_itm *tb = tb_of(x);
    if ((x->flags & TIME_FLAGS_PERMANENT) && (x->flags & TIME_FLAGS_LOCATION))
        itmclock_set(x->itmclock, tb, x->eventlist, x->ticks);
    else
        arm_ticks(x, tb, q ? quantized(x, tb, x->ticks, q) : x->ticks, q);
}

// Like time_schedule with a length of zero. In ticks with a grid of 480 at position 1000, the task
// is due 440 ticks later, at 1440; at position 960, already on the grid, the delay is 0. A
// permanent location is set at tick 0, not at its own position.
KIV_EXPORT void time_now(t_timeobject *x, t_timeobject *q)
{
    if (!x)
        return;
    if (fixed(x)) {
        if (x->clock)
            clock_fdelay(x->clock, 0);
        return;
    }
    if (!x->itmclock)
        return;
    t_itm *tb = tb_of(x);
    if ((x->flags & TIME_FLAGS_PERMANENT) && (x->flags & TIME_FLAGS_LOCATION))
        itmclock_set(x->itmclock, tb, x->eventlist, 0);
    else
        arm_ticks(x, tb, q ? quantized(x, tb, 0, q) : 0, q);
}

// Clears both clocks because the unit may have changed since one was armed. The next allowed time
// is kept, so stopping does not shorten a running limit.
KIV_EXPORT void time_stop(t_timeobject *x)
{
    if (!x)
        return;
    if (x->clock)
        clock_unset(x->clock);
    if (x->itmclock)
        itmclock_unset(x->itmclock);
    x->pending = 0;
}

// Lets the task run at most once per interval and folds early calls into one delayed run. With 100
// ms, a call at 1000 runs at once and sets the next time to 1100; a call at 1030 arms the clock
// for 70 ms, and one at 1050 is dropped. When time_tick then runs at 1100 it moves the next time
// to 1200.
KIV_EXPORT void time_schedule_limit(t_timeobject *x, t_timeobject *q)
{
    if (!x || x->pending)
        return;
    if (fixed(x)) {
        double now = scheduler_now(x);
        if (now >= x->next) {
            x->next = now + fixed_ms(x);
            run_ticktask(x);
            x->pending = 0;
        } else if (x->clock) {
            clock_fdelay(x->clock, x->next - now);
            x->pending = 1;
        }
        return;
    }
    t_itm *tb = tb_of(x);
    double pos = itm_getticks(tb);
    double v = q ? quantized(x, tb, x->ticks, q) : x->ticks;
    x->quantize = q;
    // The next time can lie no more than one interval ahead unless the transport has jumped back.
    // With next at 5000, position 0 and an interval of 480, it is pulled to 0 and the task runs
    // now instead of waiting for tick 5000.
    if (x->next > pos + v)
        x->next = pos;
    if (pos >= x->next) {
        run_ticktask(x);
        x->next = pos + v;
        x->pending = 0;
    } else if (x->itmclock) {
        arm_ticks(x, tb, x->next - pos, q);
        x->pending = 1;
    }
}

KIV_EXPORT void time_tick(t_timeobject *x)
{
    if (!x)
        return;
    // The pending mark is still set here, so a time_schedule_limit call made from inside the task
    // for a limited run returns at once.
    run_ticktask(x);
    // Only a limited run starts a new interval, counted from the present time; ticks from
    // time_schedule or time_now leave the limit alone.
    if (x->pending) {
        if (fixed(x)) {
            x->next = scheduler_now(x) + fixed_ms(x);
        } else {
            t_itm *tb = tb_of(x);
            double v = x->quantize ? quantized(x, tb, x->ticks, x->quantize) : x->ticks;
            x->next = itm_getticks(tb) + v;
        }
    }
    x->pending = 0;
}

KIV_EXPORT void time_listen(t_timeobject *x, symbol *attribute, long flags)
{
    if (!x || !x->owner)
        return;
    itm_interface *iface = interface_get(x->owner, false);
    if (!iface || !iface->tb)
        return;
    // A null attribute keeps the one already listened to, so a call can renew the attachment
    // without naming it again.
    if (attribute)
        x->listenattr = attribute;
    // With TIME_FLAGS_LISTENTICKS a fixed value is not attached, as tempo changes do not alter its
    // ms. The attached mark also prevents a second attachment.
    bool skip = (flags & TIME_FLAGS_LISTENTICKS) && fixed(x);
    if (!x->attached && !skip && object_attach_byptr(x, iface->tb) == 0)
        x->attached = 1;
    refresh_listened(x);
}

KIV_EXPORT void time_setclock(t_timeobject *x, symbol *name)
{
    if (!x)
        return;
    // Without a "setclock" object the scheduler's own clock serves, so the
    // clock keeps the time it has left.
    double remaining = -1;
    // A remaining time of -1 stands for no clock to arm again, so an idle clock is not started by
    // this call.
    if (x->clock && clock_isset(x->clock))
        remaining = clock_getfiretime(x->clock) - scheduler_now(x);
    x->clocksym = name ? name : sym("");
    if (remaining >= 0)
        clock_fdelay(x->clock, remaining);
}

KIV_EXPORT void time_setdefer(t_timeobject *x, long on)
{
    if (x)
        x->deferflag = on ? 1 : 0;
}

// Takes effect at the next scheduling, since a set clock keeps its own record of its list. The
// name matters to permanent clocks; the others go into the time base's regular list whatever it
// is.
KIV_EXPORT void time_seteventlist(t_timeobject *x, symbol *name)
{
    if (x)
        x->eventlist = name ? name : sym("");
}

// Unlike tb_of this does not fall back to the global time base: null means the owner has no
// interface yet.
KIV_EXPORT t_itm *time_getitm(t_timeobject *x)
{
    itm_interface *i = x && x->owner ? interface_get(x->owner, false) : nullptr;
    return i ? i->tb : nullptr;
}

// The answer is borrowed: it stays the owner's to free and is valid until time_free.
KIV_EXPORT t_timeobject *time_getnamed(object *owner, symbol *attrname)
{
    itm_interface *i = owner ? interface_get(owner, false) : nullptr;
    object *found = nullptr;
    if (!i || !attrname || hashtab_lookup(i->values, attrname, &found) != 0)
        return nullptr;
    return (t_timeobject *)found;
}

// ---- Time attributes of a class ------------------------------------------------

namespace {

// The time value behind a companion attribute ("lookahead", "defer",
// "transport", "eventlist"): its "timeobj" attribute names the time attribute.
t_timeobject *companion_value(object *owner, void *attr)
{
    symbol *name = ((t_attr *)attr)->name;
    long count = 0;
    atom *names = nullptr;
    t_timeobject *x = nullptr;
    if (object_attr_attr_getvalueof(owner, name, sym("timeobj"), &count, &names) == 0 && count > 0)
        x = time_getnamed(owner, atom_getsym(names));
    sysmem_freeptr(names);
    return x;
}

// The getters call this even when they found no time value, so their caller receives a default,
// such as 0 or an empty name, and not an error.
long one_value(long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return -4;
    *count = 1;
    return 0;
}

long lookahead_get(object *owner, void *attr, long *count, atom **atoms)
{
    t_timeobject *x = companion_value(owner, attr);
    if (one_value(count, atoms) != 0)
        return -4;
    atom_setfloat(*atoms, x ? -x->lookahead : 0.0);
    return 0;
}

long lookahead_set(object *owner, void *attr, long count, atom *atoms)
{
    t_timeobject *x = companion_value(owner, attr);
    if (!x || count < 1 || !atoms)
        return -1;
    // Negated on the way in and again in lookahead_get, so a setting of 20 is held as -20 and read
    // back as 20.
    x->lookahead = -atom_getfloat(atoms);
    return 0;
}

long defer_get(object *owner, void *attr, long *count, atom **atoms)
{
    t_timeobject *x = companion_value(owner, attr);
    if (one_value(count, atoms) != 0)
        return -4;
    atom_setfloat(*atoms, x ? (double)x->deferflag : 0.0);
    return 0;
}

long defer_set(object *owner, void *attr, long count, atom *atoms)
{
    t_timeobject *x = companion_value(owner, attr);
    if (!x || count < 1 || !atoms)
        return -1;
    time_setdefer(x, atom_getfloat(atoms) != 0);
    return 0;
}

long eventlist_get(object *owner, void *attr, long *count, atom **atoms)
{
    t_timeobject *x = companion_value(owner, attr);
    if (one_value(count, atoms) != 0)
        return -4;
    atom_setsym(*atoms, x ? x->eventlist : sym(""));
    return 0;
}

long eventlist_set(object *owner, void *attr, long count, atom *atoms)
{
    t_timeobject *x = companion_value(owner, attr);
    if (!x)
        return -1;
    time_seteventlist(x, count > 0 && atoms ? atom_getsym(atoms) : sym(""));
    return 0;
}

// The time base belongs to the owner, not to one value, so no time value is looked up and the
// attribute argument goes unused.
long transport_get(object *owner, void *, long *count, atom **atoms)
{
    itm_interface *i = owner ? interface_get(owner, false) : nullptr;
    if (one_value(count, atoms) != 0)
        return -4;
    symbol *name = i && i->tb ? itm_getname(i->tb) : sym("");
    // The default time base is shown by the name that selects it.
    if (name == sym("internal") || name == sym("__masterclock__"))
        name = sym("<default>");
    atom_setsym(*atoms, name);
    return 0;
}

// Moves all of the owner's time values to the named time base: each one's
// time-base clock is unset and the owner asked to "reschedule" it there.
long transport_set(object *owner, void *, long count, atom *atoms)
{
    itm_interface *i = owner ? interface_get(owner, true) : nullptr;
    if (!i)
        return -1;
    symbol *name = count > 0 && atoms ? atom_getsym(atoms) : sym("");
    t_itm *next = itm_getfromarg(owner, name);
    if (!next)
        return -1;
    // The new time base is referenced before the comparison, and the reference is given back when
    // nothing changes; otherwise it passes to the interface.
    itm_reference(next);
    t_itm *old = i->tb;
    if (next == old) {
        itm_dereference(next);
        return 0;
    }
    // The values are collected before anything is moved, so the loops below do not walk the table
    // while the owner's "reschedule" method runs.
    std::vector<t_timeobject *> values;
    long n = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(i->values, &n, &keys) == 0) {
        for (long k = 0; k < n; k++)
            if (t_timeobject *x = time_getnamed(owner, keys[k]))
                values.push_back(x);
        sysmem_freeptr(keys);
    }
    for (t_timeobject *x : values) {
        if (x->itmclock)
            itmclock_unset(x->itmclock);
        // A value that listens to its time base listens to the new one.
        if (x->attached && old) {
            object_detach_byptr(x, old);
            x->attached = object_attach_byptr(x, next) == 0 ? 1 : 0;
        }
    }
    // The switch falls between the two loops: clocks and attachments must leave the old base
    // first, and "reschedule" must already find the new one through tb_of.
    i->tb = next;
    for (t_timeobject *x : values) {
        object_method(owner, sym("reschedule"), x);
        refresh_listened(x);
    }
    // Released last, because the detaching above still needed the old time base.
    itm_dereference(old);
    return 0;
}

// The "timeobj" attribute stored here is what companion_value reads to get from, say, "lookahead"
// back to the time attribute it serves.
void add_companion(kivclass *c, symbol *timeattr, const char *name, const char *type, method get,
                   method set)
{
    class_addattr(c, (object *)attribute_new(name, sym(type), 0, get, set));
    atom a;
    atom_setsym(&a, timeattr);
    class_attr_addattr_atoms(c, sym(name), "timeobj", sym("symbol"), 0, 1, &a);
}

void add_attrattr_sym(kivclass *c, symbol *attr, const char *name, const char *value)
{
    atom a;
    atom_setsym(&a, sym(value));
    class_attr_addattr_atoms(c, attr, name, sym("symbol"), 0, 1, &a);
}

void add_attrattr_syms(kivclass *c, symbol *attr, const char *name,
                       std::initializer_list<const char *> values)
{
    std::vector<atom> atoms;
    for (const char *v : values) {
        atom a;
        atom_setsym(&a, sym(v));
        atoms.push_back(a);
    }
    class_attr_addattr_atoms(c, attr, name, sym("symbol"), 0, (long)atoms.size(), atoms.data());
}

}  // namespace

// The value is found by attribute name, so the owner must have called time_new with the same name;
// otherwise this answers -1.
KIV_EXPORT long time_attr_getvalue(object *owner, void *attr, long *count, atom **atoms)
{
    t_timeobject *x = owner && attr ? time_getnamed(owner, ((t_attr *)attr)->name) : nullptr;
    if (!x || !count || !atoms)
        return -1;
    return time_getvalue(x, count, atoms);
}

KIV_EXPORT long time_attr_setvalue(object *owner, void *attr, long count, atom *atoms)
{
    t_timeobject *x = owner && attr ? time_getnamed(owner, ((t_attr *)attr)->name) : nullptr;
    if (!x)
        return -1;
    return time_setvalue(x, nullptr, count, atoms);
}

KIV_EXPORT long class_time_addattr(kivclass *c, const char *attrname, const char *attrlabel,
                                   long flags)
{
    if (!c || !attrname || !attrname[0])
        return -1;
    symbol *name = sym(attrname);
    // Reading and writing go through the two accessors, because the value lives in the time object
    // and not in a field of the owner.
    long err = class_addattr(c, (object *)attr_offset_array_new(
                                    attrname, sym("atom"), 10, 0, as_method(time_attr_getvalue),
                                    as_method(time_attr_setvalue), 0, 0));
    if (err != 0)
        return err;
    add_attrattr_sym(c, name, "style", "time");
    if (attrlabel && attrlabel[0])
        add_attrattr_sym(c, name, "label", attrlabel);
    // These lists only describe the attribute; what is accepted is decided by the flags given to
    // time_new, which parse_into hands to the parser. The two sets of flags should therefore
    // agree.
    if (flags & TIME_FLAGS_TICKSONLY)
        add_attrattr_syms(c, name, "units", {"ticks", "bars.beats.units", "notevalues"});
    else if (flags & TIME_FLAGS_FIXEDONLY)
        add_attrattr_syms(c, name, "units", {"ms", "hh:mm:ss", "hz", "samples"});
    else
        add_attrattr_syms(
            c, name, "units",
            {"ms", "hh:mm:ss", "ticks", "bars.beats.units", "notevalues", "hz", "samples"});
    add_attrattr_sym(c, name, "category", "Timing");
    if (flags & TIME_FLAGS_LOOKAHEAD) {
        add_companion(c, name, "lookahead", "float64", as_method(lookahead_get),
                      as_method(lookahead_set));
        add_attrattr_sym(c, sym("lookahead"), "label", "Lookahead");
        atom on;
        atom_setlong(&on, 1);
        class_attr_addattr_atoms(c, sym("lookahead"), "invisible", sym("long"), 0, 1, &on);
    }
    if (flags & TIME_FLAGS_USEQUEUE) {
        add_companion(c, name, "defer", "float64", as_method(defer_get), as_method(defer_set));
        add_attrattr_sym(c, sym("defer"), "label", "Defer");
        add_attrattr_sym(c, sym("defer"), "style", "onoff");
        add_attrattr_sym(c, sym("defer"), "category", "Timing");
    }
    if (flags & TIME_FLAGS_TRANSPORT) {
        add_companion(c, name, "transport", "symbol", as_method(transport_get),
                      as_method(transport_set));
        add_attrattr_sym(c, sym("transport"), "label", "Transport");
        add_attrattr_sym(c, sym("transport"), "category", "Timing");
    }
    if (flags & TIME_FLAGS_EVENTLIST) {
        add_companion(c, name, "eventlist", "symbol", as_method(eventlist_get),
                      as_method(eventlist_set));
        add_attrattr_sym(c, sym("eventlist"), "label", "Event List");
        add_attrattr_sym(c, sym("eventlist"), "category", "Timing");
    }
    return 0;
}

// Reflects the unit at the moment of the call. time_setvalue does not call it, so the owner has to
// do so again after the unit may have changed.
KIV_EXPORT void time_enable_attributes(t_timeobject *x)
{
    if (!x || !x->owner)
        return;
    // Fixed units do not follow a transport, so quantizing and choosing one
    // mean nothing for them.
    long disabled = fixed(x) ? 1 : 0;
    object_attr_setdisabled(x->owner, sym("quantize"), disabled);
    object_attr_setdisabled(x->owner, sym("transport"), disabled);
}
