/* The run-only program's editor rules: where a module box puts its pads and
   buttons and which inlet a dragged connection lands on, the preset box's
   bubble grid and slot caption, the circular box menu's segments and popup
   placement, where caption bubbles and popup holders go on a monitor, and
   the order of completion matches by typing history. The rules are plain
   geometry and list work so that the components and the tests share them;
   the module edits run through the patcher's edit controller. Main thread. */
#ifndef KIV_RUNEDIT_H
#define KIV_RUNEDIT_H

#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/presetlook.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* ---- Module mode of sub-patcher boxes ---- */

/* Pad states: hidden, normal, selected (pressed outlet or nearest
   candidate), hover. */
enum {
  MODULE_PAD_HIDDEN = 0,
  MODULE_PAD_NORMAL = 1,
  MODULE_PAD_SELECTED = 2,
  MODULE_PAD_HOVER = 3
};
/* Ports past the 16th of a side get no pad. */
#define MODULE_MAXPADS 16
/* Band thickness of the module frame: title and foot, sides. */
#define MODULE_BAND 18.0
#define MODULE_SIDEBAND 6.0

/* Pad i (0-based) of n on one side of a module w by h: inlets along the top
   at y 4, outlets along the foot at y h - 14; every pad 10 by 10. */
KIV_EXPORT void module_calcpos(long n, long i, double w, double h, long isoutlet, t_rect *pad);
/* The delete button (w - 16, 3, 12, 12) and expand button (w - 30, 3, 12,
   12) of a module w wide; either pointer may be null. */
KIV_EXPORT void module_buttonrects(double w, t_rect *deleter, t_rect *expander);
/* The colour of a pad state; an unknown state is drawn as normal. */
KIV_EXPORT void module_padcolor(long state, t_jrgba *c);

/* The tags of a module's port: for outlet k the symbols of the "tags"
   attributes of "tagout"/"tagout~" boxes feeding the module patcher's
   "outlet" box with index k + 1; for inlet k those of "tagin"/"tagin~"
   boxes fed by the "inlet" box of index k + 1. Each symbol once, in order
   of first appearance; *tags a new array the caller frees with
   sysmem_freeptr, null when *count is 0. Subpatchers are not searched. */
KIV_EXPORT void jbpatcher_module_gettagsforoutlet(object *module, long k, long *count,
                                                  symbol ***tags);
KIV_EXPORT void jbpatcher_module_gettagsforinlet(object *module, long k, long *count,
                                                 symbol ***tags);
/* 1 when two tag lists share a symbol; lists without tags share nothing. */
KIV_EXPORT long module_tagsmeet(long na, symbol **a, long nb, symbol **b);
/* 1 when inlet i of module dst takes outlet k of module src: the box layer
   allows the cord and a tag of the outlet is a tag of the inlet. */
KIV_EXPORT long jbpatcher_module_isconnectableinlet(object *src, long k, object *dst, long i);

/* One inlet that might take a dragged connection: the centre of its pad in
   canvas units and whether it accepts the outlet. */
typedef struct _module_candidate {
  double x, y;
  long accepts;
} t_module_candidate;
/* The accepting candidate nearest the point by |dx| + |dy|; of equal
   distances the first. -1 when none accepts. */
KIV_EXPORT long module_nearest(const t_module_candidate *c, long n, double x, double y);
/* The destination of a drag from outlet k of src released at (x, y) in
   canvas units: the nearest accepting inlet of the other module boxes of
   src's patcher (none while the point is inside src). *dst null and *inlet
   -1 when there is none. */
KIV_EXPORT void jbpatcher_module_find_nearest(object *src, long k, double x, double y, object **dst,
                                              long *inlet);

/* The module edits, each one undoable step of the patcher's controller:
   the cord a drag makes (nothing when it exists; 0 when made), the module
   removing itself from its delete button, and a cord removed from its
   deleter button. */
KIV_EXPORT long jbpatcher_module_connect(object *src, long outlet, object *dst, long inlet);
KIV_EXPORT long jbpatcher_module_delete(object *module);
KIV_EXPORT long jpatchline_deleter_release(object *line);

/* The box named "editorpanel" in the module's patcher, looked up afresh so
   that a replaced patcher never leaves a stale panel; null for none. */
KIV_EXPORT object *jbpatcher_module_panelbox(object *module);

/* The module's handlers on the sub-patcher box class: the frame, pads and
   buttons painted over the contents, outlet and button hover, moving by the
   title band, the drag that connects to another module's inlet (one
   undoable step) and the delete button. Also registers the "module_helper"
   box that draws a drag's rubber band. */
KIV_EXPORT void jbpatcher_module_addmethods(kivclass *c);
/* Drops the module state of a box being freed (and a drag's rubber band). */
KIV_EXPORT void jbpatcher_module_free(object *box);
/* The state (MODULE_PAD_*) of a module's inlet or outlet pad; -1 for an
   index past the pads. */
KIV_EXPORT long jbpatcher_module_padstate(object *box, long isoutlet, long index);

/* ---- Encapsulate ---- */

/* Moves the boxes into a new "p" box at their span as one undoable step
   ("encapsulate"): cords from outside into one inlet of a moved box go
   through one new inlet object inside (60 above the span), cords out of
   one outlet through one outlet object (60 below it); inside, the span's
   top-left is at (50, 100). The patcher's own inlet and outlet objects
   that carry cords stay. The new box, or null when nothing moved. */
KIV_EXPORT object *jpatcher_encapsulate(object *patcher, long nboxes, object **boxes);

/* ---- The circular box menu ---- */

/* Ring diameter and thickness: 34 and 8, with the large menu 44 and 10. */
KIV_EXPORT void circlemenu_size(long big, double *diameter, double *thickness);
/* The segment (0 to 5) under a point of a ring component w by h. */
KIV_EXPORT long circlemenu_segment(double x, double y, double w, double h);
/* 1 when a point (canvas units) is over a box's menu button: the box is at
   least 8 high, x within min(8, 0.2 width) of its left, y in its middle
   half. */
KIV_EXPORT long circlemenu_overbutton(const t_rect *box, double x, double y);
/* The menu bar of the ring by what the box's object offers. */
KIV_EXPORT const char *circlemenu_barname(long files, long prototypes);
/* The menu bar of the ring for a box's object: files when its drag target
   answers "getfilesquery" or offers drop actions, prototypes when its class
   has any. */
KIV_EXPORT const char *jbox_wonderwheel_barname(object *o);
/* The id of enumerated item index of the menu item id, and back. */
KIV_EXPORT long circlemenu_enumid(long index, long itemid);
KIV_EXPORT void circlemenu_decodeid(long result, long *itemid, long *index);
/* The top-left of the popup of a segment: ring is the ring's screen
   rectangle, display the screen area that holds the anchor; *warp set with
   (*warpx, *warpy) when the pointer is to move onto the popup. */
KIV_EXPORT void circlemenu_popupposition(long segment, const t_rect *ring, double popupw,
                                         double popuph, const t_rect *display, double *x, double *y,
                                         long *warp, double *warpx, double *warpy);

/* ---- Window bars and their animation ---- */

/* One step: the component goes to dest at the alpha in ms milliseconds. */
typedef struct _animstep {
  void *component;
  t_rect dest;
  double alpha;
  long ms;
  long proxy;
  double startspeed, endspeed;
} t_animstep;
typedef struct _animseq t_animseq;

/* A sequence that hands its steps to animate one at a time, each when the
   one before is done (animseq_stepdone), and calls changed when it ends or
   is stopped. */
KIV_EXPORT t_animseq *animseq_new(void (*animate)(void *ctx, const t_animstep *step),
                                  void (*changed)(void *ctx), void *ctx);
KIV_EXPORT void animseq_free(t_animseq *s);
KIV_EXPORT void animseq_addstep(t_animseq *s, const t_animstep *step);
/* Starts from the first step; nothing without steps. */
KIV_EXPORT void animseq_start(t_animseq *s);
KIV_EXPORT void animseq_stepdone(t_animseq *s);
KIV_EXPORT void animseq_stop(t_animseq *s);
/* Stops and forgets every step. */
KIV_EXPORT void animseq_clear(t_animseq *s);
KIV_EXPORT long animseq_isanimating(const t_animseq *s);
/* Where the last step takes its component; empty without steps. */
KIV_EXPORT void animseq_destination(const t_animseq *s, t_rect *r);
/* The window's bounds after showing or hiding a bar of the height: a top
   bar moves the window's top, a bottom bar its foot. */
KIV_EXPORT void windowbar_bounds(const t_rect *start, long top, long show, double height,
                                 t_rect *r);

/* ---- Caption bubbles and popup holders ---- */

/* The caption bubble for a text of the given width under an anchor on a
   monitor: centred under it, kept on the monitor, above the anchor when it
   would pass the monitor's foot. */
KIV_EXPORT void caption_placement(const t_rect *anchor, double textwidth, double fontheight,
                                  long statusbarvisible, const t_rect *monitor, t_rect *r);
/* A popup holder's rectangle: centred under the anchor the first time
   (anchor may be null or empty), then kept on the monitor and moved beside
   the anchor when it would cover it. */
KIV_EXPORT void popupholder_placement(const t_rect *anchor, long first, const t_rect *monitor,
                                      t_rect *popup);

/* ---- Box captions and the signal probe ---- */

/* A box's caption: its object answers "getcaptioninfo" (text, size, &x,
   &y, &width, &height), writing at most size bytes; the text is cut and
   terminated, a width or height of 0 means the box's own. 0, or -1 when
   the object answers no "getcaptioninfo". */
KIV_EXPORT long jbox_getcaptioninfo(object *box, char *text, long size, t_rect *r);
/* The probed value of a cord as text cut to size (always terminated); 1
   when there is a value, else 0 with an empty text. */
KIV_EXPORT long jpatchline_probetext(object *line, char *text, long size);

/* ---- Drag hover help ---- */

/* "Drag <item> to <target>": the item is the drag's role ("item" without
   one), the target the recipient's class, "patcher" for a patcher and the
   boxed object's class for an object box. Cut to size. */
KIV_EXPORT void drag_hovertitle(symbol *role, object *recipient, char *title, long size);
/* What a drop would do: the first action's description, with the option
   key the second of exactly two, else a note that a menu will ask. */
KIV_EXPORT const char *drag_hoverdescription(long option, long count,
                                             const char *const *descriptions);

/* ---- Completion ---- */

/* Moves the class-name matches that equal an entry of the user's "newobj"
   history beginning with the typed text to the front, in history order;
   the others keep their order. */
KIV_EXPORT void jnewobj_sort_results_with_history(const char *typed, long n, symbol **names);

/* ---- Preferences of the patcher component and view ---- */

/* Defines, once, "box_inactiveselectioncolor", "box_activeselectioncolor",
   "assistance_bgcolor", "assistance_textcolor" (four numbers each; a
   malformed colour is refused and changes nothing), "patcher_boxfadetime"
   (milliseconds, 200 at first) and "objectpalette_rect" (the object
   palette's rectangle while it exists, else the last one known). */
KIV_EXPORT void runedit_definepreferences(void);

/* ---- Handles of the patcher component ---- */

/* The menu button of a cord through npoints points (x, y pairs): a square
   14 across whose corner is the midpoint of the longest straight segment
   less 6 both ways; empty when that segment is shorter than 33. */
KIV_EXPORT void patchline_menubuttonrect(long npoints, const double *xy, t_rect *r);
/* Sizing handle 0 (top-left) to 7 (left), clockwise, of a box whose inner
   rectangle (canvas units) has a border b thick: 8 units square, or two
   pixels at a zoom that would make it smaller. A presentation view has all
   eight, patching mode handle 4 alone; -1 for a handle the mode lacks. */
KIV_EXPORT long boxsizing_handlerect(long handle, const t_rect *inner, double border, double zoom,
                                     long presentation, t_rect *r);
/* The cursor the scaling frame shows over handle 0 to 7, or 8 (the middle);
   the cursor stays as it is for no handle. */
enum {
  BOXCURSOR_UNCHANGED = -1,
  BOXCURSOR_UPDOWN = 0,
  BOXCURSOR_LEFTRIGHT = 1,
  BOXCURSOR_TOPRIGHT = 2,
  BOXCURSOR_TOPLEFT = 3,
  BOXCURSOR_HAND = 4
};
KIV_EXPORT long boxscaling_cursor(long handle);

/* ---- Object boxes, signal cords and toolkit font names ---- */

/* An object box's drawing parameters: margins 3, 0, 3, 0, corner 10, a
   border 3 thick in the box's colour, filled with the patcher's
   "boguscolor" when its object could not be made, else with the box's
   "bgcolor" when it has one (the fill given stays otherwise). The view is
   not used. */
KIV_EXPORT void jnewobj_getdrawparams(object *box, object *view, t_jboxdrawparams *params);
/* Draws a signal cord into the view's current drawing context (nothing
   without one): its path in the cord's colour (the patcher's
   "default_sigplcolor" when it has none), one unit thinner when wider
   than one, dashed 2 on 4 off in the contrasting colour over it, and the
   stroke's outline. */
KIV_EXPORT void jpatchline_paint_signal(object *line, object *view);

/* The toolkit's default sans-serif face and its fallback face. Setting the
   default first records the platform's own face. */
KIV_EXPORT void jfont_set_juce_default_fontname(const char *name);
KIV_EXPORT void jfont_set_juce_fallback_fontname(const char *name);
/* Each copies its name cut to size, always terminated. The platform's is
   the default face as recorded by a call without a buffer (the start-up's),
   else by the first call or the first change. */
KIV_EXPORT void jfont_copy_juce_default_fontname(char *buffer, long size);
KIV_EXPORT void jfont_copy_juce_fallback_fontname(char *buffer, long size);
KIV_EXPORT void jfont_copy_juce_platform_fontname(char *buffer, long size);

KIV_END_C

#endif
