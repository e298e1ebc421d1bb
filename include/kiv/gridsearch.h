/* Best-first (A*) search for the cheapest path of cells over an unbounded
   grid of integer cells, with 8 or 4 neighbours; the cord router uses it to
   route patch cords around boxes. A client object may supply the step cost
   ("movementcost": search, parent node, x, y, direction) and the estimate
   ("heuristiccost": search, x, y); without them steps cost 10 along an axis
   and 14 diagonally, and the estimate is 10 times the Manhattan distance.
   Cells are keyed by (y << 16) + (x & 0xffff), so a grid must be narrower
   than 65536 cells. Any thread, one search per thread. */
#ifndef KIV_GRIDSEARCH_H
#define KIV_GRIDSEARCH_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _astarnode {
  struct _astarnode *parent; /* null for the start */
  long direction;            /* 0..7, the move from the parent */
  long x, y;
  long f, g, h;
} t_astarnode;

typedef struct _astar t_astar;

/* A search, or null. Start, goal and orthogonal are 0. */
KIV_EXPORT t_astar *astar_new(object *client, long timelimit_ms);
KIV_EXPORT void astar_free(t_astar *x);
/* Non-zero: only the four axis moves (1, 3, 5, 7) are tried. */
KIV_EXPORT void astar_setorthogonal(t_astar *x, long orthogonal);
/* 0 when the goal cell was reached; -1 when no path was found or the time
   limit passed. */
KIV_EXPORT long astar_process(t_astar *x, long startx, long starty, long goalx, long goaly);
/* Always -1; *count is the number of cells from start to goal inclusive and
   *points a new array of count (x, y) pairs the caller frees with
   sysmem_freeptr (count 0 and no array when the goal was never reached). */
KIV_EXPORT long astar_getpath(t_astar *x, long *count, int64_t **points);
/* The goal's node after a successful search, or null. */
KIV_EXPORT t_astarnode *astar_goalnode(t_astar *x);
/* The default step cost and estimate, for clients that build on them. */
KIV_EXPORT long astar_movementcost(t_astar *x, t_astarnode *parent, long x1, long y1,
                                   long direction);
KIV_EXPORT long astar_heuristiccost(t_astar *x, long x1, long y1);

KIV_END_C

#endif
