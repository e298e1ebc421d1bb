/* Boxes: the record every user-interface class embeds after its object
   header (rectangles, scripting name, id, font, text and the inlets and
   outlets cords join), its lifecycle, its attributes and its dictionary
   form. A patcher owns its boxes. Main thread only; repaint requests and
   notifications may come from any thread and are deferred. */
#ifndef KIV_JBOX_H
#define KIV_JBOX_H

#include <stddef.h>
#include <stdint.h>

#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The box record. Classes embed it as their first member; the word after
   the object header holds the per-object extension. */
typedef struct _jbox {
  object b_ob;
  void *b_obex;
  object *b_patcher;
  t_rect b_patching_rect;
  t_rect b_presentation_rect;
  symbol *b_varname;
  symbol *b_id;
  object *b_object;    /* held object; the box itself for a UI class */
  object *b_textfield; /* owned; null for classes without text */
  symbol *b_fontname;
  double b_fontsize;
  char *b_hint; /* owned; null when none */
  t_jrgba b_color;
  void *b_boxatoms;
  uint64_t b_tempmarks;
  char b_redrawmode;
  char b_hidden;
  char b_canhilite;
  char b_background;
  char b_ignoreclick;
  char b_bogus;
  char b_drawfirstin;
  char b_drawborder;
  char b_growy;
  char b_growboth;
  char b_nogrow;
  char b_drawinlast;
  char b_paintoverchildren;
  char b_mousedragdelta;
  char b_presentation;
  char b_drawiolocked;
  char b_draghilite;
  char b_drawframe;
  char b_hinttrack;
  char b_fontface;
  /* The line counts a loaded box was saved with, kept for its first layout
     (they sit in what was padding, so the record keeps its size). */
  int32_t b_textinfo_linecount;
  char *b_annotation; /* owned; null when none */
  char b_opaque;
  char b_useimagebuffer;
  char b_editactive;
  char b_textinfo; /* 1: the counts are kept; 2: with fixwidth set */
  int32_t b_textinfo_presentation_linecount;
  symbol *b_prototypename;
  char b_newobjtext;
  char b_boxstate; /* 1 ready, 2 first layout pending, 4 empty object box */
  char b_textjustification;
  void *b_pending;
  long b_flags; /* the class's box flag word */
} t_jbox;

#ifdef __cplusplus
static_assert(offsetof(t_jbox, b_obex) == 32, "the extension follows the header");
static_assert(offsetof(t_jbox, b_patcher) == 40, "jbox.patcher");
static_assert(offsetof(t_jbox, b_patching_rect) == 48, "jbox.patching_rect");
static_assert(offsetof(t_jbox, b_annotation) == 240 && offsetof(t_jbox, b_prototypename) == 256 &&
                  sizeof(t_jbox) == 288,
              "the kept line counts fill padding only");
#endif

/* Box flags, given to jbox_initclass and jbox_new. */
enum {
  JBOX_DRAWFIRSTIN = 0x1,
  JBOX_NODRAWBOX = 0x2,
  JBOX_DRAWINLAST = 0x4,
  JBOX_NOGROW = 0x10,
  JBOX_GROWY = 0x20,
  JBOX_GROWBOTH = 0x40,
  JBOX_IGNORELOCKCLICK = 0x80,
  JBOX_HILITE = 0x100,
  JBOX_BACKGROUND = 0x200,
  JBOX_TEXTFIELD = 0x800,
  JBOX_MOUSEDRAGDELTA = 0x1000,
  JBOX_COLOR = 0x2000,
  JBOX_BINBUF = 0x4000,
  JBOX_DRAWIOLOCKED = 0x8000,
  JBOX_DRAWBACKGROUND = 0x10000,
  JBOX_FONTATTR = 0x40000,
  JBOX_FIXWIDTH = 0x80000,
  JBOX_TEXTJUSTIFICATIONATTR = 0x200000,
  JBOX_COLORMESSAGE = 0x400000,
  JBOX_BOXVIEW = 0x800000
};

/* Adds the box attributes and methods to a class being registered; 0. */
KIV_EXPORT long jbox_initclass(kivclass *c, long flags);
/* Fills the record from the constructor's arguments: with class flag 4,
   argv[0] is the box dictionary holding the patcher under "#P"; otherwise
   argv[0] is the patcher and argv[1] the optional dictionary. 0; -1 (with
   an error line) when no patcher was given: the box keeps its defaults and
   stands in no patcher. */
KIV_EXPORT long jbox_new(t_jbox *b, long flags, long argc, atom *argv);
/* Finishes a box once its class's constructor has made its inlets and
   outlets: the patcher hears "newobject". */
KIV_EXPORT void jbox_ready(t_jbox *b);
/* Releases what the box owns and takes it out of its patcher; the class's
   free method calls it first. */
KIV_EXPORT void jbox_free(t_jbox *b);
KIV_EXPORT long jbox_notify(t_jbox *b, symbol *s, symbol *msg, void *sender, void *data);

/* Repaint requests, coalesced until the patcher's redraw runs. */
KIV_EXPORT void jbox_redraw(t_jbox *b);
KIV_EXPORT void jbox_redrawcontents(t_jbox *b);

/* Writes the box dictionary: "kivclass", names, text, then the saved
   attributes that differ from their defaults. */
KIV_EXPORT long jbox_appendtodictionary(t_jbox *b, t_dictionary *d);
/* 1 when the attribute holds its registered default. */
KIV_EXPORT long jbox_isdefaultattribute(object *x, symbol *name);

/* The rectangle an argument list addresses: a view names its presentation
   or patching rectangle (*view set), a symbol itself; "patching_rect". */
KIV_EXPORT symbol *jbox_whichviewrect(object *box, long argc, atom *argv, object **view);

/* The box's part of its patcher: focus, captions, swapping its object. */
KIV_EXPORT void jbox_grabfocus(t_jbox *b);
KIV_EXPORT void jbox_hide_caption(t_jbox *b);
KIV_EXPORT void jbox_show_caption(t_jbox *b);
KIV_EXPORT void jbox_swapme(t_jbox *b, object *replacement);
/* -1 when the view does not show the box (presentation, hidden on lock). */
KIV_EXPORT long jbox_hiddenforview(object *box, object *view);
/* The class name, or "patcher - NAME" for a held patcher; never null. */
KIV_EXPORT symbol *jbox_getdescription(object *box);
KIV_EXPORT void jbox_get_helpname_for_namespace(object *box, symbol *name_space, char *out,
                                                long size);

/* The locked-view context menu holds at most this many items. */
#define JBOX_CONTEXTMENU_MAX 256
/* Fills items and their check marks from the held object's
   "locked_contextmenu" (view, long *count, symbol **items, char *checks,
   long capacity), never more than capacity; the number of items. */
KIV_EXPORT long jbox_contextmenu_items(object *box, object *view, symbol **items, char *checks,
                                       long capacity);

/* Adds to a dictionary from a document older than the modern look the
   legacy defaults of the class's "legacydefaults" table for attributes it
   lacks; flags bit 1 forces it; nothing while a "modernui" document loads. 0. */
KIV_EXPORT long jbox_processlegacydefaults(t_jbox *b, t_dictionary *d, long flags);

/* Accessors. Boxes are objects whose class was set up by jbox_initclass;
   other objects answer null or 0. */
KIV_EXPORT long jbox_isbox(object *x);
KIV_EXPORT object *jbox_get_object(object *box);
KIV_EXPORT object *jbox_getobject(object *box);
/* The class of the object the box holds: an object box answers "+" or
   "metro"; a box that holds nothing answers its own class, and a
   placeholder the class it stands for. */
KIV_EXPORT symbol *jbox_get_kivclass(object *box);
KIV_EXPORT symbol *jbox_getclassname(object *box);
KIV_EXPORT symbol *jbox_get_id(object *box);
KIV_EXPORT symbol *jbox_get_varname(object *box);
KIV_EXPORT void jbox_set_varname(object *box, symbol *name);
KIV_EXPORT long jbox_get_bogus(object *box);
KIV_EXPORT long jbox_getrect(object *box, symbol *which, t_rect *r);
KIV_EXPORT void jbox_setrect(object *box, symbol *which, double x, double y, double width,
                             double height);
KIV_EXPORT long jbox_set_patching_rect(object *box, const t_rect *r);
KIV_EXPORT long jbox_get_presentation_rect(object *box, t_rect *r);
KIV_EXPORT long jbox_set_presentation_rect(object *box, const t_rect *r);
KIV_EXPORT long jbox_get_patching_position(object *box, double *x, double *y);
KIV_EXPORT long jbox_set_patching_position(object *box, double x, double y);
KIV_EXPORT long jbox_get_hidden(object *box);
KIV_EXPORT void jbox_set_hidden(object *box, long hidden);
KIV_EXPORT long jbox_get_background(object *box);
KIV_EXPORT void jbox_set_background(object *box, long background);
KIV_EXPORT long jbox_get_presentation(object *box);
KIV_EXPORT long jbox_get_ignoreclick(object *box);
KIV_EXPORT const char *jbox_get_hint(object *box);
KIV_EXPORT void jbox_set_hint(object *box, const char *text);
KIV_EXPORT const char *jbox_get_annotation(object *box);
KIV_EXPORT void jbox_set_annotation(object *box, const char *text);
/* 0, or -1 for a non-box or a null colour. */
KIV_EXPORT long jbox_get_color(object *box, t_jrgba *c);
/* Attribute accessors. Getters answer 0 (null) for an object that is not
   a box; setters answer the attribute setter's result, -1 for a non-box.
   Pairs and rectangles: 0, or -1 (outputs untouched) when the attribute
   does not hold exactly two, respectively four, numbers. */
KIV_EXPORT long jbox_get_canhilite(object *box);
KIV_EXPORT long jbox_get_drawfirstin(object *box);
KIV_EXPORT long jbox_get_drawinlast(object *box);
KIV_EXPORT long jbox_get_growboth(object *box);
KIV_EXPORT long jbox_get_growy(object *box);
KIV_EXPORT long jbox_get_nogrow(object *box);
KIV_EXPORT long jbox_get_hinttrack(object *box);
/* "hinttrack" is read-only to callers: this answers the refusal. */
KIV_EXPORT long jbox_set_hinttrack(object *box, char track);
KIV_EXPORT long jbox_get_mousedragdelta(object *box);
KIV_EXPORT long jbox_set_mousedragdelta(object *box, char delta);
/* Boxes register no "outline": 0, and the setter's refusal. */
KIV_EXPORT long jbox_get_outline(object *box);
KIV_EXPORT long jbox_set_outline(object *box, char outline);
KIV_EXPORT long jbox_set_ignoreclick(object *box, char ignoreclick);
KIV_EXPORT symbol *jbox_get_fontname(object *box);
KIV_EXPORT long jbox_set_fontname(object *box, symbol *name);
KIV_EXPORT double jbox_get_fontsize(object *box);
KIV_EXPORT long jbox_set_fontsize(object *box, double size);
KIV_EXPORT long jbox_set_color(object *box, const t_jrgba *c);
/* Replaces the hint with a copy of the text. */
KIV_EXPORT void jbox_set_hintstring(object *box, const char *text);
KIV_EXPORT long jbox_get_presentation_position(object *box, double *x, double *y);
KIV_EXPORT long jbox_set_presentation_position(object *box, double x, double y);
KIV_EXPORT long jbox_get_patching_size(object *box, double *width, double *height);
KIV_EXPORT long jbox_set_patching_size(object *box, double width, double height);
KIV_EXPORT long jbox_get_presentation_size(object *box, double *width, double *height);
KIV_EXPORT long jbox_set_presentation_size(object *box, double width, double height);
/* The rectangle attribute named by which ("patching_rect" ...). */
KIV_EXPORT long jbox_get_rect_for_sym(object *box, symbol *which, t_rect *r);
KIV_EXPORT long jbox_set_rect_for_sym(object *box, symbol *which, const t_rect *r);
/* The presentation rectangle when the view shows presentation, else the
   patching rectangle. */
KIV_EXPORT long jbox_set_rect_for_view(object *box, object *view, const t_rect *r);
/* The presentation form, then (when that was taken) the patching form. */
KIV_EXPORT long jbox_set_rect(object *box, const t_rect *r);
KIV_EXPORT long jbox_set_position(object *box, double x, double y);
KIV_EXPORT long jbox_set_size(object *box, double width, double height);
/* Refills the text field from the atoms the box keeps (nothing for a box
   that keeps none). The safe form, with lock set, converts the atoms inside
   the critical region of the box's scheduler; the mutex form inside the
   given mutex (the scheduler's region when it is null). For objects that
   change their atoms on the scheduler thread. */
KIV_EXPORT void jbox_updatetextfield(object *box);
KIV_EXPORT void jbox_updatetextfield_safe(object *box, long lock);
KIV_EXPORT void jbox_updatetextfield_lockmutex(object *box, void *mutex);

/* The box's text: its text field's, or its kept text; null when none. */
KIV_EXPORT const char *jbox_get_text(object *box);
KIV_EXPORT object *jbox_get_textfield(object *box);

/* Inlets and outlets of the held object, leftmost 0. */
KIV_EXPORT long jbox_getnuminlets(object *box);
KIV_EXPORT long jbox_getnumoutlets(object *box);
KIV_EXPORT void *jbox_getinlet(object *box, long index);
KIV_EXPORT void *jbox_getoutlet(object *box, long index);
/* The outlet's type symbol, the empty symbol for untyped; null past the end. */
KIV_EXPORT symbol *jbox_getoutlettype(object *box, long index);
/* Re-sorts the outlet's connections so that messages leave it toward the
   rightmost destination first and, at one horizontal position, the lowest
   first. */
KIV_EXPORT void jbox_sortoutlet(object *box, void *outlet_record);

/* What a box's frame and tabs are drawn with, per box and view: the tab
   heights and their distances from the top and bottom edges, the corner
   radius, the border thickness (0 for a box without a border), the border
   colour and the fill colour. Externals compile against this layout. */
typedef struct _jboxdrawparams {
  float d_inletheight;
  float d_inletoffset;
  float d_outletheight;
  float d_outletoffset;
  float d_cornersize;
  float d_borderthickness;
  t_jrgba d_bordercolor;
  t_jrgba d_boxfillcolor;
} t_jboxdrawparams;

#ifdef __cplusplus
static_assert(offsetof(t_jboxdrawparams, d_outletoffset) == 12 &&
                  offsetof(t_jboxdrawparams, d_cornersize) == 16 &&
                  offsetof(t_jboxdrawparams, d_borderthickness) == 20,
              "six floats lead");
static_assert(offsetof(t_jboxdrawparams, d_bordercolor) == 24 &&
                  offsetof(t_jboxdrawparams, d_boxfillcolor) == 56 &&
                  sizeof(t_jboxdrawparams) == 88,
              "the two colours follow the floats");
#endif

/* Fills the parameters from the patcher's box-drawing values, then lets the
   box's own "getdrawparams" (box, view, params) change them. The view may
   be null. Nothing for a null record or a non-box. */
KIV_EXPORT void jbox_getdrawparams(object *box, object *view, t_jboxdrawparams *params);

/* Tab of inlet (which 0) or outlet (which 1) number index, relative to the
   box's top-left corner, placed by the box's drawing parameters for the
   view (which may be null); 0, or -1 past the last one. extra, when given,
   receives the radius the painter rounds the tabs with. */
KIV_EXPORT long jbox_ioplacement(object *box, object *view, long index, t_rect *r, double *extra,
                                 long which);
/* The smallest width that holds the box's tabs. */
KIV_EXPORT double jbox_iowidth(object *box);
/* What the point (patcher coordinates) hits: *hitcode 0 nothing, 1 the
   box, 2 an inlet, 3 an outlet (*index its number); non-zero when hit. */
KIV_EXPORT long jbox_hittest(object *box, object *view, long flags, long *hitcode, long *index,
                             double x, double y);
/* 1 when the source's outlet may join the destination's inlet; -1 for
   either number asks whether any one of the other side fits. */
KIV_EXPORT long jbox_outletcanconnecttoinlet(object *dst, object *src, long outletnum,
                                             long inletnum);

/* The box that holds an object: the object itself when it is a box, else
   the box recorded in its extension ("#B"); null for none. */
KIV_EXPORT object *jbox_fromobject(object *x);

/* Box colour table rows 0-15 (the "color" attribute's integer form). */
KIV_EXPORT void jbox_colortable(long row, t_jrgba *c);

/* The replacement box dictionary a transform makes (a method of that name
   of the held object, else of the box, that fills a dictionary pointer);
   0 with *d set, -1 with *d null when there is none. The caller frees it. */
KIV_EXPORT long jbox_gettransforms(object *box, symbol *transform, t_dictionary **d);

/* The looks of the document's box classes, for their "paint" methods: they
   draw into the view's current context (nothing outside a paint). A text
   box is outlined (dashed red when its object could not be made) with its
   text; a message box is a grey rounded button with its text; an inlet or
   outlet box a square with an arrow and its 1-based index (0: none). */
KIV_EXPORT void jbox_paint_textbox(object *box, object *view);
KIV_EXPORT void jbox_paint_messagebox(object *box, object *view);
KIV_EXPORT void jbox_paint_iobox(object *box, object *view, long index, long isinlet);

KIV_END_C

#endif
