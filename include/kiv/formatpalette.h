/* The format palette: a strip the patcher frame shows along a patcher view,
   whose controls show and change the style, font and colour attributes of
   the view's selection (or, with the "showpatcherstyle" option, of the
   patcher itself). Main thread only. */
#ifndef KIV_FORMATPALETTE_H
#define KIV_FORMATPALETTE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* A new palette for the view, opened and visible: answers the palette's own
   view (its "owner" is the palette), which the frame places and later sends
   "close"; null without a view. Registers the palette's classes on first
   use. */
KIV_EXPORT object *formatpalette_show(object *targetview);

KIV_END_C

#endif
