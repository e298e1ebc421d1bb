/* Box colours of older documents, given as small indexes: the box colour
   table of 16 colours, which the user can change and which is kept in
   "kivboxcolors.txt" in the preferences folder, and a fixed palette of 48
   colours. Main thread. */
#ifndef KIV_BOXCOLOR_H
#define KIV_BOXCOLOR_H

#include "kiv/types.h"

KIV_BEGIN_C

/* A colour of three 16-bit components (0 to 65535). */
typedef struct t_rgbcolor {
  unsigned short red;
  unsigned short green;
  unsigned short blue;
} t_rgbcolor;

KIV_STATIC_ASSERT(sizeof(t_rgbcolor) == 6, "t_rgbcolor is three 16-bit words");

/* Reads the colours saved in the preferences folder. Start-up. */
KIV_EXPORT void boxcolor_init(void);
/* Sets box colour 1 to 15 (others are ignored); with save, rewrites the
   preference file. */
KIV_EXPORT void boxcolor_setcolor(long index, const t_rgbcolor *color, long save);
/* Writes all 16 colours; 0, or the error of the folder or the write. */
KIV_EXPORT long boxcolor_saveprefs(void);
/* The first box colour equal to the colour, or -1. */
KIV_EXPORT long boxcolor_rgb2index(const t_rgbcolor *color);
/* Box colour 0 to 15 (posting an internal-bug line, as it always has). */
KIV_EXPORT void box_getcolor(void *box, long index, t_rgbcolor *out);
/* Palette colour 0 to 47. */
KIV_EXPORT void palette_getcolor(void *ignored, long index, t_rgbcolor *out);
KIV_EXPORT void patcher_getcolor(void *ignored, long index, t_rgbcolor *out);

KIV_END_C

#endif
