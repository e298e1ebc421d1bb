/* The patcher's geometric questions for its editor: the box under a point
   and what part of it, the nearest box or inlet or outlet, snapping to the
   grid and to neighbouring boxes, the next box in an arrow direction, the
   rectangle a set of boxes spans, drawing-order sorting and the cords of a
   box set. Boxes are passed as a count and an array of object atoms; a view
   (may be null) chooses the presentation or patching layout. Containment is
   half open: the right and bottom edges lie outside. Main thread only. */
#ifndef KIV_JPATCHER_GEOMETRY_H
#define KIV_JPATCHER_GEOMETRY_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* All boxes, back to front, as a new array (sysmem_freeptr); 0, or -1 for
   a null out pointer. */
KIV_EXPORT long jpatcher_getboxes(object *patcher, long *count, atom **boxes);
/* The frontmost box that reports a hit; kind 0 and no box when none. */
KIV_EXPORT long jpatcher_hittest(object *patcher, object *view, uint32_t *kind, object **box,
                                 long *index, double x, double y);
KIV_EXPORT long jpatcher_nearestbox(object *patcher, object *view, long count, atom *boxes,
                                    object **box, double x, double y);
KIV_EXPORT long jpatcher_nearestconnectableio(object *patcher, object *view, object *refbox,
                                              long refindex, long outlets, long inlets, long count,
                                              atom *boxes, object **box, long *index, long *kind,
                                              double x, double y);
KIV_EXPORT long jpatcher_nearestio(object *patcher, object *view, long count, atom *boxes,
                                   object **box, long *index, long *kind, double x, double y);
KIV_EXPORT long jpatcher_nearestoutlet(object *patcher, object *view, long count, atom *boxes,
                                       object **box, long *index, double x, double y);
KIV_EXPORT long jpatcher_nearestinlet(object *patcher, object *view, long count, atom *boxes,
                                      object **box, long *index, double x, double y);
KIV_EXPORT long jpatcher_nearestconnectableoutlet(object *patcher, object *view, object *dst,
                                                  long inlet, long count, atom *boxes, object **box,
                                                  long *index, double x, double y);
KIV_EXPORT long jpatcher_nearestconnectableinlet(object *patcher, object *view, object *src,
                                                 long outlet, long count, atom *boxes, object **box,
                                                 long *index, double x, double y);
/* Rounds to the nearest grid multiple, halves away from zero. */
KIV_EXPORT void jpatcher_snappointtogrid(object *patcher, double *x, double *y);
/* Moves the mode's coordinate (1 left, 2 top, 3 right, 4 bottom, 5 vertical
   centre, 6 horizontal centre) onto the nearest box whose edge lies within
   the threshold; that box, or null. */
KIV_EXPORT object *jpatcher_snappointtoobject(object *patcher, object *view, double *x, double *y,
                                              long count, atom *boxes, long excludecount,
                                              atom *exclude, long mode, double threshold);
/* Direction 1 up, 2 down, 3 left, 4 right; *next null when none. */
KIV_EXPORT long jpatcher_findnextbox(object *patcher, object *view, object *box, long direction,
                                     long count, atom *boxes, object **next);
KIV_EXPORT long jpatcher_boxspan(object *patcher, object *view, long count, atom *boxes,
                                 t_rect *span);
KIV_EXPORT long jpatcher_sortboxes_byzorder(object *patcher, long fronttoback, long count,
                                            atom *boxes);
KIV_EXPORT long jpatcher_excludeboxes(object *patcher, long excludecount, atom *exclude,
                                      long *count, atom *boxes);
/* Cords whose source, destination, either end or both ends lie in the set,
   in cord list order, as a new array. */
KIV_EXPORT long jpatcher_getlinesfromboxes(object *patcher, long count, atom *boxes, long *outcount,
                                           atom **lines);
KIV_EXPORT long jpatcher_getlinestoboxes(object *patcher, long count, atom *boxes, long *outcount,
                                         atom **lines);
KIV_EXPORT long jpatcher_getsemiconnectedlines(object *patcher, long count, atom *boxes,
                                               long *outcount, atom **lines);
KIV_EXPORT long jpatcher_getfullyconnectedlines(object *patcher, long count, atom *boxes,
                                                long *outcount, atom **lines);

/* {"patchline": ...} of every cord attached to the box, read-only, as a
   new array of new dictionaries the caller frees. */
KIV_EXPORT long jpatcher_baglines(object *patcher, object *box, long *count, atom **bags);

KIV_END_C

#endif
