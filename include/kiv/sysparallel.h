/* The worker pool: one job split across up to 64 threads. A parallel task owns
   a fixed set of workers that run the same procedure on the same data, each
   with its own index; executing the task hands every worker but the last to a
   pooled thread, runs the last on the calling thread and waits for all. A
   task is executed by one thread at a time. */
#ifndef KIV_SYSPARALLEL_H
#define KIV_SYSPARALLEL_H

#include "kiv/object.h"

KIV_BEGIN_C

typedef struct _sysparallel_task t_sysparallel_task;
typedef struct _sysparallel_worker t_sysparallel_worker;

/* The worker procedure: called as proc(worker). */
typedef void (*sysparallel_workerproc)(t_sysparallel_worker *worker);

enum {
  SYSPARALLEL_MAX_WORKERS = 64,
  SYSPARALLEL_PRIORITY_RAISED = 4,   /* pooled threads at priority 15 */
  SYSPARALLEL_PRIORITY_REALTIME = 8, /* pooled threads take the caller's real-time policy */
  SYSPARALLEL_PRIORITY_PRIVATE = 0x20,
  SYSPARALLEL_EXEC_NOPOOL = 1 /* execution flag: run every worker on the caller */
};

/* The record of a task; the field order is an interface. */
struct _sysparallel_task {
  object ob;
  void *data;
  method workerproc;
  long workercount;
  t_sysparallel_worker **workers; /* maximum slots */
  char priority;
  char benchmark;
  long iteration;
  double begintime; /* system-timer ms; 0 without benchmark */
  double endtime;
  long cancel;
  void *privatepool;
  long maxworkercount;
  long execflags;
  void *obex;
};

struct _sysparallel_worker {
  object ob;
  void *data;
  method workerproc;
  t_sysparallel_task *task;
  long id;
  double begintime;
  double endtime;
};

/* A new task running workerproc on count workers (below 1: one per
   processor; at most SYSPARALLEL_MAX_WORKERS); null for a null workerproc or
   when memory runs out. */
KIV_EXPORT t_sysparallel_task *sysparallel_task_new(void *data, method workerproc, long count);
/* 0, or -1 when another execution is using the pool (nothing ran). */
KIV_EXPORT long sysparallel_task_execute(t_sysparallel_task *task);
KIV_EXPORT void sysparallel_task_workercount(t_sysparallel_task *task, long count);
KIV_EXPORT void sysparallel_task_data(t_sysparallel_task *task, void *data);
KIV_EXPORT void sysparallel_task_workerproc(t_sysparallel_task *task, method workerproc);
KIV_EXPORT long sysparallel_task_cancel(t_sysparallel_task *task);
KIV_EXPORT void sysparallel_task_free(t_sysparallel_task *task);
KIV_EXPORT void sysparallel_task_benchprint(t_sysparallel_task *task);

/* A new worker of the task; null for a null workerproc or task, or when
   memory runs out. */
KIV_EXPORT t_sysparallel_worker *sysparallel_worker_new(void *data, method workerproc,
                                                        t_sysparallel_task *task);
/* Runs the worker's procedure on the calling thread; 0, or -1 for a null
   worker or procedure. */
KIV_EXPORT long sysparallel_worker_execute(t_sysparallel_worker *worker);
/* The class's free method; a worker holds nothing of its own. */
KIV_EXPORT void sysparallel_worker_free(t_sysparallel_worker *worker);

/* The number of processors this process may run on (at least 1). */
KIV_EXPORT long sysparallel_processorcount(void);
/* Makes the task and worker classes, registered in "nobox"; later calls do
   nothing. */
KIV_EXPORT void sysparallel_initclass(void);

KIV_END_C

#endif
