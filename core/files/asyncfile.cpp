// The asynchronous file worker: one thread serving a ring of 4096 request
// slots in order. The mutex guards the slots, the head and the count; a
// waiting caller and the worker meet only through the slot's state and its
// serial number, so a slot reused after completion never keeps a waiter
// asleep. Callbacks run on the worker, outside the mutex.

#include "kiv/asyncfile.h"

#include "core/internal/callcast.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/legacy.h"
#include "kiv/sysmem.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// A slot moves from free to queued in asyncfile_makerequest, then to serving and back to free in
// run_worker, each step under the queue's mutex.
enum SlotState { SLOT_FREE = 0, SLOT_QUEUED = 1, SLOT_SERVING = 2 };

struct Slot {
    int state = SLOT_FREE;
    // Serials start at 1 and are never reused, so a waiter can tell its own request from a later
    // one in the same slot.
    uint64_t serial = 0;  // of the request that holds the slot
    // Borrowed, not owned: the block must stay valid until the worker has served it and run its
    // callback.
    t_asyncfile_params *params = nullptr;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable work;  // something was queued
    std::condition_variable done;  // a slot was released
    Slot slots[ASYNCFILE_QUEUE_SIZE];
    long head = 0;
    // Counts queued requests only; the one in service has already left it.
    long count = 0;
    uint64_t next_serial = 1;
    bool initialised = false;
    bool ending = false;
    std::thread worker;
};

// The queue is allocated once and never destroyed, so static destruction at exit cannot pull the
// mutex or the thread object from under a worker that is still running.
Queue &queue()
{
    static Queue *q = new Queue;
    return *q;
}

// Runs on the worker without the mutex and reports only through the parameter block. A request
// whose file is null or already closed gets -1, which is also what a request served after a close
// receives.
void serve(t_asyncfile_params *p)
{
    t_asyncfile *f = p->file;
    t_filehandle fh = f ? f->fh : nullptr;
    if (!fh) {
        p->result = -1;
        return;
    }
    switch (p->request) {
    case ASYNCFILE_READ:
    case ASYNCFILE_WRITE: {
        // n goes in as the bytes wanted and comes back as the bytes moved, so a partial transfer
        // still reports its length in count_done. When the seek fails nothing is transferred and
        // count_done is 0.
        uint64_t n = p->count;
        long err = sysfile_setpos(fh, SYSFILE_FROMSTART, (int64_t)p->position);
        if (!err)
            err = p->request == ASYNCFILE_READ ? sysfile_readnocache(fh, &n, p->buffer)
                                               : sysfile_writenocache(fh, &n, p->buffer);
        else
            n = 0;
        p->count_done = n;
        p->result = err;
        break;
    }
    case ASYNCFILE_CLOSE:
        p->result = sysfile_close(fh);
        f->fh = nullptr;  // the record is gone whatever the close answered
        break;
    case ASYNCFILE_GETEOF:
        p->result = sysfile_geteof(fh, &p->position);
        break;
    case ASYNCFILE_SETEOF:
        p->result = sysfile_seteof(fh, p->position);
        break;
    default:
        p->result = -1;
        break;
    }
}

void run_worker()
{
    Queue &q = queue();
    for (;;) {
        long index;
        t_asyncfile_params *p;
        {
            std::unique_lock<std::mutex> lock(q.mutex);
            // The predicate is checked before sleeping, so a request queued while the worker was
            // busy is picked up without a fresh notification.
            q.work.wait(lock, [&] { return q.count > 0; });
            index = q.head;
            q.slots[index].state = SLOT_SERVING;
            p = q.slots[index].params;
            // The head moves on before the request is served, which lets callers queue more
            // meanwhile; the serving state alone keeps this slot from being handed out again.
            q.head = (q.head + 1) % ASYNCFILE_QUEUE_SIZE;
            q.count--;
        }
        bool quit = p->request == ASYNCFILE_QUIT;
        if (!quit)
            serve(p);
        // The callback runs before the slot is released, so a waiting caller wakes only after its
        // callback has returned. A callback must not make a waiting request itself, since the
        // worker that would serve it is the thread that would sleep.
        if (p->callback)
            p->callback(p);
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            q.slots[index].state = SLOT_FREE;
        }
        // Every waiter shares this one condition, so all are woken and each checks its own slot.
        q.done.notify_all();
        if (quit)
            return;
    }
}

// Sets ending first, so that ordinary requests are refused from here on, then queues the quit
// request behind those already accepted. As the ring is served in order, they all finish before
// the worker stops.
void asyncfile_quit(void *)
{
    Queue &q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!q.initialised || q.ending)
            return;
        q.ending = true;
    }
    t_asyncfile_params p{};
    p.request = ASYNCFILE_QUIT;
    p.flags = ASYNCFILE_WAIT;
    // A full ring refuses the quit request too; joining would then wait for a worker that was
    // never told to stop, so the thread is detached instead.
    if (asyncfile_makerequest(&p) == 0 && q.worker.joinable())
        q.worker.join();
    else if (q.worker.joinable())
        q.worker.detach();
}

// Queues a waiting request of its own for a file.
long request_and_wait(t_asyncfile *file, long code, uint64_t *position)
{
    // The block can live on the stack because the wait flag holds this function until the worker
    // has finished with it. The position travels both ways: a new length goes in for SETEOF, the
    // length found comes back for GETEOF.
    t_asyncfile_params p{};
    p.file = file;
    p.request = code;
    p.flags = ASYNCFILE_WAIT;
    p.position = *position;
    if (asyncfile_makerequest(&p))
        return -1;
    *position = p.position;
    return p.result;
}

}  // namespace

void asyncfile_init(void)
{
    Queue &q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.initialised)
            return;
        q.head = q.count = 0;
        try {
            // The new thread blocks on the mutex held here, so it sees the queue only once
            // initialised is set. If the thread cannot start, initialised stays false and a later
            // call tries again.
            q.worker = std::thread(run_worker);
        } catch (const std::system_error &e) {
            error("asyncfile thread could not be created: %d", e.code().value());
            return;
        }
        q.initialised = true;
    }
    quittask_install(as_method(asyncfile_quit), nullptr);
}

// Returns 0 once the request is accepted, which says nothing about the outcome of the file
// operation; that is in params->result. A return of -1 means it was never queued and no callback
// will run.
long asyncfile_makerequest(t_asyncfile_params *params)
{
    if (!params)
        return -1;
    Queue &q = queue();
    long index;
    uint64_t serial;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!q.initialised || (q.ending && params->request != ASYNCFILE_QUIT))
            return -1;
        // With the head at 4090 and 10 queued, the next slot is 4100 % 4096 = 4. With 4095 queued
        // and one in service, the index lands on the slot being served, and the state test refuses
        // it.
        index = (q.head + q.count) % ASYNCFILE_QUEUE_SIZE;
        // The slot after the last queued one may still be in service.
        if (q.count >= ASYNCFILE_QUEUE_SIZE || q.slots[index].state != SLOT_FREE)
            return -1;
        serial = q.next_serial++;
        q.slots[index] = {SLOT_QUEUED, serial, params};
        q.count++;
    }
    q.work.notify_one();
    if (params->flags & ASYNCFILE_WAIT) {
        std::unique_lock<std::mutex> lock(q.mutex);
        // A changed serial means the slot was released and taken again before this thread woke, so
        // the request is finished in that case as well.
        q.done.wait(lock, [&] {
            return q.slots[index].serial != serial || q.slots[index].state == SLOT_FREE;
        });
    }
    return 0;
}

long asyncfile_create(const char *name, short path, short permission, uint32_t filetype,
                      t_asyncfile **file, long flags)
{
    if (!file)
        return -1;
    *file = nullptr;
    asyncfile_init();
    t_asyncfile *f = reinterpret_cast<t_asyncfile *>(sysmem_newptrclear(sizeof(t_asyncfile)));
    if (!f)
        return -1;
    f->flags = flags;
    f->permission = permission;
    // The open or create happens on the calling thread, not through the ring; only later
    // operations on the handle are queued.
    long err = permission == WRITE_PERM || permission == READWRITE_PERM
                   ? path_createsysfile(name, path, filetype, &f->fh)
                   : path_opensysfile(name, path, &f->fh, permission);
    if (err) {
        sysmem_freeptr(f);
        return err;
    }
    *file = f;
    return 0;
}

long asyncfile_read(t_asyncfile_params *params)
{
    if (!params)
        return -1;
    params->request = ASYNCFILE_READ;
    return asyncfile_makerequest(params);
}

long asyncfile_write(t_asyncfile_params *params)
{
    if (!params)
        return -1;
    params->request = ASYNCFILE_WRITE;
    return asyncfile_makerequest(params);
}

long asyncfile_geteof(t_asyncfile *file, uint64_t *length)
{
    if (!length)
        return -1;
    uint64_t value = 0;
    long err = request_and_wait(file, ASYNCFILE_GETEOF, &value);
    *length = value;
    return err;
}

long asyncfile_seteof(t_asyncfile *file, uint64_t length)
{
    return request_and_wait(file, ASYNCFILE_SETEOF, &length);
}

// The close goes through the ring, so requests queued earlier for this file are served before its
// handle goes. The record is freed here, and the pointer is dead afterwards.
long asyncfile_close(t_asyncfile *file)
{
    if (!file)
        return 0;
    if (file->fh) {
        uint64_t unused = 0;
        // With the worker gone the handle is closed here, never leaked.
        if (request_and_wait(file, ASYNCFILE_CLOSE, &unused) == -1 && file->fh) {
            sysfile_close(file->fh);
            file->fh = nullptr;
        }
    }
    sysmem_freeptr(file);
    return 0;
}

t_asyncfile_params *asyncfile_params_new(void)
{
    return reinterpret_cast<t_asyncfile_params *>(sysmem_newptrclear(sizeof(t_asyncfile_params)));
}

void asyncfile_params_default(t_asyncfile_params *params)
{
    if (params)
        memset(params, 0, sizeof *params);
}

void asyncfile_params_free(t_asyncfile_params *params) { sysmem_freeptr(params); }

asyncfile_callback asyncfile_callback_new(asyncfile_callback callback) { return callback; }

void asyncfile_callback_free(asyncfile_callback) {}
