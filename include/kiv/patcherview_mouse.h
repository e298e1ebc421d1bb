/* Mouse input to a patcher view as a program (a test, a recorded session)
   gives it: a synthetic toolkit mouse event at a point goes to the
   component the toolkit would pick there (a box, a sizing handle, a cord
   handle, the canvas), and the drags and the release go to the component
   that took the press, as while a button is held. Also read-only answers
   about the view's mouse editing state. Main thread only. */
#ifndef KIV_PATCHERVIEW_MOUSE_H
#define KIV_PATCHERVIEW_MOUSE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* what: "down", "drag", "up", "move" at the canvas point (x, y); "screendown"
   and the like at the screen point. modifiers: the system's mask (1
   Command, 2 Shift, 4 Ctrl, 8 Option, 32 right button); clicks: the
   click count of a press or release. 0, or -1 for no view component, an
   unknown kind, no component at the point, or a drag or release without a
   press. */
KIV_EXPORT long patcherview_mouseevent(object *view, const char *what, double x, double y,
                                       long modifiers, long clicks);

/* Answers about the mouse editing state into out (at most n values); the
   count, or -1 when there is no such answer. what: "nearstate" (hit code,
   index), "nearbox" (1 when the mouse-near component is about's box
   component), "pending" (pending cords), "segmented", "bandactive",
   "sizinghandles" (count: selected boxes show them once in sight), "sizinghandle" (index in out[0]: position, mode,
   canvas x, y, w, h), "cordhandles" (count), "cordhandle" (index in out[0]:
   handle index, canvas x, y, w, h), "guides" (count), "guide" (index in
   out[0]: canvas x, y, w, h), "scaletool" (1 when open, then its frame),
   "deleter" (1 when shown, then its world bounds), "usebox" (1 when about
   is the current use box), "inpress", "snapmargin", "retraction" (the
   time a dropped pending cord takes to retract, for out[0] immediately and
   out[1] Shift held), "activehandle" (1 when a cord handle is under the
   mouse, then the index among the pending cords of the cord it sits on
   (-1 for none) and its handle index), "selectedpending" (selected cords
   that are pending, all selected cords). */
KIV_EXPORT long patcherview_mouseprobe(object *view, const char *what, object *about, double *out,
                                       long n);

KIV_END_C

#endif
