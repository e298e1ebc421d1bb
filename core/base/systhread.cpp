// The thread layer over POSIX threads: threads with a -30..30 priority scale,
// keys, mutexes (with create-on-first-lock), conditions, reader-writer locks
// behind a function table, thread marks, stack limits and critical regions.
// Locking rule: the creation mutex guards only the creation step of
// systhread_mutex_newlock; everything else is per object.

#include "core/base/systhread.h"

#include "core/internal/layerhooks.h"

#include "kiv/console.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// A handle is the address of this record. Records made by systhread_mutex_new live on the heap and
// end in systhread_mutex_free; those made by systhread_mutex_inplace live in the caller's memory
// and must end in systhread_mutex_inplace_end instead, since the other call would pass that memory
// to free.
struct _systhread_mutex {
    pthread_mutex_t platform;
};

struct _systhread_cond {
    pthread_cond_t platform;
};

// to_pthread and from_pthread cast through uintptr_t and must give back the same value, so the
// platform's type may not be wider than the handle.
static_assert(sizeof(pthread_t) <= sizeof(t_systhread), "thread handles travel as pointers");
static_assert(sizeof(pthread_key_t) <= sizeof(t_systhread_key), "keys travel as unsigned long");

namespace {

constexpr uintptr_t kStackGuardBytes = 64 * 1024;
// ThreadSanitizer records every call on a shadow stack of its own, which runs
// out at some tens of thousands of nested calls, long before an 8 MB stack
// does; under it the guard uses at most the top 2 MB of any stack.
#if defined(__SANITIZE_THREAD__)
#define KIV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KIV_THREAD_SANITIZER 1
#endif
#endif
#ifdef KIV_THREAD_SANITIZER
constexpr size_t kSanitizedStackCap = 2 * 1024 * 1024;
#else
constexpr size_t kSanitizedStackCap = SIZE_MAX;
#endif
// 0x800000 is 8 MB, used when the process's stack limit is unreadable, zero, unlimited or too
// large for a long.
constexpr long kMainStackDefault = 0x800000;
// 0x80000 is 512 KB, the answer for other threads when the thread library gives no size.
constexpr long kThreadStackDefault = 0x80000;

pthread_t to_pthread(t_systhread thread) { return (pthread_t)(uintptr_t)thread; }
t_systhread from_pthread(pthread_t thread) { return (t_systhread)(uintptr_t)thread; }

// Statically initialised so that locks made before systhread_init still work.
pthread_mutex_t g_creation_mutex = PTHREAD_MUTEX_INITIALIZER;
// The region that critical_resolve gives for a null or -1 handle. Static initialisation lets it be
// entered before systhread_init, and being recursive it may be entered again by the thread that
// holds it.
_systhread_mutex g_global_critical = {PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP};

// Set once by systhread_init and not cleared afterwards. Until then the audio and timer marks are
// ignored and stack bases are computed afresh on each call.
std::atomic<bool> g_initialised{false};
// Filled on first use by systhread_getstackbase. Only the main thread reads or writes it, so it
// needs no lock.
void *g_main_stackbase = nullptr;

// Carries the arguments of systhread_create across to the new thread. The creator allocates it;
// once pthread_create succeeds it belongs to systhread_threadproc, which copies and frees it.
struct StartRecord {
    void *(*entry)(void *);
    void *arg;
    long priority;
};

void *systhread_threadproc(void *p)
{
    StartRecord start = *(StartRecord *)p;
    std::free(p);
    // Priority 0 leaves the scheduling as the thread received it, so an ordinary thread makes no
    // scheduling call. A refused priority is not reported, and the thread runs on regardless.
    if (start.priority != 0)
        systhread_setpriority(systhread_self(), start.priority);
    // The floating-point control state belongs to each thread, so it has to be set here, on the
    // new thread and before its entry function computes anything.
    systhread_eliminatedenormals();
    void *result = start.entry(start.arg);
    // The object layer frees the thread's outlet nesting record.
    if (systhread_istimerthread() && g_layer_hooks.thread_exit)
        g_layer_hooks.thread_exit();
    return result;
}

// Fetches the thread's current policy and parameters along with the policy's priority range. The
// two priority calls sort out the scale: both return a range in the policy's own units, and a
// negative bound is the platform's error answer, which makes this fail.
bool policy_bounds(pthread_t thread, int *policy, sched_param *param, int *lowest, int *highest)
{
    if (pthread_getschedparam(thread, policy, param) != 0)
        return false;
    *lowest = sched_get_priority_min(*policy);
    *highest = sched_get_priority_max(*policy);
    return *lowest >= 0 && *highest >= 0;
}

long main_stacksize(void)
{
    // The limit is read once, at the first call, and kept. A later change to the process's stack
    // limit does not alter the answer.
    static const long size = [] {
        rlimit limit;
        if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == 0 ||
            limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (rlim_t)LONG_MAX)
            return kMainStackDefault;
        return (long)limit.rlim_cur;
    }();
    return size;
}

// The lowest safe address of the calling thread's stack, from the stack's real
// bounds. Computing it from the current position would put it below the real
// bottom whenever the first call happens deep in the stack.
// The main thread's reported bounds follow the stack limit: with `ulimit -s
// unlimited` they reach far past memory the stack can really grow into, so
// the part used is at most the size main_stacksize answers (8 MB then).
void *compute_stackbase(bool main)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *low = nullptr;
        size_t size = 0;
        int err = pthread_attr_getstack(&attr, &low, &size);
        // The attribute object may own memory given to it by pthread_getattr_np, so it is
        // destroyed whether or not the bounds could be read.
        pthread_attr_destroy(&attr);
        // A stack no larger than the guard is refused, because adding the guard to its lowest
        // address would give a point at or beyond its top.
        if (err == 0 && low && size > kStackGuardBytes) {
            char *top = (char *)low + size;
            // The stack grows down from the top, so the usable part is measured from there. With
            // an 8 MB limit the result is the top less 8 MB plus 64 KB, which leaves 64 KB of real
            // stack below the returned address for whatever runs after a check has failed.
            size_t used = main ? std::min(size, (size_t)main_stacksize()) : size;
            used = std::min(used, kSanitizedStackCap);
            return top - used + kStackGuardBytes;
        }
    }
    // No bounds from the thread library: estimate from the current frame.
    char *here = (char *)__builtin_frame_address(0);
    return here + kStackGuardBytes - systhread_getstacksize();
}

// Lets callers without a region of their own share one: null and -1 both stand for the global
// region. critical_free makes the same two exceptions, as the global record is static and must not
// reach free.
_systhread_mutex *critical_resolve(t_critical x)
{
    if (!x || x == (t_critical)-1)
        return &g_global_critical;
    return x;
}

}  // namespace

// ---- Threads ----

KIV_EXPORT long systhread_create(method entryproc, void *arg, long, long priority, long,
                                 t_systhread *thread)
{
    // Returns -1 for a missing entry function or lack of memory, and the positive error number of
    // pthread_create otherwise. The unnamed arguments have no effect: the thread is created with
    // the platform's default attributes.
    if (!entryproc)
        return -1;
    StartRecord *start = (StartRecord *)std::malloc(sizeof(StartRecord));
    if (!start)
        return -1;
    start->entry = (void *(*)(void *))entryproc;
    start->arg = arg;
    start->priority = priority;
    pthread_t handle;
    int err = pthread_create(&handle, nullptr, systhread_threadproc, start);
    if (err != 0) {
        // No thread started, so nobody else will free the record.
        std::free(start);
        return err;
    }
    // The new thread may already be running, or even finished, before the handle is stored here,
    // so its code should ask systhread_self rather than read the creator's variable. A thread
    // whose handle is handed out must later be joined or detached to release its resources.
    if (thread)
        *thread = from_pthread(handle);
    else
        pthread_detach(handle);  // nobody can join it
    return 0;
}

KIV_EXPORT t_systhread systhread_self(void) { return from_pthread(pthread_self()); }

// Does not return. The status travels as a pointer and systhread_join hands it back as an unsigned
// int, so a status of -1 is read there as 4294967295.
KIV_EXPORT void systhread_exit(long status) { pthread_exit((void *)(intptr_t)status); }

KIV_EXPORT long systhread_detach(t_systhread thread)
{
    if (!thread)
        return -1;
    return pthread_detach(to_pthread(thread));
}

KIV_EXPORT long systhread_join(t_systhread thread, unsigned int *retval)
{
    if (!thread)
        return -1;
    void *result = nullptr;
    int err = pthread_join(to_pthread(thread), &result);
    if (err == 0 && retval)
        *retval = (unsigned int)(uintptr_t)result;
    return err;
}

KIV_EXPORT long systhread_terminate(t_systhread) { return 0; }

// A positive argument is in milliseconds, zero or less in microseconds: 1500 waits 1 s and
// 500000000 ns, while -250 waits 250 microseconds.
KIV_EXPORT void systhread_sleep(long n)
{
    timespec wait;
    if (n >= 1) {
        wait.tv_sec = n / 1000;
        wait.tv_nsec = (n % 1000) * 1000000L;
    } else {
        unsigned long us = 0UL - (unsigned long)n;  // no overflow at LONG_MIN
        wait.tv_sec = (time_t)(us / 1000000UL);
        wait.tv_nsec = (long)(us % 1000000UL) * 1000L;
    }
    // A signal can end the wait early. The call then writes the time left back into the same
    // variable, so the loop sleeps only for the remainder.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

KIV_EXPORT long systhread_getpriority(t_systhread thread)
{
    int policy, lowest, highest;
    sched_param param;
    if (!thread || !policy_bounds(to_pthread(thread), &policy, &param, &lowest, &highest))
        return 0;
    // A policy with a single priority (the time-sharing ones) is the middle.
    if (highest <= lowest)
        return 0;
    // Maps the policy's range linearly to -30..30. With a range of 1 to 99, a platform priority of
    // 50 gives 60 * 49 / 98 - 30 = 0. The 0 returned for failures above cannot be told apart from
    // this middle value.
    return (long)(60.0 * (param.sched_priority - lowest) / (highest - lowest) - 30.0);
}

KIV_EXPORT long systhread_setpriority(t_systhread thread, long priority)
{
    int policy, lowest, highest;
    sched_param param;
    if (!thread || !policy_bounds(to_pthread(thread), &policy, &param, &lowest, &highest))
        return -1;
    // The inverse mapping: priority 0 in a range of 1 to 99 gives f = 0.5 and so 50. Both
    // directions drop the fraction, so a round trip can lose a step: 10 sets 66, which reads back
    // as 9.
    double f = (priority + 30) / 60.0;
    param.sched_priority = (int)(lowest * (1.0 - f) + highest * f);
    return pthread_setschedparam(to_pthread(thread), policy, &param);
}

KIV_EXPORT void systhread_eliminatedenormals(void)
{
    // This must come before the flush bits are set, because restoring the default environment also
    // resets the SSE control register and would clear them.
    fesetenv(FE_DFL_ENV);
#if defined(__SSE__)
    // Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

// ---- Thread marks ----

constinit thread_local void *g_thread_timer_stackbase KIV_TLS_IE = nullptr;
// A depth rather than a flag, so marked sections can nest and the outer one still counts after the
// inner one ends.
constinit thread_local intptr_t g_thread_audio_depth KIV_TLS_IE = 0;
// True only in the thread that made the first systhread_init call.
constinit thread_local bool g_thread_is_main KIV_TLS_IE = false;

KIV_EXPORT short systhread_ismainthread(void) { return systhread_role_main(); }

KIV_EXPORT short systhread_istimerthread(void) { return systhread_role_timer(); }

KIV_EXPORT short systhread_isaudiothread(void) { return systhread_role_audio(); }

KIV_EXPORT void systhread_markasaudiothread_begin(void)
{
    // Marks made before systhread_init are dropped. A begin and its end must therefore run on the
    // same thread and on the same side of that call, or the depth no longer balances.
    if (!g_initialised)
        return;
    g_thread_audio_depth++;
}

KIV_EXPORT void systhread_markasaudiothread_end(void)
{
    if (!g_initialised)
        return;
    g_thread_audio_depth--;
}

// ---- Keys ----

KIV_EXPORT long systhread_key_create(t_systhread_key *key, void (*destructor)(void *))
{
    // Destructors are refused, so nothing is freed when a thread ends: whoever stores a heap
    // pointer under a key must release it itself.
    if (destructor) {
        error("systhread_key_create: destructor must be NULL!");
        return -1;
    }
    if (!key)
        return -1;
    pthread_key_t created;
    int err = pthread_key_create(&created, nullptr);
    if (err == 0)
        *key = created;
    return err;
}

KIV_EXPORT long systhread_key_delete(t_systhread_key key)
{
    return pthread_key_delete((pthread_key_t)key);
}

KIV_EXPORT long systhread_setspecific(t_systhread_key key, const void *value)
{
    return pthread_setspecific((pthread_key_t)key, value);
}

// Returns null in a thread that has not stored a value under the key.
KIV_EXPORT void *systhread_getspecific(t_systhread_key key)
{
    return pthread_getspecific((pthread_key_t)key);
}

// ---- Mutexes ----

KIV_EXPORT long systhread_mutex_new(t_systhread_mutex *pmutex, long flags)
{
    // A null argument or lack of memory returns -1 and leaves the caller's variable as it was; a
    // failed platform initialisation stores null there and returns its error number.
    if (!pmutex)
        return -1;
    _systhread_mutex *mutex = (_systhread_mutex *)std::calloc(1, sizeof(_systhread_mutex));
    if (!mutex)
        return -1;
    // Every list and table has a plain mutex of its own, thousands of them
    // made at start-up: the plain kind needs no attribute object.
    if (!(flags & (SYSTHREAD_MUTEX_RECURSIVE | SYSTHREAD_MUTEX_ERRORCHECK))) {
        mutex->platform = PTHREAD_MUTEX_INITIALIZER;
        *pmutex = mutex;
        return 0;
    }
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursive wins when both flags are given.
    int kind =
        (flags & SYSTHREAD_MUTEX_RECURSIVE) ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ERRORCHECK;
    pthread_mutexattr_settype(&attr, kind);
    int err = pthread_mutex_init(&mutex->platform, &attr);
    pthread_mutexattr_destroy(&attr);
    if (err != 0) {
        // Never hand out a mutex that did not initialise.
        std::free(mutex);
        *pmutex = nullptr;
        return err;
    }
    *pmutex = mutex;
    return 0;
}

static_assert(sizeof(_systhread_mutex) <= SYSTHREAD_MUTEX_ROOM &&
                  alignof(_systhread_mutex) <= alignof(void *),
              "an in-place mutex fits its room");

// The room must hold SYSTHREAD_MUTEX_ROOM bytes at pointer alignment and must stay at its address
// while the mutex is in use, since the returned handle points into it.
t_systhread_mutex systhread_mutex_inplace(void *room)
{
    _systhread_mutex *mutex = new (room) _systhread_mutex;
    mutex->platform = PTHREAD_MUTEX_INITIALIZER;
    return mutex;
}

// Destroys the mutex but leaves its memory to the owner of the room. The mutex must be unlocked by
// then, as POSIX leaves destroying a locked one undefined.
void systhread_mutex_inplace_end(t_systhread_mutex mutex)
{
    if (mutex)
        pthread_mutex_destroy(&mutex->platform);
}

KIV_EXPORT long systhread_mutex_free(t_systhread_mutex mutex)
{
    if (mutex) {
        pthread_mutex_destroy(&mutex->platform);
        std::free(mutex);
    }
    return 0;
}

// -1 means a null handle; other failures are positive error numbers, such as EDEADLK when an
// error-checking mutex is locked again by its holder. Callers should test against 0, not for a
// negative result.
KIV_EXPORT long systhread_mutex_lock(t_systhread_mutex mutex)
{
    if (!mutex)
        return -1;
    return pthread_mutex_lock(&mutex->platform);
}

KIV_EXPORT long systhread_mutex_unlock(t_systhread_mutex mutex)
{
    if (!mutex)
        return -1;
    return pthread_mutex_unlock(&mutex->platform);
}

KIV_EXPORT long systhread_mutex_trylock(t_systhread_mutex mutex)
{
    if (!mutex)
        return -1;
    return pthread_mutex_trylock(&mutex->platform);
}

KIV_EXPORT long systhread_mutex_newlock(t_systhread_mutex *pmutex, long flags)
{
    if (!pmutex)
        return -1;
    // The address is read and published atomically, so a thread that sees the
    // handle also sees the initialised mutex behind it.
    std::atomic_ref<t_systhread_mutex> slot(*pmutex);
    // The usual case, a mutex that already exists, ends here without touching the creation mutex.
    // The flags matter only to the call that creates it.
    t_systhread_mutex mutex = slot.load(std::memory_order_acquire);
    if (mutex)
        return systhread_mutex_lock(mutex);
    long result = 0;
    pthread_mutex_lock(&g_creation_mutex);
    // Looked at again under the creation mutex, because another thread may have created the mutex
    // since the first look. Relaxed order is enough, as this function publishes new mutexes only
    // while holding that lock.
    mutex = slot.load(std::memory_order_relaxed);
    if (!mutex) {
        // Starts as null because systhread_mutex_new leaves its output alone when memory runs out,
        // and the test below relies on null meaning failure.
        t_systhread_mutex created = nullptr;
        result = systhread_mutex_new(&created, flags);
        if (created)
            slot.store(created, std::memory_order_release);
        mutex = created;
    }
    // Released before the new mutex is locked, so a long wait for one object's lock does not hold
    // up creation for all the others.
    pthread_mutex_unlock(&g_creation_mutex);
    // With no mutex made, the creation error is returned and nothing is locked, so the caller must
    // not unlock.
    return mutex ? systhread_mutex_lock(mutex) : result;
}

// ---- Conditions ----

KIV_EXPORT long systhread_cond_new(t_systhread_cond *pcond, long)
{
    if (!pcond)
        return -1;
    _systhread_cond *cond = (_systhread_cond *)std::calloc(1, sizeof(_systhread_cond));
    if (!cond)
        return -1;
    int err = pthread_cond_init(&cond->platform, nullptr);
    if (err != 0) {
        std::free(cond);
        *pcond = nullptr;
        return err;
    }
    *pcond = cond;
    return 0;
}

KIV_EXPORT long systhread_cond_free(t_systhread_cond cond)
{
    if (cond) {
        pthread_cond_destroy(&cond->platform);
        std::free(cond);
    }
    return 0;
}

// The caller must hold the mutex; it is released during the wait and held again on return. POSIX
// allows a wake without a signal, so callers must test their own condition in a loop.
KIV_EXPORT long systhread_cond_wait(t_systhread_cond cond, t_systhread_mutex mutex)
{
    if (!cond || !mutex)
        return -1;
    return pthread_cond_wait(&cond->platform, &mutex->platform);
}

KIV_EXPORT long systhread_cond_signal(t_systhread_cond cond)
{
    return cond ? pthread_cond_signal(&cond->platform) : -1;
}

KIV_EXPORT long systhread_cond_broadcast(t_systhread_cond cond)
{
    return cond ? pthread_cond_broadcast(&cond->platform) : -1;
}

long systhread_cond_timedwait(t_systhread_cond cond, t_systhread_mutex mutex, double seconds)
{
    if (!cond || !mutex)
        return -1;
    // One year in seconds, which stands in for waits of 1e15 seconds or more, infinity included.
    constexpr time_t kYear = 31536000;
    time_t whole = 0;
    long nanos = 0;
    // Zero, negative and NaN waits all fail this test and leave a deadline of now, so the call
    // gives the mutex up only briefly and normally returns ETIMEDOUT.
    if (seconds > 0) {
        if (seconds < 1e15) {  // past this the seconds do not convert
            whole = (time_t)seconds;
            nanos = (long)((seconds - (double)whole) * 1e9);
        } else {
            whole = kYear;
        }
    }
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += whole;
    deadline.tv_nsec += nanos;
    // The nanoseconds must stay below one second or the wait is rejected. A wait of 1.75 s begun
    // at 10.5 s gives 11 s and 1250000000 ns, which becomes 12 s and 250000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    // The clock is named on each call, so the condition needs no clock attribute when made, and
    // setting the wall clock neither shortens nor lengthens the wait.
    return pthread_cond_clockwait(&cond->platform, &mutex->platform, CLOCK_MONOTONIC, &deadline);
}

// ---- Reader-writer locks ----

// One table per kind, shared by all its locks; every record starts with its
// table's address.
struct RwlockTable {
    long (*rdlock)(t_systhread_rwlock);
    long (*tryrdlock)(t_systhread_rwlock);
    long (*rdunlock)(t_systhread_rwlock);
    long (*wrlock)(t_systhread_rwlock);
    long (*trywrlock)(t_systhread_rwlock);
    long (*wrunlock)(t_systhread_rwlock);
    // Tears down what the lock contains but not the record itself, which systhread_rwlock_free
    // releases afterwards.
    long (*free)(t_systhread_rwlock);
    // Null for a kind without a spin time; the exported calls test for that and answer -1.
    long (*setspintime)(t_systhread_rwlock, double);
    long (*getspintime)(t_systhread_rwlock, double *);
};

struct _systhread_rwlock {
    // The exported calls reach the table through this type whatever the real record is, so the
    // table pointer must remain the first member of every lock record.
    const RwlockTable *table;
};

namespace {

struct SystemRwlock {
    const RwlockTable *table;
    pthread_rwlock_t platform;
};

// Readers and writers announce themselves in their counts before they check the
// other count, so neither passes the other unnoticed. The counts change only by
// sequentially consistent atomic adds.
struct LightRwlock {
    const RwlockTable *table;
    std::atomic<double> spintime;  // ms; 0 waits forever
    // Includes readers that are only testing the lock and may back out, so a nonzero count does
    // not prove that somebody is reading.
    std::atomic<int32_t> readers;
    // Stays 0 or 1, since it changes only while the writer mutex is held. It covers a writer still
    // waiting for readers as well as one that has the lock.
    std::atomic<int32_t> writers;
    t_systhread_mutex writer;  // serialises writers
};

SystemRwlock *as_system(t_systhread_rwlock lock) { return (SystemRwlock *)lock; }
LightRwlock *as_light(t_systhread_rwlock lock) { return (LightRwlock *)lock; }

long system_rdlock(t_systhread_rwlock l) { return pthread_rwlock_rdlock(&as_system(l)->platform); }
long system_tryrdlock(t_systhread_rwlock l)
{
    return pthread_rwlock_tryrdlock(&as_system(l)->platform);
}
long system_unlock(t_systhread_rwlock l) { return pthread_rwlock_unlock(&as_system(l)->platform); }
long system_wrlock(t_systhread_rwlock l) { return pthread_rwlock_wrlock(&as_system(l)->platform); }
long system_trywrlock(t_systhread_rwlock l)
{
    return pthread_rwlock_trywrlock(&as_system(l)->platform);
}
long system_free(t_systhread_rwlock l) { return pthread_rwlock_destroy(&as_system(l)->platform); }

// The platform's unlock releases either kind of hold, so one function fills both unlock slots.
const RwlockTable kSystemTable = {system_rdlock, system_tryrdlock, system_unlock,
                                  system_wrlock, system_trywrlock, system_unlock,
                                  system_free,   nullptr,          nullptr};

double monotonic_ms(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

inline void spin_pause(void)
{
#if defined(__SSE__)
    _mm_pause();
#endif
}

// Measures a spin against the lock's spin time; never expires when it is 0.
struct SpinClock {
    // Copied when the wait begins, so changing the lock's spin time affects later waits and not
    // those under way. A negative limit, like 0, does not expire, and without a limit the clock is
    // not read at all.
    double limit;
    double start;
    explicit SpinClock(const LightRwlock *lock)
        : limit(lock->spintime.load()), start(limit > 0 ? monotonic_ms() : 0)
    {}
    bool expired() const { return limit > 0 && monotonic_ms() - start > limit; }
};

// A waiting writer holds back new readers. A thread that already reads must therefore not take the
// read lock again: the writer waits for its first count to go, while the second request waits for
// the writer.
long light_rdlock(t_systhread_rwlock l)
{
    LightRwlock *lock = as_light(l);
    SpinClock clock(lock);
    lock->readers.fetch_add(1);
    while (lock->writers.load() != 0) {
        // Step aside while a writer waits: a reader that kept its count here
        // and a writer waiting for the readers to leave would wait for each
        // other forever.
        lock->readers.fetch_sub(1);
        while (lock->writers.load() != 0) {
            // The count was withdrawn before this inner wait, so a timed-out reader leaves no
            // trace and must not unlock.
            if (clock.expired())
                return -1;
            spin_pause();
        }
        // Announced again and then tested again by the outer loop, because another writer may have
        // arrived between the two steps.
        lock->readers.fetch_add(1);
    }
    return 0;
}

long light_tryrdlock(t_systhread_rwlock l)
{
    LightRwlock *lock = as_light(l);
    // Counting first and testing second is what makes the attempt sound. For a moment the count is
    // raised even when the attempt fails, and a writer's own attempt at that instant can fail too.
    lock->readers.fetch_add(1);
    if (lock->writers.load() != 0) {
        lock->readers.fetch_sub(1);
        return -1;
    }
    return 0;
}

long light_rdunlock(t_systhread_rwlock l)
{
    as_light(l)->readers.fetch_sub(1);
    return 0;
}

long light_wrlock(t_systhread_rwlock l)
{
    LightRwlock *lock = as_light(l);
    SpinClock clock(lock);
    // Held for the whole write and released in light_wrunlock, so the thread that took the write
    // lock must be the one to release it, and it must not ask for it a second time. The clock is
    // already running, so time spent here counts towards the spin time.
    if (systhread_mutex_lock(lock->writer) != 0)
        return -1;
    lock->writers.fetch_add(1);
    while (lock->readers.load() != 0) {
        if (clock.expired()) {
            // Withdrawing the count lets held-back readers in. It happens before the mutex is
            // released, so the next writer's count is not added on top of this one.
            lock->writers.fetch_sub(1);
            systhread_mutex_unlock(lock->writer);
            return -1;
        }
        spin_pause();
    }
    return 0;
}

long light_trywrlock(t_systhread_rwlock l)
{
    LightRwlock *lock = as_light(l);
    if (systhread_mutex_trylock(lock->writer) != 0)
        return -1;
    lock->writers.fetch_add(1);
    if (lock->readers.load() != 0) {
        lock->writers.fetch_sub(1);
        systhread_mutex_unlock(lock->writer);
        return -1;
    }
    return 0;
}

long light_wrunlock(t_systhread_rwlock l)
{
    LightRwlock *lock = as_light(l);
    // Same order as in the timeout path: the count falls while the mutex is still held.
    lock->writers.fetch_sub(1);
    systhread_mutex_unlock(lock->writer);
    return 0;
}

long light_free(t_systhread_rwlock l)
{
    LightRwlock *lock = as_light(l);
    systhread_mutex_free(lock->writer);
    lock->writer = nullptr;
    // The object was built by placement new in a calloc block, so its destructor is called by hand
    // and the block is freed later by systhread_rwlock_free. No thread may hold or wait for the
    // lock by then.
    lock->~LightRwlock();
    return 0;
}

long light_setspintime(t_systhread_rwlock l, double ms)
{
    as_light(l)->spintime.store(ms);
    return 0;
}

long light_getspintime(t_systhread_rwlock l, double *ms)
{
    if (!ms)
        return -1;
    *ms = as_light(l)->spintime.load();
    return 0;
}

const RwlockTable kLightTable = {light_rdlock, light_tryrdlock,   light_rdunlock,
                                 light_wrlock, light_trywrlock,   light_wrunlock,
                                 light_free,   light_setspintime, light_getspintime};

}  // namespace

KIV_EXPORT long systhread_rwlock_new(t_systhread_rwlock *plock, long kind)
{
    if (!plock)
        return -1;
    if (kind == SYSTHREAD_RWLOCK_NORMAL) {
        SystemRwlock *lock = (SystemRwlock *)std::calloc(1, sizeof(SystemRwlock));
        if (!lock)
            return -1;
        lock->table = &kSystemTable;
        int err = pthread_rwlock_init(&lock->platform, nullptr);
        if (err != 0) {
            std::free(lock);
            *plock = nullptr;
            return err;
        }
        *plock = (t_systhread_rwlock)lock;
        return 0;
    }
    if (kind == SYSTHREAD_RWLOCK_LITE) {
        void *block = std::calloc(1, sizeof(LightRwlock));
        if (!block)
            return -1;
        // The atomics need real construction, which zeroed memory alone does not give them. The
        // spin time starts at 0, so a new lock waits without limit until
        // systhread_rwlock_setspintime is called.
        LightRwlock *lock = new (block) LightRwlock{&kLightTable, {0.0}, {0}, {0}, nullptr};
        if (systhread_mutex_new(&lock->writer, SYSTHREAD_MUTEX_NORMAL) != 0) {
            lock->~LightRwlock();
            std::free(block);
            return -1;
        }
        *plock = (t_systhread_rwlock)lock;
        return 0;
    }
    // An unknown kind creates nothing and leaves the caller's variable untouched.
    return -1;
}

// The table's function must run first, because it works on the record that is freed next. Null is
// an error here, unlike in systhread_mutex_free.
KIV_EXPORT long systhread_rwlock_free(t_systhread_rwlock lock)
{
    if (!lock)
        return -1;
    long result = lock->table->free(lock);
    std::free(lock);
    return result;
}

KIV_EXPORT long systhread_rwlock_rdlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->rdlock(lock) : -1;
}
KIV_EXPORT long systhread_rwlock_tryrdlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->tryrdlock(lock) : -1;
}
KIV_EXPORT long systhread_rwlock_rdunlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->rdunlock(lock) : -1;
}
KIV_EXPORT long systhread_rwlock_wrlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->wrlock(lock) : -1;
}
KIV_EXPORT long systhread_rwlock_trywrlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->trywrlock(lock) : -1;
}
KIV_EXPORT long systhread_rwlock_wrunlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->wrunlock(lock) : -1;
}

KIV_EXPORT long systhread_rwlock_setspintime(t_systhread_rwlock lock, double spintime_ms)
{
    if (!lock || !lock->table->setspintime)
        return -1;
    return lock->table->setspintime(lock, spintime_ms);
}

KIV_EXPORT long systhread_rwlock_getspintime(t_systhread_rwlock lock, double *spintime_ms)
{
    if (!lock || !lock->table->getspintime)
        return -1;
    return lock->table->getspintime(lock, spintime_ms);
}

// ---- Critical regions ----

KIV_EXPORT void critical_new(t_critical *x)
{
    // Recursive, so a thread inside the region may enter it again; it must leave as many times as
    // it entered.
    if (x)
        systhread_mutex_new(x, SYSTHREAD_MUTEX_RECURSIVE);
}

KIV_EXPORT void critical_free(t_critical x)
{
    if (x && x != (t_critical)-1)
        systhread_mutex_free(x);
}

KIV_EXPORT void critical_enter(t_critical x) { pthread_mutex_lock(&critical_resolve(x)->platform); }

KIV_EXPORT void critical_exit(t_critical x)
{
    pthread_mutex_unlock(&critical_resolve(x)->platform);
}

// Returns 0 when the region was entered and 1 when it was not, so the result does not read as a
// yes or no. Only a 0 must be matched by critical_exit.
KIV_EXPORT short critical_tryenter(t_critical x)
{
    return pthread_mutex_trylock(&critical_resolve(x)->platform) == 0 ? 0 : 1;
}

// ---- Stacks ----

KIV_EXPORT long systhread_getstacksize(void)
{
    // The main thread answers with the process's stack limit, capped by no thread attribute; other
    // threads ask the thread library for their own size.
    if (systhread_ismainthread())
        return main_stacksize();
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size ? (long)size : kThreadStackDefault;
}

KIV_EXPORT void *systhread_getstackbase(void)
{
    bool main = systhread_ismainthread();
    if (main && g_initialised) {
        // Found at the first asking: the thread library reads the process's
        // whole memory map for the main thread's bounds, which a run that
        // never checks its stack need not pay for at start-up.
        if (!g_main_stackbase)
            g_main_stackbase = compute_stackbase(true);
        return g_main_stackbase;
    }
    if (g_initialised) {
        // A thread that has run systhread_timerstacksetup answers from its stored value; others
        // have their bounds looked up on each call.
        if (void *recorded = g_thread_timer_stackbase)
            return recorded;
    }
    return compute_stackbase(main);
}

KIV_EXPORT void systhread_timerstacksetup(void)
{
    // Repeated calls keep the first value. The main thread is left out because it has its own
    // cached base.
    if (!g_initialised || systhread_ismainthread() || g_thread_timer_stackbase)
        return;
    // Both the bounds and the variable belong to the calling thread, so this has to run on the
    // timer thread itself and cannot be done for it by another.
    g_thread_timer_stackbase = compute_stackbase(false);
}

KIV_EXPORT void systhread_init(void)
{
    if (g_initialised)
        return;
    // Whichever thread makes the first call becomes the main one for good, so that call must come
    // from the program's main thread. Later calls, from any thread, change nothing.
    g_thread_is_main = true;
    g_initialised = true;
}
