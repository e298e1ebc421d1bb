// What the clock files share beyond the records of core/internal/sched.h
// (the clock, its ordered list and the scheduler, and the helpers that lock
// and edit such a list): the list of live schedulers, the index's sizes and
// the helpers only the kernel's clock files use. Used by clock.cpp
// (clocks), clock_index.cpp (the ordered list and its index) and
// scheduler.cpp (schedulers and the poll).

#pragma once

#include "core/internal/sched.h"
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

// A list this long is indexed when a clock goes into its middle; an indexed
// list that shrinks to the smaller size drops its index again, so that lists
// hovering around one size do not build and drop it in turn.
const size_t kIndexFrom = 64;
const size_t kIndexUntil = 16;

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

// Puts the clock into e's list (e's mutex held); answers whether the earliest
// fire time changed.
bool insert_locked(t_scheduler *e, t_clock *c, double time, double offset);

kivclass *clock_class(void);
kivclass *scheduler_class(void);
bool is_kernel_object(const void *x);

}  // namespace clock_parts
