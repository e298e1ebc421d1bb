// What the scheduler offers the floors above the kernel: whether a clock is
// set and when it fires, the global scheduler's mutex (the MIDI system's
// critical region is that mutex), and the records of a clock, its ordered
// list and its scheduler with the helpers that lock and edit such a list,
// for the "setclock" object, which keeps the kernel's clocks in a list of
// its own and fires them on its own time. The exported layer is
// include/kiv/clock.h.

#pragma once

#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/objectheader.h"
#include "kiv/systhread.h"
#include "kiv/types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// ======== Clocks and the global scheduler (core/sched/clock.cpp, scheduler.cpp) ========

// The global scheduler's mutex, which guards its clock list. The timer thread
// waits on its condition with it.
t_systhread_mutex sched_globalmutex(void);

// Whether the clock is queued, and its fire time (read under its
// scheduler's mutex).
bool clock_isset(t_clock *c);
double clock_getfiretime(t_clock *c);

// ======== The clock's records (core/sched/clock.cpp, clock_index.cpp, scheduler.cpp) ========
// A scheduler's mutex guards its list and every queued clock's
// list/next/fire/logical fields.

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

}  // namespace clock_parts
