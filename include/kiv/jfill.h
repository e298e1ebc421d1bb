/* Fills: a colour attribute that holds a solid colour or a two-colour linear
   gradient. Its value is a fill dictionary ("type", "color", "color1",
   "color2", "angle", "proportion", "autogradient", optional "pt1" and
   "pt2"); drawing code and the colour boxes read it into the fill record
   below. The record's layout is fixed: externals compile against it. */
#ifndef KIV_JFILL_H
#define KIV_JFILL_H

#include <stddef.h>

#include "kiv/attr.h"
#include "kiv/class.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

typedef struct _dictionary t_dictionary;

KIV_BEGIN_C

typedef struct _jfill {
  char type;         /* 0 solid, 1 gradient */
  char haspoints;    /* 1: the gradient runs from pt1 to pt2; 0: it follows angle */
  t_pt pt1, pt2;     /* in units of the filled rectangle's width and height */
  double angle;      /* degrees; 270 runs from the top (color1) to the bottom */
  double proportion; /* where the midpoint colour sits, 0..1 */
  t_jrgba color1, color2;
  t_jrgba color;       /* the solid colour */
  double autogradient; /* non-zero: color2 is color1 scaled by it */
} t_jfill;

#ifdef __cplusplus
static_assert(offsetof(t_jfill, type) == 0, "fill type first");
static_assert(offsetof(t_jfill, haspoints) == 1, "fill haspoints second");
static_assert(offsetof(t_jfill, pt1) == 8, "fill points after the two bytes");
static_assert(offsetof(t_jfill, pt2) == 24, "fill pt2");
static_assert(offsetof(t_jfill, angle) == 40, "fill angle");
static_assert(offsetof(t_jfill, proportion) == 48, "fill proportion");
static_assert(offsetof(t_jfill, color1) == 56, "fill color1");
static_assert(offsetof(t_jfill, color2) == 88, "fill color2");
static_assert(offsetof(t_jfill, color) == 120, "fill solid colour");
static_assert(offsetof(t_jfill, autogradient) == 152, "fill autogradient");
static_assert(sizeof(t_jfill) == 160, "a fill record is 160 bytes");
#endif

/* Fills the record from a fill dictionary; with none, an opaque black solid
   fill (the other fields stay). */
KIV_EXPORT void fill_fromdictionary(t_dictionary *d, t_jfill *fill);
/* Appends the record's entries to the dictionary, points only when set. */
KIV_EXPORT void fill_todictionary(const t_jfill *fill, t_dictionary *d);
/* Appends the default gradient's entries. */
KIV_EXPORT void fill_defaultgradient(t_dictionary *d);
/* The fill's colour at a position 0..1: the solid colour, or along a
   two-stop gradient from color1 to color2 at 8 bits per channel. */
KIV_EXPORT void fill_colorat(const t_jfill *fill, t_jrgba *out, double position);
/* The attribute's "fill" attribute-attribute, 0 when absent. */
KIV_EXPORT long object_attr_getfill(void *x, symbol *attrname);

/* ---- Fill attributes ---- */

/* Declares the attribute a fill attribute with its dictionary companion
   ("%s_dictionary") and per-key companions ("%s_type", "%s_color" ...);
   flags bit 0 adds the "jsave" message that saves them flat. */
KIV_EXPORT long class_attr_setfill(kivclass *c, symbol *name, long flags);
/* The setter of a fill attribute: a registered dictionary's name, a
   dictionary, or a colour (which makes the fill solid). */
KIV_EXPORT long object_attr_fill_set(void *x, symbol *name, long count, atom *atoms);
/* The object's own fill dictionary as one atom, or with exactly four atoms
   given, its "color"; -1 when it has none. */
KIV_EXPORT long object_style_getfilldict(void *x, symbol *name, long *count, atom **atoms);
/* Sets one entry of the fill; the fill becomes the object's own. */
KIV_EXPORT long object_style_setfillattribute(void *x, symbol *name, symbol *key, long count,
                                              atom *atoms);
/* The dictionary companion's accessors. */
KIV_EXPORT long object_attr_filldictattr_get(void *x, t_attr *attr, long *count, atom **atoms);
KIV_EXPORT long object_attr_filldictattr_set(void *x, t_attr *attr, long count, atom *atoms);
/* Writes every non-default fill into the box dictionary as "%s_%s" entries. */
KIV_EXPORT long fill_jsave(object *x, t_dictionary *d);
/* Reads "%s_%s" entries back into the object's fills. */
KIV_EXPORT long fill_dictionary_process(object *x, t_dictionary *d);
/* Appends every entry of src to dst as "%s_%s" from the prefix and the key. */
KIV_EXPORT long dictionary_copy_prefixed(t_dictionary *src, symbol *prefix, t_dictionary *dst);
/* The attribute's fill read into the record; -1 when it has no value. */
KIV_EXPORT long object_attr_getfillrecord(void *x, symbol *name, t_jfill *fill);
/* Applies the colour operations of a transform dictionary ("darker",
   "brighter", "contrasting", "contrastwith", "interpolated", "overlay",
   "withalpha") to the fill's colours. */
KIV_EXPORT void fill_applytransforms(t_jfill *fill, t_dictionary *transforms);

/* ---- Drawing ---- */

/* Sets the context's source from the object's fill for a rectangle of that
   size at the origin; the gradient pattern the caller destroys, or null for
   a solid colour. */
KIV_EXPORT t_jpattern *jgraphics_attr_setfill(object *x, t_jgraphics *g, symbol *name,
                                              t_rect *rect);
KIV_EXPORT t_jpattern *jgraphics_attr_setfill_transformed(object *x, t_jgraphics *g, symbol *name,
                                                          t_rect *rect, t_dictionary *transforms);
KIV_EXPORT void jgraphics_attr_fillrect(object *x, t_jgraphics *g, symbol *name, t_rect *rect);
/* The source a fill record gives a w x h rectangle at the origin. */
KIV_EXPORT t_jpattern *jgraphics_fill_setsource(t_jgraphics *g, const t_jfill *fill, double w,
                                                double h);
KIV_EXPORT long object_attr_getfillcolor_atposition(void *x, const char *name, t_jrgba *out,
                                                    double position);

/* The colour popup on screen, or null. */
KIV_EXPORT object *colorpopup_getopen(void);

KIV_END_C

#endif
