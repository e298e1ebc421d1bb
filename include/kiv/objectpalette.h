/* The run-only program's object palette: the grid its icons are laid out in
   and the order of the items within a category. */
#ifndef KIV_OBJECTPALETTE_H
#define KIV_OBJECTPALETTE_H

#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _palette_grid {
  long columns;
  long rows;
  double hstep; /* horizontal step between icons */
  double vstep; /* vertical step between rows */
  double iconsize;
} t_palette_grid;

/* The grid for n items in a palette of width x height whose icon grid starts
   at (leftmargin, topmargin): icons of at most 64 pixels, as many rows as
   keep them largest. */
KIV_EXPORT void objectpalette_calcspacing(double width, double height, double leftmargin,
                                          double topmargin, long n, t_palette_grid *grid);
/* Below 0 when item a goes before item b in a category: "palette_order"
   "first" before all others and "last" after them; then items with a
   "palette_numerical_order" in ascending number; then the rest by the text
   of their "palette_action". A new item goes before an equal one. */
KIV_EXPORT long objectpalette_compareitems(t_dictionary *a, t_dictionary *b);

/* The keys the palette answers ("keyaction"), beside printable characters
   (1 to 255), which select by type-ahead. */
enum {
  KEY_PALETTE_NEXT = -12,
  KEY_PALETTE_PREVIOUS = -11,
  KEY_PALETTE_DOWN = -10, /* one row below */
  KEY_PALETTE_UP = -9,
  KEY_PALETTE_TAB = -5, /* the next category; with Shift the previous one */
  KEY_PALETTE_CREATE = -4,
  KEY_PALETTE_CLOSE = -3
};
/* The palette's code of a toolkit key code; other codes as they are. */
KIV_EXPORT long objectpalette_keycode(long code);

/* Makes the palette's classes and a new palette, bound to
   "__objectpalette__" with the categories "All" and "Recent". */
KIV_EXPORT void objectpalette_init(void);
/* A new palette (into *palette) read from the palette files and the model,
   and its palette patcher, which this returns (null when it cannot be made).
   A rectangle with a width or height replaces the model's. The palette is
   the holder's handler for that patcher's view. */
KIV_EXPORT object *objectpalette_startup(object **palette, const t_rect *rect);
/* Shows the view's palette (made on the first call for that view, freed with
   the view) in its holder window just below the canvas point, with the
   view's marker there; the boxes it makes go to that point. 1 when shown. */
KIV_EXPORT long objectpalette_open(object *view, double x, double y);
/* The rectangle of the newest palette (zeros before any). */
KIV_EXPORT long objectpalette_getlastrect(t_rect *r);

KIV_END_C

#endif
