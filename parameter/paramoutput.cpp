// A parameter's value in both directions. From the owner: the owner sets its
// "valueof", which becomes the host-side automation value. Towards the owner:
// the automation value, moved by ramps and combined with the modulation
// value, is clipped, stepped, limited in rate, possibly deferred to the main
// thread, and written back into the owner, which is told through
// "setvalueof". Stored-only, Blob and File parameters also keep the last
// value atoms as their blob value.
//
// Threads: values arrive on the main thread, the scheduler and host threads.
// The write into the owner is made under the parameter's `lock`;
// `output_busy` and `defer_pending` change only by atomic adds; the setting
// states live in the calling thread's event contexts, so one thread's
// re-entry guard never blocks another thread.

#include "parameter/paramhub.h"
#include "parameter/paramobject.h"

#include "core/internal/attranswer.h"  // the parameter of an owner, read on every change
#include "core/internal/sched.h"       // whether the update-limit clock is set

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <algorithm>
#include <cmath>

namespace {

symbol *sym_valueof()
{
    static symbol *const s = gensym("valueof");
    return s;
}

symbol *sym_parameter()
{
    static symbol *const s = gensym("_parameter");
    return s;
}

symbol *sym_lval()
{
    static symbol *const s = gensym("parameter_lval");
    return s;
}

symbol *sym_mval()
{
    static symbol *const s = gensym("parameter_mval");
    return s;
}

// A setting state of p on this thread for the lifetime of the guard. Its
// record lives in the guard: a value change opens one on every pass, and a
// record of the shared pool would cost a compare-and-swap on memory every
// thread touches. The record is made current and put back directly, which
// is what a begin and an end do, without claiming or releasing a pool slot.
class SettingState
{
public:
    SettingState(t_param_object *p, long code)
    {
        record_.kind = PARAM_EVENTCONTEXT_KIND;
        record_.variant = code;
        record_.detail = 0;
        record_.object = &p->ob;
        record_.inuse = 0;
        record_.previous = eventcontext_set(&record_);
    }
    ~SettingState() { eventcontext_set(record_.previous); }
    SettingState(const SettingState &) = delete;
    SettingState &operator=(const SettingState &) = delete;

private:
    t_eventcontext record_;
};

// Holds p's lock for a scope: a value set on one thread is taken, output
// and read back before another thread's set of the same parameter.
class Locked
{
public:
    explicit Locked(t_param_object *p) : p_(p) { param_lock_enter(&p_->lock); }
    ~Locked() { param_lock_exit(&p_->lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    t_param_object *p_;
};

// Restores a flag of p when the call that set it returns, by any path.
class FlagFor
{
public:
    FlagFor(char &flag, char value) : flag_(flag) { flag_ = value; }
    ~FlagFor() { flag_ = 0; }
    FlagFor(const FlagFor &) = delete;
    FlagFor &operator=(const FlagFor &) = delete;

private:
    char &flag_;
};

double clip_to(double x, double lo, double hi)
{
    if (!(x > lo))
        return lo;
    return std::min(x, hi);
}

double span(const t_param_object *p)
{
    double lo = param_object_lo(p), hi = param_object_hi(p);
    return hi - lo;
}

double to_normalised(const t_param_object *p, double linear)
{
    double w = span(p);
    return w != 0 ? (linear - param_object_lo(p)) / w : 0;
}

// The owner's "valueof" read as one number (0 without atoms).
double owner_value(t_param_object *p)
{
    long n = 0;
    atom *v = nullptr;
    double r = 0;
    if (p->owner && object_attr_getvalueof(p->owner, sym_valueof(), &n, &v) == 0 && n > 0 && v)
        r = atom_getfloat(v);
    if (v)
        sysmem_freeptr(v);
    return r;
}

void set_owner_value(t_param_object *p, double real)
{
    if (p->owner)
        object_attr_setfloat(p->owner, sym_valueof(), real);
}

// One ramp step: the increment that moves the value, the remaining time
// and the rate after it. A step at the same moment still moves by one rate.
bool ramp_step(double &value, double &rate, double &time, double &remaining, double now)
{
    if (rate == 0)
        return false;
    double elapsed = now - time;
    double step = 0, increment = rate;
    if (elapsed > 0) {
        step = std::min(elapsed, remaining);
        if (step != 0)
            increment = rate * step;
    }
    value += increment;
    remaining -= step;
    time = now;
    if (remaining <= 0)
        rate = 0;
    return true;
}

}  // namespace

// ---- blob values ----

long param_object_is_stored_kind(t_param_object *p)
{
    if (p->type <= PARAM_TYPE_ENUM)
        return p->invisible == PARAM_VISIBLE_STORED;
    if (p->invisible == PARAM_VISIBLE_HIDDEN)
        return 0;
    if (p->type == PARAM_TYPE_BLOB)
        return 1;
    return p->type == PARAM_TYPE_FILE && !(p->owner && object_parameter_is_in_Tarsk(p->owner));
}

namespace {
// The copy itself, kept out of the test of the kind, which every value change
// from the owner makes and most parameters fail.
__attribute__((noinline)) void store_blob(t_param_object *p, long argc, atom *argv)
{
    t_atomarray *v = atomarray_new(argc > 0 ? argc : 0, argc > 0 ? argv : nullptr);
    if (v && argc > 0) {
        long n = 0;
        atom *atoms = nullptr;
        atomarray_getatoms(v, &n, &atoms);
        parameter_atom_fix_objects(n, atoms);
    }
    if (p->blob_value)
        atomarray_free(p->blob_value);
    p->blob_value = v;
}
}  // namespace

void param_object_parameter_setblobval(t_param_object *p, long argc, atom *argv)
{
    if (param_object_is_stored_kind(p))
        store_blob(p, argc, argv);
}

namespace {
long set_automation_value(t_param_object *p, double linear);
}

// ---- the owner's "valueof" ----

long object_valueof_get(object *owner, object *, long *argc, atom **argv)
{
    t_param_object *p = nullptr;
    object_obex_lookup(owner, sym_parameter(), (object **)&p);
    if (p && p->type <= PARAM_TYPE_ENUM) {
        double v = 0;
        if (p->immediate) {
            v = p->last_real_value;
        } else {
            long n = 0;
            atom *own = nullptr;
            if (object_getvalueof_ext(owner, &n, &own, p) == 0 && n > 0 && own)
                v = atom_getfloat(own);
            if (own)
                sysmem_freeptr(own);
        }
        if (p->type != PARAM_TYPE_FLOAT)
            v = std::floor(v);
        char alloc = 0;
        if (atom_alloc(argc, argv, &alloc) != 0)
            return -1;
        atom_setfloat(*argv, v);
        *argc = 1;
        return 0;
    }
    // Blob and File values are the owner's own atoms, unchanged.
    return object_getvalueof_ext(owner, argc, argv, p);
}

long object_valueof_set(object *owner, object *, long argc, atom *argv)
{
    auto *p = (t_param_object *)obex_parameter_get(owner);
    if (argc < 1 || !argv || !p)
        return 0;
    long state = param_get_setting_state(p);
    if (state == 3)
        return 0;
    if (p->type <= PARAM_TYPE_ENUM) {
        double v = atom_getfloat(argv);
        if (state == 0) {
            {
                Locked locked(p);
                SettingState taking(p, PARAM_SETTING_OWNER);
                set_automation_value(p, param_object_real2linear(p, v));
            }
            param_object_parameter_setblobval(p, argc, argv);
        } else if (state == 2) {
            p->last_real_value = v;
            // Told even when the owner set this value itself: "valueof" is
            // also set from outside the owner (the inspector, the hub, a
            // patch), and only this hands the value to the owner then.
            if (!p->immediate) {
                SettingState telling(p, PARAM_SETTING_TELLING);
                atom a;
                atom_setfloat(&a, v);
                object_setvalueof_ext(owner, 1, &a, p);
            }
            param_object_parameter_setblobval(p, argc, argv);
        }
        return 0;
    }
    if (!p->initialized)
        return 0;
    param_object_parameter_setblobval(p, argc, argv);
    long result = 0;
    if (p->type == PARAM_TYPE_FILE) {
        if (atom_gettype(argv) != ATOM_SYM)
            return 0;
        argc = 1;
    }
    if (!p->immediate)
        result = object_setvalueof_ext(owner, argc, argv, p);
    object_notify(p, _sym_attr_modified, p->value_attr);
    return result;
}

// ---- towards the owner ----

long param_object_parameter_lval_setter(t_param_object *p, double linear)
{
    if (p->type > PARAM_TYPE_ENUM || !p->owner || !p->value_attr)
        return 0;
    long state = param_get_setting_state(p);
    if (state == 2 || state == 3)
        return 0;
    param_lock_enter(&p->lock);
    double stored = param_object_parameter_do_lval_set(p, linear);
    {
        SettingState writing(p, PARAM_SETTING_LINEAR);
        set_owner_value(p, param_object_linear2real(p, stored));
    }
    param_lock_exit(&p->lock);
    return 0;
}

void param_object_parameter_setlval(t_param_object *p, double linear)
{
    if (!p->initialized || !p->owner)
        return;
    param_object_parameter_lval_setter(p, linear);
    object_notify(p, _sym_attr_modified, object_attr_get(p, sym_lval()));
    object_notify(p, _sym_attr_modified, object_attr_get(p, sym_mval()));
}

namespace {

long tick_moved(t_param_object *p, char force, double now, double dt);

// A tick by a caller that holds p's lock and has checked output_busy. Its
// two quick answers are read here, in the caller, since most changes stop
// at one of them: a moment already output, or changes faster than the
// update limit while its clock waits for the moment the limit ends (that
// output takes whatever value is current then; no ramp moves, and the rest
// of the tick would find the clock set for that moment and leave it).
inline long tick_locked(t_param_object *p, char force, double now)
{
    double dt = now - p->last_output_time;
    if (dt == 0 && !force)
        return 0;
    auto *clock = (t_clock *)p->speedlim_clock;
    if (!p->immediate && (force || p->ramp_changed) && p->auto_ramp_rate == 0 &&
        p->mod_ramp_rate == 0 && dt >= 0 && p->speedlim > dt && clock &&
        p->speedlim_due == p->last_output_time + p->speedlim && clock_isset(clock))
        return 0;
    return tick_moved(p, force, now, dt);
}

// A tick by a caller that holds p's lock.
long tick_held(t_param_object *p, char force, double now)
{
    if (!p->initialized)
        return 0;
    return p->output_busy.load() == 0 ? tick_locked(p, force, now) : 0;
}

// The hub of p's tree, by the caller holding p's lock. A registered
// parameter observes its hub holder already, and keeps the holder's hub from
// one change to the next for as long as no hub is made or freed: a sub-patcher's
// hub freed by its tree's holder, or the holder's own going, is noticed here
// before the pointer is used.
t_param_hub *hub_of(t_param_object *p)
{
    if (!p->owner)
        return nullptr;
    if (!p->initialized || !p->holder)
        return param_object_gethub(p);
    uint64_t generation = param_hub_generation();
    if (p->hub_generation != generation || p->hub_holder != p->holder) {
        // The count is read before the lookup: a hub made or freed meanwhile
        // moves it again, and the next change looks again.
        p->hub = parameter_get_hub_for_patcher(p->holder, 0);
        p->hub_holder = p->holder;
        p->hub_generation = generation;
    }
    return p->hub;
}

// Whether an output of p already waits for the update limit's clock, set for
// the moment the limit ends, with no ramp moving: a change now only becomes
// the value that output carries (the clock outputs whatever value is
// current when it fires), so it needs no reading of the time, which would
// cost more than the rest of the change. A change that comes after that
// moment but before the clock has fired waits for the clock as well. The
// caller holds p's lock: a clock seen set either still waits, or its
// scheduler has just taken it and its output waits for this lock and
// carries the value stored under it.
bool output_waits(const t_param_object *p)
{
    auto *clock = (t_clock *)p->speedlim_clock;
    return p->initialized && !p->immediate && p->output_busy.load() == 0 &&
           p->auto_ramp_rate == 0 && p->mod_ramp_rate == 0 && clock &&
           p->speedlim_due == p->last_output_time + p->speedlim && clock_isset(clock);
}

// A change while an output waits: the value the waiting output carries.
// False when the hub has more to do with it than store it.
bool merge_into_waiting_output(t_param_object *p, t_param_hub *hub, double a)
{
    if (p->index >= 0)
        return param_hub_merge_automation_value(hub, p, a);
    p->automation_value = a;
    p->auto_ramp_remaining = 0;
    return true;
}

// The caller holds p's lock: storing the value and outputting it is one step
// under it, so that a value set on another thread meanwhile is neither lost
// nor output in this one's place.
long set_automation_value(t_param_object *p, double linear)
{
    t_param_hub *hub = hub_of(p);
    if (!hub)
        return 0;
    // A restore waits for the saved values: only hidden parameters and those
    // already restored take new values meanwhile.
    if ((hub->restore_state != 0 || hub->restore_table) && !p->restored &&
        p->invisible != PARAM_VISIBLE_HIDDEN)
        return 0;
    double a = param_object_clip_and_step(p, linear);
    if (!(output_waits(p) && merge_into_waiting_output(p, hub, a))) {
        double now = 0;
        scheduler_gettime(p->scheduler, &now);
        if (p->index >= 0) {
            // The hub's own tick has taken the value unless it came within
            // the same scheduler moment as the last output (or at time 0 in a
            // fresh patcher): then its ramp is still pending and is forced
            // through here, not left on the touched list for a host's
            // "tick", which a patcher outside a host never gets. Forcing a
            // value already taken would only set the update limit's clock for
            // a second output.
            param_hub_take_automation_value(hub, p->index, a, now);
            tick_held(p, p->auto_ramp_rate != 0, now);
        } else {
            p->automation_value = a;
            p->auto_ramp_rate = 0;
            p->auto_ramp_remaining = 0;
            tick_held(p, 1, now);
        }
    }
    // Only a host reads the parameter buffer.
    if (hub->plug_interface)
        param_hub_create_param_automation(hub, p);
    return 0;
}

}  // namespace

long param_object_set_automation_value(t_param_object *p, double linear)
{
    Locked locked(p);
    return set_automation_value(p, linear);
}

long param_object_tick(t_param_object *p, char force, double now)
{
    if (!p->initialized)
        return 0;
    // The lock is recursive: another thread waits for the output in progress,
    // while the owner's own reaction on this thread stops at output_busy.
    param_lock_enter(&p->lock);
    long r = p->output_busy.load() == 0 ? tick_locked(p, force, now) : 0;
    param_lock_exit(&p->lock);
    return r;
}

namespace {

// Only this file's ticks set the update limit's clock, under p's lock, so a
// clock that reads as not set here is not waiting: cancelling it, which takes
// its scheduler's lock, is spared on every change made without a limit.
void cancel(t_clock *clock)
{
    if (clock && clock_isset(clock))
        clock_unset(clock);
}

long tick_moved(t_param_object *p, char force, double now, double dt)
{
    auto *clock = (t_clock *)p->speedlim_clock;
    if (std::trunc(dt) < 0)
        p->last_output_time = 0;
    bool ramped = ramp_step(p->automation_value, p->auto_ramp_rate, p->auto_ramp_time,
                            p->auto_ramp_remaining, now);
    ramped |= ramp_step(p->modulation_value, p->mod_ramp_rate, p->mod_ramp_time,
                        p->mod_ramp_remaining, now);
    if (ramped)
        p->ramp_changed = 1;
    if (!ramped && !force && !p->ramp_changed) {
        cancel(clock);
        return 0;
    }
    if (!p->immediate) {
        if (p->speedlim > dt) {
            // The clock fires once the limit has passed since the last output,
            // carrying whatever value is current then. A clock already set for
            // that moment is left alone: cancelling and setting it again on
            // every change would wake the scheduler's thread each time.
            double due = p->last_output_time + p->speedlim;
            if (clock && !(clock_isset(clock) && p->speedlim_due == due)) {
                clock_unset(clock);
                clock_fdelay(clock, p->speedlim - dt);
                p->speedlim_due = due;
            }
            return 0;
        }
        cancel(clock);
        if (!systhread_ismainthread() && p->defer) {
            // One deferred output at most: the queue element outputs whatever
            // value is current when it runs.
            long idle = 0;
            if (p->defer_pending.compare_exchange_strong(idle, 1))
                qelem_set(p->defer_qelem);
            return 0;
        }
    } else {
        cancel(clock);
    }
    return param_object_tick_finish(p, now);
}

}  // namespace

double param_object_combined_value(const t_param_object *p)
{
    double lo = p->lmin, hi = p->lmax;
    double a = p->automation_value, m = p->modulation_value;
    switch (p->modmode) {
    case PARAM_MOD_UNIPOLAR:
        return a * (0.5 + 0.5 * m) + lo * (0.5 - 0.5 * m);
    case PARAM_MOD_BIPOLAR: {
        double d = (lo + hi) / 2 >= a ? a - lo : hi - a;
        return clip_to(a + d * m, lo, hi);
    }
    case PARAM_MOD_ADDITIVE:
        return clip_to(a + (hi - lo) * 0.5 * m, lo, hi);
    case PARAM_MOD_ABSOLUTE:
        return clip_to(a + m, lo, hi);
    default:
        return a;
    }
}

long param_object_tick_finish(t_param_object *p, double now)
{
    param_lock_enter(&p->lock);
    p->last_output_time = now;
    double o = param_object_combined_value(p);
    p->output_busy.fetch_add(1);
    param_object_parameter_setlval(p, o);
    p->output_busy.fetch_sub(1);
    p->ramp_changed = 0;
    param_lock_exit(&p->lock);
    return 0;
}

void param_object_deferq(t_param_object *p)
{
    double now = 0;
    object_getftime(&p->ob, &now);
    param_object_tick_finish(p, now);
    long pending = p->defer_pending.load();
    while (pending >= 1 && !p->defer_pending.compare_exchange_weak(pending, pending - 1)) {
    }
}

void param_object_slclock(t_param_object *p)
{
    if (p->defer)
        qelem_set(p->defer_qelem);
    else
        param_object_deferq(p);
}

// ---- the exported value functions ----

long object_parameter_value_set(object *x, long kind, double *normalised, double *real,
                                char blob_change)
{
    t_param_object *p = nullptr;
    if (!x || object_obex_lookup(x, sym_parameter(), (object **)&p) != 0 || !p || !p->value_attr)
        return 0;
    long state = param_get_setting_state(p);
    if (state == 0) {
        object *device = nullptr;
        object_parameter_getplugdevice(x, &device);
        object_parameter_tarsk_gesture_begin(device, p);
    }
    Locked locked(p);
    FlagFor blob(p->blob_change, blob_change);
    FlagFor immediate(p->immediate, kind == 3 || kind == 4);
    if (kind < 0 || kind > 4)
        return 0;
    if (p->type > PARAM_TYPE_ENUM) {
        if (kind == 0 || kind == 3)
            return -1;
        if ((kind == 1 || kind == 4) && state != 3 && real)
            set_owner_value(p, *real);
        else if (kind == 2 && real)
            *real = owner_value(p);
        if (normalised)
            *normalised = 0;
        return 0;
    }
    if (kind == 2) {
        if (normalised)
            *normalised = to_normalised(p, p->lval);
        if (real)
            *real = owner_value(p);
        return 0;
    }
    double r;
    if (kind == 0 || kind == 3) {
        r = param_object_distance2real(p, normalised ? *normalised : 0);
        if (state == 3) {
            if (real)
                *real = r;
            return -1;
        }
    } else {
        r = real ? *real : 0;
        if (state == 3) {
            if (normalised)
                *normalised = param_object_real2distance(p, r);
            return -1;
        }
    }
    set_automation_value(p, param_object_real2linear(p, r));
    if (real)
        *real = owner_value(p);
    if (normalised)
        *normalised = to_normalised(p, p->lval);
    return 0;
}

long object_parameter_value_get(object *x, long which, long representation, double *out)
{
    if (!out)
        return 0;
    t_param_object *p = nullptr;
    if (!x || object_obex_lookup(x, sym_parameter(), (object **)&p) != 0 || !p || !p->value_attr) {
        *out = 0;
        return 0;
    }
    if (which == 2)
        return 0;
    double v = which == 1 ? p->automation_value : p->lval;
    if (representation == 0)
        *out = to_normalised(p, v);
    else if (representation == 2)
        *out = param_object_linear2real(p, v);
    else
        *out = v;
    return 0;
}

namespace {

long setvalueof(object *x, long ac, atom *av, char blob_change, bool notify)
{
    t_param_object *p = nullptr;
    if (!x || object_obex_lookup(x, sym_parameter(), (object **)&p) != 0 || !p)
        return 0;
    if (ac > 0 && av && p->type <= PARAM_TYPE_ENUM) {
        double real = atom_getfloat(av), normalised = 0;
        return object_parameter_value_set(x, notify ? 1 : 4, &normalised, &real, blob_change);
    }
    Locked locked(p);
    FlagFor blob(p->blob_change, blob_change);
    FlagFor immediate(p->immediate, notify ? 0 : 1);
    return object_attr_setvalueof(x, sym_valueof(), ac, av);
}

long changed(object *x, char blob_change, bool notify)
{
    t_param_object *p = nullptr;
    if (!x || object_obex_lookup(x, sym_parameter(), (object **)&p) != 0 || !p)
        return 0;
    if ((p->type == PARAM_TYPE_FILE && object_parameter_is_in_Tarsk(x)) ||
        p->type > PARAM_TYPE_FILE) {
        Locked locked(p);
        FlagFor blob(p->blob_change, blob_change);
        object_notify(p, _sym_attr_modified, p->value_attr);
        return 0;
    }
    long n = 0;
    atom *v = nullptr;
    object_attr_getvalueof(x, sym_valueof(), &n, &v);
    if (n > 0 && v) {
        if (p->initialized) {
            object *device = nullptr;
            object_parameter_getplugdevice(x, &device);
            if (!object_parameter_is_in_endrestorepreset(device))
                object_parameter_tarsk_gesture_begin(device, p);
        }
        setvalueof(x, n, v, blob_change, notify);
    }
    if (v)
        sysmem_freeptr(v);
    return 0;
}

}  // namespace

long object_parameter_value_setvalueof(object *x, long ac, atom *av, char blob_change)
{
    return setvalueof(x, ac, av, blob_change, true);
}

long object_parameter_value_setvalueof_nonotify(object *x, long ac, atom *av, char blob_change)
{
    return setvalueof(x, ac, av, blob_change, false);
}

long object_parameter_value_changed(object *x, char blob_change)
{
    return changed(x, blob_change, true);
}

long object_parameter_value_changed_nonotify(object *x, char blob_change)
{
    return changed(x, blob_change, false);
}
