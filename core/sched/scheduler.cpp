// Schedulers and the poll: each scheduler owns a clock list and a time; a
// chained scheduler's clocks sit in the global list, which the poll runs in
// order, at most the poll throttle per call. A poll holds the scheduler's
// critical region (try-enter only) for its whole length, then takes the mutex
// per step. Scheduler times are atomics: the polling thread writes them.

#include "core/internal/layerhooks.h"
#include "core/base/systhread.h"
#include "core/sched/clock_parts.h"
#include "core/values/atom.h"

#include "kiv/commonsyms.h"

namespace clock_parts {

t_scheduler *g_global = nullptr;
// Every live scheduler, so that a freed owner's clocks can be found wherever
// they wait.
std::mutex g_schedulers_mutex;
std::vector<t_scheduler *> g_schedulers;

}  // namespace clock_parts

using namespace clock_parts;

namespace {

// The block the takeover record points at; the in-poll flag is its byte 8.
struct StatusBlock {
    int64_t reserved;
    std::atomic<uint8_t> in_poll;
};
static_assert(offsetof(StatusBlock, in_poll) == 8, "in-poll flag at byte 8");

// The record the audio extension drives the scheduler through; its address is
// the thing of "__takeover". Ten 8-byte fields.
struct TakeoverRecord {
    void (*action)(void);
    void (*set_takeover)(long);
    double time;
    double rate;
    double period;
    double rate2;
    double period2;
    StatusBlock *status;
    uint64_t reserved;
    std::atomic<uint8_t> *overdrive;
};
static_assert(sizeof(TakeoverRecord) == 80, "takeover record is ten words");
static_assert(offsetof(TakeoverRecord, time) == 16, "takeover time");
static_assert(offsetof(TakeoverRecord, status) == 56, "status block");
static_assert(offsetof(TakeoverRecord, overdrive) == 72, "overdrive flag");

kivclass *g_scheduler_class = nullptr;
t_systhread_key g_current_key = 0;
bool g_current_key_made = false;

std::atomic<int32_t> g_scheduler_count{0};
std::atomic<int32_t> g_chained_count{0};
std::atomic<long> g_pollthrottle{20};
std::atomic<double> g_slop{25.0};
std::atomic<bool> g_stopped{false};
std::atomic<bool> g_suspended{false};
std::atomic<bool> g_ignorecancel{false};
std::atomic<bool> g_takeover{false};
std::atomic<uint8_t> g_overdrive{0};
StatusBlock g_status = {0, {0}};
outlet *g_suspend_outlet = nullptr;
t_clock *g_resetcancel_clock = nullptr;

TakeoverRecord g_takeover_record = {
    systimer_takeaction, sched_set_takeover, 0.0, 44.1,        1.0 / 44.1, 44.1,
    1.0 / 44.1,          &g_status,          0,   &g_overdrive};

// Empties a list (the mutex is held), leaving every clock unset.
void empty_nolock(t_scheduler *e)
{
    t_clock *c = e->clocks.head;
    e->clocks = ClockList{nullptr, nullptr, nullptr, e->clocks.orders, 0, false};
    while (c) {
        t_clock *next = c->next;
        c->next = c->prev = c->left = c->right = nullptr;
        set_list(c, nullptr);
        c = next;
    }
}

// The head clock when it is due at now (its mutex held), out of the list,
// with the scheduler showing its logical time when it is less than the slop
// late and now otherwise; a null clock when nothing is due.
struct Due {
    t_clock *clock;
    void *argument;
    method task;
};

Due take_due_locked(t_scheduler *s, double now, double slop, bool audio)
{
    t_clock *c = s->clocks.head;
    if (!c || now < c->fire)
        return {nullptr, nullptr, nullptr};
    double shown = (now - c->fire < slop) ? c->logical : now;
    s->time.store(shown);
    if (audio)
        s->audio_time.store(shown);
    list_unlink(&s->clocks, c);
    return {c, c->argument, c->task};
}

void clock_execute(t_clock *c, void *argument, method task)
{
    if (c->lowpriority) {
        qelem_set(c->lowpriority);
        return;
    }
    if (!task)
        return;
    eventcontext_begin(EVENTCONTEXT_CLASS_SCHEDULER, 0, 0, (object *)argument);
    as_fn<task_fn>(task)(argument);
    eventcontext_end();
}

// A scheduled call's record: its class is known by its free function.
bool is_scheduled_call(void *x)
{
    if (!is_kernel_object(x))
        return false;
    kivclass *c = object_class(x);
    return c && c->free_method == as_method(schedule_free);
}

// Takes s's clocks out of e's list (e's mutex held): all of them, or with an
// owner only those it retains. The records of scheduled calls among them go
// to records, to be released once the mutex is given up (releasing one frees
// its clock, which takes the mutex).
void unlink_clocks_locked(t_scheduler *e, t_scheduler *s, object *owner,
                          std::vector<void *> *records = nullptr)
{
    for (t_clock *c = e->clocks.head; c;) {
        t_clock *next = c->next;
        if (c->scheduler == s && (!owner || c->retained_owner == owner)) {
            list_unlink(&e->clocks, c);
            if (records && is_scheduled_call(c->argument))
                records->push_back(c->argument);
        }
        c = next;
    }
}

void scheduler_class_free(t_scheduler *s)
{
    if (scheduler_get() == s)
        scheduler_set(nullptr);
    t_scheduler *e = lock_effective(s);
    unlink_clocks_locked(e, s, nullptr);
    unlock(e);
    {
        std::lock_guard<std::mutex> guard(g_schedulers_mutex);
        g_schedulers.erase(std::remove(g_schedulers.begin(), g_schedulers.end(), s),
                           g_schedulers.end());
    }
    systhread_mutex_free(s->mutex);
    critical_free(s->critical);
    if (s->chained.load() && s != g_global)
        g_chained_count.fetch_sub(1);
    g_scheduler_count.fetch_sub(1);
}

long chaintoglobal_get(t_scheduler *s, void *, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return -4;
    atom_setlong(*atoms, s->chained.load() ? 1 : 0);
    *count = 1;
    return 0;
}

long chaintoglobal_set(t_scheduler *s, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return -1;
    scheduler_chaintoglobal(s, atom_getlong(atoms) != 0);
    return 0;
}

void resetcancel_task(void *) { g_ignorecancel.store(false); }

void suspend_notify(void *, symbol *, short argc, atom *argv)
{
    (void)argc;
    if (g_suspend_outlet && argv)
        outlet_int(g_suspend_outlet, atom_getlong(argv));
}

void suspend_or_resume(bool suspend)
{
    g_suspended.store(suspend);
    if (!g_suspend_outlet)
        return;
    atom a;
    atom_setlong(&a, suspend ? 0 : 1);
    defer_low(nullptr, as_method(suspend_notify), nullptr, 1, &a);
}

}  // namespace

kivclass *clock_parts::scheduler_class(void)
{
    static std::once_flag made;
    std::call_once(made, [] {
        kivclass *c = class_new("scheduler", nullptr, as_method(scheduler_class_free),
                                sizeof(_scheduler), nullptr, 0);
        if (!c)
            return;
        // The patcher that makes a scheduler names itself its owner; users
        // only read it.
        class_addattr(c, (object *)attr_offset_new("owner", _sym_object,
                                                   ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET, nullptr,
                                                   nullptr, (long)offsetof(_scheduler, owner)));
        class_addattr(c, (object *)attribute_new("chaintoglobal", _sym_long, 0,
                                                 as_method(chaintoglobal_get),
                                                 as_method(chaintoglobal_set)));
        class_register(_sym_nobox, c);
        g_scheduler_class = c;
    });
    return g_scheduler_class;
}

bool clock_parts::is_kernel_object(const void *x) { return x && object_islive(x); }

// ---- Schedulers ----

KIV_EXPORT t_scheduler *scheduler_new(void)
{
    kivclass *c = scheduler_class();
    if (!c)
        return nullptr;
    t_scheduler *s = (t_scheduler *)object_alloc(c);
    if (!s)
        return nullptr;
    s->owner = nullptr;
    s->clocks = ClockList{nullptr, nullptr, nullptr, 0, 0, false};
    s->time = s->audio_time = s->poll_start = s->last_given = 0.0;
    s->chained = 0;
    s->logical_only = 0;
    systhread_mutex_new(&s->mutex, SYSTHREAD_MUTEX_NORMAL);
    critical_new(&s->critical);
    g_scheduler_count.fetch_add(1);
    std::lock_guard<std::mutex> guard(g_schedulers_mutex);
    g_schedulers.push_back(s);
    return s;
}

KIV_EXPORT void scheduler_init(void)
{
    if (g_global)
        return;
    if (!g_current_key_made)
        g_current_key_made = systhread_key_create(&g_current_key, nullptr) == 0;
    g_global = scheduler_new();
    if (!g_global)
        return;
    g_global->chained = 1;
    // The global scheduler's region is the global critical region: both names
    // lock the same mutex.
    critical_free(g_global->critical);
    g_global->critical = nullptr;
}

KIV_EXPORT t_scheduler *scheduler_getglobal(void)
{
    if (!g_global)
        scheduler_init();
    return g_global;
}

KIV_EXPORT t_scheduler *scheduler_get(void)
{
    t_scheduler *s =
        g_current_key_made ? (t_scheduler *)systhread_getspecific(g_current_key) : nullptr;
    return s ? s : scheduler_getglobal();
}

KIV_EXPORT t_scheduler *scheduler_set(t_scheduler *s)
{
    t_scheduler *previous = scheduler_get();
    if (g_current_key_made)
        systhread_setspecific(g_current_key, s);
    return previous;
}

KIV_EXPORT t_scheduler *scheduler_fromobject(void *x)
{
    static symbol *const sym_S = gensym("#S");
    static symbol *const sym_P = _sym_pound_P;
    if (!is_kernel_object(x) || !atom_objectvalid(x))
        return scheduler_getglobal();
    object *found = nullptr;
    if (object_obex_lookup(x, sym_S, &found) == 0 && is_kernel_object(found))
        return (t_scheduler *)found;
    object *patcher = nullptr;
    if (object_obex_lookup(x, sym_P, &patcher) == 0 && is_kernel_object(patcher) &&
        object_obex_lookup(patcher, sym_S, &found) == 0 && is_kernel_object(found)) {
        object_obex_store(x, sym_S, found);
        return (t_scheduler *)found;
    }
    return scheduler_getglobal();
}

namespace {
// Whether this thread runs a poll of the scheduler now: with more than one
// thread that may run clocks only the timer thread does, else the main thread
// while it polls. Asked on every read of the time.
bool in_poll()
{
    if (g_overdrive.load() || (g_scheduler_count.load() - 1) != g_chained_count.load())
        return systhread_role_timer();
    return systhread_role_main() && g_status.in_poll.load();
}
}  // namespace

KIV_EXPORT void scheduler_gettime(t_scheduler *s, double *time)
{
    if (!time)
        return;
    if (systhread_role_audio()) {
        *time = effective(s)->audio_time.load();
        return;
    }
    if (!s) {
        *time = scheduler_getglobal()->time.load();
        return;
    }
    t_scheduler *e = effective(s);
    if (in_poll() || s->logical_only.load()) {
        if (s->time.load() == 0.0)
            s->time.store(scheduler_getglobal()->time.load());
        *time = e->time.load();
        return;
    }
    // Outside a poll the time is interpolated from the system timer; it never
    // goes back and moves in steps of more than 2 ms.
    double t = systimer_gettime() - e->poll_start.load() + e->time.load();
    double last = s->last_given.load();
    if (t - last > 2.0) {
        s->last_given.store(t);
        *time = t;
    } else {
        *time = last;
    }
}

KIV_EXPORT void scheduler_settime(t_scheduler *s, double time)
{
    if (!s) {
        g_takeover_record.time = time;
        scheduler_getglobal()->time.store(time);
        return;
    }
    s->time.store(time);
}

KIV_EXPORT void scheduler_getaudioschedulertime(t_scheduler *s, double *time)
{
    if (!time)
        return;
    double t = effective(s)->audio_time.load();
    if (t == 0.0)
        scheduler_gettime(s, time);
    else
        *time = t;
}

KIV_EXPORT void scheduler_setaudioschedulertime(t_scheduler *s, double time)
{
    if (s)
        effective(s)->audio_time.store(time);
}

KIV_EXPORT void scheduler_shift(t_scheduler *s, double delta)
{
    if (!s)
        return;
    t_scheduler *e = lock_effective(s);
    s->time.store(s->time.load() + delta);
    if (e == s) {
        for (t_clock *c = s->clocks.head; c; c = c->next) {
            c->fire += delta;
            c->logical += delta;
        }
        list_unindex(&s->clocks);
    }
    unlock(e);
}

KIV_EXPORT void scheduler_chaintoglobal(t_scheduler *s, long flag)
{
    if (!s || s == g_global)
        return;
    long want = flag ? 1 : 0;
    // Both lists are locked, the global one first (the one order every path
    // that takes both uses), so no setter sees a clock between them.
    lock(g_global);
    lock(s);
    if (s->chained.load() == want) {
        unlock(s);
        unlock(g_global);
        return;
    }
    t_scheduler *from = want ? s : g_global;
    t_scheduler *to = want ? g_global : s;
    g_chained_count.fetch_add(want ? 1 : -1);
    s->chained.store(want);
    // Each of s's clocks moves at its logical time (its offset is dropped).
    bool head_changed = false;
    for (t_clock *c = from->clocks.head; c;) {
        t_clock *next = c->next;
        if (c->scheduler == s)
            head_changed |= insert_locked(to, c, c->logical, 0.0);
        c = next;
    }
    bool make_thread = to == g_global && head_changed && g_global->clocks.head &&
                       systimer_wakefor(g_global->clocks.head->fire);
    unlock(s);
    unlock(g_global);
    if (make_thread)
        systimer_makethread();
}

KIV_EXPORT void scheduler_uselogicaltime(t_scheduler *s)
{
    if (s)
        s->logical_only.store(1);
}

KIV_EXPORT t_scheduler *scheduler_run_flags(t_scheduler *s, long flags, double t)
{
    if (!s)
        return nullptr;
    long throttle = g_pollthrottle.load();
    double slop = g_slop.load();
    bool audio = systhread_isaudiothread();
    double saved_audio = s->audio_time.load();
    s->poll_start.store(systimer_gettime());
    bool nolock = flags & 2;
    if (g_stopped.load()) {
        if (!nolock)
            lock(s);
        empty_nolock(s);
        if (!nolock)
            unlock(s);
        return scheduler_get();
    }
    if (!(flags & 1))
        systhread_timerstacksetup();
    if (!nolock && critical_tryenter(s->critical) != 0)
        return scheduler_get();
    evnum_incr();
    t_scheduler *previous = scheduler_set(s);
    if (!nolock)
        lock(s);
    for (long i = 0; i < throttle; ++i) {
        // Due on its fire time and judged late against t, as the global poll
        // does.
        Due due = take_due_locked(s, t, slop, audio);
        if (!due.clock)
            break;
        if (!nolock)
            unlock(s);
        clock_execute(due.clock, due.argument, due.task);
        if (!nolock)
            lock(s);
    }
    if (!nolock)
        unlock(s);
    s->time.store(t);
    if (audio)
        s->audio_time.store(saved_audio);
    if (!nolock)
        critical_exit(s->critical);
    scheduler_set(previous == scheduler_getglobal() ? nullptr : previous);
    return previous;
}

KIV_EXPORT t_scheduler *scheduler_run(t_scheduler *s, double t)
{
    return scheduler_run_flags(s, 0, t);
}

KIV_EXPORT void scheduler_purgeclocks(t_scheduler *s, object *owner)
{
    if (!s || !owner)
        return;
    std::vector<void *> records;
    t_scheduler *e = lock_effective(s);
    unlink_clocks_locked(e, s, owner, &records);
    unlock(e);
    // Their calls will never come: the records and their clocks go now.
    for (void *r : records)
        schedule_purgefree(r);
}

KIV_EXPORT long scheduler_any_threads_possible(void)
{
    if (g_overdrive.load())
        return 1;
    return (g_scheduler_count.load() - 1) != g_chained_count.load() ? 1 : 0;
}

KIV_EXPORT long scheduler_allchainedtoglobal(void)
{
    return (g_scheduler_count.load() - 1) == g_chained_count.load() ? 1 : 0;
}

// ---- The poll ----

long sched_takepoll_count(long flag, double *now_ptr)
{
    t_scheduler *g = scheduler_getglobal();
    if (!g || !now_ptr)
        return -1;
    long throttle = g_pollthrottle.load();
    double slop = g_slop.load();
    bool audio = systhread_isaudiothread();
    if (g_stopped.load()) {
        lock(g);
        empty_nolock(g);
        unlock(g);
        return -1;
    }
    if (flag == 0)
        systhread_timerstacksetup();
    // Never wait for the region: a busy region skips this poll, and the next
    // request polls again.
    if (critical_tryenter(g->critical) != 0)
        return -1;
    double now = *now_ptr;
    g->time.store(now);
    if (audio)
        g->audio_time.store(now);
    g->poll_start.store(systimer_gettime());
    evnum_incr();
    g_status.in_poll.store(1);
    long ran = 0;
    for (long i = 0; i < throttle; ++i) {
        g->time.store(now);
        if (audio)
            g->audio_time.store(now);
        lock(g);
        Due due = take_due_locked(g, now, slop, audio);
        unlock(g);
        if (!due.clock)
            break;
        clock_execute(due.clock, due.argument, due.task);
        ++ran;
    }
    g->time.store(now);
    if (audio)
        g->audio_time.store(now);
    g_status.in_poll.store(0);
    // A main-thread poll wakes the timer thread only when a clock is due
    // before the time it sleeps until: one still due after a poll that
    // stopped at its throttle, or one set earlier during the poll.
    bool make_thread = false;
    if (flag) {
        lock(g);
        make_thread = g->clocks.head && systimer_wakefor(g->clocks.head->fire);
        unlock(g);
    }
    critical_exit(g->critical);
    if (make_thread)
        systimer_makethread();
    return ran;
}

KIV_EXPORT void sched_takepoll(long flag, double *now) { sched_takepoll_count(flag, now); }

KIV_EXPORT void sched_poll(long flag)
{
    double now = systimer_currenttime();
    sched_takepoll_count(flag, &now);
}

t_systhread_mutex sched_globalmutex(void) { return scheduler_getglobal()->mutex; }

bool sched_globalhead_locked(double *fire)
{
    t_clock *head = g_global ? g_global->clocks.head : nullptr;
    if (head && fire)
        *fire = head->fire;
    return head != nullptr;
}

KIV_EXPORT void sched_setpollthrottle(long n, long *old)
{
    if (old)
        *old = g_pollthrottle.load();
    if (n != -1)
        g_pollthrottle.store(n);
}

KIV_EXPORT void sched_setslop(double *old, double slop)
{
    if (old)
        *old = g_slop.load();
    // A lateness longer than a minute means nothing; cutting it keeps absurd
    // saved values out of every later reader. Not a number changes nothing.
    if (slop != -1.0 && slop == slop)
        g_slop.store(slop < SCHED_SLOP_MAX ? slop : SCHED_SLOP_MAX);
}

KIV_EXPORT long sched_isinpoll(void) { return in_poll() ? 1 : 0; }

KIV_EXPORT short isr(void) { return systhread_istimerthread(); }

KIV_EXPORT void sched_restart(void) { g_stopped.store(false); }

KIV_EXPORT void sched_stop(void)
{
    g_stopped.store(true);
    t_scheduler *g = scheduler_getglobal();
    lock(g);
    empty_nolock(g);
    unlock(g);
}

KIV_EXPORT long sched_isstopped(void) { return g_stopped.load() ? 1 : 0; }

KIV_EXPORT void sched_suspend(void) { suspend_or_resume(true); }
KIV_EXPORT void sched_resume(void) { suspend_or_resume(false); }
KIV_EXPORT long sched_issuspended(void) { return g_suspended.load() ? 1 : 0; }

KIV_EXPORT long sched_ignorecancel(long flag)
{
    long previous = g_ignorecancel.load() ? 1 : 0;
    if (flag) {
        g_ignorecancel.store(true);
        if (g_resetcancel_clock)
            clock_unset(g_resetcancel_clock);
        return previous;
    }
    // The ignoring ends a second later, so a key still held from the action
    // that asked for it does not stop the scheduler.
    if (!g_resetcancel_clock)
        g_resetcancel_clock =
            clock_new_withscheduler(nullptr, as_method(resetcancel_task), nullptr);
    clock_fdelay(g_resetcancel_clock, 1000.0);
    return previous;
}

KIV_EXPORT void sched_set_takeover(long flag)
{
    bool on = flag != 0;
    if (on == g_takeover.load())
        return;
    if (on) {
        if (g_overdrive.load())
            systimer_stop();
        g_takeover_record.time = systimer_gettime();
        g_takeover.store(true);
    } else {
        if (g_overdrive.load()) {
            systimer_settime(g_takeover_record.time);
            systimer_start();
        }
        g_takeover.store(false);
    }
}

KIV_EXPORT void sched_preempt(long old_overdrive, long new_overdrive)
{
    if (!g_takeover.load())
        return;
    if (old_overdrive && !new_overdrive) {
        systimer_settime(g_takeover_record.time);
        systimer_start();
    } else if (!old_overdrive && new_overdrive) {
        systimer_stop();
        g_takeover_record.time = systimer_gettime();
    }
}

KIV_EXPORT long sched_getoverdrive(void) { return g_overdrive.load() ? 1 : 0; }
KIV_EXPORT void sched_setoverdrive(long flag) { g_overdrive.store(flag ? 1 : 0); }

double sched_gettakeovertime(void) { return g_takeover_record.time; }
void sched_settakeovertime(double time) { g_takeover_record.time = time; }
long sched_istakeover(void) { return g_takeover.load() ? 1 : 0; }

KIV_EXPORT void sched_takedump(void)
{
    t_scheduler *g = scheduler_getglobal();
    post("time %.4f", g->time.load());
    struct Entry {
        double fire, logical;
    };
    std::vector<Entry> entries;
    lock(g);
    for (t_clock *c = g->clocks.head; c; c = c->next)
        entries.push_back({c->fire, c->logical});
    unlock(g);
    long index = 1;
    for (const Entry &e : entries)
        post("%3ld: t %8.2f %8.2f", index++, e.fire, e.logical);
}

KIV_EXPORT void sched_init(void)
{
    scheduler_init();
    auto bind = [](const char *name, void *thing) {
        if (symbol *s = gensym(name))
            s->thing = (object *)thing;
    };
    bind("##suspend##", &g_suspend_outlet);
    bind("##_initialenable_##", (void *)1);
    bind("sched_start", (void *)systimer_start);
    bind("systimer_notifystartiovector", (void *)systimer_notifystartiovector);
    bind("__takeover", &g_takeover_record);
    bind("sched_disablequeue", (void *)sched_disablequeue);
    bind("clock_setowner", (void *)clock_setowner);
    bind("sched_midipacket_scheduler", (void *)sched_midipacket_scheduler);
    sysqelem_initclass();
}

KIV_EXPORT void sched_start(void) { systimer_start(); }

KIV_EXPORT void sched_midipacket_scheduler(struct _sysmidiport *port, const unsigned char *bytes,
                                           long length, t_scheduler *s, double time)
{
    if (!port || !bytes || length <= 0)
        return;
    scheduler_settime(s ? s : scheduler_getglobal(), time);
    if (g_layer_hooks.midi_dispatch)
        g_layer_hooks.midi_dispatch(port, bytes, length);
}

KIV_EXPORT void sched_midipacket(struct _sysmidiport *port, const unsigned char *bytes, long length,
                                 double time)
{
    sched_midipacket_scheduler(port, bytes, length, nullptr, time);
}

// The MIDI system writes its settings and stops its drivers before the
// timer thread stops.
KIV_EXPORT void sched_close(void)
{
    if (g_layer_hooks.midi_stop)
        g_layer_hooks.midi_stop();
    systimer_stop();
}
