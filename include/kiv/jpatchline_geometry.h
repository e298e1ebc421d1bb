/* The shape of a patch cord: its end points, the simple and the
   obstacle-avoiding routes of its bend points, its drawing path (straight
   or curved), the test of a rectangle against it and its painting through
   the drawing API. Main thread only. */
#ifndef KIV_JPATCHLINE_GEOMETRY_H
#define KIV_JPATCHLINE_GEOMETRY_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* 0, or -1 (and 0, 0) when the end is loose and has no bend point. */
KIV_EXPORT long jpatchline_getstartpoint(object *line, double *x, double *y);
KIV_EXPORT long jpatchline_getendpoint(object *line, double *x, double *y);
/* Two bend points at half height when the inlet is below the outlet, else
   four that leave 10 below the outlet and arrive 10 above the inlet. */
KIV_EXPORT long jpatchline_lineup(object *line);
/* Bend points that lead around the patcher's boxes (an A* search over
   3-pixel cells, at most 1500 ms); the simple route and the search's error
   when no path is found. */
KIV_EXPORT long jpatchline_route(object *line);
/* Sets bend point i (out of range: the last), snapped onto the point before
   it within the cord's straight threshold; -1 without bend points. */
KIV_EXPORT long jpatchline_setmidpoint(object *line, long i, double x, double y);
/* Moves bend points i - 1 and i (i from 1): a horizontal segment only up
   and down, a vertical one only sideways, unless unconstrained. */
KIV_EXPORT long jpatchline_movesegment(object *line, long i, double dx, double dy,
                                       long unconstrained);
/* The segment the rectangle meets (0 from the start to the first bend
   point), or -1. */
KIV_EXPORT long jpatchline_hittest(object *line, double x, double y, double width, double height);
/* 1 when the segment meets the rectangle's edges. */
KIV_EXPORT long jpatchline_lineintersectsrect(double x1, double y1, double x2, double y2,
                                              const t_rect *r);
/* Builds the cord's path into g (after jgraphics_new_path); curved as
   asked. 0, or -1 when the cord has no start or end. */
KIV_EXPORT long jpatchline_buildpath(object *line, t_jgraphics *g, long curved);
/* The path's fill extents grown by the margin; zeros without a path. */
KIV_EXPORT void jpatchline_getbounds(object *line, t_rect *r);
/* Paints the cord into g: body with outline, the loose-end dot and the
   selection. */
KIV_EXPORT void jpatchline_paint(object *line, t_jgraphics *g, long selected);

KIV_END_C

#endif
