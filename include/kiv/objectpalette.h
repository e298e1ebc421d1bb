/* The run-only program's object palette: the grid its icons are laid out in
   and the order of the items within a category. */
#ifndef KIV_OBJECTPALETTE_H
#define KIV_OBJECTPALETTE_H

#include "kiv/dictionary.h"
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

KIV_END_C

#endif
