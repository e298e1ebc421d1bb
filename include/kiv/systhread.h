/* Threads, thread-specific keys, mutexes, conditions, reader-writer locks and
   critical regions: the thin layer over POSIX threads that the kernel and
   externals use instead of the platform calls. systhread_init runs first in
   kernel start-up, on the main thread; everything here is callable from any
   thread after that. A critical region of 0 or -1 is the global region. */
#ifndef KIV_SYSTHREAD_H
#define KIV_SYSTHREAD_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The platform thread handle; also the thread's identifier. */
typedef void *t_systhread;
/* A separately allocated platform mutex; null until created. */
typedef struct _systhread_mutex *t_systhread_mutex;
/* A separately allocated platform condition. */
typedef struct _systhread_cond *t_systhread_cond;
/* A reader-writer lock of either kind; its operations go through the table
   its first field points to. */
typedef struct _systhread_rwlock *t_systhread_rwlock;
/* A thread-specific key. */
typedef unsigned long t_systhread_key;
/* A critical region: a recursive mutex. 0 and (t_critical)-1 name the global
   region. */
typedef struct _systhread_mutex *t_critical;

/* Mutex kinds given to systhread_mutex_new and systhread_mutex_newlock. */
enum { SYSTHREAD_MUTEX_NORMAL = 0, SYSTHREAD_MUTEX_ERRORCHECK = 1, SYSTHREAD_MUTEX_RECURSIVE = 2 };

/* Reader-writer lock kinds. */
enum {
  SYSTHREAD_RWLOCK_NORMAL = 0, /* the platform's reader-writer lock */
  SYSTHREAD_RWLOCK_LITE = 1    /* spinning counts, for the message hot path */
};

/* Thread priorities run from -30 (the policy's lowest) to 30 (its highest). */
enum { SYSTHREAD_PRIORITY_MIN = -30, SYSTHREAD_PRIORITY_DEFAULT = 0, SYSTHREAD_PRIORITY_MAX = 30 };

/* Threads. The entry is called as void *entry(void *arg); stacksize and flags
   are not used. */
KIV_EXPORT long systhread_create(method entryproc, void *arg, long stacksize, long priority,
                                 long flags, t_systhread *thread);
KIV_EXPORT t_systhread systhread_self(void);
KIV_EXPORT void systhread_exit(long status);
KIV_EXPORT long systhread_detach(t_systhread thread);
KIV_EXPORT long systhread_join(t_systhread thread, unsigned int *retval);
KIV_EXPORT long systhread_terminate(t_systhread thread);
/* n >= 1 sleeps n milliseconds; n < 1 sleeps -n microseconds. */
KIV_EXPORT void systhread_sleep(long n);
KIV_EXPORT long systhread_getpriority(t_systhread thread);
KIV_EXPORT long systhread_setpriority(t_systhread thread, long priority);
KIV_EXPORT void systhread_eliminatedenormals(void);

/* Which thread is calling. */
KIV_EXPORT short systhread_ismainthread(void);
KIV_EXPORT short systhread_istimerthread(void);
KIV_EXPORT short systhread_isaudiothread(void);
KIV_EXPORT void systhread_markasaudiothread_begin(void);
KIV_EXPORT void systhread_markasaudiothread_end(void);

/* Thread-specific keys. The destructor must be null. */
KIV_EXPORT long systhread_key_create(t_systhread_key *key, void (*destructor)(void *));
KIV_EXPORT long systhread_key_delete(t_systhread_key key);
KIV_EXPORT long systhread_setspecific(t_systhread_key key, const void *value);
KIV_EXPORT void *systhread_getspecific(t_systhread_key key);

/* Mutexes. newlock creates the mutex on first use, exactly once however many
   threads race for it, then locks it. */
KIV_EXPORT long systhread_mutex_new(t_systhread_mutex *pmutex, long flags);
KIV_EXPORT long systhread_mutex_free(t_systhread_mutex mutex);
KIV_EXPORT long systhread_mutex_lock(t_systhread_mutex mutex);
KIV_EXPORT long systhread_mutex_unlock(t_systhread_mutex mutex);
KIV_EXPORT long systhread_mutex_trylock(t_systhread_mutex mutex);
KIV_EXPORT long systhread_mutex_newlock(t_systhread_mutex *pmutex, long flags);

/* Conditions. */
KIV_EXPORT long systhread_cond_new(t_systhread_cond *pcond, long flags);
KIV_EXPORT long systhread_cond_free(t_systhread_cond cond);
KIV_EXPORT long systhread_cond_wait(t_systhread_cond cond, t_systhread_mutex mutex);
KIV_EXPORT long systhread_cond_signal(t_systhread_cond cond);
KIV_EXPORT long systhread_cond_broadcast(t_systhread_cond cond);

/* Reader-writer locks: 0 on success, -1 (light lock) or the platform error. */
KIV_EXPORT long systhread_rwlock_new(t_systhread_rwlock *plock, long kind);
KIV_EXPORT long systhread_rwlock_free(t_systhread_rwlock lock);
KIV_EXPORT long systhread_rwlock_rdlock(t_systhread_rwlock lock);
KIV_EXPORT long systhread_rwlock_tryrdlock(t_systhread_rwlock lock);
KIV_EXPORT long systhread_rwlock_rdunlock(t_systhread_rwlock lock);
KIV_EXPORT long systhread_rwlock_wrlock(t_systhread_rwlock lock);
KIV_EXPORT long systhread_rwlock_trywrlock(t_systhread_rwlock lock);
KIV_EXPORT long systhread_rwlock_wrunlock(t_systhread_rwlock lock);
/* Light locks only: a positive spin time (ms) lets rdlock and wrlock give up;
   0 waits forever. Other kinds answer -1. */
KIV_EXPORT long systhread_rwlock_setspintime(t_systhread_rwlock lock, double spintime_ms);
KIV_EXPORT long systhread_rwlock_getspintime(t_systhread_rwlock lock, double *spintime_ms);

/* Critical regions. */
KIV_EXPORT void critical_new(t_critical *x);
KIV_EXPORT void critical_free(t_critical x);
KIV_EXPORT void critical_enter(t_critical x);
KIV_EXPORT void critical_exit(t_critical x);
KIV_EXPORT short critical_tryenter(t_critical x);

/* Stacks. The stack base is the calling thread's lowest safe stack address:
   64 KB above the real bottom of its stack. */
KIV_EXPORT long systhread_getstacksize(void);
KIV_EXPORT void *systhread_getstackbase(void);
KIV_EXPORT void systhread_timerstacksetup(void);

/* Records the calling thread as the main thread; later calls do nothing.
   Start-up. */
KIV_EXPORT void systhread_init(void);

KIV_END_C

#endif
