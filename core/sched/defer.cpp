// The main thread's low-priority queue, the system queue and the deferred
// calls built on them. Elements are set from any thread and run on the main
// thread by sched_dequeue and sysqelem_dequeue, which the main-thread event
// handler calls when a service was requested.
// Locking rule: the queue mutex guards the list and the queued flags only, the
// system queue's critical region its list; neither is held while a task runs,
// so tasks may set elements and defer again. A deferred call whose object is
// a kernel object is always purged when that object is released, whichever
// queue it waits in, so no call ever runs on a freed object.

#include "core/sched/defer.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/objects/eventcontext.h"
#include "core/objects/object.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/legacy.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/systimer.h"

#include <atomic>
#include <mutex>
#include <vector>

struct qelem {
    qelem *next;
    void *argument;  // handed to the task: the owner given to qelem_new
    method task;
    short queued;  // 1 exactly while the element is in the queue
    object *purge_owner;
};

// A system queue element: an object of the class "sysqelem". The two words
// after the header are kept 0 for callers that know the record's layout.
struct sysqelem {
    object header;
    void *reserved[2];
    method task;  // called as task(argument, element)
    void *argument;
    char queued;  // 1 exactly while it is in the system queue
    sysqelem *next;
    object *purge_owner;
};

void sysqelem_release(sysqelem *q);

namespace {

// A deferred call: the record is its element's argument and defer_exec its task.
struct DeferredCall {
    void *object;
    symbol *selector;
    method function;
    short count;
    atom *atoms;  // a copy, so the caller's atoms may go at once
    qelem *element;
    sysqelem *syselement;  // for defer_sys_low, in place of element
    short idle;
};

typedef void (*defer_fn)(void *, symbol *, short, atom *);
typedef void (*task_fn)(void *);

t_systhread_mutex g_queue_mutex = nullptr;
// The head word and the address of the last element's next field (of the head
// word when the queue is empty).
qelem *g_queue_head = nullptr;
qelem **g_queue_tail = &g_queue_head;
std::atomic<long> g_queue_throttle{10};
std::atomic<long> g_queue_disable{0};
std::atomic<long> g_in_queue{0};
std::atomic<long> g_serial{0};
symbol *g_sym_idlepriority = nullptr;

void queue_lock(void) { systhread_mutex_newlock(&g_queue_mutex, SYSTHREAD_MUTEX_NORMAL); }
void queue_unlock(void) { systhread_mutex_unlock(g_queue_mutex); }

// Asks the main-thread event handler to service the queue soon; requests are
// merged. Without the application shell the queue runs only when
// sched_dequeue is called.
void request_service(void)
{
    if (g_layer_hooks.request_scheduler)
        g_layer_hooks.request_scheduler();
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
    if (call->syselement)
        sysqelem_release(call->syselement);
    sysmem_freeptr(call->atoms);
    sysmem_freeptr(call);
}

}  // namespace

KIV_EXPORT void defer_exec(void *record)
{
    if (!record)
        return;
    DeferredCall *call = (DeferredCall *)record;
    // A kernel object is purged from the queues when it is released, so a
    // call that reaches its turn has a live object; anything else (an address
    // that is not a live object) is dropped without being read.
    if (call->function && (!call->object || object_islive(call->object))) {
        // The service runs this inside a queue context naming the record;
        // it names the call's object instead.
        eventcontext_replaceobject((object *)record, (object *)call->object);
        as_fn<defer_fn>(call->function)(call->object, call->selector, call->count, call->atoms);
    }
    deferredcall_free(call);
}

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
    if (owner && object_islive(owner))
        object_obex_needsqueuepurge_set(owner, 1);
}

KIV_EXPORT void qelem_idleset(t_qelem *q) { qelem_set(q); }
KIV_EXPORT void qelem_idlefront(t_qelem *q) { qelem_front(q); }
KIV_EXPORT void qelem_idleunset(t_qelem *q) { qelem_unset(q); }
KIV_EXPORT void qelem_idlefree(t_qelem *q) { qelem_free(q); }

// ---- The system queue ----

namespace {

kivclass *g_sysqelem_class = nullptr;
t_critical g_sys_region = nullptr;
sysqelem *g_sys_head = nullptr;
sysqelem **g_sys_tail = &g_sys_head;
std::atomic<long> g_sys_throttle{1000};

typedef void (*systask_fn)(void *, sysqelem *);

void sys_request(void)
{
    if (g_layer_hooks.request_sysqelem)
        g_layer_hooks.request_sysqelem();
}

// The region is held for these two.
void sys_remove_locked(sysqelem *q)
{
    for (sysqelem **link = &g_sys_head; *link; link = &(*link)->next) {
        if (*link == q) {
            *link = q->next;
            if (g_sys_tail == &q->next)
                g_sys_tail = link;
            break;
        }
    }
    q->next = nullptr;
    q->queued = 0;
}

sysqelem *sys_take_first_locked(void)
{
    sysqelem *q = g_sys_head;
    if (q)
        sys_remove_locked(q);
    return q;
}

void *sysqelem_new(void *argument, method task)
{
    sysqelem *q = (sysqelem *)object_alloc(g_sysqelem_class);
    if (!q)
        return nullptr;
    q->reserved[0] = q->reserved[1] = nullptr;
    q->task = task;
    q->argument = argument;
    q->queued = 0;
    q->next = nullptr;
    q->purge_owner = nullptr;
    return q;
}

void sysqelem_set(sysqelem *q)
{
    if (!q)
        return;
    critical_enter(g_sys_region);
    bool added = !q->queued;
    if (added) {
        q->queued = 1;
        q->next = nullptr;
        *g_sys_tail = q;
        g_sys_tail = &q->next;
    }
    critical_exit(g_sys_region);
    if (added)
        sys_request();
}

void sysqelem_unset(sysqelem *q)
{
    if (!q)
        return;
    critical_enter(g_sys_region);
    if (q->queued)
        sys_remove_locked(q);
    critical_exit(g_sys_region);
}

}  // namespace

void sysqelem_release(sysqelem *q)
{
    if (q)
        object_free(q);
}

KIV_EXPORT void sysqelem_initclass(void)
{
    if (g_sysqelem_class)
        return;
    critical_new(&g_sys_region);
    kivclass *c = class_new("sysqelem", as_method(sysqelem_new), as_method(sysqelem_unset),
                            sizeof(sysqelem), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(sysqelem_set), "set", ATOM_CANT, 0);
    class_addmethod(c, as_method(sysqelem_unset), "unset", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_sysqelem_class = c;
}

KIV_EXPORT void sysqelem_dequeue(void)
{
    long throttle = g_sys_throttle.load();
    g_serial.fetch_add(1);
    for (long i = 0; i < throttle; ++i) {
        critical_enter(g_sys_region);
        sysqelem *q = sys_take_first_locked();
        method task = q ? q->task : nullptr;
        void *argument = q ? q->argument : nullptr;
        critical_exit(g_sys_region);
        if (!q)
            break;
        if (task)
            as_fn<systask_fn>(task)(argument, q);
    }
    critical_enter(g_sys_region);
    bool left = g_sys_head != nullptr;
    critical_exit(g_sys_region);
    if (left)
        sys_request();
}

KIV_EXPORT void sysqelem_setthrottle(long n, long *old)
{
    if (old)
        *old = g_sys_throttle.load();
    if (n != -1)
        g_sys_throttle.store(n);
}

// ---- Purging a released owner's work ----

namespace {

// Takes every element whose purge owner is the owner out of one queue (its
// lock held); the deferred calls among them are collected for freeing.
template <typename Element>
void purge_list_locked(Element **head, Element ***tail, object *owner,
                       std::vector<DeferredCall *> &dropped)
{
    Element **link = head;
    while (*link) {
        Element *q = *link;
        if (q->purge_owner != owner) {
            link = &q->next;
            continue;
        }
        *link = q->next;
        if (*tail == &q->next)
            *tail = link;
        q->queued = 0;
        q->next = nullptr;
        if (q->task == as_method(defer_exec))
            dropped.push_back((DeferredCall *)q->argument);
    }
}

}  // namespace

void sched_purgeqelems(object *owner)
{
    if (!owner)
        return;
    // Deferred calls are freed after the locks are released: freeing one
    // frees its element, which takes the lock again.
    std::vector<DeferredCall *> dropped;
    queue_lock();
    purge_list_locked(&g_queue_head, &g_queue_tail, owner, dropped);
    queue_unlock();
    if (g_sys_region) {
        critical_enter(g_sys_region);
        purge_list_locked(&g_sys_head, &g_sys_tail, owner, dropped);
        critical_exit(g_sys_region);
    }
    for (DeferredCall *call : dropped)
        deferredcall_free(call);
}

// ---- The queue service ----

KIV_EXPORT void sched_dequeue(void)
{
    if (g_queue_disable.load() == 0) {
        long throttle = g_queue_throttle.load();
        g_serial.fetch_add(1);
        // The cancel key joins here once keyboard state can be read.
        g_in_queue.store(1);
        evnum_incr();
        queue_lock();
        long waiting = 0;
        for (qelem *q = g_queue_head; q && waiting < throttle; q = q->next)
            ++waiting;
        // Elements appended by the tasks wait for the next service; one a
        // task puts at the front runs within this one's count.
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
            if (task) {
                eventcontext_begin(EVENTCONTEXT_CLASS_QUEUE, 0, 0, (object *)argument);
                as_fn<task_fn>(task)(argument);
                eventcontext_end();
            }
            queue_lock();
        }
        queue_unlock();
        g_in_queue.store(0);
    }
    queue_lock();
    bool left = g_queue_head != nullptr;
    queue_unlock();
    if (left)
        request_service();
}

KIV_EXPORT void sched_setqueuethrottle(long n, long *old)
{
    if (old)
        *old = g_queue_throttle.load();
    if (n != -1)
        g_queue_throttle.store(n);
}

KIV_EXPORT long sched_disablequeue(long value) { return g_queue_disable.exchange(value); }

KIV_EXPORT long sched_isinqueue(void)
{
    return g_in_queue.load() == 1 && systhread_ismainthread() ? 1 : 0;
}

KIV_EXPORT long sched_serialno(void) { return g_serial.load(); }

KIV_EXPORT void sched_printqueue(void)
{
    std::vector<qelem *> queued;
    queue_lock();
    for (qelem *q = g_queue_head; q; q = q->next)
        queued.push_back(q);
    queue_unlock();
    long index = 0;
    for (qelem *q : queued)
        post("%ld: %lx", index++, (unsigned long)(uintptr_t)q);
}

KIV_EXPORT long sched_idledequeue(void)
{
    g_in_queue.store(1);
    evnum_incr();
    long throttle = g_queue_throttle.load();
    queue_lock();
    long waiting = 0;
    for (qelem *q = g_queue_head; q && waiting < throttle; q = q->next)
        ++waiting;
    queue_unlock();
    g_in_queue.store(0);
    return waiting < 10 ? 1 : 0;
}

// ---- Deferred calls ----

namespace {

// Makes the record with a copy of the atoms; null when memory runs out.
DeferredCall *deferredcall_new(void *x, method fn, symbol *s, short argc, atom *argv)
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
    return call;
}

// The object whose release must drop the call: always its object when that is
// a kernel object, "idlepriority" calls included.
object *purge_owner_of(void *x) { return x && object_islive(x) ? (object *)x : nullptr; }

void *defer_queued(void *x, method fn, symbol *s, short argc, atom *argv, bool front)
{
    DeferredCall *call = deferredcall_new(x, fn, s, argc, argv);
    if (!call)
        return nullptr;
    call->element = qelem_new(call, as_method(defer_exec));
    if (!call->element) {
        sysmem_freeptr(call->atoms);
        sysmem_freeptr(call);
        return nullptr;
    }
    call->idle = (front && s && s == g_sym_idlepriority) ? 1 : 0;
    if (object *owner = purge_owner_of(x))
        qelem_setowner(call->element, owner);
    if (front)
        qelem_front(call->element);
    else
        qelem_set(call->element);
    return call;
}

}  // namespace

KIV_EXPORT void *defer_low(void *x, method fn, symbol *s, short argc, atom *argv)
{
    return defer_queued(x, fn, s, argc, argv, false);
}

KIV_EXPORT void *defer_front(void *x, method fn, symbol *s, short argc, atom *argv)
{
    return defer_queued(x, fn, s, argc, argv, true);
}

KIV_EXPORT void *defer_sys_low(void *x, method fn, symbol *s, short argc, atom *argv)
{
    if (!g_sysqelem_class)
        sysqelem_initclass();
    DeferredCall *call = deferredcall_new(x, fn, s, argc, argv);
    if (!call)
        return nullptr;
    call->syselement =
        (sysqelem *)object_new_imp(_sym_nobox, _sym_sysqelem, call, (void *)as_method(defer_exec),
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!call->syselement) {
        sysmem_freeptr(call->atoms);
        sysmem_freeptr(call);
        return nullptr;
    }
    if (object *owner = purge_owner_of(x)) {
        call->syselement->purge_owner = owner;
        object_obex_needsqueuepurge_set(owner, 1);
    }
    sysqelem_set(call->syselement);
    return call;
}

KIV_EXPORT void *defer(void *x, method fn, symbol *s, short argc, atom *argv)
{
    if (!systhread_ismainthread())
        return defer_low(x, fn, s, argc, argv);
    if (fn)
        as_fn<defer_fn>(fn)(x, s, argc, argv);
    return nullptr;
}

KIV_EXPORT void *defer_medium(void *x, method fn, symbol *s, short argc, atom *argv)
{
    return defer(x, fn, s, argc, argv);
}

KIV_EXPORT void defer_init(void) { g_sym_idlepriority = gensym("idlepriority"); }

// Console lines of a symbol (kiv/obex.h).
namespace {

void post_sym_now(object *x, symbol *s, short, atom *) { object_post(x, "%s", s->name); }
void error_sym_now(object *x, symbol *s, short, atom *) { object_error(x, "%s", s->name); }

// The console line is written on the main thread: at once there, otherwise
// queued with the symbol (symbols live for the whole run).
void console_sym(object *x, symbol *s, void (*now)(object *, symbol *, short, atom *))
{
    if (!s)
        return;
    defer_medium(x, as_method(now), s, 0, nullptr);
}

}  // namespace

KIV_EXPORT void post_sym(object *x, symbol *s) { console_sym(x, s, post_sym_now); }

KIV_EXPORT void error_sym(object *x, symbol *s) { console_sym(x, s, error_sym_now); }
