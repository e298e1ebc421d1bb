/* Dependency graphs: nodes with numbered inputs and outputs joined by edges
   from an output to an input, kept acyclic by a descendant test; the
   dependency order (every node after the nodes that feed it); traversal with
   flags; and a parallel iterator that visits every node once per run on a
   worker pool, starting a node only when every node feeding it has finished.
   Editing takes no lock: one thread edits while no run is in progress. */
#ifndef KIV_MULTIGRAPH_H
#define KIV_MULTIGRAPH_H

#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/sysparallel.h"
#include "kiv/systhread.h"

KIV_BEGIN_C

/* How a node's or edge's owner is released when it is freed. */
enum {
  MULTIGRAPH_OWNER_KEEP = 1, /* bit 1 or 2: not at all */
  MULTIGRAPH_OWNER_KEEP2 = 2,
  MULTIGRAPH_OWNER_MEMORY = 4 /* sysmem_freeptr; otherwise freed as an object */
};

/* multinode_iterfun flags. */
enum {
  MULTINODE_ITER_INPUTS = 1,      /* follow inputs (upstream); else outputs */
  MULTINODE_ITER_EDGES = 2,       /* pass the edge instead of the node */
  MULTINODE_ITER_OWNERS = 4,      /* pass the owner instead of the node or edge */
  MULTINODE_ITER_ONCE = 8,        /* visit each item once */
  MULTINODE_ITER_STOP = 16,       /* stop when the function answers nonzero */
  MULTINODE_ITER_NEIGHBOURS = 32, /* only the immediate neighbours */
  MULTINODE_ITER_SELF = 64        /* first the start node itself (not with EDGES) */
};

typedef struct _multinode t_multinode;
typedef struct _multiedge t_multiedge;
typedef struct _multigraph t_multigraph;
typedef struct _multigraph_scheduler t_multigraph_scheduler;
typedef struct _multigraph_parallel_iterator t_multigraph_parallel_iterator;

struct _multinode {
  object ob;
  long flags;
  void *owner;
  long numinputs;
  t_linklist **inputs; /* one edge list per input */
  long indegree;
  long numoutputs;
  t_linklist **outputs; /* one edge list per output */
  long outdegree;
  int32_t readycount; /* atomic: incoming edges satisfied in this run */
};

struct _multiedge {
  object ob;
  long flags;
  void *owner;
  t_multinode *source;
  long outlet;
  t_multinode *destination;
  long inlet;
};

struct _multigraph {
  object ob;
  long flags;
  void *owner;
  t_linklist *nodes;
  t_linklist *edges;
  t_linklist *sources; /* indegree 0 */
  t_linklist *sinks;   /* outdegree 0 */
  void *obex;
};

struct _multigraph_scheduler {
  object ob;
  t_systhread_mutex mutex;
  t_systhread_cond cond;
  t_multigraph *graph;
  t_linklist *pending; /* not yet visited in this run, in dependency order */
  t_linklist *done;
  long active; /* workers not waiting */
  long ready;  /* nodes that may start now; -1 once the run is over */
};

/* visit(worker, node, data) */
typedef void (*multigraph_visit_fn)(t_sysparallel_worker *worker, t_multinode *node, void *data);
typedef long (*multinode_iter_fn)(void *item, void *data);

struct _multigraph_parallel_iterator {
  t_sysparallel_task *task;
  t_multigraph_scheduler *scheduler;
  void *data;
  method visit;
};

/* Makes the node, edge and graph classes; later calls do nothing. */
KIV_EXPORT void multigraph_init(void);

/* A new node with that many inputs and outputs; null when memory runs out. */
KIV_EXPORT t_multinode *multinode_new(long inputs, long outputs, void *owner, long flags);
/* Growing keeps the lists and adds empty ones; shrinking frees the last lists
   (disconnect their edges first). Always answers -1, as callers expect. */
KIV_EXPORT long multinode_resizeio(t_multinode *node, long inputs, long outputs);
KIV_EXPORT t_multiedge *multiedge_new(t_multinode *source, long outlet, t_multinode *destination,
                                      long inlet, void *owner, long flags);
KIV_EXPORT t_multiedge *multinode_connect(t_multinode *source, long outlet,
                                          t_multinode *destination, long inlet, void *owner,
                                          long flags);
KIV_EXPORT t_multiedge *multinode_disconnect(t_multinode *source, long outlet,
                                             t_multinode *destination, long inlet);
KIV_EXPORT void multiedge_disconnect(t_multiedge *edge, t_multinode *except);

/* A new empty graph; null when memory runs out. */
KIV_EXPORT t_multigraph *multigraph_new(void *owner, long flags);
/* Add the node to the graph or remove it (with its edges), notifying "add"
   or "remove"; the number of nodes after (0 for a null graph). */
KIV_EXPORT long multigraph_add(t_multigraph *graph, t_multinode *node);
KIV_EXPORT long multigraph_remove(t_multigraph *graph, t_multinode *node);
/* Joins the output to the input with a new edge, notifying "connect"; 0, or
   -1 for null arguments, ports out of range or an edge that would close a
   cycle (the relaxed form allows cycles). */
KIV_EXPORT long multigraph_connect(t_multigraph *graph, t_multinode *source, long outlet,
                                   t_multinode *destination, long inlet, void *owner, long flags);
KIV_EXPORT long multigraph_connect_relaxed(t_multigraph *graph, t_multinode *source, long outlet,
                                           t_multinode *destination, long inlet, void *owner,
                                           long flags);
/* Removes and frees that edge, notifying "disconnect"; 0, or -1 when there
   is no such edge. */
KIV_EXPORT long multigraph_disconnect(t_multigraph *graph, t_multinode *source, long outlet,
                                      t_multinode *destination, long inlet);
/* Removes every edge of the node. */
KIV_EXPORT void multigraph_disconnectnode(t_multigraph *graph, t_multinode *node);

/* A new list (not owning its items) in dependency order, sources first; null
   when a cycle was found, with *cycle_node set to a node on it. */
KIV_EXPORT t_linklist *multigraph_dependency_chain(t_multigraph *graph, t_multinode **cycle_node);
KIV_EXPORT t_linklist *multinode_dependency_chain(t_multinode *node, t_multinode **cycle_node);
KIV_EXPORT long multinode_hasdescendant(t_multinode *node, t_multinode *other);
KIV_EXPORT long multinode_iterfun(t_multinode *node, long flags, method function, void *data);

/* Null when the graph has a cycle. */
KIV_EXPORT t_multigraph_scheduler *multigraph_scheduler_new(t_multigraph *graph);
KIV_EXPORT t_multinode *multigraph_scheduler_acquire(t_multigraph_scheduler *scheduler);
KIV_EXPORT long multigraph_scheduler_release(t_multigraph_scheduler *scheduler, t_multinode *node);
KIV_EXPORT void multigraph_scheduler_complete(t_multigraph_scheduler *scheduler);

/* A new iterator calling visit for each node the scheduler hands out, on a
   task of workercount workers; null when memory runs out. */
KIV_EXPORT t_multigraph_parallel_iterator *
multigraph_parallel_iterator_new(t_multigraph_scheduler *scheduler, void *data, method visit,
                                 long workercount, long priority);
/* Set the iterator's scheduler and the data handed to visit. */
KIV_EXPORT void multigraph_parallel_iterator_scheduler(t_multigraph_parallel_iterator *iterator,
                                                       t_multigraph_scheduler *scheduler);
KIV_EXPORT void multigraph_parallel_iterator_data(t_multigraph_parallel_iterator *iterator,
                                                  void *data);
/* Runs one pass over the ready nodes on the workers; 0 (also when nothing
   is ready), -1 without a scheduler, or the task's answer. */
KIV_EXPORT long multigraph_parallel_iterator_execute(t_multigraph_parallel_iterator *iterator);
/* A worker's loop: visits nodes until the scheduler has none left. */
KIV_EXPORT void multigraph_parallel_iterator_workerproc(t_sysparallel_worker *worker);
/* Frees the iterator and its task; nothing for null. */
KIV_EXPORT void multigraph_parallel_iterator_free(t_multigraph_parallel_iterator *iterator);

KIV_END_C

#endif
