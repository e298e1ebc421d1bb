// The time base: named transports with tempo, time signature and event lists,
// the clock sources that drive them, the note-value table and the conversions
// between ms, ticks, bars.beats.units, hh:mm:ss, hz and samples. The registry
// (names, sources) is filled on the main thread; a time base itself is used on
// its scheduler's thread.

#include "itmlib/itm.h"
#include "core/internal/layerhooks.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/registry.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Conversions between ms and ticks always use 480, whatever the settable
// resolution says; bars and beats follow the resolution.
constexpr double kTicksPerQuarter = 480.0;
constexpr double kDefaultTempo = 120.0;
constexpr double kDefaultSampleRate = 44100.0;

// Ticks per quarter note for bars, beats and note values. It stays positive, because
// itm_setresolution ignores anything else, so beat_ticks can't return 0 through it.
long g_resolution = 480;
kivclass *g_itm_class = nullptr;
kivclass *g_source_class = nullptr;
t_itm *g_global = nullptr;
// itm_isinternal compares a time base's source with this pointer, so the object has to live as
// long as the time bases that use it.
t_itm_clocksource *g_internal_source = nullptr;
t_hashtab *g_timebases = nullptr;  // name -> linklist of time bases (one per scheduler)
t_hashtab *g_sources = nullptr;    // name -> clock source

symbol *sym(const char *s) { return gensym(s); }

// Note values in table order: the longest values first, then the shorter
// half. "128nd" is 22 ticks (not 22.5): the table holds integers.
struct NoteValue {
    const char *name;
    long ticks;
};
// Names and tick counts are both distinct, so the table can be searched either way:
// itm_notevalue_ticks goes by name and itm_notevalue_name by exact tick count.
constexpr NoteValue kNoteValues[] = {
    {"1nd", 2880}, {"1n", 1920}, {"2nd", 1440}, {"1nt", 1280}, {"2n", 960}, {"4nd", 720},
    {"2nt", 640},  {"4n", 480},  {"8nd", 360},  {"4nt", 320},  {"8n", 240}, {"16nd", 180},
    {"8nt", 160},  {"16n", 120}, {"32nd", 90},  {"16nt", 80},  {"32n", 60}, {"64nd", 45},
    {"32nt", 40},  {"64n", 30},  {"128nd", 22}, {"128n", 15},
};

// The time of the time base's scheduler, in ms.
double now_ms(const t_itm *tb)
{
    double t = 0;
    scheduler_gettime(tb->scheduler ? (t_scheduler *)tb->scheduler : scheduler_getglobal(), &t);
    return t;
}

// Length of one beat at the settable resolution. At 480, a denominator of 4 gives 480 ticks and 8
// gives 240. A denominator of zero or less counts as 4.
double beat_ticks(long denominator)
{
    return (double)g_resolution * 4.0 / (double)(denominator > 0 ? denominator : 4);
}

// Caches the two rates that internal_getticks and delay_until use, so it has to run again after
// each change of tempo or source. At 120 bpm they are 0.96 ticks per ms and about 1.0417 ms per
// tick. itm_gettempo returns a value above zero in any case, so the division holds.
void recompute_rates(t_itm *tb)
{
    double tempo = itm_gettempo(tb);
    tb->ticksperms = kTicksPerQuarter * tempo / 60000.0;
    tb->mspertick = 60000.0 / (tempo * kTicksPerQuarter);
}

// ---- the internal source ------------------------------------------------

void internal_getticks(t_itm_clocksource *, t_itm *tb, double *ticks)
{
    // The position is a straight line from the anchor (starttime, startticks). With startticks 960
    // at 120 bpm, 500 ms later it reads 960 + 500 * 0.96 = 1440. Whoever changes the rate or the
    // running flag must first read the position and store it as the new anchor, or the position
    // jumps.
    if (tb->running)
        *ticks = (now_ms(tb) - tb->starttime) * tb->ticksperms + tb->startticks;
    else
        *ticks = tb->startticks;
}

long internal_getstate(t_itm_clocksource *, t_itm *tb) { return tb->running; }

void internal_gettempo(t_itm_clocksource *, t_itm *tb, double *bpm) { *bpm = tb->tempo; }

void internal_gettimesignature(t_itm_clocksource *, t_itm *tb, long *n, long *d)
{
    *n = tb->tsnum;
    *d = tb->tsden;
}

// The sample rate is whatever the object bound to "dsp" answers to "getsr".
void internal_getsr(t_itm_clocksource *, t_itm *, double *rate)
{
    *rate = 0;
    // With nothing bound to the symbol, or a failed call, the rate stays 0 and itm_getsr answers
    // its default of 44100.
    object *dsp = sym("dsp")->thing;
    if (dsp && object_getmethod(dsp, sym("getsr"))) {
        atom result = {};
        if (object_method_typed(dsp, sym("getsr"), 0, nullptr, &result) == 0)
            *rate = atom_getfloat(&result);
    }
}

// A source made by name, until the object that drives it fills it in.
void named_getticks(t_itm_clocksource *, t_itm *, double *ticks) { *ticks = 0; }
long named_getstate(t_itm_clocksource *, t_itm *) { return 0; }
void named_gettempo(t_itm_clocksource *, t_itm *, double *bpm) { *bpm = 127; }
void named_gettimesignature(t_itm_clocksource *, t_itm *, long *n, long *d)
{
    *n = 4;
    *d = 4;
}

t_itm_clocksource *source_new(symbol *name)
{
    t_itm_clocksource *s = (t_itm_clocksource *)object_alloc(g_source_class);
    if (!s)
        return nullptr;
    s->name = name;
    s->reserved = nullptr;
    // No sample rate function is given, so itm_getsr falls back to its default for a source in
    // this state.
    itm_clocksource_setfunctions(s, named_getticks, named_getstate, named_gettempo,
                                 named_gettimesignature, nullptr);
    object_register(sym("nobox"), symbol_unique(), s);
    hashtab_storeflags(g_sources, name, (object *)s, 1);
    return s;
}

// ---- plug-in sync record --------------------------------------------------

void plugsync_fill(itm_plugsync *r)
{
    t_itm *tb = r->tb;
    if (!tb)
        return;
    // The position is read once and used for the quarters, bar, beat and units, so these fields of
    // the record describe the same moment.
    double ticks = itm_getticks(tb);
    long n = 4, d = 4;
    itm_gettimesignature(tb, &n, &d);
    long bars = 0, beats = 0;
    double units = 0;
    // The flag 1 asks for a position, so bar and beat count from 1.
    itm_tickstobarbeatunits(tb, &bars, &beats, &units, 1, ticks);
    double tempo = itm_gettempo(tb);
    r->position_quarters = ticks / (double)g_resolution;
    r->numerator = (double)n;
    r->denominator = (double)d;
    r->quarters_per_beat = (float)(4.0 / (double)d);
    r->beat = (double)beats;
    r->bar = (double)bars;
    r->units_quarters = units / (double)g_resolution;
    // Samples in one quarter note: at 44100 Hz and 120 bpm, 44100 * 60 / 120 = 22050.
    r->samples_per_quarter = itm_getsr(tb) * 60.0 / tempo;
    r->running = (double)itm_getstate(tb);
    r->flags = 30;
    r->tempo = tempo;
}

// ---- the class ------------------------------------------------------------

void itm_free(t_itm *tb);

void *itm_notify(t_itm *tb, symbol *s, symbol *msg, void *sender, void *data);

// Has to run while tb->source still points to the old source; itm_clocksource_assign therefore
// calls it before replacing the pointer.
void clocksource_detach(t_itm *tb)
{
    if (tb->source && tb->source != g_internal_source)
        object_detach_byptr(tb, tb->source);
}

// Attaching to an outside source is what brings its notices to itm_notify. The internal source is
// left out because the control functions change the time base directly.
void clocksource_attach(t_itm *tb)
{
    if (tb->source && tb->source != g_internal_source)
        object_attach_byptr(tb, tb->source);
}

// Events are moved in the list, never freed by it: their owners hold them.
t_linklist *event_list_new()
{
    t_linklist *l = linklist_new();
    if (l)
        linklist_flags(l, 1);  // chuck, do not free items
    return l;
}

// Whether a comes before b: earlier ticks first, equal ticks in the order
// they were set.
long compare_ticks(void *a, void *b) { return ((itm_event *)a)->tick < ((itm_event *)b)->tick; }

// The delay in scheduler ms until the position reaches the tick: from the
// anchor for the internal source, from now for an outside one.
double delay_until(t_itm *tb, double tick)
{
    // With the anchor at 1000 ms and tick 0 at 120 bpm, tick 480 falls due at 1500 ms; asked at
    // 1200 ms, the delay is 300. A tick already passed gives 0, so its clock runs as soon as
    // possible. An outside source has no anchor here, so the distance from its present position is
    // converted with the cached rate.
    double now = now_ms(tb);
    double fire = itm_isinternal(tb) ? tb->starttime + (tick - tb->startticks) * tb->mspertick
                                     : now + (tick - itm_getticks(tb)) * tb->mspertick;
    double delay = fire - now;
    return delay > 0 ? delay : 0;
}

}  // namespace

// Arms the regular clock for the event at the tick.
void itm_poke(t_itm *tb, double tick)
{
    tb->pokedtick = tick;
    clock_fdelay((t_clock *)tb->regularclock, delay_until(tb, tick));
}

// Arms the permanent clock. The tick is kept beside it because itm_permtick picks the due events
// around this value, not around the moment at which the clock happens to run.
void itm_pokeperm(t_itm *tb, double tick)
{
    tb->pokedpermtick = tick;
    clock_fdelay((t_clock *)tb->permanentclock, delay_until(tb, tick));
}

namespace {

// Re-arms both lists after the position jumped: the regular head and the first
// permanent event at or after the position.
void rearm(t_itm *tb)
{
    // The regular list is kept sorted, so waiting for its head is enough; itm_tick arms the
    // following event when it reaches one that is not due.
    itm_event *head = (itm_event *)linklist_getindex(tb->regular, 0);
    if (head)
        itm_poke(tb, head->tick);
    itm_armpermanent(tb);
}

// A null currentlist, as in a new time base, stands for the unnamed permanent list.
t_linklist *current_permanent(t_itm *tb)
{
    return tb->currentlist ? tb->currentlist : tb->permanent;
}

}  // namespace

void itm_armpermanent(t_itm *tb)
{
    double pos = itm_getticks(tb);
    t_linklist *perm = current_permanent(tb);
    // Takes the first match in list order, which is the nearest event only while the list is
    // sorted by tick. An event exactly at the position still counts and gets a delay of 0. If
    // every event lies behind the position, the clock is not touched.
    for (long i = 0, n = linklist_getsize(perm); i < n; i++) {
        itm_event *e = (itm_event *)linklist_getindex(perm, i);
        if (e && e->tick >= pos) {
            itm_pokeperm(tb, e->tick);
            return;
        }
    }
}

// Finds a list without making it current, which is the work of itm_switcheventlist. A null or
// empty name means the unnamed permanent list. An unknown name gives null unless create is set,
// and even then the result is null when the list can't be made.
t_linklist *itm_eventlist(t_itm *tb, symbol *name, bool create)
{
    if (!name || !name->name[0])
        return tb->permanent;
    object *list = nullptr;
    if (hashtab_lookup(tb->eventlists, name, &list) == 0)
        return (t_linklist *)list;
    if (!create)
        return nullptr;
    t_linklist *made = event_list_new();
    if (made)
        hashtab_storeflags(tb->eventlists, name, (object *)made, 1);
    return made;
}

long itm_event_compare(void *a, void *b) { return compare_ticks(a, b); }

namespace {

// Runs one event as the time base's current event: inside it the position
// reads as the event's tick.
void run_event(t_itm *tb, itm_event *e)
{
    // The old state is saved because a task can lead to another event being run inside this one;
    // the outer event then gets its own tick back. An event at 480 that runs at 481.3 still reads
    // 480 in its task, so what the task schedules relative to the position does not drift.
    char was = tb->ineventloop;
    double saved = tb->currenteventtick;
    tb->ineventloop = 1;
    tb->currenteventtick = e->tick;
    // The tick was copied above and e is not read again after this call, so the task can set the
    // event anew or dispose of it.
    if (e->task)
        as_fn<void (*)(void *)>(e->task)(e->owner);
    tb->ineventloop = was;
    tb->currenteventtick = was ? saved : 0;
}

// The regular clock's task: fires the events due, up to 3 ticks early, at most
// the per-tick maximum; a seek from an event ends the round.
void itm_tick(t_itm *tb)
{
    // A clock can still run after the transport stopped; the task then leaves the lists alone.
    if (!itm_getstate(tb))
        return;
    // Cleared before the round so that a set flag afterwards can only come from a seek made by one
    // of the tasks below.
    tb->seeked = 0;
    double t = itm_getticks(tb);
    // The limit keeps tasks that set new events at the present tick from holding the scheduler in
    // this loop.
    for (long i = 0; i < tb->maxeventspertick; i++) {
        itm_event *e = (itm_event *)linklist_getindex(tb->regular, 0);
        if (!e)
            break;
        // With t at 477.5, an event at 480 is inside the 3 ticks and fires now; one at 481 stops
        // the round and arms the clock. The list is sorted, so nothing behind it can be due.
        if (e->tick > t + 3) {
            itm_poke(tb, e->tick);
            break;
        }
        // The event leaves the list and loses its time base before its task runs, so the task can
        // put the same event back for a later tick without having it removed again afterwards.
        linklist_chuckindex(tb->regular, 0);
        e->tb = nullptr;
        run_event(tb, e);
        // itm_seek has already moved the remaining events and armed the clocks, so t no longer
        // describes the position and the round must not go on with it.
        if (tb->seeked)
            break;
    }
}

// The permanent clock's task: fires the events within a tick of the armed
// tick and arms the next one at or after the position.
void itm_permtick(t_itm *tb)
{
    if (!itm_getstate(tb))
        return;
    tb->lastpermanent = nullptr;
    tb->seeked = 0;
    double t = itm_getticks(tb);
    double s = tb->pokedpermtick;
    tb->pokedpermtick = -1;
    // The armed tick is used only when it was set and the position is 0 to 5 ticks past it. Armed
    // at 480 and run at 482, events from 479 to 481 fire. Run at 490, the window moves to 489 to
    // 491 instead.
    if (s < 0 || t - s > 5 || s > t)
        s = t;
    t_linklist *list = current_permanent(tb);
    // Tasks may move or unset events: walk a copy and skip what left the list.
    std::vector<itm_event *> events;
    for (long i = 0, n = linklist_getsize(list); i < n; i++)
        events.push_back((itm_event *)linklist_getindex(list, i));
    bool ran_off = true;
    for (itm_event *e : events) {
        // Membership is tested by pointer before e is read, because an earlier task may have
        // removed the event and its owner may have freed it.
        if (linklist_objptr2index(list, e) < 0)
            continue;
        if (e->tick < s - 1)
            continue;
        // The first event beyond the window proves that there is something left to arm, which is
        // what ran_off = false records.
        if (e->tick > s + 1) {
            ran_off = false;
            break;
        }
        tb->lastpermanent = e;
        run_event(tb, e);
        if (tb->seeked) {
            ran_off = false;
            break;
        }
    }
    if (ran_off)
        return;
    // Position and list are both fetched again, since a task may have moved the one or switched
    // the other.
    double pos = itm_getticks(tb);
    list = current_permanent(tb);
    for (long i = 0, n = linklist_getsize(list); i < n; i++) {
        itm_event *e = (itm_event *)linklist_getindex(list, i);
        // The clock can run slightly early: an event at 480 fired at 479.6 is still at or after
        // the position. Leaving out the event that ran last keeps it from being armed and fired
        // twice.
        if (e->tick >= pos && e != tb->lastpermanent) {
            itm_pokeperm(tb, e->tick);
            break;
        }
    }
}

// Tells the time values of the permanent events that the signature changed,
// so that values given as bars.beats.units are recomputed.
void refresh_timevalues(t_itm *tb)
{
    // The values are gathered first and notified afterwards, because a value that recomputes its
    // tick may move its event in the very list being walked.
    std::vector<void *> values;
    auto collect = [&values](t_linklist *l) {
        for (long i = 0, n = linklist_getsize(l); i < n; i++)
            if (void *v = ((itm_event *)linklist_getindex(l, i))->timevalue)
                values.push_back(v);
    };
    collect(tb->permanent);
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(tb->eventlists, &n, &keys);
    for (long i = 0; i < n; i++)
        collect(itm_eventlist(tb, keys[i], false));
    sysmem_freeptr(keys);
    for (void *v : values)
        object_method(v, sym("notify"), nullptr, sym("timesigchanged"), tb, nullptr);
}

// The signature origin after the position moved from old to new ticks.
void recompute_origin(t_itm *tb, double old_ticks, double new_ticks)
{
    // An outside source gives the origin itself, through settimesignature_at.
    if (!itm_isinternal(tb) || new_ticks < 0)
        return;
    long bars = 0, beats = 0;
    double units = 0;
    if (new_ticks < old_ticks) {
        // After a jump back the old origin may lie ahead of the position, so bars are counted from
        // tick 0 in the signature now in force. The count is an interval starting at 0, hence the
        // added 1 for bar and beat.
        itm_tickstobarbeatunits_timesig(tb->tsnum, tb->tsden, &bars, &beats, &units, 0, new_ticks);
        bars += 1;
        if (tb->resetbarcount) {
            beats = 1;
            units = 0;
        } else {
            beats += 1;
        }
    } else {
        itm_tickstobarbeatunits(tb, &bars, &beats, &units, 1, new_ticks);
        // With resetbarcount, a change inside a bar opens the next one. In 4/4, tick 1000 is bar
        // 1, beat 3, units 40, so the origin becomes bar 2, beat 1, units 0. Without it, the
        // origin keeps 1.3.40. A change up to 240 units into beat 1 leaves the bar number as it
        // is.
        if (tb->resetbarcount && (beats >= 2 || units > 240)) {
            bars += 1;
            beats = 1;
            units = 0;
        }
    }
    tb->origintick = new_ticks;
    tb->originbar = bars;
    tb->originbeat = beats;
    tb->originunits = units;
}

// Both creation and lookup pass names through here, so null, empty and "<default>" share one table
// entry with "internal".
symbol *canonical_name(symbol *name)
{
    if (!name || !name->name[0] || !strcmp(name->name, "<default>"))
        return sym("internal");
    return name;
}

}  // namespace

// False for null, which itm_pause and itm_resume rely on as their null test.
bool itm_isinternal(const t_itm *tb) { return tb && tb->source == g_internal_source; }

// ---- registry and life ------------------------------------------------------

KIV_EXPORT void itm_clocksource_setfunctions(t_itm_clocksource *s, itm_getticks_fn getticks,
                                             itm_getstate_fn getstate, itm_gettempo_fn gettempo,
                                             itm_gettimesignature_fn gettimesignature,
                                             itm_getsr_fn getsr)
{
    if (!s)
        return;
    // Any of the functions may be null: the readers test each one and answer tick 0, stopped, 120
    // bpm, 4/4 or 44100 Hz in its place.
    s->getticks = getticks;
    s->getstate = getstate;
    s->gettempo = gettempo;
    s->gettimesignature = gettimesignature;
    s->getsr = getsr;
}

// A null or empty name and "default" give the internal source. With create zero, an unknown name
// gives null; otherwise a placeholder source is made, so a time base can follow a name before its
// driver has filled it in.
KIV_EXPORT t_itm_clocksource *itm_clocksource_getnamed(symbol *name, long create)
{
    itm_initclass();
    if (!name || !name->name[0] || !strcmp(name->name, "default"))
        return g_internal_source;
    object *found = nullptr;
    if (hashtab_lookup(g_sources, name, &found) == 0)
        return (t_itm_clocksource *)found;
    return create ? source_new(name) : nullptr;
}

KIV_EXPORT void itm_getclocksources(long *count, symbol ***names)
{
    itm_initclass();
    hashtab_getkeys(g_sources, count, names);
}

KIV_EXPORT void itm_geteventlistnames(t_itm *tb, long *count, symbol ***names)
{
    // Both answers are cleared first, so a null time base reports an empty list.
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    if (tb)
        hashtab_getkeys(tb->eventlists, count, names);
}

KIV_EXPORT t_itm *itm_new(symbol *name, void *scheduler, symbol *clocksource_name)
{
    itm_initclass();
    name = canonical_name(name);
    t_itm *tb = (t_itm *)object_alloc(g_itm_class);
    if (!tb)
        return nullptr;
    tb->name = name;
    // The order of the steps below matters. now_ms needs the scheduler, and recompute_rates asks
    // the source for its tempo, so both fields are set before those calls.
    tb->regular = event_list_new();
    tb->permanent = event_list_new();
    tb->scheduler = scheduler;
    tb->maxeventspertick = 300;
    tb->tempo = kDefaultTempo;
    tb->lasttempo = kDefaultTempo;
    tb->tsnum = 4;
    tb->tsden = 4;
    tb->eventlists = hashtab_new(0);
    if (tb->eventlists)
        hashtab_flags(tb->eventlists, 1);
    tb->pokedtick = -1;
    tb->pokedpermtick = -1;
    // Tick 0 is bar 1, beat 1 until a signature change moves the origin.
    tb->originbar = 1;
    tb->originbeat = 1;
    tb->plugsync.quarters_per_beat = 1.0f;
    tb->plugsync.fill = plugsync_fill;
    tb->plugsync.tb = tb;
    tb->source = itm_clocksource_getnamed(clocksource_name, 1);
    tb->sourcename = tb->source ? tb->source->name : sym("internal");
    recompute_rates(tb);
    tb->starttime = now_ms(tb);
    tb->regularclock = clock_new_withscheduler(tb, as_method(itm_tick), (t_scheduler *)scheduler);
    tb->permanentclock =
        clock_new_withscheduler(tb, as_method(itm_permtick), (t_scheduler *)scheduler);
    if (scheduler)
        object_obex_store(tb, sym("#S"), (object *)scheduler);
    object_register(sym("nobox"), symbol_unique(), tb);
    clocksource_attach(tb);

    object *list = nullptr;
    // One list for each name, shared by the time bases that carry the name on different
    // schedulers; the first of them makes it and itm_free of the last removes it.
    if (hashtab_lookup(g_timebases, name, &list) != 0) {
        list = (object *)linklist_new();
        linklist_flags((t_linklist *)list, 1);
        hashtab_storeflags(g_timebases, name, list, 1);
    }
    tb->samename = (t_linklist *)list;
    linklist_append(tb->samename, tb);
    return tb;
}

KIV_EXPORT t_itm *itm_getnamed(symbol *name, void *scheduler, symbol *clocksource_name, long create)
{
    itm_initclass();
    name = canonical_name(name);
    object *list = nullptr;
    if (hashtab_lookup(g_timebases, name, &list) == 0) {
        for (long i = 0, n = linklist_getsize((t_linklist *)list); i < n; i++) {
            t_itm *tb = (t_itm *)linklist_getindex((t_linklist *)list, i);
            // Name and scheduler must both match. The clock source name plays no part in the
            // search, so a time base that already exists is returned with the source it has.
            if (tb && tb->scheduler == scheduler)
                return tb;
        }
    }
    return create ? itm_new(name, scheduler, clocksource_name) : nullptr;
}

KIV_EXPORT t_itm *itm_getfromarg(object *x, symbol *name)
{
    // A patcher in a plug-in context gives its objects the time bases of
    // their own scheduler; every other object shares the global scheduler's.
    // The patcher may also name a default clock source for its time bases.
    void *scheduler = nullptr;
    symbol *defaultsource = nullptr;
    object *patcher = nullptr;
    if (x && object_obex_lookup(x, sym("#P"), &patcher) == 0 && patcher) {
        object *plug = nullptr;
        if (object_obex_lookup(patcher, sym("##pluginterface##"), &plug) == 0 && plug) {
            long count = 0;
            atom *value = nullptr;
            if (object_attr_getvalueof(plug, sym("plugcontext"), &count, &value) == 0 &&
                count > 0 && atom_getlong(value) == 1)
                scheduler = scheduler_fromobject(x);
            sysmem_freeptr(value);
        }
        object_obex_lookupsym(patcher, sym("##defaultclocksourcename##"), &defaultsource);
    }
    // The global scheduler is stored as null in a time base. Without this step, itm_getnamed would
    // compare two different spellings of the same scheduler and make a second time base.
    if (scheduler == scheduler_getglobal())
        scheduler = nullptr;
    t_itm *tb = itm_getnamed(name, scheduler, defaultsource, 1);
    // An object that named no time base would get the shared "internal" one. When that runs on
    // another source than the patcher's default, the object gets the time base named after the
    // default source, and the source of the shared one is left unchanged.
    if (tb && defaultsource && defaultsource->name[0] && tb->name == sym("internal") &&
        tb->sourcename != defaultsource)
        tb = itm_getnamed(defaultsource, scheduler, defaultsource, 1);
    return tb;
}

KIV_EXPORT void itm_reference(t_itm *tb)
{
    if (tb)
        tb->refcount++;
}

KIV_EXPORT void itm_dereference(t_itm *tb)
{
    // Counts start at 0 in itm_new, so each holder must pair this with itm_reference; the last
    // release frees the time base. The global one is exempt and stays.
    if (tb && --tb->refcount <= 0 && tb != g_global)
        object_free(tb);
}

KIV_EXPORT symbol *itm_getname(t_itm *tb) { return tb ? tb->name : nullptr; }

KIV_EXPORT symbol *itm_getclocksourcename(t_itm *tb) { return tb ? tb->sourcename : nullptr; }

namespace {

void itm_free(t_itm *tb)
{
    if (tb->samename) {
        linklist_chuckobject(tb->samename, tb);
        // With the last time base of the name gone, the table entry is removed before the list, so
        // a later lookup can't find a dead list.
        if (linklist_getsize(tb->samename) == 0) {
            t_linklist *list = tb->samename;
            hashtab_chuckkey(g_timebases, tb->name);
            linklist_chuck(list);
        }
    }
    clocksource_detach(tb);
    // The clocks go before the lists that their tasks read.
    clock_free((t_clock *)tb->regularclock);
    clock_free((t_clock *)tb->permanentclock);
    // Events belong to their owners; the lists only forget them.
    for (t_linklist *l : {tb->regular, tb->permanent}) {
        // Owners keep their events after the time base is gone; the cleared pointer tells them
        // that the event is no longer in a list.
        for (long i = 0, n = linklist_getsize(l); i < n; i++)
            ((itm_event *)linklist_getindex(l, i))->tb = nullptr;
        linklist_chuck(l);
    }
    if (tb->eventlists) {
        long n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(tb->eventlists, &n, &keys);
        // Walks a copy of the keys, because each call takes its own key out of the table.
        for (long i = 0; i < n; i++)
            itm_deleteeventlist(tb, keys[i]);
        sysmem_freeptr(keys);
        hashtab_chuck(tb->eventlists);
    }
    object_unregister(tb);
}

}  // namespace

namespace {

// The attributes of a time base. "sr" and "externalsync" report and ignore
// what is set; "tempo" and "clocksource" go through the functions that
// re-anchor the position.
long one_atom(long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return -4;
    *count = 1;
    return 0;
}

long tempo_get(t_itm *tb, void *, long *count, atom **atoms)
{
    if (one_atom(count, atoms) != 0)
        return -4;
    atom_setfloat(*atoms, itm_gettempo(tb));
    return 0;
}

long tempo_set(t_itm *tb, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return -1;
    // A tempo that is not above zero is refused there with -1, and the old one stays.
    return itm_settempo(tb, atom_getfloat(atoms));
}

long sr_get(t_itm *tb, void *, long *count, atom **atoms)
{
    if (one_atom(count, atoms) != 0)
        return -4;
    atom_setfloat(*atoms, itm_getsr(tb));
    return 0;
}

long ignore_set(t_itm *, void *, long, atom *) { return 0; }

long clocksource_get(t_itm *tb, void *, long *count, atom **atoms)
{
    if (one_atom(count, atoms) != 0)
        return -4;
    atom_setsym(*atoms, tb->sourcename ? tb->sourcename : sym(""));
    return 0;
}

long clocksource_set(t_itm *tb, void *, long count, atom *atoms)
{
    return itm_clocksource_assign(tb, count > 0 && atoms ? atom_getsym(atoms) : sym(""));
}

long externalsync_get(t_itm *tb, void *, long *count, atom **atoms)
{
    if (one_atom(count, atoms) != 0)
        return -4;
    atom_setlong(*atoms, itm_isinternal(tb) ? 0 : 1);
    return 0;
}

void add_itm_attributes(kivclass *c)
{
    auto add = [c](const char *name, const char *type, method get, method set) {
        class_addattr(c, (object *)attribute_new(name, sym(type), 0, get, set));
    };
    add("sr", "float64", as_method(sr_get), as_method(ignore_set));
    add("tempo", "float64", as_method(tempo_get), as_method(tempo_set));
    add("clocksource", "symbol", as_method(clocksource_get), as_method(clocksource_set));
    add("externalsync", "char", as_method(externalsync_get), as_method(ignore_set));
    // Read and written directly in the struct: changing it does not move the position, and
    // recompute_origin looks at it only when it works out a new origin.
    class_addattr(c, (object *)attr_offset_new("resetbarcount", sym("char"), 0, nullptr, nullptr,
                                               (long)offsetof(t_itm, resetbarcount)));
}

}  // namespace

KIV_EXPORT t_itm *itm_getglobal(void)
{
    itm_initclass();
    return g_global;
}

KIV_EXPORT void itm_initclass(void)
{
    if (g_itm_class)
        return;
    kivclass *c = class_new("itm", nullptr, as_method(itm_free), (long)sizeof(t_itm), nullptr, 0);
    class_obexoffset_set(c, (long)offsetof(t_itm, obex));
    class_addmethod(c, as_method(itm_notify), "notify", ATOM_CANT, 0);
    add_itm_attributes(c);
    class_register(sym("nobox"), c);
    // Set before anything below creates a time base: itm_new calls itm_initclass again, and this
    // pointer is what makes that inner call return at once.
    g_itm_class = c;

    kivclass *s =
        class_new("itm_clocksource", nullptr, nullptr, (long)sizeof(t_itm_clocksource), nullptr, 0);
    class_register(sym("nobox"), s);
    // object_alloc needs this class for the internal source below and for each named one later.
    g_source_class = s;

    g_timebases = hashtab_new(0);
    hashtab_flags(g_timebases, 1);
    g_sources = hashtab_new(0);
    hashtab_flags(g_sources, 1);

    g_internal_source = (t_itm_clocksource *)object_alloc(g_source_class);
    g_internal_source->name = sym("internal");
    itm_clocksource_setfunctions(g_internal_source, internal_getticks, internal_getstate,
                                 internal_gettempo, internal_gettimesignature, internal_getsr);
    hashtab_storeflags(g_sources, sym("internal"), (object *)g_internal_source, 1);

    g_resolution = 480;
    // Comes last because it needs both classes, both tables and the internal source.
    g_global = itm_new(sym("internal"), nullptr, nullptr);
    if (g_global) {
        // Stands for the module's own hold on the global time base.
        g_global->refcount = 1;
        // The sync record is reached through this symbol; its fill function and time base pointer
        // were set by itm_new.
        sym("##plugsync_host##")->thing = (object *)&g_global->plugsync;
    }
}

// ---- reading -----------------------------------------------------------------

KIV_EXPORT double itm_getticks(t_itm *tb)
{
    if (!tb)
        return 0;
    // While an event runs, its own tick is the position, and the source is not asked.
    if (tb->ineventloop)
        return tb->currenteventtick;
    double ticks = 0;
    if (tb->source && tb->source->getticks)
        tb->source->getticks(tb->source, tb, &ticks);
    return ticks;
}

KIV_EXPORT double itm_gettempo(t_itm *tb)
{
    double bpm = 0;
    if (tb && tb->source && tb->source->gettempo)
        tb->source->gettempo(tb->source, tb, &bpm);
    // A source that answers zero or less counts as 120 bpm. The conversions divide by the result
    // without testing it.
    return bpm > 0 ? bpm : kDefaultTempo;
}

KIV_EXPORT double itm_getsr(t_itm *tb)
{
    double rate = 0;
    if (tb && tb->source && tb->source->getsr)
        tb->source->getsr(tb->source, tb, &rate);
    return rate > 0 ? rate : kDefaultSampleRate;
}

KIV_EXPORT void itm_gettimesignature(t_itm *tb, long *numerator, long *denominator)
{
    // The defaults stand when the source has no function for it, and each number is replaced by 4
    // separately if the source gives zero or less.
    long n = 4, d = 4;
    if (tb && tb->source && tb->source->gettimesignature)
        tb->source->gettimesignature(tb->source, tb, &n, &d);
    if (numerator)
        *numerator = n > 0 ? n : 4;
    if (denominator)
        *denominator = d > 0 ? d : 4;
}

KIV_EXPORT long itm_getstate(t_itm *tb)
{
    if (!tb || !tb->source || !tb->source->getstate)
        return 0;
    return tb->source->getstate(tb->source, tb);
}

KIV_EXPORT double itm_gettime(void) { return clock_gettime_ms(); }

KIV_EXPORT long itm_getresolution(void) { return g_resolution; }

KIV_EXPORT void itm_setresolution(long resolution)
{
    // Changes bars, beats and note values only; the ms conversions and the cached rates are not
    // affected.
    if (resolution > 0)
        g_resolution = resolution;
}

KIV_EXPORT double itm_nextunit(t_itm *tb, double unit_ticks)
{
    if (unit_ticks <= 0)
        return 0;
    double pos = itm_getticks(tb);
    // The remainder has the sign of the position, so one unit is added for negative ones. With
    // units of 480, position 1000 leaves 40 and gives 440, and position -100 becomes 380 and gives
    // 100. Exactly on the grid the answer is 0, not a whole unit.
    double rem = std::fmod(pos, unit_ticks);
    if (rem < 0)
        rem += unit_ticks;
    return rem == 0 ? 0 : unit_ticks - rem;
}

KIV_EXPORT double itm_nextbeat(t_itm *tb)
{
    long n = 4, d = 4;
    itm_gettimesignature(tb, &n, &d);
    return itm_nextunit(tb, beat_ticks(d));
}

KIV_EXPORT long itm_isunitfixed(symbol *unit)
{
    if (!unit)
        return 0;
    // These units measure real time, so their ms value does not depend on the tempo; itm_parse
    // uses this to decide which conversion a value needs. Symbols are unique, so comparing
    // pointers is enough.
    for (const char *fixed : {"ms", "hz", "hh:mm:ss", "samples"})
        if (unit == sym(fixed))
            return 1;
    return 0;
}

namespace {

void dump_list(t_itm *tb, const char *title, t_linklist *list)
{
    post("%s %s:", tb->name->name, title);
    for (long i = 0, n = linklist_getsize(list); i < n; i++) {
        itm_event *e = (itm_event *)linklist_getindex(list, i);
        object *owner = (object *)e->owner;
        // The class name is asked for only after the owner's header was found to carry the object
        // mark, so an owner that is not an object still gives a line in the list.
        if (!owner)
            post("<no owner> %.2f", e->tick);
        else if (owner->magic != OBJECT_MAGIC)
            post("BAD OWNER -- this is not good");
        else
            post("%s %.2f", object_classname(owner)->name, e->tick);
    }
}

}  // namespace

KIV_EXPORT void itm_dump(t_itm *tb)
{
    if (!tb)
        return;
    dump_list(tb, "regular list", tb->regular);
    dump_list(tb, "permanent list", tb->permanent);
    dump_list(tb, "current eventlist", tb->currentlist ? tb->currentlist : tb->permanent);
}

// ---- conversions -------------------------------------------------------------

KIV_EXPORT double itm_tickstoms(t_itm *tb, double ticks)
{
    // At 120 bpm, 480 ticks are 500 ms. The tempo is taken from the source at the moment of the
    // call, so results change when the tempo does.
    return ticks / kTicksPerQuarter * (60000.0 / itm_gettempo(tb));
}

KIV_EXPORT double itm_mstoticks(t_itm *tb, double ms)
{
    return itm_gettempo(tb) / 60000.0 * ms * kTicksPerQuarter;
}

KIV_EXPORT double itm_mstosamps(t_itm *tb, double ms) { return itm_getsr(tb) * ms * 0.001; }

KIV_EXPORT double itm_sampstoms(t_itm *tb, double samples)
{
    return samples / (itm_getsr(tb) * 0.001);
}

KIV_EXPORT void itm_tickstobarbeatunits_timesig(long n, long d, long *pbars, long *pbeats,
                                                double *punits, char position, double t)
{
    // Counted in doubles: times and signatures of any size give clamped counts.
    double num = n > 0 ? (double)n : 4.0;
    double b = beat_ticks(d), B = num * b;
    // The units are a remainder in whole ticks, so the divisor is the beat cut to a whole number;
    // at least 1 keeps fmod defined for very large denominators.
    double ib = std::trunc(b) > 0 ? std::trunc(b) : 1.0;
    double bars = std::trunc(t / B);
    double rem = std::fmod(std::trunc(std::fabs(t)), ib);
    double beats, units;
    // With position set, bars and beats count from 1, otherwise from 0 as a length. In 4/4 at 480,
    // tick 2500 is one bar, one beat and 100 units, which reads 2.2.100 as a position and 1.1.100
    // as a length.
    if (t >= 0) {
        beats = std::trunc((t - bars * B) / b);
        units = rem;
        if (position) {
            bars += 1;
            beats += 1;
        }
    } else {
        // Before tick 0, bars count down from -1 and there is no bar 0, while beats and units
        // still run forward inside the bar. Tick -100 as a position gives 5 - 100/480, cut to beat
        // 4, units 480 - 100 = 380 and bar -1: -1.4.380.
        double nn = position ? num + 1 : num;
        beats = std::trunc(nn - (std::fabs(t) - std::fabs(bars) * B) / b);
        if (position)
            bars -= 1;
        units = rem != 0 ? b - rem : 0;
    }
    if (pbars)
        *pbars = itm_tolong(bars);
    if (pbeats)
        *pbeats = itm_tolong(beats);
    if (punits)
        *punits = units;
}

KIV_EXPORT void itm_barbeatunitstoticks_timesig(long n, long d, long ibars, long ibeats,
                                                double *pticks, char position, double units)
{
    double num = n > 0 ? (double)n : 4.0;
    double b = beat_ticks(d), B = num * b;
    double bars = (double)ibars, beats = (double)ibeats;
    double ticks;
    if (bars >= 0) {
        // As a position, 2.2.100 in 4/4 loses one bar and one beat and gives 1920 + 480 + 100 =
        // 2500. Bar 0 and beat 0 are accepted and mean the same as 1.
        if (position) {
            if (bars > 0)
                bars -= 1;
            if (beats > 0)
                beats -= 1;
        }
        ticks = bars * B + beats * b + units;
    } else {
        if (position) {
            bars += 1;
            if (beats != 0)
                beats -= 1;
        }
        // In a negative bar the beats are measured back from the bar's end. For -1.4.380, bar
        // becomes 0 and beat 3, one beat is missing, and the result is -480 + 380 = -100.
        double missing = num - beats > 0 ? num - beats : 0;
        ticks = bars * B - missing * b + units;
    }
    if (pticks)
        *pticks = ticks;
}

KIV_EXPORT void itm_tickstobarbeatunits(t_itm *tb, long *pbars, long *pbeats, double *punits,
                                        char position, double t)
{
    long n = 4, d = 4;
    itm_gettimesignature(tb, &n, &d);
    // Lengths have no origin, and ticks before the origin are not covered by it; both are counted
    // from tick 0.
    if (!position || !tb || t < tb->origintick) {
        itm_tickstobarbeatunits_timesig(n, d, pbars, pbeats, punits, position, t);
        return;
    }
    // Counted from the signature's origin, as an interval, then shifted by the
    // origin's own bar, beat and units.
    long bars = 0, beats = 0;
    double units = 0;
    // Take an origin at tick 1000 that reads 1.3.40, in 4/4. Tick 2000 lies 1000 further on, which
    // is 2 beats and 40 units. Adding the origin gives beat 5 and units 80; beat 5 carries into
    // the next bar, so the answer is 2.1.80.
    itm_tickstobarbeatunits_timesig(n, d, &bars, &beats, &units, 0, t - tb->origintick);
    // The count above works in whole ticks, so the fraction of t is added back here.
    units += tb->originunits + (t - std::trunc(t));
    // Units are carried before the origin's beat is added, so the extra beat takes part in the bar
    // carry below.
    if (units >= (double)g_resolution) {
        beats += 1;
        units -= (double)g_resolution;
    }
    beats += tb->originbeat;
    if (beats > n) {
        beats -= n;
        bars += 1;
    }
    bars += tb->originbar;
    if (pbars)
        *pbars = bars;
    if (pbeats)
        *pbeats = beats;
    if (punits)
        *punits = units;
}

KIV_EXPORT void itm_barbeatunitstoticks(t_itm *tb, long bars, long beats, double *pticks,
                                        char position, double units)
{
    long n = 4, d = 4;
    itm_gettimesignature(tb, &n, &d);
    if (!position || !tb || bars < tb->originbar) {
        itm_barbeatunitstoticks_timesig(n, d, bars, beats, pticks, position, units);
        return;
    }
    double b = beat_ticks(d), B = (double)n * b;
    // Subtracts the origin field by field and borrows where a field goes negative. For 2.1.80 with
    // the origin 1.3.40 at tick 1000, the differences are 1, -2 and 40; borrowing a bar makes them
    // 0, 2 and 40, so the tick is 960 + 40 + 1000 = 2000.
    double dbars = (double)bars - (double)tb->originbar;
    double dbeats = (double)beats - (double)tb->originbeat;
    double du = units - tb->originunits;
    if (du < 0) {
        du += b;
        dbeats -= 1;
    }
    if (dbeats < 0) {
        dbeats += (double)n;
        dbars -= 1;
    }
    double ticks = dbars * B + dbeats * b + du + tb->origintick;
    // A result before tick 0 is worked out again from tick 0, without the origin.
    if (ticks < 0)
        itm_barbeatunitstoticks_timesig(n, d, bars, beats, &ticks, position, units);
    if (pticks)
        *pticks = ticks;
}

KIV_EXPORT double itm_notevalue_ticks(symbol *name)
{
    if (!name)
        return 0;
    for (const NoteValue &v : kNoteValues)
        if (!strcmp(v.name, name->name))
            return (double)v.ticks;
    return 0;
}

KIV_EXPORT symbol *itm_notevalue_name(long ticks)
{
    // The tick count has to match exactly: 480 gives "4n", while 481 gives null.
    for (const NoteValue &v : kNoteValues)
        if (v.ticks == ticks)
            return sym(v.name);
    return nullptr;
}

namespace {

bool is_bbu(symbol *unit) { return unit == sym("bbu") || unit == sym("bars.beats.units"); }

}  // namespace

// The caller passes the same time as ms and as ticks, and the unit decides which of the two is
// read: ticks for bars, ticks and note values, ms for the rest. Nothing here converts one into the
// other.
KIV_EXPORT long itm_format(t_itm *tb, long flags, symbol *unit, long *count, atom **atoms,
                           double ms, double ticks)
{
    if (!count || !atoms)
        return -1;
    if (!unit || !unit->name[0])
        unit = sym("ms");
    bool hms = unit == sym("hh:mm:ss");
    bool bbu = is_bbu(unit);
    bool known = hms || bbu;
    for (const char *u : {"ms", "ticks", "hz", "samples", "notevalues"})
        known = known || unit == sym(u);
    // An unknown unit is refused before the caller's count and array are touched.
    if (!known)
        return -1;
    long values = hms ? 4 : (bbu ? 3 : 1);
    long needed = values + ((flags & ITM_FLAG_NOUNIT) ? 0 : 1);
    // The caller's array is used when it has room. Otherwise a new sysmem block takes its place in
    // *atoms, and the caller has to free that one as well as keep track of its own.
    if (!*atoms || *count < needed) {
        *atoms = (atom *)sysmem_newptrclear((t_ptr_size)(needed * (long)sizeof(atom)));
        if (!*atoms) {
            *count = 0;
            return -1;
        }
    }
    atom *a = *atoms;
    if (hms) {
        // Takes off the largest unit first: 3723004 ms leaves 1 hour, 2 minutes, 3 seconds and 4
        // ms.
        double total = std::fabs(ms);
        double h = std::trunc(total / 3600000.0);
        total -= h * 3600000.0;
        double m = std::trunc(total / 60000.0);
        total -= m * 60000.0;
        double s = std::trunc(total / 1000.0);
        total -= s * 1000.0;
        atom_setlong(a + 0, itm_tolong(ms < 0 ? -h : h));
        atom_setlong(a + 1, itm_tolong(m));
        atom_setlong(a + 2, itm_tolong(s));
        atom_setlong(a + 3, itm_tolong(std::trunc(total)));
    } else if (bbu) {
        long bars = 0, beats = 0;
        double units = 0;
        itm_tickstobarbeatunits(tb, &bars, &beats, &units, (char)(flags & ITM_FLAG_POSITION),
                                ticks);
        atom_setlong(a + 0, bars);
        atom_setlong(a + 1, beats);
        atom_setlong(a + 2, itm_tolong(std::trunc(units)));
    } else if (unit == sym("ms")) {
        atom_setfloat(a, ms);
    } else if (unit == sym("ticks")) {
        atom_setfloat(a, ticks);
    } else if (unit == sym("hz")) {
        // The time is read as a period: 500 ms is 2 Hz, and 0 ms gives 0 instead of a division by
        // zero.
        atom_setfloat(a, ms != 0 ? 1000.0 / ms : 0.0);
    } else if (unit == sym("samples")) {
        atom_setfloat(a, itm_getsr(tb) * ms * 0.001);
    } else {
        // Ticks are cut to a whole number and must then match a table entry; a length without a
        // name is written as 0.
        symbol *name = itm_notevalue_name(itm_tolong(std::trunc(ticks)));
        if (name)
            atom_setsym(a, name);
        else
            atom_setfloat(a, 0.0);
    }
    if (!(flags & ITM_FLAG_NOUNIT))
        atom_setsym(a + values, unit);
    *count = needed;
    return 0;
}

namespace {

bool is_number(const atom *a)
{
    long t = atom_gettype(a);
    return t == ATOM_LONG || t == ATOM_FLOAT;
}

}  // namespace

KIV_EXPORT long itm_parse(t_itm *tb, long count, atom *atoms, long flags, double *pticks,
                          double *pms, symbol **punit, long *bbu, char *bbu_given)
{
    double ticks = 0, ms = 0;
    symbol *unit = nullptr;
    long b3[3] = {0, 0, 0};
    char given = 0;
    long result = 0;
    char position = (char)(flags & ITM_FLAG_POSITION);

    // How many leading numbers there are, and the unit symbol after them.
    long numbers = 0;
    // The shape of the input decides its meaning: the count of leading numbers and the symbol
    // right after them choose one of the branches below. Atoms beyond that symbol are not read.
    while (numbers < count && is_number(atoms + numbers))
        numbers++;
    symbol *trailing = numbers < count && atom_gettype(atoms + numbers) == ATOM_SYM
                           ? atom_getsym(atoms + numbers)
                           : nullptr;

    if (count <= 0 || !atoms) {
        result = -1;
    } else if (numbers == 0 && trailing) {
        const char *text = trailing->name;
        // A single symbol is told apart by the characters in it, tested in this order. The colon
        // comes before the point because a clock time may contain both.
        if (strchr(text, 'n')) {
            // The table is in 480ths of a quarter, so the value is scaled to the resolution: at
            // 960, "4n" gives 960 ticks.
            ticks = itm_notevalue_ticks(trailing) * (double)g_resolution / kTicksPerQuarter;
            unit = sym("notevalues");
        } else if (strchr(text, ':')) {
            long h = 0, m = 0, s = 0, f = 0;
            // Fields the text leaves out stay 0. The part after the point is a whole number of ms,
            // so "0:01:30.250" is 90250 ms.
            sscanf(text, "%ld:%ld:%ld.%ld", &h, &m, &s, &f);
            ms = (double)h * 3600000.0 + (double)m * 60000.0 + (double)s * 1000.0 + (double)f;
            unit = sym("hh:mm:ss");
        } else if (strchr(text, '.')) {
            sscanf(text, "%ld.%ld.%ld", &b3[0], &b3[1], &b3[2]);
            itm_barbeatunitstoticks(tb, b3[0], b3[1], &ticks, position, (double)b3[2]);
            given = 1;
            unit = sym("bbu");
        } else {
            result = -1;
        }
    } else if (numbers == 0) {
        result = -1;
    } else if (numbers == 1 && !trailing) {
        // A bare number has no unit of its own, so the caller's flag decides between ticks and ms.
        if (flags & ITM_FLAG_TICKS) {
            ticks = atom_getfloat(atoms);
            unit = sym("ticks");
        } else {
            ms = atom_getfloat(atoms);
            unit = sym("ms");
        }
    } else if (numbers == 1 && (trailing == sym("ms") || trailing == sym("hz") ||
                                trailing == sym("samples") || trailing == sym("ticks"))) {
        double v = atom_getfloat(atoms);
        unit = trailing;
        // Frequency and samples become ms right away: 2 hz is 500 ms, and 22050 samples at 44100
        // Hz are 500 ms too. 0 hz gives 0.
        if (trailing == sym("ms"))
            ms = v;
        else if (trailing == sym("hz"))
            ms = v != 0 ? 1000.0 / v : 0;
        else if (trailing == sym("samples"))
            ms = v / (itm_getsr(tb) * 0.001);
        else
            ticks = v;
    } else {
        // Several numbers: bars.beats.units unless the unit is a fixed one or
        // the caller wants ms; then hours, minutes, seconds and ms.
        long n = numbers;
        double v[4] = {0, 0, 0, 0};
        for (long i = 0; i < n && i < 4; i++)
            v[i] = atom_getfloat(atoms + i);
        if (!itm_isunitfixed(trailing) && !(flags & ITM_FLAG_MS)) {
            // Missing numbers are the large fields: two numbers are beats and units, and one is
            // units alone. Numbers past the third are ignored.
            if (n >= 3) {
                b3[0] = itm_tolong(v[0]), b3[1] = itm_tolong(v[1]), b3[2] = itm_tolong(v[2]);
            } else if (n == 2) {
                b3[1] = itm_tolong(v[0]), b3[2] = itm_tolong(v[1]);
            } else {
                b3[2] = itm_tolong(v[0]);
            }
            itm_barbeatunitstoticks(tb, b3[0], b3[1], &ticks, position, (double)b3[2]);
            given = 1;
            unit = is_bbu(trailing) ? trailing : sym("bbu");
        } else {
            double h = 0, m = 0, s = 0, f = 0;
            // Here too the missing fields are the large ones, but ms are read only when four
            // numbers are given: 1 30 means one minute thirty, so 90000 ms.
            if (n >= 4)
                h = v[0], m = v[1], s = v[2], f = v[3];
            else if (n == 3)
                h = v[0], m = v[1], s = v[2];
            else if (n == 2)
                m = v[0], s = v[1];
            else
                s = v[0];
            ms = h * 3600000.0 + m * 60000.0 + s * 1000.0 + f;
            unit = sym("hh:mm:ss");
        }
    }

    if (result == 0) {
        // Only the form asked for by flag is filled in. Without ITM_FLAG_MS, a value in ticks
        // leaves ms at 0, so the caller must request the form it is going to read.
        bool fixed = itm_isunitfixed(unit);
        if ((flags & ITM_FLAG_MS) && !fixed)
            ms = itm_tickstoms(tb, ticks);
        if ((flags & ITM_FLAG_TICKS) && fixed)
            ticks = itm_mstoticks(tb, ms);
        // Clamped after the conversion, so a negative value can't come back through the second
        // form.
        if (flags & ITM_FLAG_NONNEGATIVE) {
            if (ticks < 0)
                ticks = 0;
            if (ms < 0)
                ms = 0;
        }
    } else {
        unit = nullptr;
    }
    // The results are written on failure as well: ticks and ms are then 0, the unit is null and
    // the return value is -1.
    if (pticks)
        *pticks = ticks;
    if (pms)
        *pms = ms;
    if (punit)
        *punit = unit;
    if (bbu)
        bbu[0] = b3[0], bbu[1] = b3[1], bbu[2] = b3[2];
    if (bbu_given)
        *bbu_given = given;
    return result;
}

// ---- control -------------------------------------------------------------------

KIV_EXPORT void itm_sync(t_itm *tb)
{
    if (!tb)
        return;
    // The position has to be read before starttime changes, because the internal source computes
    // it from the old anchor.
    tb->startticks = itm_getticks(tb);
    tb->starttime = now_ms(tb);
}

KIV_EXPORT void itm_pause(t_itm *tb)
{
    if (!itm_isinternal(tb))
        return;
    // Read while the transport still counts as running; once running is 0, the source answers the
    // old startticks and the time since the last anchor would be lost.
    tb->startticks = itm_getticks(tb);
    tb->starttime = now_ms(tb);
    tb->running = 0;
    tb->pokedtick = -1;
    // Only the regular clock is stopped. If the permanent one still runs, its task sees the
    // stopped state and returns.
    clock_unset((t_clock *)tb->regularclock);
    object_notify(tb, sym("stop"), nullptr);
}

KIV_EXPORT void itm_resume(t_itm *tb)
{
    if (!itm_isinternal(tb))
        return;
    double pos = itm_getticks(tb);
    tb->starttime = now_ms(tb);
    tb->startticks = pos;
    // Must come before the seek, which arms the clocks only when the transport is running. The
    // seek from pos to pos also applies a signature change made while stopped.
    tb->running = 1;
    itm_seek(tb, 0, pos, pos);
    object_notify(tb, sym("start"), nullptr);
}

KIV_EXPORT void itm_seek(t_itm *tb, long, double old_ticks, double new_ticks)
{
    if (!tb)
        return;
    tb->starttime = now_ms(tb);
    tb->startticks = new_ticks;
    // A seek made from a task must be visible to the rest of that task, which reads the position
    // from this field.
    if (tb->ineventloop)
        tb->currenteventtick = new_ticks;
    // A signature change takes effect on the bar count at the next seek, when the new position is
    // known. Bars given to time values are recomputed only after a jump back, where the origin is
    // counted anew from tick 0.
    if (tb->tschanged) {
        recompute_origin(tb, old_ticks, new_ticks);
        if (new_ticks < old_ticks)
            refresh_timevalues(tb);
        tb->tschanged = 0;
    }
    // Regular events keep their distance from the old position, except that
    // quantized ones land on their grid and past ones set while stopped land on
    // the new position itself.
    long n = linklist_getsize(tb->regular);
    for (long i = 0; i < n; i++) {
        itm_event *e = (itm_event *)linklist_getindex(tb->regular, i);
        if (e->grid > 0) {
            // A quantized event up to 3 ticks behind the new position stays and fires at once. Any
            // other moves to the next grid line: with a grid of 480 and a seek to 1000, it lands
            // on 1440, even if it stood at 1920.
            double diff = new_ticks - e->tick;
            if (diff > 3 || diff < 0) {
                double q = (double)e->grid;
                e->tick = std::ceil(new_ticks / q) * q;
            }
        } else if (e->tick < old_ticks && !e->setwhilerunning) {
            e->tick = new_ticks;
        } else {
            // After a seek from 1000 to 3000, an event at 1200 moves to 3200 and is still 200
            // ticks away.
            e->tick += new_ticks - old_ticks;
        }
    }
    // The three rules above move events by different amounts, so the order has to be restored
    // before the head is armed.
    linklist_sort(tb->regular, compare_ticks);
    if (itm_getstate(tb)) {
        rearm(tb);
        // Tells a running itm_tick or itm_permtick that the position it started with is no longer
        // valid.
        tb->seeked = 1;
    }
}

KIV_EXPORT long itm_settempo(t_itm *tb, double bpm)
{
    if (!tb)
        return -1;
    // Written as a negation so that a value that is not a number is refused too.
    if (!(bpm > 0)) {
        error("cannot set master clock tempo negative or zero");
        return -1;
    }
    // Taken at the old tempo and then made the new anchor, so the change bends the line without
    // moving the position.
    double pos = itm_getticks(tb);
    // The tempo of an outside source belongs to that source; here it is only noted in lasttempo.
    if (itm_isinternal(tb))
        tb->tempo = bpm;
    tb->lasttempo = bpm;
    tb->startticks = pos;
    tb->starttime = now_ms(tb);
    recompute_rates(tb);
    // The delays already handed to the clocks were computed at the old rate.
    if (itm_getstate(tb))
        rearm(tb);
    object_notify(tb, sym("attr_modified"), nullptr);
    return 0;
}

KIV_EXPORT void itm_setresetbarcount(t_itm *tb, long on)
{
    if (tb)
        tb->resetbarcount = on ? 1 : 0;
}

KIV_EXPORT void itm_settimesignature(t_itm *tb, long numerator, long denominator, long)
{
    if (!tb || numerator <= 0 || denominator <= 0)
        return;
    double pos = itm_getticks(tb);
    // The origin is where the position stands in the old signature.
    recompute_origin(tb, pos, pos);
    bool changed = numerator != tb->tsnum || denominator != tb->tsden;
    tb->tsnum = numerator;
    tb->tsden = denominator;
    if (changed) {
        // Left for the next seek, which works out the origin again from where it lands.
        tb->tschanged = 1;
        object_notify(tb, sym("timesigchanged"), nullptr);
        refresh_timevalues(tb);
    }
}

namespace {

// Signature with an explicit origin from an outside source: that tick is
// beat 1 of that bar.
void settimesignature_at(t_itm *tb, long numerator, long denominator, double tick, long bar)
{
    if (numerator <= 0 || denominator <= 0)
        return;
    bool changed = numerator != tb->tsnum || denominator != tb->tsden;
    tb->tsnum = numerator;
    tb->tsden = denominator;
    // The origin is taken even when the signature stays the same, since the source may only be
    // reporting a new bar position. The clients are told only of a real change.
    tb->origintick = tick;
    tb->originbar = bar;
    tb->originbeat = 1;
    tb->originunits = 0;
    if (changed) {
        tb->tschanged = 1;
        object_notify(tb, sym("timesigchanged"), nullptr);
        refresh_timevalues(tb);
    }
}

void *itm_notify(t_itm *tb, symbol *, symbol *msg, void *, void *data)
{
    if (!tb || !msg)
        return nullptr;
    // A source may report from any scheduler's thread; only reports on the
    // time base's own one are taken.
    t_scheduler *own = tb->scheduler ? (t_scheduler *)tb->scheduler : scheduler_getglobal();
    if (scheduler_get() != own)
        return nullptr;
    // The payload is an array of doubles whose length depends on the message: one for a tempo, two
    // for a seek (old and new ticks) and four for a signature (numerator, denominator, tick and
    // bar).
    double *d = (double *)data;
    if (msg == sym("updatestate")) {
        // For this message the pointer itself is the state: null means stopped, anything else
        // running.
        if (!data) {
            tb->running = 0;
            tb->pokedtick = -1;
            clock_unset((t_clock *)tb->regularclock);
            object_notify(tb, sym("stop"), nullptr);
        } else {
            double pos = itm_getticks(tb);
            tb->startticks = pos;
            tb->starttime = now_ms(tb);
            // The source may have changed its tempo while stopped, and the seek below turns ticks
            // into clock delays with these rates.
            recompute_rates(tb);
            tb->running = 1;
            itm_seek(tb, 0, pos, pos);
            object_notify(tb, sym("start"), nullptr);
        }
    } else if (msg == sym("tempo") && d) {
        itm_settempo(tb, d[0]);
    } else if (msg == sym("seek") && d) {
        itm_seek(tb, 0, d[0], d[1]);
    } else if (msg == sym("timesigchanged") && d) {
        settimesignature_at(tb, itm_tolong(d[0]), itm_tolong(d[1]), d[2], itm_tolong(d[3]));
    }
    return nullptr;
}

}  // namespace

KIV_EXPORT long itm_clocksource_assign(t_itm *tb, symbol *name)
{
    if (!tb)
        return -1;
    t_itm_clocksource *source = itm_clocksource_getnamed(name, 1);
    if (!source || source == tb->source)
        return 0;
    // Read from the old source, before it is replaced; the seek below needs it to know how far the
    // position jumps.
    double old_pos = itm_getticks(tb);
    clocksource_detach(tb);
    tb->source = source;
    tb->sourcename = source->name;
    clocksource_attach(tb);
    // Takes over the new source's tempo and sets the anchor at its position.
    itm_settempo(tb, itm_gettempo(tb));
    // The two sources may stand at different ticks. Treating the change as a seek moves the
    // regular events along, so they keep their distance.
    itm_seek(tb, 0, old_pos, itm_getticks(tb));
    recompute_rates(tb);
    return 0;
}

KIV_EXPORT void itm_switcheventlist(t_itm *tb, symbol *name)
{
    if (!tb)
        return;
    if (!name) {
        // A null name returns to the unnamed permanent list.
        tb->currentlist = tb->permanent;
        return;
    }
    object *list = nullptr;
    if (hashtab_lookup(tb->eventlists, name, &list) == 0) {
        tb->currentlist = (t_linklist *)list;
        tb->listchanged = 1;
    } else {
        // An unknown name gives a new, empty list that becomes current at once. The clocks are not
        // armed here in either case.
        list = (object *)event_list_new();
        hashtab_storeflags(tb->eventlists, name, list, 1);
        tb->currentlist = (t_linklist *)list;
    }
}

KIV_EXPORT void itm_deleteeventlist(t_itm *tb, symbol *name)
{
    if (!tb || !name)
        return;
    object *list = nullptr;
    if (hashtab_lookup(tb->eventlists, name, &list) != 0)
        return;
    hashtab_chuckkey(tb->eventlists, name);
    t_linklist *l = (t_linklist *)list;
    for (long i = 0, n = linklist_getsize(l); i < n; i++)
        ((itm_event *)linklist_getindex(l, i))->tb = nullptr;
    // The current list must not go on pointing to the one being deleted, so the unnamed permanent
    // list takes over.
    if (tb->currentlist == l)
        tb->currentlist = tb->permanent;
    linklist_chuck(l);
}

KIV_EXPORT void itm_eventlistseek(t_itm *tb)
{
    if (tb)
        tb->listchanged = 1;
}

// The kernel's start-up makes the time base through its hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    // Only the function's address is stored while the library loads; the classes and tables are
    // made when it is called.
    g_layer_hooks.timebase_startup = itm_initclass;
    return true;
}();
}  // namespace
