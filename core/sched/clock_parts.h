// The records the clock files share: the clock, its ordered list and the
// scheduler, with the few helpers that lock a scheduler's effective list.
// Used by clock.cpp (clocks), clock_index.cpp (the ordered list and its
// index) and scheduler.cpp (schedulers and the poll). A scheduler's mutex
// guards its list and every queued clock's list/next/fire/logical fields.

#pragma once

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

#include "core/internal/callcast.h"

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
    t_clock *prev;          // null at the head
    t_clock *left, *right;  // the list's ordering treap
    uint64_t order;         // when it was set, within its list: breaks fire-time ties
    uint64_t priority;      // its treap priority, a hash of its order
    void *argument;         // handed to the task: the owner given at creation
    method task;
    t_clock **list;          // head word of the list it is queued in; null when not set
                             // (written through set_list, read unlocked by clock_isset)
    double fire;             // orders the list
    double logical;          // the time the scheduler shows while the task runs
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

namespace clock_parts {

typedef void (*task_fn)(void *);

extern t_scheduler *g_global;
// Every live scheduler, so that a freed owner's clocks can be found wherever
// they wait.
extern std::mutex g_schedulers_mutex;
extern std::vector<t_scheduler *> g_schedulers;

inline t_scheduler *effective(t_scheduler *s)
{
    if (!s || s->chained.load())
        return g_global;
    return s;
}

// A clock's list field changes under its scheduler's mutex but is stored
// atomically: whether a clock is set is asked without the mutex.
inline void set_list(t_clock *c, t_clock **list)
{
    std::atomic_ref<t_clock **>(c->list).store(list, std::memory_order_release);
}

inline void lock(t_scheduler *e) { systhread_mutex_lock(e->mutex); }
inline void unlock(t_scheduler *e) { systhread_mutex_unlock(e->mutex); }

// The ordered list; its scheduler's mutex is held throughout.
void list_link(ClockList *list, t_clock *c);
void list_unlink(ClockList *list, t_clock *c);
// After every fire time moved by the same amount rounding can make two times
// equal, which the index's keys cannot follow; it is built again when needed.
void list_unindex(ClockList *list);

// Takes the clock out of the list its list field names; the list's mutex is
// held. A clock whose list was emptied by a stop only loses its list field.
void unset_nolock(t_clock *c);
// Locks the scheduler's effective list. Chaining may move the clocks while
// this thread waits, so the choice is checked again once the mutex is held.
t_scheduler *lock_effective(t_scheduler *s);
// Puts the clock into e's list (e's mutex held); answers whether the earliest
// fire time changed.
bool insert_locked(t_scheduler *e, t_clock *c, double time, double offset);

kivclass *clock_class(void);
kivclass *scheduler_class(void);
bool is_kernel_object(const void *x);

}  // namespace clock_parts
