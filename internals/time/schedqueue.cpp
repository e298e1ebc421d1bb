// The scheduled value queue: plain 8-byte values pushed from one thread and
// handed to an object's function on the global scheduler, at most 32 per
// firing. One writer, one reader (the queue's clock).

#include "kiv/schedqueue.h"

#include "internals/control/ctlsupport.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/lockfreequeue.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <mutex>

namespace {

using value_fn = void (*)(void *owner, void *value);

constexpr long kRing = 32;

struct t_schedqueue {
    object ob;
    void *owner;
    value_fn fn;
    t_clock *clock;
    t_lockfreequeue *ring;
};

// Empties the ring in the clock's firing or at free. The bound keeps a writer that goes on pushing
// from holding the scheduler here.
void drain(t_schedqueue *q)
{
    void *value = nullptr;
    for (long k = 0; k < kRing && lockfreequeue_pop(q->ring, &value) == 0; k++)
        if (q->fn)
            q->fn(q->owner, value);
}

void schedqueue_free(t_schedqueue *q)
{
    // The clock goes first, so that it starts no drain on a ring being freed. Values still waiting
    // are then handed to fn, so the owner must outlive its queue.
    if (q->clock)
        clock_free(q->clock);
    q->clock = nullptr;
    if (q->ring) {
        drain(q);
        lockfreequeue_free(q->ring);
        sysmem_freeptr(q->ring);
    }
}

kivclass *queue_class()
{
    static kivclass *c = nullptr;
    static std::once_flag made;
    // The first call may come from either thread; call_once makes one class for both.
    std::call_once(made, [] {
        c = class_new("schedulequeue", nullptr, as_method(schedqueue_free), sizeof(t_schedqueue),
                      nullptr, 0, 0);
    });
    return c;
}

}  // namespace

KIV_EXPORT object *schedule_queue_new(void *owner, method fn)
{
    t_schedqueue *q = (t_schedqueue *)object_alloc(queue_class());
    if (!q)
        return nullptr;
    q->owner = owner;
    q->fn = as_fn<value_fn>(fn);
    q->ring = lockfreequeue_new(kRing, sizeof(void *));
    q->clock = clock_new_withscheduler(q, as_method(drain), scheduler_getglobal());
    // Both pointers are assigned before this test, so schedqueue_free finds each either valid or
    // null and frees a half-made queue.
    if (!q->ring || !q->clock) {
        object_free(q);
        return nullptr;
    }
    return (object *)q;
}

KIV_EXPORT long schedule_queue(object *queue, void *value)
{
    if (!queue || object_class(queue) != queue_class())
        return -1;
    t_schedqueue *q = (t_schedqueue *)queue;
    // The pointer itself is the element, hence its address. On -1 the value was not queued and fn
    // will not see it.
    if (lockfreequeue_push(q->ring, &value) != 0)
        return -1;
    // Armed after the push, so the firing finds the value; one firing can deliver several pushes.
    clock_fdelay(q->clock, 0);
    return 0;
}
