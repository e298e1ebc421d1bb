/* Patch cords: objects of the "nobox" class "jpatchline" that join one
   outlet of a box to one inlet of another box of the same patcher. A cord
   owns the kernel connection, its bend points, colour and hidden and
   disabled states; its patcher owns the cord. Made with object_new in
   "nobox" from (patcher, cord dictionary) or (patcher, source, outlet,
   destination, inlet); a source or destination named by a symbol is a box
   id or scripting name. Main thread only. */
#ifndef KIV_JPATCHLINE_H
#define KIV_JPATCHLINE_H

#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

KIV_EXPORT object *jpatchline_get_box1(object *line);
KIV_EXPORT long jpatchline_get_outletnum(object *line);
KIV_EXPORT object *jpatchline_get_box2(object *line);
KIV_EXPORT long jpatchline_get_inletnum(object *line);
KIV_EXPORT object *jpatchline_get_nextline(object *line);
KIV_EXPORT long jpatchline_get_hidden(object *line);
KIV_EXPORT void jpatchline_set_hidden(object *line, long hidden);
/* 1 while the kernel connection made by this cord exists. */
KIV_EXPORT long jpatchline_get_connected(object *line);
KIV_EXPORT long jpatchline_get_disabled(object *line);
KIV_EXPORT void jpatchline_set_disabled(object *line, long disabled);
KIV_EXPORT long jpatchline_get_nummidpoints(object *line);
KIV_EXPORT void jpatchline_getcolor(object *line, t_jrgba *c);
/* Stores the colour; it becomes the cord's own unless it is the patcher's
   default cord colour. */
KIV_EXPORT void jpatchline_setcolor(object *line, const t_jrgba *c);
/* 0, or -1 for a non-cord or a null colour. */
KIV_EXPORT long jpatchline_get_color(object *line, t_jrgba *c);
KIV_EXPORT void jpatchline_set_color(object *line, const t_jrgba *c);
/* 1 while the cord has no destination yet. */
KIV_EXPORT long jpatchline_get_pending(object *line);
KIV_EXPORT object *jpatchline_get_wiretap(object *line);
KIV_EXPORT double jpatchline_get_straightthresh(object *line);
KIV_EXPORT long jpatchline_set_straightthresh(object *line, double thresh);
/* Keep the first (last) bend point in line with the outlet (inlet). */
KIV_EXPORT long jpatchline_get_straightstart(object *line);
KIV_EXPORT long jpatchline_set_straightstart(object *line, char straight);
KIV_EXPORT long jpatchline_get_straightend(object *line);
KIV_EXPORT long jpatchline_set_straightend(object *line, char straight);
/* The point where the cord leaves its outlet (enters its inlet), in
   patcher coordinates; 0, or -1 with (0, 0) when that end is loose and has
   no bend point. */
KIV_EXPORT long jpatchline_get_startpoint(object *line, double *x, double *y);
KIV_EXPORT long jpatchline_get_endpoint(object *line, double *x, double *y);
/* Writes the cord dictionary: "source", "destination", "hidden", then
   "color" and "midpoints" when set, then "disabled". */
KIV_EXPORT long jpatchline_appendtodictionary(object *line, t_dictionary *d);
/* Inserts a bend point before point i; an index outside the bend points
   appends. KIV_ERR_OUT_OF_MEM when no more points fit. */
KIV_EXPORT long jpatchline_insertsegment(object *line, long i, double x, double y);
/* Attaches the loose end to the box's inlet (or outlet) and plugs in. */
KIV_EXPORT long jpatchline_completeconnection(object *line, object *box, long index);

/* Puts a watchpoint with that number and flags on the cord (or changes the
   flags of its watchpoint); kept until the cord is plugged in. */
KIV_EXPORT long jpatchline_addwiretap(object *line, long number, long flags);
/* Calls "<type>_<name>" of the object behind the source outlet (the signal
   probe's "startprobe" and "endprobe"); 0 when called, else -1. */
KIV_EXPORT long jpatchline_probemessage(object *line, symbol *name, atom *result);

KIV_END_C

#endif
