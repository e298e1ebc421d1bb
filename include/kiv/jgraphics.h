/* Drawing: colours, rectangles, fonts, text layouts, image surfaces and the
   drawing contexts that paint onto them. Fonts are reference-counted handles
   on a toolkit font whose size is a character height; a text layout is a
   text laid out in a rectangle with a font, justification and wrapping, which
   can be measured and drawn. Fonts, layouts, surfaces and contexts carry no
   lock: each is used by one thread at a time. Measuring needs no display. */
#ifndef KIV_JGRAPHICS_H
#define KIV_JGRAPHICS_H

#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _jrgba {
  double red, green, blue, alpha;
} t_jrgba;

typedef struct _rect {
  double x, y, width, height;
} t_rect;

KIV_STATIC_ASSERT(sizeof(t_jrgba) == 32, "jrgba is four doubles");
KIV_STATIC_ASSERT(sizeof(t_rect) == 32, "rect is four doubles");

typedef struct _jfont t_jfont;
typedef struct _jtextlayout t_jtextlayout;
typedef struct _jsurface t_jsurface;
typedef struct _jgraphics t_jgraphics;

/* Justification bits of text layouts. */
enum {
  JGRAPHICS_TEXT_JUSTIFICATION_LEFT = 1,
  JGRAPHICS_TEXT_JUSTIFICATION_RIGHT = 2,
  JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED = 4,
  JGRAPHICS_TEXT_JUSTIFICATION_TOP = 8,
  JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM = 16,
  JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED = 32,
  JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED = 64
};

/* Layout flags: 1 keeps each line unwrapped; 3 also ends a cut line with an
   ellipsis. */
enum {
  JGRAPHICS_TEXTLAYOUT_NOWRAP = 1,
  JGRAPHICS_TEXTLAYOUT_USEELLIPSIS = 3
};

/* Fonts. Slant and weight: italic and bold when not 0. */
KIV_EXPORT t_jfont *jfont_create(const char *family, long slant, long weight, double size);
/* From the box's "fontname", "fontsize" and "fontface" attributes; null for
   a null box. */
KIV_EXPORT t_jfont *jbox_createfont(object *box);
KIV_EXPORT t_jfont *jfont_reference(t_jfont *f);
KIV_EXPORT void jfont_destroy(t_jfont *f);
KIV_EXPORT long jfont_isequalto(t_jfont *a, t_jfont *b);
KIV_EXPORT void jfont_set_underline(t_jfont *f, long underline);
KIV_EXPORT long jfont_get_underline(t_jfont *f);
KIV_EXPORT double jfont_get_font_size(t_jfont *f);
/* The size of the letter "M"; nothing written for a null font. */
KIV_EXPORT void jfont_get_em_dimensions(t_jfont *f, double *width, double *height);
/* The text laid out left-justified at the wrap width and measured whole;
   includewhitespace counts trailing blanks into the width. */
KIV_EXPORT void jfont_text_measuretext_wrapped(t_jfont *f, const char *text, double wrapwidth,
                                               long includewhitespace, double *width,
                                               double *height, long *numlines);

/* Text layouts. */
KIV_EXPORT t_jtextlayout *jtextlayout_create(void);
KIV_EXPORT t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *g, t_jrgba *bgcolor);
KIV_EXPORT void jtextlayout_destroy(t_jtextlayout *tl);
KIV_EXPORT void jtextlayout_set(t_jtextlayout *tl, const char *text, t_jfont *font, double x,
                                double y, double width, double height, long justification,
                                long flags);
KIV_EXPORT void jtextlayout_settextcolor(t_jtextlayout *tl, t_jrgba *color);
KIV_EXPORT void jtextlayout_measuretext(t_jtextlayout *tl, long startindex, long numchars,
                                        long includewhitespace, double *width, double *height,
                                        long *numlines);
KIV_EXPORT long jtextlayout_getnumchars(t_jtextlayout *tl);
KIV_EXPORT void jtextlayout_draw(t_jtextlayout *tl, t_jgraphics *g);

/* Image surfaces (format 0: ARGB with alpha) and contexts drawing on them. */
KIV_EXPORT t_jsurface *jgraphics_image_surface_create(long format, long width, long height);
KIV_EXPORT void jgraphics_surface_destroy(t_jsurface *s);
KIV_EXPORT void jgraphics_image_surface_get_pixel(t_jsurface *s, long x, long y, t_jrgba *color);
KIV_EXPORT t_jgraphics *jgraphics_create(t_jsurface *target);
KIV_EXPORT void jgraphics_destroy(t_jgraphics *g);

KIV_END_C

#endif
