// The worker pool. A task's workers 0 .. count - 2 go to the slots of a pool,
// each slot a thread made on first use that sleeps on its own condition; the
// last worker runs on the calling thread, which then waits on the pool's
// condition until the busy count is back to 0. An execution claims its pool
// under the pool mutex before it assigns a slot, so two executions never share
// one; the busy count is raised before a slot is signalled. Lock order: slot
// mutex, then pool mutex (the pooled thread); the executor never holds both.

#include "kiv/commonsyms.h"
#include "kiv/sysparallel.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/systimer.h"

#include <cstddef>

#include <pthread.h>
#include <unistd.h>
#include <sched.h>

namespace {

enum SlotState { kIdle = 0, kAssigned = 1, kQuit = 3 };

struct pool;

struct pool_slot {
    t_systhread thread;
    t_systhread_mutex mutex;
    t_systhread_cond cond;
    t_sysparallel_worker *worker;
    long state;
    pool *owner;
};

struct pool {
    pool_slot slots[SYSPARALLEL_MAX_WORKERS];
    long busy;
    char claimed;  // an execution owns the pool from its claim until it returns
    t_systhread_mutex mutex;
    t_systhread_cond cond;
};

kivclass *g_task_class = nullptr;
kivclass *g_worker_class = nullptr;
// The shared pool. Raised and real-time tasks never share a pool in this
// system, so they always get one of their own and no process-wide pool is
// kept for them.
pool *g_normal_pool = nullptr;

// The real-time policy of the first caller that asked for it, given to the
// pooled threads of real-time tasks.
bool g_policy_saved = false;
int g_saved_policy = SCHED_OTHER;
sched_param g_saved_param = {};

pool *pool_new()
{
    pool *p = (pool *)sysmem_newptrclear(sizeof(pool));
    if (!p)
        return nullptr;
    for (pool_slot &s : p->slots) {
        systhread_mutex_new(&s.mutex, SYSTHREAD_MUTEX_NORMAL);
        systhread_cond_new(&s.cond, 0);
        s.state = kIdle;
        s.owner = p;
    }
    systhread_mutex_new(&p->mutex, SYSTHREAD_MUTEX_NORMAL);
    systhread_cond_new(&p->cond, 0);
    return p;
}

void pool_free(pool *p)
{
    if (!p)
        return;
    for (pool_slot &s : p->slots) {
        if (s.thread) {
            systhread_mutex_lock(s.mutex);
            s.state = kQuit;
            systhread_cond_signal(s.cond);
            systhread_mutex_unlock(s.mutex);
            unsigned int rv = 0;
            systhread_join(s.thread, &rv);
        }
        systhread_mutex_free(s.mutex);
        systhread_cond_free(s.cond);
    }
    systhread_mutex_free(p->mutex);
    systhread_cond_free(p->cond);
    sysmem_freeptr(p);
}

void save_caller_policy()
{
    if (g_policy_saved)
        return;
    int err = pthread_getschedparam(pthread_self(), &g_saved_policy, &g_saved_param);
    if (err) {
        error("get_threadpolicy() time constraint failed. %d", err);
        return;
    }
    g_policy_saved = true;
}

void *slot_thread(pool_slot *s)
{
    systhread_mutex_lock(s->mutex);
    t_sysparallel_worker *first = s->worker;
    char priority = first && first->task ? first->task->priority : 0;
    if (priority & SYSPARALLEL_PRIORITY_REALTIME) {
        int err = g_policy_saved
                      ? pthread_setschedparam(pthread_self(), g_saved_policy, &g_saved_param)
                      : 0;
        if (err)
            error("set_threadpolicy() time constraint failed. %d", err);
    } else if (priority & SYSPARALLEL_PRIORITY_RAISED) {
        systhread_setpriority(systhread_self(), 15);
    }
    while (s->state != kQuit) {
        if (s->state == kAssigned) {
            sysparallel_worker_execute(s->worker);
            s->state = kIdle;
            s->worker = nullptr;
            pool *p = s->owner;
            systhread_mutex_lock(p->mutex);
            p->busy--;
            systhread_cond_broadcast(p->cond);
            systhread_mutex_unlock(p->mutex);
        } else {
            systhread_cond_wait(s->cond, s->mutex);
        }
    }
    systhread_mutex_unlock(s->mutex);
    return nullptr;
}

// The pool a task runs on: the shared normal pool, or its own one for raised,
// real-time and private tasks (the priority and real-time pools are never
// shared in this system).
pool *task_pool(t_sysparallel_task *t)
{
    char flags = t->priority;
    if (flags & SYSPARALLEL_PRIORITY_REALTIME)
        save_caller_policy();
    bool private_pool = (flags & (0x20 | 0x80)) || (flags & SYSPARALLEL_PRIORITY_RAISED) ||
                        (flags & SYSPARALLEL_PRIORITY_REALTIME);
    if (!private_pool)
        return g_normal_pool;
    if (!t->privatepool)
        t->privatepool = pool_new();
    return (pool *)t->privatepool;
}

// Hands a worker to an idle slot. Answers false when the slot cannot take it
// (busy, or no thread could be made); the caller then runs the worker itself.
bool pool_assign(pool *p, long index, t_sysparallel_worker *w)
{
    pool_slot &s = p->slots[index];
    systhread_mutex_lock(s.mutex);
    bool idle = s.state == kIdle;
    if (idle && !s.thread) {
        s.worker = w;  // read by the new thread for its policy
        if (systhread_create(as_method(slot_thread), &s, 0, 0, 0, &s.thread) != 0 || !s.thread) {
            s.thread = nullptr;
            s.worker = nullptr;
            idle = false;
        }
    }
    if (!idle) {
        systhread_mutex_unlock(s.mutex);
        return false;
    }
    // Counted before the slot is woken, so the count never goes below 0.
    systhread_mutex_lock(p->mutex);
    p->busy++;
    systhread_mutex_unlock(p->mutex);
    s.worker = w;
    s.state = kAssigned;
    systhread_cond_signal(s.cond);
    systhread_mutex_unlock(s.mutex);
    return true;
}

void *task_execute_message(t_sysparallel_task *t) { return (void *)sysparallel_task_execute(t); }
void *task_cancel_message(t_sysparallel_task *t) { return (void *)sysparallel_task_cancel(t); }
void task_workerproc_message(t_sysparallel_task *t, method m) { sysparallel_task_workerproc(t, m); }
void task_data_message(t_sysparallel_task *t, void *d) { sysparallel_task_data(t, d); }
void *worker_execute_message(t_sysparallel_worker *w)
{
    return (void *)sysparallel_worker_execute(w);
}

// The fields a task and a worker show as attributes. The times are system-timer
// readings in ms and are declared as the doubles they are.
struct FieldAttr {
    const char *name;
    const char *type;
    long offset;
};

const FieldAttr kTaskAttrs[] = {
    {"priority", "char", (long)offsetof(t_sysparallel_task, priority)},
    {"benchmark", "char", (long)offsetof(t_sysparallel_task, benchmark)},
    {"iteration", "long", (long)offsetof(t_sysparallel_task, iteration)},
    {"begintime", "float64", (long)offsetof(t_sysparallel_task, begintime)},
    {"endtime", "float64", (long)offsetof(t_sysparallel_task, endtime)},
};

const FieldAttr kWorkerAttrs[] = {
    {"id", "long", (long)offsetof(t_sysparallel_worker, id)},
    {"begintime", "float64", (long)offsetof(t_sysparallel_worker, begintime)},
    {"endtime", "float64", (long)offsetof(t_sysparallel_worker, endtime)},
};

template <size_t N> void add_field_attrs(kivclass *c, const FieldAttr (&fields)[N])
{
    for (const FieldAttr &f : fields)
        class_addattr(
            c, (object *)attr_offset_new(f.name, gensym(f.type), 0, nullptr, nullptr, f.offset));
}

}  // namespace

KIV_EXPORT void sysparallel_initclass(void)
{
    if (g_task_class)
        return;
    kivclass *c = class_new("sysparallel_task", nullptr, as_method(sysparallel_task_free),
                            (long)sizeof(t_sysparallel_task), nullptr, 0);
    class_obexoffset_set(c, (long)offsetof(t_sysparallel_task, obex));
    class_addmethod(c, as_method(task_execute_message), "execute", ATOM_CANT, 0);
    class_addmethod(c, as_method(task_cancel_message), "cancel", ATOM_CANT, 0);
    class_addmethod(c, as_method(task_workerproc_message), "workerproc", ATOM_CANT, 0);
    class_addmethod(c, as_method(task_data_message), "data", ATOM_CANT, 0);
    add_field_attrs(c, kTaskAttrs);
    class_register(_sym_nobox, c);

    kivclass *w = class_new("sysparallel_worker", nullptr, as_method(sysparallel_worker_free),
                            (long)sizeof(t_sysparallel_worker), nullptr, 0);
    class_addmethod(w, as_method(worker_execute_message), "execute", ATOM_CANT, 0);
    add_field_attrs(w, kWorkerAttrs);
    class_register(_sym_nobox, w);

    g_normal_pool = pool_new();
    g_worker_class = w;
    g_task_class = c;
}

KIV_EXPORT long sysparallel_processorcount(void)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        long n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? n : 1;
}

KIV_EXPORT t_sysparallel_worker *sysparallel_worker_new(void *data, method workerproc,
                                                        t_sysparallel_task *task)
{
    if (!workerproc || !task)
        return nullptr;
    sysparallel_initclass();
    t_sysparallel_worker *w = (t_sysparallel_worker *)object_alloc(g_worker_class);
    if (!w)
        return nullptr;
    w->data = data;
    w->workerproc = workerproc;
    w->task = task;
    return w;
}

KIV_EXPORT long sysparallel_worker_execute(t_sysparallel_worker *w)
{
    if (!w || !w->workerproc)
        return -1;
    bool bench = w->task && w->task->benchmark;
    w->begintime = bench ? systimer_gettime() : 0;
    as_fn<void (*)(t_sysparallel_worker *)>(w->workerproc)(w);
    w->endtime = bench ? systimer_gettime() : 0;
    return 0;
}

KIV_EXPORT void sysparallel_worker_free(t_sysparallel_worker *) {}

KIV_EXPORT t_sysparallel_task *sysparallel_task_new(void *data, method workerproc, long count)
{
    if (!workerproc)
        return nullptr;
    sysparallel_initclass();
    if (count < 1)
        count = sysparallel_processorcount();
    if (count > SYSPARALLEL_MAX_WORKERS)
        count = SYSPARALLEL_MAX_WORKERS;
    t_sysparallel_task *t = (t_sysparallel_task *)object_alloc(g_task_class);
    if (!t)
        return nullptr;
    t->data = data;
    t->workerproc = workerproc;
    t->workercount = count;
    t->maxworkercount = count;
    t->workers = (t_sysparallel_worker **)sysmem_newptrclear(SYSPARALLEL_MAX_WORKERS *
                                                             sizeof(t_sysparallel_worker *));
    if (!t->workers) {
        object_free(t);
        return nullptr;
    }
    for (long i = 0; i < count; i++) {
        t->workers[i] = sysparallel_worker_new(data, workerproc, t);
        if (!t->workers[i]) {
            object_free(t);
            return nullptr;
        }
        t->workers[i]->id = i;
    }
    return t;
}

KIV_EXPORT void sysparallel_task_free(t_sysparallel_task *t)
{
    if (!t)
        return;
    pool_free((pool *)t->privatepool);
    t->privatepool = nullptr;
    if (t->workers) {
        for (long i = 0; i < SYSPARALLEL_MAX_WORKERS; i++)
            if (t->workers[i])
                object_free(t->workers[i]);
        sysmem_freeptr(t->workers);
        t->workers = nullptr;
    }
}

KIV_EXPORT long sysparallel_task_execute(t_sysparallel_task *t)
{
    if (!t || !t->workers)
        return -1;
    pool *p = task_pool(t);
    long count = t->workercount;
    if (p) {
        systhread_mutex_lock(p->mutex);
        bool taken = p->claimed || p->busy != 0;
        if (!taken)
            p->claimed = 1;
        systhread_mutex_unlock(p->mutex);
        if (taken)
            return -1;
    }
    t->begintime = t->benchmark ? systimer_gettime() : 0;
    // Every worker runs: one the pool cannot take runs here, before the last.
    bool pooled = p && !(t->execflags & SYSPARALLEL_EXEC_NOPOOL);
    for (long i = 0; i < count - 1; i++) {
        t_sysparallel_worker *w = t->workers[i];
        if (!w)
            continue;
        if (!pooled || !pool_assign(p, i, w))
            sysparallel_worker_execute(w);
    }
    if (count >= 1 && t->workers[count - 1])
        sysparallel_worker_execute(t->workers[count - 1]);
    if (p) {
        systhread_mutex_lock(p->mutex);
        while (p->busy != 0)
            systhread_cond_wait(p->cond, p->mutex);
        p->claimed = 0;
        systhread_mutex_unlock(p->mutex);
    }
    t->endtime = t->benchmark ? systimer_gettime() : 0;
    t->workercount = count;
    return 0;
}

KIV_EXPORT void sysparallel_task_workercount(t_sysparallel_task *t, long n)
{
    if (!t)
        return;
    long count = n < 0 ? -n : n;
    if (count > t->maxworkercount)
        count = t->maxworkercount;
    if (count < 1) {
        count = sysparallel_processorcount();
        if (count > t->maxworkercount)
            count = t->maxworkercount;
    }
    t->workercount = count;
}

KIV_EXPORT void sysparallel_task_data(t_sysparallel_task *t, void *data)
{
    if (!t)
        return;
    t->data = data;
    for (long i = 0; i < t->maxworkercount; i++)
        if (t->workers && t->workers[i])
            t->workers[i]->data = data;
}

KIV_EXPORT void sysparallel_task_workerproc(t_sysparallel_task *t, method workerproc)
{
    if (!t || !workerproc)
        return;
    t->workerproc = workerproc;
    for (long i = 0; i < t->maxworkercount; i++)
        if (t->workers && t->workers[i])
            t->workers[i]->workerproc = workerproc;
}

KIV_EXPORT long sysparallel_task_cancel(t_sysparallel_task *t)
{
    if (t)
        t->cancel = 1;
    return 0;
}

KIV_EXPORT void sysparallel_task_benchprint(t_sysparallel_task *t)
{
    if (!t)
        return;
    post("SYSPARALLEL BENCH");
    post("PROCESSOR COUNT: %d", (int)sysparallel_processorcount());
    post("WORKER COUNT: %d", (int)t->workercount);
    post("TOTAL TASK TIME:  %f", t->endtime - t->begintime);
    double sum = 0;
    for (long i = 0; i < t->workercount; i++) {
        t_sysparallel_worker *w = t->workers ? t->workers[i] : nullptr;
        if (!w) {
            post("error trying to print worker[%d]", (int)i);
            continue;
        }
        double time = w->endtime - w->begintime;
        sum += time;
        post("WORKER[%d] TIME:  %f", (int)i, time);
    }
    post("AVERAGE WORKER TIME: %f", t->workercount > 0 ? sum / (double)t->workercount : 0.0);
}
