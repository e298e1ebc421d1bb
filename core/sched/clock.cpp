// Clocks: a clock calls its task when its scheduler's time reaches the time
// it was set for; setting a clock queues it in its scheduler's effective list
// (the global list for a chained scheduler) and wakes the timer thread when
// the earliest fire time changed. Locking rule: the scheduler's mutex is held
// only while linking, never while a task runs.

#include "core/sched/clock_parts.h"

namespace clock_parts {

kivclass *g_clock_class = nullptr;

// Takes the clock out of the list its list field names; the list's mutex is
// held. A clock whose list was emptied by a stop only loses its list field.
void unset_nolock(t_clock *c)
{
    if (c->list) {
        // The list field names the head word, the first of its list.
        list_unlink((ClockList *)c->list, c);
    }
    c->next = c->prev = nullptr;
    set_list(c, nullptr);
    if (c->lowpriority)
        qelem_unset(c->lowpriority);
}

// Locks the scheduler's effective list. Chaining may move the clocks while
// this thread waits, so the choice is checked again once the mutex is held.
t_scheduler *lock_effective(t_scheduler *s)
{
    for (;;) {
        t_scheduler *e = effective(s);
        lock(e);
        if (effective(s) == e)
            return e;
        unlock(e);
    }
}

// Puts the clock into e's list (e's mutex held); answers whether the earliest
// fire time changed.
bool insert_locked(t_scheduler *e, t_clock *c, double time, double offset)
{
    if (c->list)
        unset_nolock(c);
    double fire = time + offset;
    bool had_head = e->clocks.head != nullptr;
    double old_head = had_head ? e->clocks.head->fire : 0.0;
    // Past every clock that fires at or before this one: equal times keep the
    // order they were set in.
    c->logical = time;
    c->fire = fire;
    list_link(&e->clocks, c);
    return !had_head || e->clocks.head->fire != old_head;
}

}  // namespace clock_parts

using namespace clock_parts;

namespace {

// Every setter ends here.
void clock_insert2(t_clock *c, double time, double offset)
{
    if (!c)
        return;
    t_scheduler *e = lock_effective(c->scheduler);
    bool head_changed = insert_locked(e, c, time, offset);
    // Only the global list is watched by the timer thread, and only an
    // earliest time before the one it sleeps until changes its wait.
    bool make_thread = e == g_global && head_changed && systimer_wakefor(e->clocks.head->fire);
    unlock(e);
    if (make_thread)
        systimer_makethread();
}

void clock_class_free(t_clock *c)
{
    clock_unset(c);
    if (c->lowpriority) {
        qelem_free(c->lowpriority);
        c->lowpriority = nullptr;
    }
}

void clock_lowpriority_task(t_clock *c)
{
    if (c->task)
        as_fn<task_fn>(c->task)(c->argument);
}

}  // namespace

kivclass *clock_parts::clock_class(void)
{
    static std::once_flag made;
    std::call_once(made, [] {
        g_clock_class =
            class_new("clock", nullptr, as_method(clock_class_free), sizeof(_clock), nullptr, 0);
        if (g_clock_class)
            g_clock_class->tiny = 1;
    });
    return g_clock_class;
}

// ---- Clocks ----

KIV_EXPORT t_clock *clock_new_withscheduler(void *owner, method task, t_scheduler *s)
{
    kivclass *c = clock_class();
    if (!c)
        return nullptr;
    t_clock *x = (t_clock *)object_alloc(c);
    if (!x)
        return nullptr;
    x->argument = owner;
    x->task = task;
    x->scheduler = s ? s : scheduler_getglobal();
    if (is_kernel_object(owner)) {
        object_obex_needsschedpurge_set(owner, 1);
        x->retained_owner = (object *)owner;
    }
    return x;
}

KIV_EXPORT t_clock *clock_new(void *owner, method task)
{
    return clock_new_withscheduler(owner, task, scheduler_fromobject(owner));
}

static double scheduler_now(t_clock *c)
{
    double now = 0;
    scheduler_gettime(c->scheduler, &now);
    return now;
}

KIV_EXPORT void clock_delay(t_clock *c, long ms)
{
    if (c)
        clock_insert2(c, scheduler_now(c) + (double)std::max(ms, 0L), 0.0);
}

KIV_EXPORT void clock_fdelay(t_clock *c, double ms)
{
    if (c)
        clock_insert2(c, scheduler_now(c) + ms, 0.0);
}

KIV_EXPORT void clock_fdelay2(t_clock *c, double ms, double offset)
{
    if (c)
        clock_insert2(c, scheduler_now(c) + ms, offset);
}

KIV_EXPORT void clock_set(t_clock *c, long time) { clock_insert2(c, (double)time, 0.0); }
KIV_EXPORT void clock_fset(t_clock *c, double time) { clock_insert2(c, time, 0.0); }
KIV_EXPORT void clock_fset2(t_clock *c, double time, double offset)
{
    clock_insert2(c, time, offset);
}
KIV_EXPORT void clock_insert(t_clock *c, double time) { clock_insert2(c, time, 0.0); }

KIV_EXPORT long clock_unset(t_clock *c)
{
    if (!c)
        return 0;
    t_scheduler *e = lock_effective(c->scheduler);
    bool was_set = c->list != nullptr;
    if (was_set)
        unset_nolock(c);
    unlock(e);
    if (!was_set && c->lowpriority)
        qelem_unset(c->lowpriority);
    return was_set ? 1 : 0;
}

KIV_EXPORT void clock_free(t_clock *c)
{
    if (c)
        object_free(c);
}

KIV_EXPORT void clock_setowner(t_clock *c, object *owner)
{
    if (!c)
        return;
    c->retained_owner = owner;
    if (is_kernel_object(owner))
        object_obex_needsschedpurge_set(owner, 1);
}

KIV_EXPORT void clock_setlowpriority(t_clock *c, long flag)
{
    if (!c)
        return;
    if (flag && !c->lowpriority) {
        c->lowpriority = qelem_new(c, as_method(clock_lowpriority_task));
        if (c->lowpriority && c->retained_owner)
            qelem_setowner(c->lowpriority, c->retained_owner);
    } else if (!flag && c->lowpriority) {
        qelem_free(c->lowpriority);
        c->lowpriority = nullptr;
    }
}

KIV_EXPORT double clock_gettime_ms(void)
{
    double t = 0;
    scheduler_gettime(scheduler_get(), &t);
    return t;
}

KIV_EXPORT long clock_getftime(double *time)
{
    if (time)
        *time = clock_gettime_ms();
    return 0;
}

KIV_EXPORT long clock_getftime_nocache(double *time)
{
    if (!time)
        return 0;
    t_scheduler *s = scheduler_get();
    t_scheduler *e = effective(s);
    *time = systimer_gettime() - e->poll_start.load() + e->time.load();
    return 0;
}

KIV_EXPORT void object_getftime(object *x, double *time)
{
    scheduler_gettime(scheduler_fromobject(x), time);
}

bool clock_isset(t_clock *c)
{
    // Asked on every value change of a parameter, so it takes no lock: the
    // answer is a snapshot either way, and a clock moving between lists while
    // its scheduler's chaining changes reads as unset for that moment, which
    // costs a caller no more than setting it again.
    return c && std::atomic_ref<t_clock **>(c->list).load(std::memory_order_acquire) != nullptr;
}

double clock_getfiretime(t_clock *c)
{
    t_scheduler *e = lock_effective(c->scheduler);
    double t = c->fire;
    unlock(e);
    return t;
}

double clock_getlogicaltime(t_clock *c)
{
    t_scheduler *e = lock_effective(c->scheduler);
    double t = c->logical;
    unlock(e);
    return t;
}

void clock_purgeowner(object *owner)
{
    std::vector<t_scheduler *> all;
    {
        std::lock_guard<std::mutex> guard(g_schedulers_mutex);
        all = g_schedulers;
    }
    for (t_scheduler *s : all)
        scheduler_purgeclocks(s, owner);
}
