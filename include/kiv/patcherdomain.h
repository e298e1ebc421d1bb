/* Processing domains: families of box objects that also compute as a
   dependency graph, one graph per patcher and domain, with the cords
   between objects of the domain mirrored as edges. Exported for externals;
   nothing inside the system calls it. Main thread only. */
#ifndef KIV_PATCHERDOMAIN_H
#define KIV_PATCHERDOMAIN_H

#include "kiv/multigraph.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* A node of the object's patcher's graph for the domain (made with the
   first node); the graph goes into *graph when given. Null when none. */
KIV_EXPORT t_multinode *patcherdomain_node_new(object *x, symbol *domain, long inputs, long outputs,
                                               t_multigraph **graph);
/* Removes the node; the graph goes with its last node. 0. */
KIV_EXPORT long patcherdomain_node_free(object *x, symbol *domain, t_multinode *node);
KIV_EXPORT long patcherdomain_class_register(symbol *name_space, kivclass *c);
/* Sets up a domain's class name space: with a creation function (name
   space, class name, argc, argv -> object) and no factory yet, the name
   space's box factory calls it; unless the name space has "newobj", the
   "box" classes "newobj" and "comment" are copied into it. 0; -1 for a
   null name space. */
KIV_EXPORT long patcherdomain_namespace_init(symbol *name_space,
                                             object *(*creator)(symbol *name_space,
                                                                symbol *classname, long argc,
                                                                atom *argv));
/* Proxies for inlets 1 to n-1 in a null-terminated array (null for n < 2). */
KIV_EXPORT long patcherdomain_makeinlets(object *x, long n, void ***inlets, long *inletnum);
/* Outlets 0 to n-1 in a null-terminated array (null for n < 1). */
KIV_EXPORT long patcherdomain_makeoutlets(object *x, long n, void ***outlets, const char *type);
KIV_EXPORT long patcherdomain_inlets_resize(object *x, long n, void ***inlets, long m);
KIV_EXPORT long patcherdomain_outlets_resize(object *x, long n, void ***outlets, long m,
                                             const char *type);
KIV_EXPORT void patcherdomain_freeinlets(object *x, void **inlets);
KIV_EXPORT void patcherdomain_freeoutlets(object *x, void **outlets);
/* 1 when the cord may be made: both nodes exist and it closes no cycle. */
KIV_EXPORT long patcherdomain_simple_connectionaccept(object *src, object *dst, long outletnum,
                                                      long inletnum);
/* The graph of the object's patcher for the domain, or null before its
   first node. */
KIV_EXPORT t_multigraph *patcherdomain_graph(object *x, symbol *domain);
/* The order of an outlet's edges: 1 when edge a's cord ends further right
   than edge b's (lower at the same x), else 0. */
KIV_EXPORT long patcherdomain_patchline_cmpfn(void *a, void *b);
/* Keeps the graph in step with a cord made (1), moved (2) or removed (0). */
KIV_EXPORT long patcherdomain_simple_patchlineupdate(object *x, object *cord, long kind,
                                                     object *src, long outletnum, object *dst,
                                                     long inletnum);

KIV_END_C

#endif
