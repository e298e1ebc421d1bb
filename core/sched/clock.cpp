// Clocks, schedulers and the poll. Each scheduler keeps a doubly linked clock
// list sorted by fire time, equal fire times in the order they were set; a
// chained scheduler's clocks sit in the global list. A clock set after every
// other, taken from the head or set into a short list costs no search; a long
// list that gets a clock in its middle is indexed by a treap keyed by (fire
// time, order of setting), which finds where a clock goes in logarithmic time. The poll runs due clocks
// of the global list in order, at most the poll throttle per call.
// Locking rule: a scheduler's mutex guards its list and every queued clock's
// list/next/fire/logical fields and is held only while linking, never while a
// task runs. A poll holds the scheduler's critical region (try-enter only)
// for its whole length, then takes the mutex per step. Scheduler times are
// atomics: the polling thread writes them, any thread reads them.

#include "core/sched/clock.h"

#include "core/sched/defer.h"
#include "core/objects/eventcontext.h"
#include "core/objects/object.h"
#include "timing/systimer.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/legacy.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/schedule.h"
#include "kiv/symbol.h"
#include "kiv/systimer.h"

#include "core/objects/callcast.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <vector>

struct _clock {
    messlist *messages;  // the tiny object header
    int64_t magic;
    t_clock *next;
    t_clock *prev;        // null at the head
    t_clock *left, *right;  // the list's ordering treap
    uint64_t order;       // when it was set, within its list: breaks fire-time ties
    uint64_t priority;    // its treap priority, a hash of its order
    void *argument;       // handed to the task: the owner given at creation
    method task;
    t_clock **list;       // head word of the list it is queued in; null when not set
    double fire;          // orders the list
    double logical;       // the time the scheduler shows while the task runs
    t_scheduler *scheduler;  // never changes after creation
    object *retained_owner;  // a kernel-object owner whose release purges the clock
    t_qelem *lowpriority;    // when present a due clock only sets it
};

// A clock list: the head word that a queued clock's list field names, its
// last clock, its count and, while it is indexed, the root of the treap over
// its clocks. A clock's treap priority is a hash of its order, so the tree
// stays balanced whatever the order clocks are set in, with no random state
// to share between threads.
struct ClockList {
    t_clock *head;
    t_clock *last;
    t_clock *root;
    uint64_t orders;
    size_t count;
    bool indexed;
};

// A list this long is indexed when a clock goes into its middle; an indexed
// list that shrinks to the smaller size drops its index again, so that lists
// hovering around one size do not build and drop it in turn.
const size_t kIndexFrom = 64;
const size_t kIndexUntil = 16;

struct _scheduler {
    object header;
    object *owner;
    ClockList clocks;
    std::atomic<double> time;
    std::atomic<double> audio_time;
    std::atomic<double> poll_start;
    std::atomic<double> last_given;
    t_systhread_mutex mutex;
    t_critical critical;
    std::atomic<long> chained;
    std::atomic<long> logical_only;
};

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

kivclass *g_clock_class = nullptr;
kivclass *g_scheduler_class = nullptr;
t_scheduler *g_global = nullptr;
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

TakeoverRecord g_takeover_record = {systimer_takeaction, sched_set_takeover, 0.0,
                                    44.1, 1.0 / 44.1, 44.1, 1.0 / 44.1,
                                    &g_status, 0, &g_overdrive};

// Every live scheduler, so that a freed owner's clocks can be found wherever
// they wait.
std::mutex g_schedulers_mutex;
std::vector<t_scheduler *> g_schedulers;

typedef void (*task_fn)(void *);

t_scheduler *effective(t_scheduler *s)
{
    if (!s || s->chained.load())
        return g_global;
    return s;
}

void lock(t_scheduler *e) { systhread_mutex_lock(e->mutex); }
void unlock(t_scheduler *e) { systhread_mutex_unlock(e->mutex); }

// ---- The ordered list (its scheduler's mutex held throughout) ----

uint64_t hash_order(uint64_t order)
{
    uint64_t z = order + 0x9e3779b97f4a7c15ull;  // splitmix64's finaliser
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t priority(const t_clock *c) { return c->priority; }

bool before(const t_clock *a, const t_clock *b)
{
    return a->fire < b->fire || (a->fire == b->fire && a->order < b->order);
}

// Joins two treaps whose every key in a is before every key in b.
t_clock *treap_merge(t_clock *a, t_clock *b)
{
    t_clock *root = nullptr, **link = &root;
    while (a && b) {
        if (priority(a) > priority(b)) {
            *link = a;
            link = &a->right;
            a = a->right;
        } else {
            *link = b;
            link = &b->left;
            b = b->left;
        }
    }
    *link = a ? a : b;
    return root;
}

// Splits at c's key: *lo gets the clocks before c, *hi the rest.
void treap_split(t_clock *t, const t_clock *c, t_clock **lo, t_clock **hi)
{
    while (t) {
        if (before(t, c)) {
            *lo = t;
            lo = &t->right;
            t = t->right;
        } else {
            *hi = t;
            hi = &t->left;
            t = t->left;
        }
    }
    *lo = *hi = nullptr;
}

void treap_insert(ClockList *list, t_clock *c)
{
    c->left = c->right = nullptr;
    t_clock **link = &list->root;
    while (*link && priority(*link) > priority(c))
        link = before(c, *link) ? &(*link)->left : &(*link)->right;
    treap_split(*link, c, &c->left, &c->right);
    *link = c;
}

void treap_remove(ClockList *list, t_clock *c)
{
    t_clock **link = &list->root;
    while (*link && *link != c)
        link = before(c, *link) ? &(*link)->left : &(*link)->right;
    if (*link)
        *link = treap_merge(c->left, c->right);
    c->left = c->right = nullptr;
}

// The last clock that fires at or before c (c's order is newer than every
// clock's in the list, so that is the last clock before c's key).
t_clock *treap_predecessor(const ClockList *list, const t_clock *c)
{
    t_clock *found = nullptr;
    for (t_clock *t = list->root; t;) {
        if (before(t, c)) {
            found = t;
            t = t->right;
        } else {
            t = t->left;
        }
    }
    return found;
}

// Indexes the list: orders are given again along it, so the keys increase
// strictly in list order whatever happened to the fire times since.
void list_index(ClockList *list)
{
    list->root = nullptr;
    list->orders = 0;
    for (t_clock *c = list->head; c; c = c->next) {
        c->order = list->orders++;
        c->priority = hash_order(c->order);
        treap_insert(list, c);
    }
    list->indexed = true;
}

void list_link(ClockList *list, t_clock *c)
{
    // At or after every other clock, as a repeating clock usually is, needs
    // no search.
    bool at_end = !list->last || list->last->fire <= c->fire;
    if (!at_end && !list->indexed && list->count >= kIndexFrom)
        list_index(list);
    c->order = list->orders++;
    c->priority = hash_order(c->order);
    t_clock *after = list->last;
    if (!at_end && list->indexed) {
        after = treap_predecessor(list, c);
    } else if (!at_end) {
        while (after && after->fire > c->fire)
            after = after->prev;
    }
    if (list->indexed)
        treap_insert(list, c);
    list->count++;
    c->prev = after;
    c->next = after ? after->next : list->head;
    if (c->next)
        c->next->prev = c;
    else
        list->last = c;
    if (after)
        after->next = c;
    else
        list->head = c;
    c->list = &list->head;
}

void list_unlink(ClockList *list, t_clock *c)
{
    if (list->indexed)
        treap_remove(list, c);
    if (c->prev)
        c->prev->next = c->next;
    else
        list->head = c->next;
    if (c->next)
        c->next->prev = c->prev;
    else
        list->last = c->prev;
    c->next = c->prev = nullptr;
    c->list = nullptr;
    if (--list->count <= kIndexUntil && list->indexed) {
        list->indexed = false;
        list->root = nullptr;
    }
}

// After every fire time moved by the same amount rounding can make two times
// equal, which the index's keys cannot follow; it is built again when needed.
void list_unindex(ClockList *list)
{
    list->indexed = false;
    list->root = nullptr;
}

// Takes the clock out of the list its list field names; the list's mutex is
// held. A clock whose list was emptied by a stop only loses its list field.
void unset_nolock(t_clock *c)
{
    if (c->list) {
        // The list field names the head word, the first of its list.
        list_unlink((ClockList *)c->list, c);
    }
    c->next = c->prev = nullptr;
    c->list = nullptr;
    if (c->lowpriority)
        qelem_unset(c->lowpriority);
}

// Empties a list (the mutex is held), leaving every clock unset.
void empty_nolock(t_scheduler *e)
{
    t_clock *c = e->clocks.head;
    e->clocks = ClockList{nullptr, nullptr, nullptr, e->clocks.orders, 0, false};
    while (c) {
        t_clock *next = c->next;
        c->next = c->prev = c->left = c->right = nullptr;
        c->list = nullptr;
        c = next;
    }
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

// Every setter ends here.
void clock_insert2(t_clock *c, double time, double offset)
{
    if (!c)
        return;
    t_scheduler *e = lock_effective(c->scheduler);
    bool head_changed = insert_locked(e, c, time, offset);
    // Only the global list is watched by the timer thread, and only a changed
    // earliest time changes its wait.
    if (e == g_global && head_changed)
        systimer_wake();
    unlock(e);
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

bool is_kernel_object(const void *x);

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

kivclass *clock_class(void)
{
    static std::once_flag made;
    std::call_once(made, [] {
        g_clock_class = class_new("clock", nullptr, as_method(clock_class_free), sizeof(_clock),
                                  nullptr, 0);
        if (g_clock_class)
            g_clock_class->tiny = 1;
    });
    return g_clock_class;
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

kivclass *scheduler_class(void)
{
    static std::once_flag made;
    std::call_once(made, [] {
        kivclass *c = class_new("scheduler", nullptr, as_method(scheduler_class_free),
                                sizeof(_scheduler), nullptr, 0);
        if (!c)
            return;
        // The patcher that makes a scheduler names itself its owner; users
        // only read it.
        class_addattr(c, (object *)attr_offset_new("owner", gensym("object"),
                                                   ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET,
                                                   nullptr, nullptr,
                                                   (long)offsetof(_scheduler, owner)));
        class_addattr(c, (object *)attribute_new("chaintoglobal", gensym("long"), 0,
                                                 as_method(chaintoglobal_get),
                                                 as_method(chaintoglobal_set)));
        class_register(gensym("nobox"), c);
        g_scheduler_class = c;
    });
    return g_scheduler_class;
}

bool is_kernel_object(const void *x) { return x && object_islive(x); }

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
KIV_EXPORT void clock_fset2(t_clock *c, double time, double offset) { clock_insert2(c, time, offset); }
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
    if (!c)
        return false;
    t_scheduler *e = lock_effective(c->scheduler);
    bool set = c->list != nullptr;
    unlock(e);
    return set;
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
    t_scheduler *s = g_current_key_made ? (t_scheduler *)systhread_getspecific(g_current_key) : nullptr;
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
    static symbol *const sym_P = gensym("#P");
    if (!is_kernel_object(x) || ((object *)x)->magic != OBJECT_MAGIC)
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

KIV_EXPORT void scheduler_gettime(t_scheduler *s, double *time)
{
    if (!time)
        return;
    if (systhread_isaudiothread()) {
        *time = effective(s)->audio_time.load();
        return;
    }
    if (!s) {
        *time = scheduler_getglobal()->time.load();
        return;
    }
    t_scheduler *e = effective(s);
    if (sched_isinpoll() || s->logical_only.load()) {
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
    if (to == g_global && head_changed)
        systimer_wake();
    unlock(s);
    unlock(g_global);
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

KIV_EXPORT t_scheduler *scheduler_run(t_scheduler *s, double t) { return scheduler_run_flags(s, 0, t); }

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
    if (flag) {
        lock(g);
        bool pending = g->clocks.head != nullptr;
        unlock(g);
        if (pending)
            systimer_wake();
    }
    critical_exit(g->critical);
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
    if (slop != -1.0)
        g_slop.store(slop);
}

KIV_EXPORT long sched_isinpoll(void)
{
    if (scheduler_any_threads_possible())
        return systhread_istimerthread() ? 1 : 0;
    if (!g_overdrive.load() && systhread_ismainthread())
        return g_status.in_poll.load();
    return 0;
}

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
        g_resetcancel_clock = clock_new_withscheduler(nullptr, as_method(resetcancel_task), nullptr);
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
    bind("__takeover", &g_takeover_record);
    bind("sched_disablequeue", (void *)sched_disablequeue);
    bind("clock_setowner", (void *)clock_setowner);
    sysqelem_initclass();
}

KIV_EXPORT void sched_start(void) { systimer_start(); }

KIV_EXPORT void sched_close(void) { systimer_stop(); }
