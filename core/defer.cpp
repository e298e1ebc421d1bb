// The main thread's low-priority queue and the deferred calls built on it.
// Elements are set from any thread and run on the main thread by sched_dequeue,
// which the main-thread event handler calls when a service was requested.
// Locking rule: the queue mutex guards the list and the queued flags only; it
// is never held while a task runs, so tasks may set elements and defer again.

#include "core/defer.h"

#include "kiv/atom.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <mutex>

// Asks the main-thread event handler to service the queue soon; requests are
// merged. The application layer defines it; until it is linked in, the weak
// reference is null and the queue runs only when sched_dequeue is called.
extern "C" __attribute__((weak)) void kivapplication_requestscheduler(void);

struct qelem {
    qelem *next;
    void *argument;    // handed to the task: the owner given to qelem_new
    method task;
    short queued;      // 1 exactly while the element is in the queue
    object *purge_owner;
};

namespace {

// A deferred call: the record is its element's argument and defer_exec its task.
struct DeferredCall {
    void *object;
    symbol *selector;
    method function;
    short count;
    atom *atoms;  // a copy, so the caller's atoms may go at once
    qelem *element;
};

typedef void (*defer_fn)(void *, symbol *, short, atom *);
typedef void (*task_fn)(void *);

// Functions travel as the general method type; these give them back their
// real shapes (through the generic function type, which converts to any).
defer_fn as_defer_fn(method fn) { return (defer_fn)(void (*)(void))fn; }
task_fn as_task_fn(method fn) { return (task_fn)(void (*)(void))fn; }
method as_method(task_fn fn) { return (method)(void (*)(void))fn; }

t_systhread_mutex g_queue_mutex = nullptr;
// The head word and the address of the last element's next field (of the head
// word when the queue is empty).
qelem *g_queue_head = nullptr;
qelem **g_queue_tail = &g_queue_head;
long g_queue_throttle = 10;
symbol *g_sym_idlepriority = nullptr;

void queue_lock(void) { systhread_mutex_newlock(&g_queue_mutex, SYSTHREAD_MUTEX_NORMAL); }
void queue_unlock(void) { systhread_mutex_unlock(g_queue_mutex); }

void request_service(void)
{
    if (kivapplication_requestscheduler)
        kivapplication_requestscheduler();
}

// The queue mutex is held for all of these.
void queue_append(qelem *q)
{
    q->next = nullptr;
    *g_queue_tail = q;
    g_queue_tail = &q->next;
    q->queued = 1;
}

void queue_push_front(qelem *q)
{
    q->next = g_queue_head;
    if (!g_queue_head)
        g_queue_tail = &q->next;
    g_queue_head = q;
    q->queued = 1;
}

void queue_remove(qelem *q)
{
    for (qelem **link = &g_queue_head; *link; link = &(*link)->next) {
        if (*link == q) {
            *link = q->next;
            if (g_queue_tail == &q->next)
                g_queue_tail = link;
            break;
        }
    }
    q->next = nullptr;
    q->queued = 0;
}

void deferredcall_free(DeferredCall *call)
{
    qelem_free(call->element);
    sysmem_freeptr(call->atoms);
    sysmem_freeptr(call);
}

void defer_exec(void *record)
{
    DeferredCall *call = (DeferredCall *)record;
    const object *target = (const object *)call->object;
    if (call->function && (!target || target->magic == OBJECT_MAGIC)) {
        // Once event contexts exist, the service runs this inside a queue
        // context; a context whose object is this record then takes the
        // call's object in its place.
        as_defer_fn(call->function)(call->object, call->selector, call->count, call->atoms);
    }
    deferredcall_free(call);
}

}  // namespace

// ---- Queue elements ----

KIV_EXPORT t_qelem *qelem_new(void *owner, method task)
{
    static std::once_flag published;
    std::call_once(published, [] {
        // Published by name so that code outside the kernel can find it.
        if (symbol *s = gensym("qelem_setowner"))
            s->thing = (object *)(void *)qelem_setowner;
    });
    qelem *q = (qelem *)sysmem_newptrclear(sizeof(qelem));
    if (!q)
        return nullptr;
    q->argument = owner;
    q->task = task;
    return q;
}

KIV_EXPORT void qelem_set(t_qelem *q)
{
    if (!q)
        return;
    queue_lock();
    bool added = !q->queued;
    if (added)
        queue_append(q);
    queue_unlock();
    if (added)
        request_service();
}

KIV_EXPORT void qelem_front(t_qelem *q)
{
    if (!q)
        return;
    queue_lock();
    if (q->queued)
        queue_remove(q);
    queue_push_front(q);
    queue_unlock();
    request_service();
}

KIV_EXPORT void qelem_unset(t_qelem *q)
{
    if (!q)
        return;
    queue_lock();
    if (q->queued)
        queue_remove(q);
    queue_unlock();
}

KIV_EXPORT void qelem_free(t_qelem *q)
{
    if (!q)
        return;
    qelem_unset(q);
    sysmem_freeptr(q);
}

KIV_EXPORT void qelem_setowner(t_qelem *q, object *owner)
{
    if (!q)
        return;
    q->purge_owner = owner;
    if (owner)
        object_obex_needsqueuepurge_set(owner, 1);
}

void sched_purgeqelems(object *owner)
{
    if (!owner)
        return;
    // Deferred calls are freed after the mutex is released: freeing one frees
    // its element, which takes the queue mutex again. Until then the dropped
    // elements are chained through their own next fields.
    qelem *dropped = nullptr;
    queue_lock();
    qelem **link = &g_queue_head;
    while (*link) {
        qelem *q = *link;
        if (q->purge_owner != owner) {
            link = &q->next;
            continue;
        }
        *link = q->next;
        if (g_queue_tail == &q->next)
            g_queue_tail = link;
        q->queued = 0;
        q->next = nullptr;
        if (q->task == as_method(defer_exec)) {
            q->next = dropped;
            dropped = q;
        }
    }
    queue_unlock();
    while (dropped) {
        qelem *q = dropped;
        dropped = q->next;
        q->next = nullptr;
        deferredcall_free((DeferredCall *)q->argument);
    }
}

// ---- The queue service ----

KIV_EXPORT void sched_dequeue(void)
{
    // The scheduler will add here: the disable value, the service serial
    // number, the cancel key, the in-queue flag and the event number.
    queue_lock();
    long waiting = 0;
    for (qelem *q = g_queue_head; q && waiting < g_queue_throttle; q = q->next)
        ++waiting;
    // Elements appended by the tasks wait for the next service; one a task
    // puts at the front runs within this one's count.
    for (long ran = 0; ran < waiting && g_queue_head; ++ran) {
        qelem *q = g_queue_head;
        g_queue_head = q->next;
        if (!g_queue_head)
            g_queue_tail = &g_queue_head;
        q->next = nullptr;
        q->queued = 0;
        void *argument = q->argument;
        method task = q->task;
        queue_unlock();
        // Event contexts will wrap this call in a queue context (kind 3) whose
        // object is the argument.
        if (task)
            as_task_fn(task)(argument);
        queue_lock();
    }
    bool left = g_queue_head != nullptr;
    queue_unlock();
    if (left)
        request_service();
}

// ---- Deferred calls ----

KIV_EXPORT void *defer_low(void *x, method fn, symbol *s, short argc, atom *argv)
{
    DeferredCall *call = (DeferredCall *)sysmem_newptrclear(sizeof(DeferredCall));
    if (!call)
        return nullptr;
    call->object = x;
    call->selector = s;
    call->function = fn;
    if (argc > 0 && argv) {
        call->atoms = (atom *)sysmem_newptrclear(sizeof(atom) * (size_t)argc);
        if (!call->atoms) {
            sysmem_freeptr(call);
            return nullptr;
        }
        for (short i = 0; i < argc; ++i) {
            call->atoms[i].type = argv[i].type;
            call->atoms[i].value = argv[i].value;
        }
        call->count = argc;
    }
    call->element = qelem_new(call, as_method(defer_exec));
    if (!call->element) {
        sysmem_freeptr(call->atoms);
        sysmem_freeptr(call);
        return nullptr;
    }
    if (!s || s != g_sym_idlepriority)
        qelem_setowner(call->element, (object *)x);
    qelem_set(call->element);
    return call;
}

KIV_EXPORT void *defer(void *x, method fn, symbol *s, short argc, atom *argv)
{
    if (!systhread_ismainthread())
        return defer_low(x, fn, s, argc, argv);
    if (fn)
        as_defer_fn(fn)(x, s, argc, argv);
    return nullptr;
}

KIV_EXPORT void *defer_medium(void *x, method fn, symbol *s, short argc, atom *argv)
{
    return defer(x, fn, s, argc, argv);
}

KIV_EXPORT void defer_init(void) { g_sym_idlepriority = gensym("idlepriority"); }
