/* The patcher view: the context its boxes paint into, the view under a
   point, its picture as an image, the tooltip that follows the pointer.
   Reading and setting a view's attributes is in kiv/patcherview_attrs.h.
   Main thread. */
#ifndef KIV_PATCHERVIEW_H
#define KIV_PATCHERVIEW_H

#include "kiv/jgraphics.h"
#include "kiv/jmenu.h"
#include "kiv/jpopupmenu.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Registers the context a box or cord of the view paints into for the
   length of its paint call (null clears it); 0, or -1 for a null view. */
KIV_EXPORT long patcherview_set_jgraphics(object *view, t_jgraphics *g);
/* The view of the innermost patcher component at a screen point, or null. */
KIV_EXPORT object *patcherview_findpatcherview(long x, long y);

/* A picture of the view at the resolution's zoom (dpi below 1: the
   preference "export_dpi"; whole multiples of 72, at least 1): of the
   canvas rectangle when it has a size, else of the given boxes, else of the
   selected boxes (the selection only when asked), else of everything. A new
   surface the caller destroys, or null. */
KIV_EXPORT t_jsurface *patcherview_exportimage_getsize(object *view, long dpi, long count,
                                                       atom *boxes, long selectionOnly, long nofade,
                                                       t_rect *rect);
/* Writes that picture of the view as a PNG file recording the dpi; 0, or
   -1 (an empty patcher posts that there is nothing to do). */
KIV_EXPORT long patcherview_doexportimage(object *view, const char *filename, long dpi,
                                          t_rect *rect);
/* The tracking tooltip, for box components: the program's tooltip window
   follows the mouse over the component and shows its text. Each does
   nothing (or answers 0) when the program has no tooltip window. */
KIV_EXPORT void patcherview_track_tooltip_for_component(void *component);
KIV_EXPORT void patcherview_start_tooltip_tracking(void);
KIV_EXPORT void patcherview_stop_tooltip_tracking(void);
KIV_EXPORT long patcherview_get_tooltip_tracking(void);
KIV_EXPORT void patcherview_set_tooltip_tracking(long on);
/* What the tests ask of a view's components, as numbers in out (at most n;
   some questions read their input from out too); the count written, or -1
   for an unknown question or a missing component. Questions: "boxcount",
   "linecount", "boxbounds" and "linebounds" (about: the box or cord; x y w
   h in world pixels), "visible" (about), "layer" (about: the layer index of
   the box's component), "margin", "hittolerance", "linehit" (about: the
   cord; in: world x y; out: 1 or 0), "gridbrush" (width height driftx
   drifty cellwidth cellheight builds), "cordslayerabove" (1 when cords are
   stacked over the foreground boxes), "paintcount" (about), "framelayer"
   (about: 1 when the box keeps a frame layer), "framelayervalid" (about),
   "animation" (about: 1 while the cord shows the debugger's dot); and one
   action, "setiohilite" (about; in: index, outlet flag). */
/* For the tests: a picture of the view's content as the screen shows it,
   selection and editing marks included (of the canvas rectangle when it has
   a size); a new surface, or null. */
KIV_EXPORT t_jsurface *patcherview_probe_image(object *view, t_rect *rect);
/* Runs one stage of a drag on the view's component as the toolkit would
   ("interested", "enter", "move", "exit", "drop", "dropoutside" (no source
   component), "hovering"; "file..." stages take paths one a line; "movebox"
   and "movedone" with a box id: the drag-over badges as during and after a
   move of that box; "badgex", "badgey", "badgesize": the canvas place of
   the badge on that box, -1 when none; "boxinterested", "boxenter",
   "boxexit", "boxdrop": the stage on the box under the canvas point (x, y),
   -1 when none): for the tests, which reach the
   library through its C functions only. */
KIV_EXPORT long patcherview_dragprobe(object *view, const char *stage, const char *description,
                                      double x, double y);
/* The view's tinges for the tests: "count", "tick" (runs each tinge's timer
   once; answers the count left), and of the newest one "alpha", "bounds"
   (canvas) and "pixel" (the alpha at out[0], out[1] of it painted alone). */
KIV_EXPORT long patcherview_tingeprobe(object *view, const char *what, double *out, long n);
/* The editing aids for the tests: "enteroutlet", "exitoutlet", "enterinlet",
   "exitinlet", "enterbox", "exitbox" with the box and port index put the
   pointer there and tell the listeners ("connectbegin", "connectend" the
   gesture), answering the assistance delay now pending (0 when none);
   "clock" fixes the assistance clock at index ms; "inlethilite",
   "outlethilite", "hover" of the box; "meter" the lit segments for the
   level in out[0]; "listeners" their count. patcherview_assisttext: "clue"
   (the connect hint) and "readout" (the last move or size readout). */
KIV_EXPORT long patcherview_assistprobe(object *view, const char *what, object *about, long index,
                                        double *out, long n);
KIV_EXPORT const char *patcherview_assisttext(object *view, const char *what);
/* A palette window's click screen for the tests: "move", "click",
   "doubleclick" over the box (null: no box), "key" with a key code; then
   "trackingbox" (1 when the box is the tracking box), "tracked",
   "hascaption", "prototype" (its number, then its canvas rectangle) and
   "aspect" (the kept aspect ratio, 0 when none). */
KIV_EXPORT long jpatcherholder_probe(object *holder, const char *what, object *box, long code,
                                     double *out, long n);
KIV_EXPORT long patcherview_probe(object *view, const char *what, object *about, double *out,
                                  long n);
/* For the tests: user steps, one a line, played on a completion popup for
   the provider ("type TEXT", "backspace", "key tab|return|escape|up|down|
   shiftdown", "set TEXT|CARET", "click SECTION ROW") or on the view's find
   bar shown by a stand-in frame ("find", "text TEXT", "flags N", "width W",
   "click next|prev|selectall|done", "return", "escape", "results2",
   "picture PNGPATH"); the steps "show", "sections" and "rows SECTION"
   (popup) and "show" and "width" (bar) write what is shown as lines into
   out. The length written,
   or -1 (no subject, or out too small: the text is cut). */
KIV_EXPORT long patcherview_completion_drive(object *provider, const char *steps, char *out,
                                             long size);
KIV_EXPORT long patcherview_find_drive(object *view, const char *steps, char *out, long size);
/* For the tests: the circle menu's rules. "hit" (in: box x y w h, margin,
   point x y: 1 on the button, else 0), "commandid" (in: menu item id),
   "enumid" (in: menu item id, index), "inletid" (in: position, index),
   "menuitemof" (in: a chosen id), "enumerate" (in: menu item id; names:
   the enumeration's answer, added to popup under the header "Test
   Items": the number of items added); and the palette target's
   "palettealpha" (in: ticks: the alpha in tenths) and the inspector
   button's "inspectorbounds" (in: box x y height, zoom, 0 x | 1 y | 2 size:
   in hundredths of a canvas unit). The find bar's steps also take
   "reference [TEXT]": the reference command, TEXT standing for the text of
   a box being edited. -1 for an unknown question. */
KIV_EXPORT long patcherview_circlemenu_probe(const char *what, const double *in, long n,
                                             t_jpopupmenu *popup, symbol **names, long count);
/* Keys for the tests: "press" (key code, modifiers, character[, x, y]) types
   a key into the box being edited or on the canvas, answering 1 when it was
   handled; "windowpress" (the same values) types it into the view's window
   as the keyboard does, so that the window's shortcuts see it (-1 without a
   window); "pendinglines" (flag); "downcount"; "dupspan" (4 values). -1 for
   anything else. */
KIV_EXPORT long patcherview_keys_probe(object *view, const char *what, double *io, long n);
/* For the tests: "popupmenu" (menu, x, y) sent to the view while the shell's
   popup is stood in for by one that shows nothing and answers chosen; what
   reached it (the menu, the window, the point x y into at) and the view's
   answer. -1 without a view. */
KIV_EXPORT long patcherview_popupmenu_probe(object *view, t_jmenu *menu, long x, long y,
                                            long chosen, t_jmenu **shown, object **window,
                                            long *at);
/* The editing aids of a view in a real window, for the tests: "completion"
   (the popup of the box being typed into), "findbar" (the frame's find bar)
   as a line of text in out; "findescape" types Escape into the find bar;
   "palettetarget" (the marker's canvas rectangle, or none); "modifymenu ID"
   opens the modify menu of the box with that id;
   "picture PNGPATH" writes the window with the
   completion popup over it. The length written, or -1. */
KIV_EXPORT long patcherview_editaids_probe(object *view, const char *what, char *out, long size);
/* The message bar of a view's window frame, for the tests: "shown" writes
   "shown=1" or "shown=0" in out; "clear" first presses the bar's clear
   button. The length written, or -1 for a view without a frame. */
KIV_EXPORT long patcherview_messagebarprobe(object *view, const char *what, char *out, long size);
/* A box's component in the view, for the tests: "key" (key code and
   character, no modifiers: 1 when the object took the key), "filter"
   (system key code, modifiers, character: whether the object's
   "keyfilter" lets the key through, then the key as it left the filter), "keysreleased"
   (the held keys are let go), "focusgained", "focuslost", "hasfocus", "wantsfocus",
   "tooltip" (the text into text, its length), "tipdelay", "tipplace" (box
   x y w h, tip w h: the tip's x y), "progress" (1 with the bar's x y w h in
   the component and the margin, else 0), "hover" (0 enter, 1 move, 2 exit:
   what the box's mouse listener hears), "wheel" (canvas x y, y increment:
   the wheel turned over the box), "contain" (x y w h: the box gets a
   component of its own holding one child there), "child" (that child's
   presses, drags and releases, and 1 while it is the mouse target),
   "grabfocus" (the component takes the keyboard focus: 1 when it has it).
   -1 for no component or an unknown question. */
KIV_EXPORT long patcherview_boxevents_probe(object *view, object *box, const char *what, double *io,
                                            long n, char *text, long size);

KIV_END_C

#endif
