// Background tasks. Requests wait in the pending list until one of four
// threads moves them to the running list, runs task and completion and frees
// them. Both lists and the pending count are guarded by one mutex, held only
// while linking; join and cancel poll every 5 ms without it. The mutex is never
// freed, so the threads may outlive the quit task that stops new requests.

#include "kiv/backgroundtask.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/legacy.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <cstring>
#include <vector>

struct _backgroundtask {
    long caller_value;
    long state;  // 1 queued, 2 running, 0 completing
    void *reserved;
    void *data;
    void *argument;
    method task;
    method completion;
};

namespace {

enum { kQueued = 1, kRunning = 2, kCompleting = 0 };
constexpr int kThreadCount = 4;
constexpr long kPollMs = 5;

struct method_call {
    object *target;
    symbol *selector;
    long count;
    atom *atoms;
    object *completion_object;
    symbol *completion_selector;
    long completion_count;
    atom *completion_atoms;
};

struct background_state {
    bool initialised;
    t_systhread_mutex mutex;
    t_linklist *pending;
    t_linklist *running;
    long pending_count;
    bool stopping;
    t_systhread threads[kThreadCount];
};

background_state g_bg = {};
t_systhread_mutex g_init_mutex = nullptr;

void *background_thread(void *);

void background_quit(void *)
{
    systhread_mutex_lock(g_bg.mutex);
    g_bg.stopping = true;
    systhread_mutex_unlock(g_bg.mutex);
    for (t_systhread &t : g_bg.threads)
        t = nullptr;
}

bool background_init()
{
    systhread_mutex_newlock(&g_init_mutex, SYSTHREAD_MUTEX_NORMAL);
    bool ok = true;
    if (!g_bg.initialised) {
        systhread_mutex_new(&g_bg.mutex, SYSTHREAD_MUTEX_NORMAL);
        g_bg.pending = linklist_new();
        g_bg.running = linklist_new();
        ok = g_bg.mutex && g_bg.pending && g_bg.running;
        if (ok) {
            linklist_flags(g_bg.pending, 2);  // plain records: never freed by the list
            linklist_flags(g_bg.running, 2);
            for (t_systhread &t : g_bg.threads) {
                long err = systhread_create(as_method(background_thread), nullptr, 0, 0, 0, &t);
                if (err) {
                    error("backgroundtask thread could not be created: %ld", err);
                    t = nullptr;
                } else {
                    systhread_detach(t);
                }
            }
            quittask_install(as_method(background_quit), nullptr);
            g_bg.initialised = true;
        }
    }
    systhread_mutex_unlock(g_init_mutex);
    return ok;
}

bool initialised()
{
    systhread_mutex_newlock(&g_init_mutex, SYSTHREAD_MUTEX_NORMAL);
    bool on = g_bg.initialised;
    systhread_mutex_unlock(g_init_mutex);
    return on;
}

void method_call_free(method_call *m)
{
    sysmem_freeptr(m->atoms);
    sysmem_freeptr(m->completion_atoms);
    sysmem_freeptr(m);
}

void method_call_task(method_call *m, void *, t_backgroundtask *)
{
    object_method_typed(m->target, m->selector, m->count, m->atoms, nullptr);
}

void method_call_completion(method_call *m, void *, t_backgroundtask *)
{
    if (m->completion_object)
        object_method_typed(m->completion_object, m->completion_selector, m->completion_count,
                            m->completion_atoms, nullptr);
}

bool is_method_call(const t_backgroundtask *r) { return r->task == as_method(method_call_task); }

// Frees a request that is in no list any more, with its method-call record.
void request_free(t_backgroundtask *r)
{
    if (is_method_call(r))
        method_call_free((method_call *)r->data);
    sysmem_freeptr(r);
}

void *background_thread(void *)
{
    for (;;) {
        systhread_mutex_lock(g_bg.mutex);
        t_backgroundtask *r = nullptr;
        if (g_bg.pending_count >= 1) {
            r = (t_backgroundtask *)linklist_getindex(g_bg.pending, 0);
            linklist_chuckindex(g_bg.pending, 0);
            linklist_append(g_bg.running, r);
            g_bg.pending_count--;
        }
        bool done = !r && g_bg.stopping;
        systhread_mutex_unlock(g_bg.mutex);
        if (done)
            return nullptr;  // stopping and nothing left to run
        if (!r) {
            systhread_sleep(kPollMs);
            continue;
        }
        r->state = kRunning;
        if (r->task)
            as_fn<backgroundtask_fn>(r->task)(r->data, r->argument, r);
        r->state = kCompleting;
        if (r->completion)
            as_fn<backgroundtask_fn>(r->completion)(r->data, r->argument, r);
        systhread_mutex_lock(g_bg.mutex);
        linklist_chuckobject(g_bg.running, r);
        systhread_mutex_unlock(g_bg.mutex);
        // A method call's record goes only now: join and purge read its
        // target and completion object while the request is in a list.
        request_free(r);
    }
}

bool in_list(t_linklist *list, t_backgroundtask *r) { return linklist_objptr2index(list, r) >= 0; }

// Whether the request is still waiting (when asked) or running; one look
// under the mutex.
bool request_present(t_backgroundtask *r, bool pending_too)
{
    systhread_mutex_lock(g_bg.mutex);
    bool present = (pending_too && in_list(g_bg.pending, r)) || in_list(g_bg.running, r);
    systhread_mutex_unlock(g_bg.mutex);
    return present;
}

// Sleeps in 5 ms steps, never holding the mutex, until the test passes.
template <typename Done> void poll_until(Done done)
{
    while (!done())
        systhread_sleep(kPollMs);
}

bool copy_atoms(long count, const atom *src, atom **out)
{
    *out = nullptr;
    if (count <= 0 || !src)
        return true;
    *out = (atom *)sysmem_newptr((t_ptr_size)count * sizeof(atom));
    if (!*out)
        return false;
    memcpy(*out, src, (size_t)count * sizeof(atom));
    return true;
}

// Requests that concern the object: its data, or a method call that targets
// it or completes on it. The caller holds the mutex.
void collect_for_object(t_linklist *list, object *x, std::vector<t_backgroundtask *> &out)
{
    for (long i = 0, n = linklist_getsize(list); i < n; i++) {
        t_backgroundtask *r = (t_backgroundtask *)linklist_getindex(list, i);
        bool match = r->data == x;
        if (!match && is_method_call(r)) {
            method_call *m = (method_call *)r->data;
            match = m->target == x || m->completion_object == x;
        }
        if (match)
            out.push_back(r);
    }
}

// Whether any request that concerns the object is still pending or running.
// Looked up afresh each time, so a finished request's reused address is
// never mistaken for it.
bool object_busy(object *x, bool pending_too)
{
    std::vector<t_backgroundtask *> found;
    systhread_mutex_lock(g_bg.mutex);
    if (pending_too)
        collect_for_object(g_bg.pending, x, found);
    collect_for_object(g_bg.running, x, found);
    systhread_mutex_unlock(g_bg.mutex);
    return !found.empty();
}

}  // namespace

KIV_EXPORT long backgroundtask_execute(void *data, void *argument, method task, method completion,
                                       t_backgroundtask **request, long caller_value)
{
    if (request)
        *request = nullptr;
    if (!background_init())
        return -1;
    t_backgroundtask *r = (t_backgroundtask *)sysmem_newptrclear(sizeof(t_backgroundtask));
    if (!r)
        return -1;
    r->caller_value = caller_value;
    r->state = kQueued;
    r->data = data;
    r->argument = argument;
    r->task = task;
    r->completion = completion;
    systhread_mutex_lock(g_bg.mutex);
    if (g_bg.stopping) {
        systhread_mutex_unlock(g_bg.mutex);
        sysmem_freeptr(r);
        return -1;
    }
    if (request)
        *request = r;
    linklist_append(g_bg.pending, r);
    g_bg.pending_count++;
    systhread_mutex_unlock(g_bg.mutex);
    return 0;
}

KIV_EXPORT long backgroundtask_execute_method(object *x, symbol *selector, long count, atom *atoms,
                                              object *completion_object,
                                              symbol *completion_selector, long completion_count,
                                              atom *completion_atoms, t_backgroundtask **request,
                                              long caller_value)
{
    if (request)
        *request = nullptr;
    method_call *m = (method_call *)sysmem_newptrclear(sizeof(method_call));
    if (!m)
        return -1;
    m->target = x;
    m->selector = selector;
    m->count = count > 0 ? count : 0;
    m->completion_object = completion_object;
    m->completion_selector = completion_selector;
    m->completion_count = completion_count > 0 ? completion_count : 0;
    if (!copy_atoms(m->count, atoms, &m->atoms) ||
        !copy_atoms(m->completion_count, completion_atoms, &m->completion_atoms)) {
        method_call_free(m);
        return -1;
    }
    long err = backgroundtask_execute(m, nullptr, as_method(method_call_task),
                                      as_method(method_call_completion), request, caller_value);
    if (err)
        method_call_free(m);
    return err;
}

KIV_EXPORT long backgroundtask_join(t_backgroundtask *request)
{
    if (!request || !initialised())
        return 0;
    poll_until([request] { return !request_present(request, true); });
    return 0;
}

KIV_EXPORT long backgroundtask_cancel(t_backgroundtask *request)
{
    if (!request || !initialised())
        return 0;
    systhread_mutex_lock(g_bg.mutex);
    bool pending = in_list(g_bg.pending, request);
    if (pending) {
        linklist_chuckobject(g_bg.pending, request);
        g_bg.pending_count--;
    }
    systhread_mutex_unlock(g_bg.mutex);
    if (pending) {
        request_free(request);
        return 0;
    }
    poll_until([request] { return !request_present(request, false); });
    return 1;
}

KIV_EXPORT long backgroundtask_join_object(object *x)
{
    if (!x || !initialised())
        return 0;
    poll_until([x] { return !object_busy(x, true); });
    return 0;
}

KIV_EXPORT long backgroundtask_purge_object(object *x)
{
    if (!x || !initialised())
        return 0;
    // Waiting requests are taken out under the mutex, so none of them starts;
    // running ones are waited for.
    std::vector<t_backgroundtask *> cancelled;
    systhread_mutex_lock(g_bg.mutex);
    collect_for_object(g_bg.pending, x, cancelled);
    for (t_backgroundtask *r : cancelled) {
        linklist_chuckobject(g_bg.pending, r);
        g_bg.pending_count--;
    }
    systhread_mutex_unlock(g_bg.mutex);
    for (t_backgroundtask *r : cancelled)
        request_free(r);
    poll_until([x] { return !object_busy(x, false); });
    return 0;
}
