/* The probes: C functions through which the tests (and the patcher view's
   benchmarks and the fuzz targets) drive the library's components and read
   what they show, as they reach the library through its C functions only.
   They are compiled into libkiv.so only in a build with tests, benchmarks or
   fuzz targets (KIV_TEST_PROBES), so the shipped library neither defines
   nor exports them and include/kiv/ declares none. Main thread only. */
#ifndef KIV_TESTS_PROBES_H
#define KIV_TESTS_PROBES_H

#include "kiv/jdatatree.h"
#include "kiv/jdataview.h"
#include "kiv/jdesktopui.h"
#include "kiv/jgraphics.h"
#include "kiv/jmenu.h"
#include "kiv/jpopupmenu.h"
#include "kiv/jwind.h"
#include "kiv/lockfreequeue.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* ---- The parameter hub's host side (paramhost_probe.cpp) ---- */

/* What the hub holds for its host: "touched" the parameters waiting for the
   next tick, "restore" 0 closed, 1 open, 2 applying; -1 for another word. */
/* The SQL condition (and ORDER BY tail after a "|") a typed search builds,
   into text, a "?" standing for each value; 0, or -1 when the search writes
   no condition. The value bound to the index-th "?" (-1 past the last). Also
   the parsed search printed back as its normalized text, and the filter's
   text and values (null past the last). */
KIV_EXPORT long searchterm_whereprobe(const char *search, char *text, long size);
KIV_EXPORT long searchterm_wherevalueprobe(const char *search, long index, char *text, long size);
KIV_EXPORT long searchterm_printprobe(const char *search, char *text, long size);
KIV_EXPORT const char *searchterm_filterprobe(void);
KIV_EXPORT const char *searchterm_filtervalueprobe(long index);
// A "searchterm_token" object's field ("leaf", "parent", "op", "prefix" and
// "value" as char pointers, "children": a group's count); appending a child
// to a group; the token matched against a key of a leaf flag and prefix.
KIV_EXPORT intptr_t searchterm_tokenprobe(object *token, const char *field);
KIV_EXPORT void searchterm_tokenadopt(object *group, object *child);
KIV_EXPORT long searchterm_tokenmatchprobe(object *token, long leaf, const char *prefix);
KIV_EXPORT long param_hub_hostprobe(object *hub, const char *what);

/* ---- Attribute tables (attrtable_probe.cpp) ---- */

/* The hot attribute of x and the client that ignores its change notices, as
   the kernel keeps them: "sethot" (arg an attribute), "quiet" (arg a client,
   or null), "dropquiet" (arg a client), "drophot"; the kernel's result, 0
   for the two that return none, -1 for another word. */
KIV_EXPORT long attrtable_hotprobe(void *x, const char *what, object *arg);

/* ---- Menus ---- */

/* For the tests: with a text, the menu popups that follow show nothing and
   choose the first enabled item of that text (none when no item has it);
   with null, the stand-in ends and what the popups would have shown, one
   row a line ("-" a separator, "#" before a section header, "(" before a
   disabled item's text), is
   written into shown. The length of that text, or -1 when none was armed. */
KIV_EXPORT long jmenu_popup_probe(const char *choose, char *shown, long size);

/* For the tests: the console window's columns. "shutdown" ends the window
   as the program's exit does, writing the saved column widths; "width" and
   "visible" read the named column ("object", "message"); -1 for no such
   column. */
KIV_EXPORT long console_window_columnprobe(const char *what, const char *name);

/* For the tests: a window of the probe's own gets a press and a release
   that a round trip puts into Xlib's queue; the pump then hands them to the
   toolkit. Writes "queued=1 before=0 pumped=1 after=1/1 again=0" when the
   events waited in the queue and reached the window only through the pump.
   -1 without a display. */
KIV_EXPORT long xevents_queueprobe(char *report, long size);

/* For the tests: a window of the probe's own under the refresh gate rests
   its timer with nothing to paint, wakes for a repaint and for an exposure
   and paints what each asked. Writes "gated=1 rested=1 woken=1 painted=1
   rested=1 exposed=1" when all of that held. */
KIV_EXPORT long refreshgate_probe(char *report, long size);

/* ---- The patcher view ---- */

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
   -1 when none). */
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
   (the connect hint), "readout" (the last move or size readout) and
   "scale" (the scaling tool's readout, empty between drags). */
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
/* What the tests ask of a view's components, as numbers in out (at most n;
   some questions read their input from out too); the count written, or -1
   for an unknown question or a missing component. Questions: "boxcount",
   "linecount", "boxbounds" and "linebounds" (about: the box or cord; x y w
   h in world pixels), "cached" (about: 1 when the box's component keeps an
   off-screen image), "visible" (about), "layer" (about: the layer index of
   the box's component), "margin", "hittolerance", "linehit" (about: the
   cord; in: world x y; out: 1 or 0), "gridbrush" (width height driftx
   drifty cellwidth cellheight builds), "cordslayerabove" (1 when cords are
   stacked over the foreground boxes), "paintcount" (about: the box or cord), "framelayer"
   (about: 1 when the box keeps a frame layer), "framelayervalid" (about),
   "animation" (about: 1 while the cord shows the debugger's dot); and one
   action, "setiohilite" (about; in: index, outlet flag). */
KIV_EXPORT long patcherview_probe(object *view, const char *what, object *about, double *out,
                                  long n);
/* For the tests: user steps, one a line, played on a completion popup for
   the provider ("type TEXT", "race TEXT" (the keys after the first typed
   before the popup hears of the first), "backspace", "key tab|return|escape|up|down|
   shiftdown", "set TEXT|CARET", "click SECTION ROW") or on the view's find
   bar shown by a stand-in frame ("find", "text TEXT", "flags N", "width W",
   "click next|prev|selectall|done", "return", "escape", "results2",
   "picture PNGPATH"); the steps "show", "sections" and "rows SECTION"
   (popup) and "show" and "width" (bar) write what is shown as lines into
   out. The length written, or -1 (no subject, or out too small: the text
   is cut). */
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
   opens the modify menu of the box with that id; "picture PNGPATH" writes
   the window with the completion popup over it. The length written, or
   -1. */
KIV_EXPORT long patcherview_editaids_probe(object *view, const char *what, char *out, long size);
/* The message bar of a view's window frame, for the tests: "shown" writes
   "shown=1" or "shown=0" in out; "clear" first presses the bar's clear
   button. The length written, or -1 for a view without a frame. */
KIV_EXPORT long patcherview_messagebarprobe(object *view, const char *what, char *out, long size);
/* A box's component in the view, for the tests: "key" (key code and
   character, no modifiers: 1 when the object took the key), "filter"
   (system key code, modifiers, character: whether the object's
   "keyfilter" lets the key through, then the key as it left the filter),
   "keysreleased" (the held keys are let go), "focusgained", "focuslost",
   "hasfocus", "wantsfocus", "tooltip" (the text into text, its length), "tipdelay", "tipplace" (box
   x y w h, tip w h: the tip's x y), "progress" (1 with the bar's x y w h in
   the component and the margin, else 0), "hover" (0 enter, 1 move, 2 exit:
   what the box's mouse listener hears), "wheel" (canvas x y, y increment:
   the wheel turned over the box), "contain" (x y w h: the box gets a
   component of its own holding one child there), "child" (that child's
   presses, drags and releases, and 1 while it is the mouse target),
   "grabfocus" (the component takes the keyboard focus: 1 when it has it),
   "mouse" (0 the mouse comes over the box, 1 it leaves: 1 while the
   annotation is shown).
   -1 for no component or an unknown question. */
KIV_EXPORT long patcherview_boxevents_probe(object *view, object *box, const char *what, double *io,
                                            long n, char *text, long size);

/* Mouse input to a patcher view: a synthetic toolkit mouse event at a point
   goes to the component the toolkit would pick there (a box, a sizing
   handle, a cord handle, the canvas), and the drags and the release go to
   the component that took the press, as while a button is held. what:
   "down", "drag", "up", "move" at the canvas point (x, y); "screendown"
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
   "sizinghandles" (count: selected boxes show them once in sight),
   "sizinghandle" (index in out[0]: position, mode, canvas x, y, w, h), "cordhandles" (count), "cordhandle" (index in out[0]:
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

/* ---- Popup holders ("jpopupholder") ---- */

/* For the tests: writes a PNG picture of the holder's window (outline,
   arrow and content) to the file; 0, or -1 for anything but a holder or a
   file that cannot be written. */
KIV_EXPORT long jpopupholder_writeimage(object *holder, const char *filename);
/* For the tests: the arrow's tip (screen x, y), its edge (0 top, 1 left, 2
   bottom, 3 right), the window's bounds (x, y, w, h) and whether its click
   screen takes clicks (1, 0, or -1 without one) into out (8 values); the
   count written, or -1 for anything but a holder. */
KIV_EXPORT long jpopupholder_probe(object *holder, double *out, long n);

/* ---- Popup menus ---- */

/* Stands in for the modal show: it gets the menu, the target area in
   screen coordinates and defitemid, and answers the chosen id. Null: the
   toolkit shows menus again. */
typedef long (*jpopupmenu_showhook)(void *ctx, t_jpopupmenu *menu, t_rect target, long defitemid);
KIV_EXPORT void jpopupmenu_setshowhook(jpopupmenu_showhook fn, void *ctx);
/* The menu open on screen now: a key pressed in it (a toolkit key code:
   "up", "down", "return", "escape") and its picture as a PNG file at a
   native path. -1 when no menu is open. */
KIV_EXPORT long jpopupmenu_open_presskey(const char *key);
KIV_EXPORT long jpopupmenu_open_writeimage(const char *nativepath);

/* ---- The run-only object palette ---- */

/* The patcher views of the palette holder windows shown now (at most n into
   views); their count. */
KIV_EXPORT long objectpalette_shownviews(object **views, long n);

/* ---- Desktop windows (jdesktopui) ---- */

/* Fades read the clock in ms (null: the toolkit's counter) and
   run one timer tick when asked, so that no result depends on how fast a
   test runs; whether the window is shown and fading; and the window painted
   as the desktop shows it, written as a PNG file at a native path (0, or -1). */
typedef unsigned int (*jdesktopui_clockfn)(void);
KIV_EXPORT void jdesktopui_setclock(jdesktopui_clockfn fn);
KIV_EXPORT void jdesktopui_tick(t_jdesktopui *dui);
KIV_EXPORT long jdesktopui_isvisible(t_jdesktopui *dui);
KIV_EXPORT long jdesktopui_isfading(t_jdesktopui *dui);
KIV_EXPORT long jdesktopui_writeimage(t_jdesktopui *dui, const char *nativepath);

/* ---- The colour boxes ---- */

/* The colour boxes ("colorwell", "colorpopup"): each probe plays one step
   and writes what it showed into out; it answers the text's length, or -1
   for a step that cannot be played.
   colorwell_probe steps: "pixel W H X Y" and "pressed PX W H X Y" (the
   well's swatch painted at W by H, pressed at x PX: the colour at (X, Y) as
   AARRGGBB); "drag" (the description a drag out of the well carries).
   colorpopup_probe steps: "describe" (palette label, flags, mode, fill
   type, the popup's screen rectangle); "swatch I" (a click on swatch I);
   "drag I J" (pressed on I, released on J); "opacity V" (the slider moved
   to V); "filltype" (a click on the fill-type bar); "mode M" (a click on
   gradient colour button M); "gear" (a click on the gradient editor's
   button); "editor" (whether the gradient editor shows, its angle and
   blend texts and its three handles' centres); "editor drag H X Y" (handle
   H, 0 and 1 the ends and 2 the blend dot, dragged to X Y); "editor pixel X
   Y" (the editor's colour there as AARRGGBB); "at X Y" (the swatch under a
   point); "shot PATH" (the popup painted over the window under it, as a
   PNG). */
KIV_EXPORT long colorwell_probe(object *well, const char *step, char *out, long size);
KIV_EXPORT long colorpopup_probe(object *popup, const char *step, char *out, long size);
/* The format palette's layout arithmetic, written into out: "fit N SPLIT
   AVAIL" (the spacing and the visible count of N wells), "face F BOLD" (the
   face after a click on B or I), "shorten TEXT" (a menu label); and, for a
   palette view, "stylemenu MODIFIERS" (the style menu's items, one line
   each: id, flags, text) and "choose ID" (that item chosen: "renamer" when
   it opened the style renamer). The text's length, or -1. */
KIV_EXPORT long formatpalette_probe(object *paletteview, const char *step, char *out, long size);
/* The colour palettes: "load FOLDER" (every palette forgotten, then the
   palette files of that native folder read; "load" alone reads none),
   "packages" (the packages' "palettes" folders read again), "list" (a line
   for each palette in menu order), "for ATTR" (the palette a well for that
   attribute starts with), "nth I" (the default palette's count and colour I
   through its messages) and "read FILE" (one palette file read on its own,
   with every colour; -1 when it does not read). A line is "LABEL
   attrname=A user=U default=D count=N first=AARRGGBB". */
KIV_EXPORT long colorpalette_probe(const char *step, char *out, long size);
/* The swatch table back to the defaults and not yet loaded. */
KIV_EXPORT void swatches_reset(void);

/* ---- Data views ---- */

/* One step of user input on a cell, written as text (DataViewProbe.cpp):
   the text's length, or -1 for a step that cannot be played. */
KIV_EXPORT long jdataview_cellprobe(t_jdataview *dv, symbol *colname, void *row, const char *step,
                                    char *out, long size);
/* The mouse moved to (x, y) in the table of the model's first view on a
   display, given to its window as the display gives it; -1 when no view of
   the model is on the screen. */
KIV_EXPORT long jdataview_mousemoveprobe(t_jdataview *dv, double x, double y);
/* The information button of that view as text: "none", or "shown" (or
   "waiting" before it stands on the screen), its screen rectangle and
   `bubble "TEXT"`; with hover set, the mouse first moves onto it. */
KIV_EXPORT long jdataview_infobuttonprobe(t_jdataview *dv, long hover, char *out, long size);

/* Paints the model in a view of its own of that size, scrolled so that the
   given row is at the top, and answers how many rows were painted: what the
   scrolling benchmark measures. */
KIV_EXPORT long jdataview_paintpage(t_jdataview *dv, long width, long height, long firstrow);
/* Renders the tree's current root in a view of its own at the size into a
   PNG file; 0, or -1 on failure. */
KIV_EXPORT long jdatatree_snapshot(t_jdatatree *x, const char *path, long width, long height);
/* Makes the views of models created from now on (a host without windows);
   null restores the view component. Answers the maker it replaced. */
class DataViewSink;
using DataViewMaker = DataViewSink *(*)(t_jdataview *dv);
KIV_EXPORT DataViewMaker jdataview_setviewmaker(DataViewMaker maker);

/* ---- Windows ---- */

/* Writes the window's picture (menu bar and content as painted now) as a PNG
   file at a native path: 0, -1 without a window or when it cannot write. */
KIV_EXPORT long jwind_writeimage(t_jwind *w, const char *nativepath);
/* Synthetic input for the window in front of all others while it runs its
   modal loop (an alert, a panel): types a key into it ("escape", "return",
   or one character; command adds the Command key) and answers 0, or -1 when
   no modal window is up (modal_probe.cpp). */
KIV_EXPORT long jwind_modal_keypress(const char *key, long command);
/* Writes the modal window's picture as a PNG file: 0, -1 when none is up or
   it cannot write. */
KIV_EXPORT long jwind_modal_writeimage(const char *nativepath);
/* Clicks the button of the modal window whose text is the given one (a
   check box is toggled at once, a plain button's click comes through the
   toolkit's queue): 0, or -1 when it has none. */
KIV_EXPORT long jwind_modal_probe_clickbutton(const char *text);
/* The console window's picture written as a PNG file (0, -1 when it was
   never shown). */
KIV_EXPORT long console_window_writeimage(const char *nativepath);
/* Paints the whole console window once into an image of its size, as a
   repaint does (for measuring); 0, or -1 when it was never shown. */
KIV_EXPORT long console_window_paint(void);

/* ---- The code editor ---- */

/* The code editor of a text editor object ("jed") while its window shows.
   With wheel not 0, a wheel movement of that delta (negative: down) is given
   to the window at the editor's middle, as the display gives it, and the
   scroll it makes is delivered; with idle
   set, the time the scroll bars stay up after scrolling passes and their fade
   ends; with a path, the editor with its gutter is written there as PNG.
   Into out: the look's overlay bars on (1) or classic (0), the editor's
   width and height, the columns and lines of text it shows, the first line
   on screen, whether the vertical and the horizontal bar show, the vertical
   bar's x and width, a character's width and the editor's x in the stack;
   the count written, or -1 without a showing editor or when the picture
   cannot be written. */
KIV_EXPORT long jed_scrollprobe(object *jed, double wheel, long idle, const char *png, double *out,
                                long n);

/* The area the box's component last repainted inside its frame (x, y,
   width, height), then the component's width and height and its margin; -1
   when that component repainted none since it was made. */
KIV_EXPORT long patcherview_boxrepaintprobe(object *view, object *box, double *out, long n);

/* ---- Parameters ---- */

/* For the tests: the atoms a cell edit of the Parameter Objects window sends
   for the edited atoms, by conversion name ("long", "float", "symbol",
   "atoms", "type", "modmode", "visibility", "unitstyle"); the count
   written into out (at most capacity), -1 for another name. */
KIV_EXPORT long param_window_convertprobe(const char *conv, long argc, atom *argv, long capacity,
                                          atom *out);
/* For the tests: a hub record of the owner patcher whose current list holds
   the parameter objects, and, when patcher is given, a "param_hub_windata"
   box made in it and attached to the record (its object in *windata);
   freed with object_free, which leaves the parameters alone. */
KIV_EXPORT object *param_window_hubprobe(object *owner, long count, object **params,
                                         object *patcher, object **windata);
/* For the tests: the hub's open Parameter Objects window object, or null. */
KIV_EXPORT object *param_window_windowprobe(object *hub);
/* For the tests: marks a parameter object read-only (as inside a
   file-backed subpatcher) or not. */
KIV_EXPORT void param_window_readonlyprobe(object *p, long readonly);

/* For the tests: one step of a parameter object's value model on v:
   "clip_and_step", "linear2real", "real2linear", "real2distance",
   "distance2real", "do_lval_set" (stores the linear value); NaN for another
   name. */
KIV_EXPORT double param_object_valueprobe(object *p, const char *op, double v);
/* For the tests: sets an internal field of a parameter object that only the
   hub or the owner side sets otherwise ("initialized", "index", "steps",
   "value_attr" with a nonzero v: a stand-in attribute pointer). */
KIV_EXPORT void param_object_fieldprobe(object *p, const char *field, double v);
/* For the tests: the built-in text of a linear value into a buffer of n
   bytes; the formatter's answer. */
KIV_EXPORT long param_object_textprobe(object *p, double linear, char *buf, long n);
/* For the tests: the parsed value of a text (*out as given when nothing
   parsed); the parser's answer. */
KIV_EXPORT long param_object_parseprobe(object *p, const char *text, double *out);
/* For the tests: note names: "note2num" answers the number of text; "num2note" and
   "cnote2str" (octave_up 0) write the name of note into buf. */
KIV_EXPORT long param_note_probe(const char *op, const char *text, long note, char *buf, long n);
/* For the tests: the hub of a hub holder (made with its registry when
   create is set). */
KIV_EXPORT object *param_hub_probe(object *holder, long create);
/* For the tests: the hub's current "list", "table" or "remote" entry at
   index, or null. */
KIV_EXPORT object *param_hub_itemprobe(object *hub, const char *which, long index);
/* For the tests: of the current record, the "list" size, table "count",
   "remotes" and "files" counts, or which record is "current" (0 A, 1 B);
   -2 without a current record. */
KIV_EXPORT long param_hub_countprobe(object *hub, const char *which);
/* For the tests: a parameter object's "readonly", "initialized", "bogus",
   "index", "saved_count" or "load_queued". */
KIV_EXPORT double param_object_stateprobe(object *p, const char *field);
/* For the tests: the value output machinery of a parameter object, driven
   with the caller's time: "tick" (force a, now b), "finish" (now b),
   "automation" (a new automation value a, through the hub),
   "combined" (the automation value combined with the modulation value),
   "clock" (makes the update-limit clock registration would make),
   "deferq" (runs the queue element's task), "state" (this thread's setting
   state), "stored" (whether it keeps a blob value), "blobsize" (atoms in its
   blob value, -1 for none), "setblob" (stores a float a as blob value).
   Answers the value asked for, or 0. */
KIV_EXPORT double param_object_outputprobe(object *p, const char *op, double a, double b);
/* For the tests: an internal field of a parameter object read or, with set,
   written: "automation_value", "modulation_value", "auto_ramp_rate",
   "auto_ramp_time", "auto_ramp_remaining", "mod_ramp_rate", "last_output_time",
   "last_real_value", "lmin", "lmax", "modmode", "defer_pending", "immediate",
   "speedlim", "defer", "lval", "enabled", "bogus", "type", "invisible". */
KIV_EXPORT double param_object_field(object *p, const char *field, long set, double v);

/* ---- The audio device wrapper (audiodevice_probe.cpp) ---- */

/* For the tests: adds a type of dummy devices named name after the types
   there are: devices "Device 1" to "Device <devices>", each with the inputs
   and outputs given, offering the rates given (none when count is 0). 0, or
   -1 when the name is taken. */
KIV_EXPORT long dummyaudio_addtype(const char *name, long devices, long inputs, long outputs,
                                   const double *rates, long count);
/* For the tests: what the devices of the dummy type named have done:
   "scans", "opens", "closes", "starts", "stops", "callbacks", "audible"
   (blocks whose output was not silent); -1 for another word or type. */
KIV_EXPORT long dummyaudio_count(const char *type, const char *what);
/* For the tests: the dummy type named tells its listeners that its device
   list changed. 0, or -1 for no such type. */
KIV_EXPORT long dummyaudio_announcechange(const char *type);
/* For the tests: the name of the type a "jaudiowrapper" was made with. */
KIV_EXPORT symbol *jaudiowrapper_typeprobe(object *wrapper);

/* ---- The host device window (TarskwindProbe.cpp) ---- */

/* A host program's window at the screen place given, as the ChildWindowHost
   a "tarskwind" takes as "windowhandle"; freed by freehost. */
KIV_EXPORT void *tarskwind_probe_newhost(long x, long y, long w, long h);
KIV_EXPORT void tarskwind_probe_freehost(void *host);
/* A device view's component of the size given (four coloured quarters),
   for a view's "getcomponent" to answer; freed by freeview. */
KIV_EXPORT void *tarskwind_probe_newview(long w, long h);
KIV_EXPORT void tarskwind_probe_freeview(void *view);
/* Asks the keyboard focus for a view component; 1 when it has it now. */
KIV_EXPORT long tarskwind_probe_focus(void *view);
/* 1 when the host's window (or a child of it) has the keyboard focus. */
KIV_EXPORT long tarskwind_probe_hostfocus(void *host);
/* What a tarskwind's surface shows: "bounds" and "screen" (x, y, w, h), the
   view component's bounds "view", "state" (children, view component a child
   1/0, in a holder window 1/0, holder windows on the desktop, showing 1/0),
   "colour" (the background as ARGB); the count written, -1 for anything
   but a tarskwind or another word. */
KIV_EXPORT long tarskwind_probe(object *w, const char *what, long *out, long n);
/* Writes the host's window with the device over it as a PNG; 0 on success. */
KIV_EXPORT long tarskwind_probe_writeimage(void *host, const char *filename);

/* ---- The plug-in wrapper ---- */

/* For the tests: the transport the wrapper's play head gives its instance.
   Fills out[0..9] with bpm, time signature numerator and denominator, time
   in seconds, edit origin, ppq position, ppq of the last bar start, frame
   rate (the toolkit's enum), playing, recording, and sets bit i of *present
   for each field the position holds (bits 8 and 9, playing and recording,
   always). 1 when the play head gave a position, 0 when not, -1 without an
   instance. */
KIV_EXPORT long jpluginwrapper_positionprobe(object *wrapper, double *out, long *present);
/* For the tests: "perform"'s two MIDI conversions. Queue to buffer: pops
   the queue into a buffer and writes each event's bytes (up to 4), length
   and sample position; answers the event count. Buffer to queue: a buffer
   of count events (lengths[i] bytes each from bytes, one after another) is
   pushed to the queue; answers 0. */
KIV_EXPORT long jpluginwrapper_queueprobe(t_lockfreequeue *queue, unsigned char *bytes,
                                          long *lengths, long *positions, long max);
KIV_EXPORT long jpluginwrapper_bufferprobe(const unsigned char *bytes, const long *lengths,
                                           long count, t_lockfreequeue *queue);
/* For the benchmarks: one block through the wrapper's instance's own
   processBlock, with no MIDI, as a host calling the toolkit directly would;
   -1 without an instance. */
KIV_EXPORT long jpluginwrapper_processprobe(object *wrapper, float **channels, long numchannels,
                                            long numsamples);
/* For the tests, on any thread: 1 while the wrapper holds an instance. */
KIV_EXPORT long jpluginwrapper_instanceprobe(object *wrapper);
/* 1 once the plug-in formats were set up (by the first plug-in asked for). */
KIV_EXPORT long jpluginwrapper_formatsprobe(void);

/* ---- The plug-in wrapper's editors ---- */

/* For the tests: the wrapper's editor window. "window" fills out[0..6] with
   x, y, width, height, showing, 1 when it shows the toolkit's generic
   editor, 1 when its content is the wrapper's editor component, and answers
   1; "activate" brings it to the front taking focus; "active" answers 1
   while it is the active window; "closebutton" closes it as the title
   bar's close button does, through its peer; "image"
   writes its picture as a PNG file at png; "desktop" (wrapper may be null)
   answers the number of the toolkit's windows on the desktop. -1 without an
   editor window or for another word. */
KIV_EXPORT long jpluginwrapper_editorprobe(object *wrapper, const char *what, double *out,
                                           const char *png);
/* For the tests: an editor view of "geteditor". "content" fills io[0..4]
   with its editor's x, y, width and height in the viewport's content area
   and 1 for a generic editor, and answers 1 (0 when it holds no editor);
   "scrollbars" fills io[0] and io[1] with the horizontal and vertical
   scroll bars' shown flags; "place" puts the viewport into the patcher view
   into at io[0..3] (x, y, width, height) as a caller of "patchercomponent"
   would; "parent" answers 1 while the viewport has a parent; "viewports"
   (view may be null) answers the number of viewports placed in the patcher
   view into. -1 for a view without a viewport or another word. */
KIV_EXPORT long jpluginwrapper_editorviewprobe(object *view, const char *what, object *into,
                                               double *io);

/* ---- The markup box (markup_probe.cpp) ---- */

/* The runs the box's text lays out into, one a line: "T|text|face size
   flags|r g b a" for text, "L|text|target|tooltip|face size flags|r g b a"
   for links (flags of "b", "i", "u", or "-"). The length of the report, or
   -1 when the text did not parse (the runs before the fault are written). */
KIV_EXPORT long markup_layoutprobe(object *box, char *report, long size);
/* What a markup component 400 wide shows of the text: its words and line
   feeds into text, and the height of the laid-out text. -1 when the text
   did not parse, else 0. */
KIV_EXPORT long markup_shownprobe(const char *markup, char *text, long size, double *height);

/* ---- The file browser (filedb_probe.cpp) ---- */

/* The browser model's one object, its latest results (the model's), and a
   run of its pending query now, as its clock would run it. */
KIV_EXPORT object *browsermodel_probe(void);
KIV_EXPORT struct _dictionary *browsermodel_resultsprobe(void);
KIV_EXPORT void browsermodel_runprobe(void);
/* The collection index built anew, whether a collection holds a file, and
   the collections that hold it appended to a list. */
KIV_EXPORT void collectionindex_rebuildprobe(void);
KIV_EXPORT long collectionindex_containsprobe(symbol *file, symbol *collection);
KIV_EXPORT void collectionindex_collectionsofprobe(const char *file, struct _linklist *list);
/* The user's "Collections" folder, made when missing. */
KIV_EXPORT short collections_userfolderprobe(void);
/* The collection read from "NAME.kivcoll" in that folder, or null. */
KIV_EXPORT object *collection_readprobe(short path, const char *name);
/* Drops the user history read so far, so the next use reads its file. */
KIV_EXPORT void userhistory_forgetprobe(void);
/* Loads the object category data from that lookup file in place of the
   interfaces folder's; 0, or -1 when it cannot be read. */
KIV_EXPORT long objdata_loadprobe(const char *file, short path);

/* ---- The audio browser's preview (audiopreview_probe.cpp) ---- */

/* The audio owner's preview patcher (null before its first preview
   component), and the play-circle hooks it uses in place of the interface
   layer's (all null: the interface layer's again). */
KIV_EXPORT object *audioowner_previewprobe(object *owner);
KIV_EXPORT void audioowner_hooksprobe(void *(*make)(object *owner),
                                      void (*setprogress)(void *component, double progress),
                                      void (*reset)(void *component));

/* ---- The play circles on screen (playcircle_probe.cpp) ---- */

/* "count" answers how many play circles show; of the index-th, with its
   component ID copied to id: "playing" (0 or 1), "progress" (thousandths),
   "press" (pressed as the mouse would, answering "playing"). -1 without it. */
KIV_EXPORT long playcircle_probe(const char *what, long index, char *id, long size);

/* ---- The reference list, the tab menu and operator help (help_probe.cpp) ---- */

/* The reference list's sections as the list box shows them, one a line:
   "# label (rows)" for a section whose header shows, then "  title|detail|kind"
   for each row; a hidden section is "- label". The length of the report. */
KIV_EXPORT long refbar_rowsprobe(object *refbar, char *report, long size);
/* Clicks row r of section s as the user would; -1 without such a row. */
KIV_EXPORT long refbar_clickprobe(object *refbar, long section, long row);
/* The drag description of the rows (row -1: none selected); its length. */
KIV_EXPORT long refbar_dragprobe(object *refbar, long section, long row, char *text, long size);
/* The tab menu the view would pop up, one item a line ("-" a separator,
   "#" before a header), written into shown; then the item whose text is
   choose (none when no item has it) is run as the user's choice. The
   length of the listing. */
KIV_EXPORT long tabmenu_popupprobe(object *view, const char *choose, char *shown, long size);
/* Pops the view's tab menu up for real at the screen point; while it is up
   writes the picture of the view's window with the menu over it to the PNG
   file, then dismisses it. 0 when written, -1 when no menu showed. */
KIV_EXPORT long tabmenu_shownprobe(object *view, long x, long y, const char *file);
/* The file-name form of an operator, the popup height for lines of that
   height, and the popup's markup text of a name and description. */
KIV_EXPORT const char *helpover_filenameprobe(const char *name);
KIV_EXPORT double helpover_heightprobe(long lines, double lineheight);
KIV_EXPORT long helpover_textprobe(const char *name, const char *description, char *text,
                                   long size);
/* The text the documentation window's title and details pane show. */
KIV_EXPORT long refbarwindow_textprobe(object *window, const char *which, char *text, long size);

/* The file browser's photo grid: "paints" answers the item paints since
   the start; "items" the items of the newest view's grid; "scroll" moves
   that grid's view down by value pixels and answers the items; "thumbnails"
   the thumbnails made since the start. -1 without a grid. */
KIV_EXPORT long photogrid_probe(object *box, const char *what, long value);
/* A list of the "results" box, width by height, with the row first at its
   top painted into an offscreen picture: the rows on screen. The list stays
   for the next call on the same box and is remade for another; a null box
   frees it. -1 for a box that is no results box. */
KIV_EXPORT long results_pageprobe(object *box, long first, long width, long height);

/* ---- The box and inlet context menus (quickrefmenu_probe.cpp) ---- */

/* The menu of the box for the view (withcommands: the box's menu, else the
   inlet's), one item a line into shown ("#" a header, ">" a submenu, "(" a
   disabled item, "-" a separator); then item hoverindex of hover
   ("messages", "attributes") is hovered and item chooseindex of choose
   (the same, or "commands") chosen, when given. 1 when the choice named an
   item, 0 otherwise; -1 without a box. */
KIV_EXPORT long quickrefmenu_probe(object *box, object *view, long inlet, long withcommands,
                                   const char *hover, long hoverindex, const char *choose,
                                   long chooseindex, char *shown, long size);

/* ---- The calendar window (calendarwindow_probe.cpp) ---- */

/* Opens the calendar window over the view, or closes the open one: 1 when it
   opened one. Whether one is open; its patcher and popup view, or null. */
KIV_EXPORT long calendarwindow_toggleprobe(object *view);
KIV_EXPORT long calendarwindow_isopenprobe(object *view);
KIV_EXPORT object *calendarwindow_patcherprobe(object *view);
KIV_EXPORT object *calendarwindow_popupprobe(object *view);
/* ---- The object search popup ("objectsearch", ObjectSearchProbe.cpp) ---- */
/* Its size, the rows its list shows and the selected row; 0 while it is
   showing, -1 without a popup. */
KIV_EXPORT long objectsearch_probe(object *search, long *width, long *height, long *rows,
                                   long *selected);
/* Types the text into its field, as the keyboard replaces its text. */
KIV_EXPORT long objectsearch_probe_type(object *search, const char *text);
/* Presses and releases the mouse on the middle of a row. */
KIV_EXPORT long objectsearch_probe_clickrow(object *search, long row);
/* Writes its picture as PNG (none for an empty name) and gives the colour
   at the left of a row's top. */
KIV_EXPORT long objectsearch_probe_writeimage(object *search, const char *filename, long row,
                                              struct _jrgba *rowcolor);

/* ---- The patcher browser panel (patcherbrowser_probe.cpp) ---- */
/* The content patcher and popup view of a panel that
   patcherbrowser_findforview gave, or null. */
KIV_EXPORT object *patcherbrowser_patcherprobe(object *panel);
KIV_EXPORT object *patcherbrowser_popupprobe(object *panel);
/* Runs the popups' closes still on their way, as quitting does once the
   windows are gone; 1 when the panel is alive after. */
KIV_EXPORT long patcherbrowser_quitprobe(object *panel);
/* ---- The icon palette (iconpalette.cpp) ---- */

/* "click" (alt held when alt is set), "dblclick" or "drag" on the palette
   item at the point of the box's current view's tree, in the item's own
   terms; answers the item's selected icon (for "drag": 1 when the drag
   carries a description), -1 without a palette item there. */
KIV_EXPORT long iconpalette_probe(object *box, const char *what, double x, double y, long alt);

/* ---- The palette popup (palettepopup.cpp) ---- */

/* "live" answers the popups alive; the others ask the newest: "columns",
   "rows", "width", "height", "categories", "current"; "select" chooses tab
   value and answers the current tab; "iconx"/"icony" the place of icon
   value of the current tab; "offscreen" the icons parked off-screen;
   "mouseenter"/"mouseup" act as that icon's box would; "hide" dismisses
   the popup. -1 without a popup or icon. */
KIV_EXPORT long palettepopup_probe(const char *what, long value);
/* The newest popup's own view, or null. */
KIV_EXPORT object *palettepopup_viewprobe(void);
/* The text of the newest popup's "title" or "description" comment. */
KIV_EXPORT long palettepopup_textprobe(const char *which, char *text, long size);

/* The Object Explorer's parts by name ("patcher", "content", "details",
   "countbox", "search", "tag" i, "tagstate" i as a number, "divider" i,
   "target"); "choosecategory" i and "choosequery" i act as the choice of
   item i of the category or query menu and answer null; null for an
   unknown name. */
KIV_EXPORT object *explorer_probe(object *explorer, const char *what, long index);

/* ---- The list of objects by category (obc.cpp) ---- */

/* On the flat row of the box's current view's list: "click", "altclick",
   "dblclick" act as the user would and answer 0; "header" writes the
   header text of section row into text; "showall"/"showfew" set whether
   section row shows all its rows; "drag" writes the description of a drag
   of the selection into text and answers 1 when there is one. -1 without
   a view, row or section. */
KIV_EXPORT long obc_probe(object *box, const char *what, long row, char *text, long size);

/* ---- The snippet save strip and the movie thumbnails (favoritesave_probe.cpp) ---- */

/* About the strip of the view's frame: "strip" (visible, x, y, width,
   height in the frame, link shown, field shown, serves a save, the frame's
   width and height); "return"/"escape" press that key in its field;
   "timer" lets its timer run out; "width" (out[0]) resizes the window. -1
   without a strip. */
KIV_EXPORT long favoritesave_probe(object *view, const char *what, double *out, long n);
/* The view's patcher frame, as the save command hands it to "favoritesave". */
KIV_EXPORT void *favoritesave_frameprobe(object *view);
/* The frame's toolbar item of the command: x, y, width, height in the frame. */
KIV_EXPORT long favoritesave_itemprobe(object *view, const char *command, double *out, long n);
/* The strip's "title" or "field" text into text; "type" sets the field to text. */
KIV_EXPORT long favoritesave_textprobe(object *view, const char *which, char *text, long size);
/* The strip and what lies round it, as a PNG file. */
KIV_EXPORT long favoritesave_imageprobe(object *view, const char *nativepath);
/* The cache folder's name of a movie's thumbnail. */
KIV_EXPORT void videopreview_thumbnailprobe(const char *file, short path, char *name, long size);

/* ---- The run-only ring menu ---- */

/* About the ring a view shows: "shown" (1 or 0); "ring" (canvas x, y, w,
   h, current segment, hovered, a menu up, has a bar); "ringscreen" (its
   screen x, y, w, h); "caption" (visible,
   screen x, y, w, h, the width the current segment's title asks for);
   "choose" (out[0]: a popup result handed to the ring). The count, or -1
   without a ring. captionimage writes the caption window as a PNG. */
KIV_EXPORT long circlemenu_ring_probe(object *view, const char *what, double *out, long n);
KIV_EXPORT long circlemenu_ring_captionimage(object *view, const char *nativepath);

/* ---- The run-only window bars and cord menu button ---- */

/* The run-only drawer's tab bar for a drawer controller (null: none), laid
   out width wide: the tab at index click is clicked (-1: none), then the
   drawer turns on the tab named select ("": none; null: left alone). Writes
   "height H", then one line per button, "text x width toggled". The length
   written, or -1. */
KIV_EXPORT long drawerbar_probe(object *controller, long width, const char *select, long click,
                                char *out, long size);
/* The cord menu button of the view: shown (0 or 1), then its rectangle in
   canvas units and whether it is hovered. The count written, or -1. */
KIV_EXPORT long cordmenubutton_probe(object *view, double *out, long n);

/* ---- The run-only views ---- */

/* A new drawer controller of the view, as the view's frame makes one; the
   caller frees it. */
KIV_EXPORT object *drawercontroller_probe_new(object *view);
/* Registers the project window's tree box "projectview", as the first
   project window does. */
KIV_EXPORT void projectview_probe_initclass(void);
/* Gives the view class the run-only program's window bar attributes. */
KIV_EXPORT void patcherview_probe_runonlyattrs(void);
/* Whether the status bar of the view's run-only frame is to read the hover
   help again (1) or not (0), after it read it now when update is non-zero;
   -1 when the view's frame has no run-only status bar. */
KIV_EXPORT long runonly_statusbar_probe(object *view, long update);
/* The box caption bubble on the screen: -1 when none is shown, 0 when one
   is and it is not the one shown at the last call, 1 when it is that same
   bubble; its text goes into text. */
KIV_EXPORT long runonly_caption_probe(char *text, long size);

/* ---- The query list and the draglist's picture grid (querylist_probe.cpp) ---- */

/* What a "querylist" box's view shows or does. "rows": its sections, one a
   line, "# header title" for a shown header then "  title|kind" for each
   row, "- name" for a hidden section; "listrows": the rows the box's views'
   list boxes hold, as a number; "click", "dblclick": row r of section s as
   the user would; "drag": the drag description of row r (-1: none
   selected). The length of the text written, or -1 for no such box, row or
   word. */
KIV_EXPORT long querylist_probe(object *box, const char *what, long section, long row, char *text,
                                long size);
/* A draglist's picture grid of its own (the draglist, its owner, a view or
   null), standing alone at width by height; freed with "free". Then what it
   shows or does: "columns", "items", "selected" (numbers); "cell" the
   bounds "x y w h" of item i; "press" and "release" item i at its centre;
   "drag" item i from its centre (the text is "dragging" once a drag
   started); "refill"; "tooltip" and "picture" (1 or 0) of item i;
   "paintedwidth" of item i after a paint;
   "resize" to i pixels wide; "snapshot" the grid into the PNG file named
   by text. The length of the text written, or -1. */
KIV_EXPORT void *draglistgrid_probe_new(object *draglist, object *owner, object *view, long width,
                                        long height);
KIV_EXPORT long draglistgrid_probe(void *grid, const char *what, long i, char *text, long size);

/* ---- The classes registered on first use (deferredclasses_probe.cpp) ---- */

/* Row i of the deferred-class table: its name space and class name, and the
   index of the first row with the same init function (the init function's
   identity); -1 past the last row. */
KIV_EXPORT long deferredclasses_probe_row(long i, const char **name_space, const char **name);
/* Row i of the file database's deferred classes (0), -1 past the last row. */
KIV_EXPORT long filedbclasses_probe_row(long i, const char **name_space, const char **name);
/* The names a name space holds now, its deferred classes not made (keys as
   hashtab_getkeys hands them out, freed with sysmem_freeptr). */
KIV_EXPORT long deferredclasses_probe_held(symbol *name_space, long *count, symbol ***keys);

/* ---- Answers and scans a test watches (answers_probe.cpp) ---- */

/* Queues the answer of the next alert shown while dialogs are not
   suppressed, ahead of the answerer; 0 or less drops every queued answer. */
KIV_EXPORT void sysalert_answerprobe(long button);
/* Queues the answer of the next file dialog shown while dialogs are not
   suppressed (result 0 chooses name, path and type; anything else is the
   dialog's answer). */
KIV_EXPORT void jdialog_answerprobe(long result, const char *name, short path, t_fourcc type);
/* How many folders the scans have read and how many they kept unread because
   they had not changed since an earlier scan read them. */
KIV_EXPORT void kivdb_scanstatsprobe(long *read, long *kept);
/* Called on the scanning thread after each folder read; null stops it. */
KIV_EXPORT void kivdb_scanwatchprobe(void (*watch)(const char *folder));
/* Nonzero: the file watchers' settling runs on a clock that stands still
   (starting at the steady clock's now) until filewatcher_advanceprobe moves
   it; 0: on the steady clock again. */
KIV_EXPORT void filewatcher_clockprobe(int drive);
KIV_EXPORT void filewatcher_advanceprobe(int64_t ns);

/* ---- The layers' hook records (hookrecords_probe.cpp) ---- */

/* Record i's type and the header that declares it, answering its number of
   entries; -1 past the last record. Whether entry e of record i is set (1)
   or null (0); -1 past its entries. */
KIV_EXPORT long hookrecords_probe(long i, const char **type, const char **header);
KIV_EXPORT long hookrecords_probe_isset(long i, long entry);
/* The kernel's hook that gives a message of the "kiv" object the handler of
   a module (-1 for any argument types): 0, or an error when the object has
   no such message or it takes other arguments. */
KIV_EXPORT long hookrecords_probe_sethandler(const char *selector, method handler, long type);

/* ---- Expressions (expr_probe.cpp) ---- */

/* Evaluates an expression object (expr_new) as its inlet cells stand by
   walking its compiled list, where expr_eval runs its node tree; writes the
   result as expr_eval does and returns what it returns. */
KIV_EXPORT long expr_listprobe(object *x, atom *result);

/* ---- The toolkit's font list built at start-up (toolkitfonts_probe.cpp) ---- */

/* Starts the list's worker held before it builds, has another thread begin
   the list, then lets the worker go and waits for it: how many early uses
   were counted, whether the other thread went on while the worker was held
   (1) and the count after one more use once the list is built. Once per
   process; any thread. */
KIV_EXPORT void toolkitfonts_earlyprobe(long *early, long *returned_while_held, long *after_wait);

/* Builds the toolkit's list, with the given font files opened ahead by two
   helpers of the worker when ahead is 1 (the em index then runs on the worker) or
   by the toolkit alone on first use when 0, and writes what the list and the
   em index hold: each family with its styles in the toolkit's order and each
   face's em height ratio, one line each, cut to size. handed: how many faces
   the toolkit was handed; the worker waits until the helpers have opened
   every file given. Once per process. */
KIV_EXPORT void toolkitfonts_listprobe(long ahead, const char *const *files, long count, char *text,
                                       long size, long *handed);

/* ---- The toolkit's questions to gsettings (toolkitchild_probe.cpp) ---- */

/* With a display named, asks gsettings ahead for the desktop's settings,
   then asks for key of org.gnome.desktop.interface as the toolkit does,
   twice, and runs gsettings for it directly: the three outputs, each cut to
   size bytes, and whether the first asking's child had already finished
   when its start returned (1). Once per process. */
KIV_EXPORT void toolkitchild_answerprobe(const char *key, char *first, char *again, char *direct,
                                         long size, long *first_done);

/* Starts the program with its arguments (null-ended) and waits for it as the
   toolkit's printing child is waited for, with that limit: whether it exited
   by itself (1), whether it was still there to reap afterwards (1), and its
   wait status once reaped. */
KIV_EXPORT void toolkitchild_awaitprobe(const char *const *argv, long milliseconds, long *by_itself,
                                        long *unreaped, long *status);

/* ---- Font em ratios (emindex_probe.cpp) ---- */

/* Indexes every installed face's em ratio now, as a windowed start-up does
   on its font worker. Any thread. */
KIV_EXPORT void jgraphics_emindexallprobe(void);

/* ---- The program's typefaces (typeface_probe.cpp) ---- */

/* Holds the look's typeface for a face (family, bold, italic) against the
   toolkit's own for it: ascent, descent, every glyph's outline and edge
   table among the printable characters of Latin-1 and a few beyond, the
   width of each of them alone and after each other, and the glyph positions
   of a sample text. Returns how many of those differ and writes the first
   difference into why (cut to size bytes); -1 when the look's typeface is
   the toolkit's own (the face was not taken), -2 when either has none.
   *kerned counts the pairs of characters whose width is not the sum of
   theirs alone. Main thread. */
KIV_EXPORT long typeface_compareprobe(const char *family, long bold, long italic, long *kerned,
                                      char *why, long size);

KIV_END_C

#endif
