/* Box layers: named off-screen images a box keeps per view, drawn once from
   its "paint" method and copied until declared invalid. Every function
   takes null arguments and answers null or -1. Main thread only. */
#ifndef KIV_JBOXLAYER_H
#define KIV_JBOXLAYER_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The named layer of the box in the view, made when missing; or null. */
KIV_EXPORT object *jbox_get_layer(object *box, object *view, symbol *name);
/* A context to draw the layer with, in canvas units, when it must be
   (re)drawn; null when the image is current or the size is empty. A width
   or height of 0 is the box's for the view. */
KIV_EXPORT t_jgraphics *jbox_start_layer(object *box, object *view, symbol *name, double width,
                                         double height);
/* Ends the drawing: 0, or -1 without an open context. */
KIV_EXPORT long jbox_end_layer(object *box, object *view, symbol *name);
/* Copies the image into the view's paint under way at (x, y) in box
   coordinates: 0, or -1 without image or paint. */
KIV_EXPORT long jbox_paint_layer(object *box, object *view, symbol *name, double x, double y);
/* Marks the layer (all of the box's layers for a null name) invalid, in the
   view or, for a null view, in every view of the box's patcher. */
KIV_EXPORT long jbox_invalidate_layer(object *box, object *view, symbol *name);
/* Deletes the layer, in the view or in every view. */
KIV_EXPORT long jbox_remove_layer(object *box, object *view, symbol *name);

KIV_END_C

#endif
