/* The 2D drawing API: drawing contexts with a state stack and user and base
   transforms, paths, painting and clipping, colour sources and patterns,
   image surfaces and image files, fonts and text layouts, SVG images with
   colour remapping, colours and the geometry helpers around drawing. Every
   pixel comes from the toolkit's software renderer, so all of it works with
   no display. Handles carry no lock: a context, its surfaces and patterns are
   used by one thread at a time. Failures are results (null, 0, -1). */
#ifndef KIV_JGRAPHICS_H
#define KIV_JGRAPHICS_H

#include <stddef.h>

#include "kiv/filetypes.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* t_jrgba, t_rect, t_pt and t_size are in kiv/types.h. */

/* Maps (x, y) to (xx*x + xy*y + x0, yx*x + yy*y + y0). */
typedef struct _jmatrix {
  double xx, yx, xy, yy, x0, y0;
} t_jmatrix;

/* One element of a path listing: type 0 move, 1 line, 2 quadratic (x1,y1
   control, x2,y2 end), 3 cubic (two controls, x3,y3 end), 4 close. */
typedef struct _jgraphics_path_elem {
  float x1, y1, x2, y2, x3, y3;
  int type;
} t_jgraphics_path_elem;

typedef struct _jgraphics_font_extents {
  double ascent, descent, height, max_x_advance, max_y_advance;
} t_jgraphics_font_extents;

#ifdef __cplusplus
static_assert(sizeof(t_jmatrix) == 48, "matrix is six doubles");
static_assert(sizeof(t_jgraphics_path_elem) == 28, "a path element is 28 bytes");
#endif

typedef struct _jfont t_jfont;
typedef struct _jtextlayout t_jtextlayout;
typedef struct _jsurface t_jsurface;
typedef struct _jgraphics t_jgraphics;
typedef struct _jpattern t_jpattern;
typedef struct _jpath t_jpath;
typedef struct _jsvg t_jsvg;
typedef struct _jsvg_remap t_jsvg_remap;

typedef enum _jgraphics_format {
  JGRAPHICS_FORMAT_ARGB32 = 0,
  JGRAPHICS_FORMAT_RGB24 = 1,
  JGRAPHICS_FORMAT_A8 = 2
} t_jgraphics_format;

typedef enum _jgraphics_line_cap {
  JGRAPHICS_LINE_CAP_BUTT = 0,
  JGRAPHICS_LINE_CAP_ROUND = 1,
  JGRAPHICS_LINE_CAP_SQUARE = 2
} t_jgraphics_line_cap;

typedef enum _jgraphics_line_join {
  JGRAPHICS_LINE_JOIN_MITER = 0,
  JGRAPHICS_LINE_JOIN_ROUND = 1,
  JGRAPHICS_LINE_JOIN_BEVEL = 2
} t_jgraphics_line_join;

typedef enum _jgraphics_fill_rule {
  JGRAPHICS_FILL_RULE_WINDING = 0,
  JGRAPHICS_FILL_RULE_EVEN_ODD = 1
} t_jgraphics_fill_rule;

typedef enum _jgraphics_pattern_type {
  JGRAPHICS_PATTERN_TYPE_SOLID = 0,
  JGRAPHICS_PATTERN_TYPE_SURFACE = 1,
  JGRAPHICS_PATTERN_TYPE_LINEAR = 2,
  JGRAPHICS_PATTERN_TYPE_RADIAL = 3
} t_jgraphics_pattern_type;

typedef enum _jgraphics_extend {
  JGRAPHICS_EXTEND_NONE = 0,
  JGRAPHICS_EXTEND_REPEAT = 1,
  JGRAPHICS_EXTEND_REFLECT = 2,
  JGRAPHICS_EXTEND_PAD = 3
} t_jgraphics_extend;

/* Justification bits of text layouts. */
enum {
  JGRAPHICS_TEXT_JUSTIFICATION_LEFT = 1,
  JGRAPHICS_TEXT_JUSTIFICATION_RIGHT = 2,
  JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED = 4,
  JGRAPHICS_TEXT_JUSTIFICATION_TOP = 8,
  JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM = 16,
  JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED = 32,
  JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED = 64,
  JGRAPHICS_TEXT_JUSTIFICATION_CENTERED = 4 | 32
};

/* Layout flags: 1 keeps each line unwrapped; 3 also ends a cut line with an
   ellipsis. */
enum { JGRAPHICS_TEXTLAYOUT_NOWRAP = 1, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS = 3 };

/* ---- Rounding, handles ---- */

/* Rounds to the nearest integer, ties to even, after adding 1.5e-8. */
KIV_EXPORT long jgraphics_round(double d);

/* A new surface cleared to transparent; width or height 0 become 1; null for
   negative sizes or sizes beyond 32768. */
KIV_EXPORT t_jsurface *jgraphics_image_surface_create(t_jgraphics_format format, int width,
                                                      int height);
KIV_EXPORT t_jsurface *jgraphics_surface_reference(t_jsurface *s);
/* Releases one reference; frees at zero. Null is ignored. */
KIV_EXPORT void jgraphics_surface_destroy(t_jsurface *s);
KIV_EXPORT long jgraphics_image_surface_get_width(t_jsurface *s);
KIV_EXPORT long jgraphics_image_surface_get_height(t_jsurface *s);
/* The surface's pixel format; -1 for null or a surface without image. */
KIV_EXPORT long jgraphics_image_surface_get_format(t_jsurface *s);

KIV_EXPORT t_jpattern *jgraphics_pattern_create_rgba(double r, double g, double b, double a);
KIV_EXPORT t_jpattern *jgraphics_pattern_reference(t_jpattern *p);
KIV_EXPORT void jgraphics_pattern_destroy(t_jpattern *p);
/* 0 solid, 1 surface, 2 linear, 3 radial; -1 for null. */
KIV_EXPORT t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *p);

/* ---- Contexts and transforms ---- */

/* A context drawing into the target; a null target gets a private 1x1
   ARGB32 surface freed with the context. */
KIV_EXPORT t_jgraphics *jgraphics_create(t_jsurface *target);
KIV_EXPORT t_jgraphics *jgraphics_create_zoomed(t_jsurface *target, double zoom);
KIV_EXPORT t_jgraphics *jgraphics_reference(t_jgraphics *g);
KIV_EXPORT void jgraphics_destroy(t_jgraphics *g);
KIV_EXPORT t_jsurface *jgraphics_get_target(t_jgraphics *g);
KIV_EXPORT t_jsurface *jgraphics_get_group_target(t_jgraphics *g);
KIV_EXPORT void jgraphics_save(t_jgraphics *g);
/* Pops the last save; nothing when none is saved. */
KIV_EXPORT void jgraphics_restore(t_jgraphics *g);

KIV_EXPORT void jgraphics_translate(t_jgraphics *g, double tx, double ty);
KIV_EXPORT void jgraphics_scale(t_jgraphics *g, double sx, double sy);
KIV_EXPORT void jgraphics_rotate(t_jgraphics *g, double angle);
KIV_EXPORT void jgraphics_transform(t_jgraphics *g, const t_jmatrix *m);
KIV_EXPORT void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *m);
KIV_EXPORT void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *m);
KIV_EXPORT void jgraphics_identity_matrix(t_jgraphics *g);
KIV_EXPORT void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y);
KIV_EXPORT void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y);

KIV_EXPORT void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy,
                                      double x0, double y0);
KIV_EXPORT void jgraphics_matrix_init_identity(t_jmatrix *m);
KIV_EXPORT void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty);
KIV_EXPORT void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy);
KIV_EXPORT void jgraphics_matrix_init_rotate(t_jmatrix *m, double radians);
/* m := m followed by the step (the step applies after m). */
KIV_EXPORT void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty);
KIV_EXPORT void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy);
KIV_EXPORT void jgraphics_matrix_rotate(t_jmatrix *m, double radians);
/* A singular matrix is left unchanged. */
KIV_EXPORT void jgraphics_matrix_invert(t_jmatrix *m);
/* result := a followed by b; result may be a or b. */
KIV_EXPORT void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a,
                                          const t_jmatrix *b);
KIV_EXPORT void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y);

/* ---- Paths ---- */

KIV_EXPORT void jgraphics_new_path(t_jgraphics *g);
KIV_EXPORT void jgraphics_move_to(t_jgraphics *g, double x, double y);
KIV_EXPORT void jgraphics_line_to(t_jgraphics *g, double x, double y);
KIV_EXPORT void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                   double x3, double y3);
KIV_EXPORT void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy);
KIV_EXPORT void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy);
KIV_EXPORT void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2,
                                       double dy2, double dx3, double dy3);
KIV_EXPORT void jgraphics_close_path(t_jgraphics *g);
KIV_EXPORT void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y);
KIV_EXPORT void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width,
                                    double height);
KIV_EXPORT void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width,
                                            double height, double ovalwidth, double ovalheight);
KIV_EXPORT void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height);
/* The ellipse in device space: the user transform is not applied. */
KIV_EXPORT void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height);
KIV_EXPORT void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                   double x3, double y3);
KIV_EXPORT void jgraphics_bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth,
                                 double bodyheight, double cornersize, double arrowtipx,
                                 double arrowtipy, long whichside, double arrowedgeprop,
                                 double arrowwidth);
KIV_EXPORT void jgraphics_arc(t_jgraphics *g, double xc, double yc, double radius, double angle1,
                              double angle2);
KIV_EXPORT void jgraphics_arc_negative(t_jgraphics *g, double xc, double yc, double radius,
                                       double angle1, double angle2);
KIV_EXPORT void jgraphics_ovalarc(t_jgraphics *g, double xc, double yc, double radiusx,
                                  double radiusy, double angle1, double angle2);
KIV_EXPORT void jgraphics_piesegment(t_jgraphics *g, double xc, double yc, double radius,
                                     double angle1, double angle2,
                                     double innercircleproportionalsize);
KIV_EXPORT void jgraphics_append_path(t_jgraphics *g, t_jpath *path);
/* A copy of the current path (device space) that the caller destroys. */
KIV_EXPORT t_jpath *jgraphics_copy_path(t_jgraphics *g);
KIV_EXPORT void jgraphics_path_roundcorners(t_jgraphics *g, double cornerradius);
KIV_EXPORT long jgraphics_in_fill(t_jgraphics *g, double x, double y);
KIV_EXPORT long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2,
                                               double y2);
/* Bounding box of the current path in user space; nothing without all four
   pointers. */
KIV_EXPORT void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2,
                                       double *y2);
KIV_EXPORT void jgraphics_path_destroy(t_jpath *path);
/* Allocates the listing (free it with sysmem_freeptr) and returns its count;
   0 and a null listing for a null path. */
KIV_EXPORT long jgraphics_path_getpathelems(t_jpath *path, t_jgraphics_path_elem **elems);
KIV_EXPORT double jgraphics_path_getlength(t_jpath *path);
KIV_EXPORT void jgraphics_path_getpointalongpath(t_jpath *path, double distance, double *x,
                                                 double *y);
KIV_EXPORT double jgraphics_path_getnearestpoint(t_jpath *path, double x, double y, double *px,
                                                 double *py);
KIV_EXPORT t_jpath *jgraphics_path_createstroked(t_jpath *path, long join, long cap,
                                                 double thickness);
KIV_EXPORT long jgraphics_path_intersectsline(t_jpath *path, double x1, double y1, double x2,
                                              double y2);
KIV_EXPORT long jgraphics_path_contains(t_jpath *path, double x, double y);
/* Half-open rectangle test with the corners cut as a rounded rectangle. */
KIV_EXPORT long jgraphics_ptinroundedrect(t_rect rect, double x, double y, double ovalwidth,
                                          double ovalheight);

/* ---- Painting, clipping and line settings ---- */

KIV_EXPORT void jgraphics_set_line_width(t_jgraphics *g, double width);
KIV_EXPORT double jgraphics_get_line_width(t_jgraphics *g);
KIV_EXPORT void jgraphics_set_line_cap(t_jgraphics *g, t_jgraphics_line_cap cap);
KIV_EXPORT t_jgraphics_line_cap jgraphics_get_line_cap(t_jgraphics *g);
KIV_EXPORT void jgraphics_set_line_join(t_jgraphics *g, t_jgraphics_line_join join);
KIV_EXPORT t_jgraphics_line_join jgraphics_get_line_join(t_jgraphics *g);
KIV_EXPORT void jgraphics_set_fill_rule(t_jgraphics *g, t_jgraphics_fill_rule rule);
KIV_EXPORT t_jgraphics_fill_rule jgraphics_get_fill_rule(t_jgraphics *g);
/* count 0 (or less) turns dashing off; the offset is kept but not applied. */
KIV_EXPORT void jgraphics_set_dash(t_jgraphics *g, double *dashes, int count, double offset);
KIV_EXPORT void jgraphics_fill(t_jgraphics *g);
KIV_EXPORT void jgraphics_fill_preserve(t_jgraphics *g);
KIV_EXPORT void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha);
KIV_EXPORT void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha);
KIV_EXPORT void jgraphics_stroke(t_jgraphics *g);
KIV_EXPORT void jgraphics_stroke_preserve(t_jgraphics *g);
KIV_EXPORT void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha);
KIV_EXPORT void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha);
KIV_EXPORT void jgraphics_paint(t_jgraphics *g);
KIV_EXPORT void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha);
KIV_EXPORT void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height);
KIV_EXPORT void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width,
                                              double height);
KIV_EXPORT void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width,
                                              double height, double linewidth);
KIV_EXPORT void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                         double linewidth);
/* Diagonal hatching; nothing for pixels, width or height of 0 or less. */
KIV_EXPORT void jgraphics_diagonal_line_fill(t_jgraphics *g, double pixels, double x, double y,
                                             double width, double height);

/* ---- Sources and patterns ---- */

KIV_EXPORT t_jpattern *jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2);
KIV_EXPORT t_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double r0,
                                                       double cx1, double cy1, double r1);
KIV_EXPORT t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *s);
KIV_EXPORT void jgraphics_pattern_add_color_stop_rgba(t_jpattern *p, double offset, double r,
                                                      double g, double b, double a);
KIV_EXPORT void jgraphics_pattern_set_extend(t_jpattern *p, t_jgraphics_extend extend);
KIV_EXPORT t_jgraphics_extend jgraphics_pattern_get_extend(t_jpattern *p);
KIV_EXPORT void jgraphics_pattern_set_matrix(t_jpattern *p, const t_jmatrix *m);
KIV_EXPORT void jgraphics_pattern_get_matrix(t_jpattern *p, t_jmatrix *m);
KIV_EXPORT void jgraphics_pattern_identity_matrix(t_jpattern *p);
KIV_EXPORT void jgraphics_pattern_transform(t_jpattern *p, const t_jmatrix *m);
KIV_EXPORT void jgraphics_pattern_rotate(t_jpattern *p, double angle);
KIV_EXPORT void jgraphics_pattern_scale(t_jpattern *p, double sx, double sy);
KIV_EXPORT void jgraphics_pattern_translate(t_jpattern *p, double tx, double ty);
KIV_EXPORT t_jsurface *jgraphics_pattern_get_surface(t_jpattern *p);
KIV_EXPORT void jgraphics_pattern_add_midstop(t_jpattern *p, double position);

KIV_EXPORT void jgraphics_set_source(t_jgraphics *g, t_jpattern *p);
KIV_EXPORT void jgraphics_set_source_rgba(t_jgraphics *g, double r, double gr, double b, double a);
KIV_EXPORT void jgraphics_set_source_rgb(t_jgraphics *g, double r, double gr, double b);
KIV_EXPORT void jgraphics_set_source_jrgba(t_jgraphics *g, const t_jrgba *c);
KIV_EXPORT void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *s, double x, double y);
/* Index 0, the checkerboard; other indexes are ignored. */
KIV_EXPORT void jgraphics_set_source_shared(t_jgraphics *g, long index);
KIV_EXPORT void jgraphics_scale_source_rgba(t_jgraphics *g, double r, double gr, double b,
                                            double a);
KIV_EXPORT void jgraphics_translate_source_rgba(t_jgraphics *g, double r, double gr, double b,
                                                double a);
KIV_EXPORT void jgraphics_init(void);

KIV_EXPORT void jgraphics_push_group(t_jgraphics *g);
/* The group as a surface pattern that the caller owns. */
KIV_EXPORT t_jpattern *jgraphics_pop_group(t_jgraphics *g);
/* The group surface with one reference for the caller. */
KIV_EXPORT t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g);
KIV_EXPORT void jgraphics_pop_group_to_source(t_jgraphics *g);
/* Linear gradients across a rectangle (its origin not added); the caller
   owns the pattern stored in *out. */
KIV_EXPORT void jgraphics_pattern_create_linear_from_points(t_jgraphics *g, const t_jrgba *color1,
                                                            const t_jrgba *color2,
                                                            const t_rect *rect, t_jpattern **out,
                                                            double x1, double y1, double x2,
                                                            double y2, double proportion);
KIV_EXPORT void jgraphics_pattern_create_linear_from_angle(t_jgraphics *g, const t_jrgba *color1,
                                                           const t_jrgba *color2,
                                                           const t_rect *rect, t_jpattern **out,
                                                           double proportion, double angle);

/* ---- Image surfaces and image files ---- */

typedef void (*t_jsurface_freefun)(void *arg);

/* A surface over the caller's pixels (not copied); freefun(freearg) runs when
   they are released. Null for a null data pointer, sizes below 1 or a stride
   too small for the width. */
KIV_EXPORT t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data,
                                                               t_jgraphics_format format, int width,
                                                               int height, int stride,
                                                               t_jsurface_freefun freefun,
                                                               void *freearg);
KIV_EXPORT t_jsurface *
jgraphics_image_surface_create_for_data_premult(unsigned char *data, t_jgraphics_format format,
                                                int width, int height, int stride,
                                                t_jsurface_freefun freefun, void *freearg);
KIV_EXPORT t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path);
/* Shares one surface per file and path while anyone holds it. */
KIV_EXPORT t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path);
/* PNG, JPEG or GIF data; null when nothing decodes. */
KIV_EXPORT t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data,
                                                                    unsigned long datalen);
KIV_EXPORT t_jsurface *jgraphics_image_surface_create_from_resource(const void *bundle,
                                                                    const char *resname);
/* Null for empty or invalid base64; a placeholder image when the base64 is
   good but its bytes are no image. */
KIV_EXPORT t_jsurface *jgraphics_image_surface_create_from_base64(const char *text, long length);

KIV_EXPORT unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, int x, int y, int width,
                                                             int height, int *linestride,
                                                             int *pixelstride);
KIV_EXPORT unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, int x, int y,
                                                                      int width, int height,
                                                                      int *linestride,
                                                                      int *pixelstride);
KIV_EXPORT void jgraphics_image_surface_unlockpixels(t_jsurface *s, unsigned char *data);
KIV_EXPORT void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *s, unsigned char *data);
/* Points outside the image read as transparent black and write nothing. */
KIV_EXPORT void jgraphics_image_surface_get_pixel(t_jsurface *s, int x, int y, t_jrgba *color);
KIV_EXPORT void jgraphics_image_surface_set_pixel(t_jsurface *s, int x, int y, t_jrgba color);
KIV_EXPORT void jgraphics_image_surface_clear(t_jsurface *s, int x, int y, int width, int height);
KIV_EXPORT void jgraphics_image_surface_scroll(t_jsurface *s, int x, int y, int width, int height,
                                               int dx, int dy, t_jpath **invalid);
KIV_EXPORT void jgraphics_surface_set_device_offset(t_jsurface *s, double x, double y);
KIV_EXPORT void jgraphics_surface_get_device_offset(t_jsurface *s, double *x, double *y);
KIV_EXPORT void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, t_rect srcRect,
                                             t_rect destRect);
KIV_EXPORT void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *s);
/* 0 on success, -1 on failure; the file is replaced only once the new one is
   complete. */
KIV_EXPORT long jgraphics_image_surface_writepng(t_jsurface *s, const char *filename, short path,
                                                 long dpi);
KIV_EXPORT long jgraphics_image_surface_writejpeg(t_jsurface *s, const char *filename, short path);
/* type 0 PNG, 1 JPEG; the block comes from sysmem_newptr (the caller frees
   it); other types give an empty block and size 0. */
KIV_EXPORT void jgraphics_write_image_surface_to_filedata(t_jsurface *s, long type, void **data,
                                                          size_t *size);
/* Base64 text (sysmem block, zero-terminated) of the encoded image. */
KIV_EXPORT void jgraphics_write_image_surface_to_base64(t_jsurface *s, long type, char **text,
                                                        long *size);
/* 34 file types; the list is not to be freed. */
KIV_EXPORT void jgraphics_getfiletypes(void *x, long *count, t_fourcc **types, char *alloc);
KIV_EXPORT long jgraphics_get_resource_data(const void *bundle, const char *name, long nextensions,
                                            atom *extensions, void **data, long *datasize);
/* The resolution in a PNG's pHYs chunk, rounded to dots per inch; 0 when
   there is none. */
KIV_EXPORT long jgraphics_png_dpi_from_filedata(const void *data, unsigned long datalen);

/* ---- Fonts and text ---- */

KIV_EXPORT t_jfont *jfont_create(const char *family, long slant, long weight, double size);
KIV_EXPORT t_jfont *jfont_create_from_kivfont(short number, short size);
/* From the box's "fontname", "fontsize" and "fontface" attributes; null for
   a null box. */
KIV_EXPORT t_jfont *jbox_createfont(object *box);
KIV_EXPORT t_jfont *jfont_reference(t_jfont *f);
KIV_EXPORT void jfont_destroy(t_jfont *f);
KIV_EXPORT long jfont_isequalto(t_jfont *a, t_jfont *b);
KIV_EXPORT void jfont_set_family(t_jfont *f, symbol *family);
KIV_EXPORT symbol *jfont_get_family(t_jfont *f);
KIV_EXPORT void jfont_set_slant(t_jfont *f, long slant);
KIV_EXPORT long jfont_get_slant(t_jfont *f);
KIV_EXPORT void jfont_set_weight(t_jfont *f, long weight);
KIV_EXPORT long jfont_get_weight(t_jfont *f);
KIV_EXPORT void jfont_set_font_size(t_jfont *f, double size);
KIV_EXPORT double jfont_get_font_size(t_jfont *f);
KIV_EXPORT void jfont_set_underline(t_jfont *f, long underline);
KIV_EXPORT long jfont_get_underline(t_jfont *f);
KIV_EXPORT void jfont_extents(t_jfont *f, t_jgraphics_font_extents *extents);
/* The size of the letter "M"; nothing written for a null font. */
KIV_EXPORT void jfont_get_em_dimensions(t_jfont *f, double *width, double *height);
KIV_EXPORT double jfont_get_heighttocharheightratio(t_jfont *f);
KIV_EXPORT void jfont_text_measure(t_jfont *f, const char *text, double *width, double *height);
/* The text laid out left-justified at the wrap width and measured whole;
   includewhitespace counts trailing blanks into the width. */
KIV_EXPORT void jfont_text_measuretext_wrapped(t_jfont *f, const char *text, double wrapwidth,
                                               long includewhitespace, double *width,
                                               double *height, long *numlines);
/* The installed families (sysmem array of symbols the caller frees); 0. */
KIV_EXPORT long jfont_getfontlist(long *count, symbol ***list);
KIV_EXPORT long jfont_isfixedwidth(const char *name);
KIV_EXPORT const char *jfont_get_default_fixedwidth_name(void);
KIV_EXPORT void jbox_fontface_to_weight_slant(object *box, long *weight, long *slant);
KIV_EXPORT long jbox_get_font_weight(object *box);
KIV_EXPORT long jbox_get_font_slant(object *box);

KIV_EXPORT void jgraphics_select_font_face(t_jgraphics *g, const char *family, long slant,
                                           long weight);
KIV_EXPORT void jgraphics_select_jfont(t_jgraphics *g, t_jfont *f);
KIV_EXPORT void jgraphics_set_font_size(t_jgraphics *g, double size);
KIV_EXPORT void jgraphics_set_underline(t_jgraphics *g, long underline);
KIV_EXPORT void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents);
KIV_EXPORT void jgraphics_text_measure(t_jgraphics *g, const char *text, double *width,
                                       double *height);
KIV_EXPORT void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *text,
                                                   double wrapwidth, long includewhitespace,
                                                   double *width, double *height, long *numlines);
/* One line at the current point, which then moves past the text. */
KIV_EXPORT void jgraphics_show_text(t_jgraphics *g, const char *text);
KIV_EXPORT void jgraphics_text_path(t_jgraphics *g, const char *text);
KIV_EXPORT double jgraphics_getfontscale(void);
KIV_EXPORT long jgraphics_system_canantialiastexttotransparentbg(void);
/* With a buffer copies the default interface font name (at most size bytes
   with the terminating zero); with none refreshes it from the toolkit. */
KIV_EXPORT void jgraphics_get_default_fontname(char *buffer, long size);
KIV_EXPORT void jgraphics_set_default_fontname(const char *name);

KIV_EXPORT t_jtextlayout *jtextlayout_create(void);
KIV_EXPORT t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *g, t_jrgba *bgcolor);
KIV_EXPORT void jtextlayout_destroy(t_jtextlayout *tl);
KIV_EXPORT void jtextlayout_set(t_jtextlayout *tl, const char *text, t_jfont *font, double x,
                                double y, double width, double height, long justification,
                                long flags);
KIV_EXPORT void jtextlayout_settext(t_jtextlayout *tl, const char *text, t_jfont *font);
KIV_EXPORT void jtextlayout_settextcolor(t_jtextlayout *tl, t_jrgba *color);
KIV_EXPORT void jtextlayout_measuretext(t_jtextlayout *tl, long startindex, long numchars,
                                        long includewhitespace, double *width, double *height,
                                        long *numlines);
KIV_EXPORT long jtextlayout_getnumchars(t_jtextlayout *tl);
KIV_EXPORT long jtextlayout_getchar(t_jtextlayout *tl, long index, long *c);
KIV_EXPORT long jtextlayout_getcharbox(t_jtextlayout *tl, long index, t_rect *rect);
KIV_EXPORT t_jpath *jtextlayout_createpath(t_jtextlayout *tl);
KIV_EXPORT void jtextlayout_draw(t_jtextlayout *tl, t_jgraphics *g);

/* ---- SVG ---- */

KIV_EXPORT t_jsvg *jsvg_create_from_file(const char *filename, short path);
KIV_EXPORT t_jsvg *jsvg_create_from_xmlstring(const char *svgtext);
KIV_EXPORT t_jsvg *jsvg_create_from_resource(const void *bundle, const char *resname);
/* Writes the cached or newly loaded SVG of that name; *out untouched when the
   file is not found. */
KIV_EXPORT void jsvg_load_cached(symbol *name, t_jsvg **out);
KIV_EXPORT void jsvg_destroy(t_jsvg *svg);
KIV_EXPORT void jsvg_get_size(t_jsvg *svg, double *width, double *height);
KIV_EXPORT void jsvg_render(t_jsvg *svg, t_jgraphics *g);
/* Fitted uniformly and centred in the device-space rectangle. */
KIV_EXPORT void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, t_rect *r, double opacity);
KIV_EXPORT t_jsvg_remap *jsvg_remap_create(t_jsvg *svg);
KIV_EXPORT void jsvg_remap_addcolor(t_jsvg_remap *r, t_jrgba *from, t_jrgba *to);
KIV_EXPORT void jsvg_remap_perform(t_jsvg_remap *r, t_jsvg **out);
KIV_EXPORT void jsvg_remap_destroy(t_jsvg_remap *r);

/* ---- Colours ---- */

KIV_EXPORT void jrgba_set(t_jrgba *c, double r, double g, double b, double a);
KIV_EXPORT void jrgba_copy(t_jrgba *dst, const t_jrgba *src);
/* 1 when all four components are equal. */
KIV_EXPORT long jrgba_compare(const t_jrgba *a, const t_jrgba *b);
KIV_EXPORT void jrgba_to_atoms(const t_jrgba *c, atom *atoms);
/* -1 for fewer than three atoms (c unchanged); alpha 1 without a fourth. */
KIV_EXPORT long atoms_to_jrgba(long argc, const atom *argv, t_jrgba *c);
KIV_EXPORT void jgraphics_clip_rgba(t_jrgba *c);
KIV_EXPORT long object_attr_setjrgba(void *o, symbol *name, const t_jrgba *c);
KIV_EXPORT long object_attr_getjrgba(void *o, symbol *name, t_jrgba *c);
KIV_EXPORT void jgraphics_jrgba_gethsb(const t_jrgba *c, double *h, double *s, double *b);
KIV_EXPORT t_jrgba jgraphics_jrgba_fromhsb(double h, double s, double b, double a);
KIV_EXPORT t_jrgba jgraphics_jrgba_interpolate(const t_jrgba *c1, const t_jrgba *c2,
                                               double proportion);
KIV_EXPORT t_jrgba jgraphics_jrgba_overlay(const t_jrgba *under, const t_jrgba *over);
KIV_EXPORT t_jrgba jgraphics_jrgba_brighter(const t_jrgba *c, double amount);
KIV_EXPORT t_jrgba jgraphics_jrgba_darker(const t_jrgba *c, double amount);
KIV_EXPORT t_jrgba jgraphics_jrgba_contrasting(const t_jrgba *c, double amount);
KIV_EXPORT t_jrgba jgraphics_jrgba_contrastwith(const t_jrgba *c1, const t_jrgba *c2);
KIV_EXPORT void jgraphics_jrgba_set_brightness(t_jrgba *c, double amount);
KIV_EXPORT long jgraphics_attr_setrgba(void *o, void *attr, long argc, atom *argv);
KIV_EXPORT long jgraphics_attr_setrgb_alias(void *o, void *attr, long argc, atom *argv);
/* The named interface colour as four doubles (components truncated to 8
   bits); 0 with c untouched when the name is not defined. */
KIV_EXPORT long jcolor_getjrgba(symbol *name, t_jrgba *c);

/* ---- Geometry, input and rendering settings ---- */

KIV_EXPORT long jgraphics_ptinrect(t_pt pt, t_rect rect);
/* -1 when the rectangles overlap (shared edges do not). */
KIV_EXPORT long jgraphics_rectintersectsrect(const t_rect *r1, const t_rect *r2);
KIV_EXPORT long jgraphics_rectcontainsrect(const t_rect *outer, const t_rect *inner);
KIV_EXPORT long jgraphics_pt_aboveline(double px, double py, double x1, double y1, double x2,
                                       double y2);
KIV_EXPORT long jgraphics_points_sameside(double ax, double ay, double bx, double by, double x1,
                                          double y1, double x2, double y2);
KIV_EXPORT long jgraphics_lines_intersect(double *ix, double *iy, double x1, double y1, double x2,
                                          double y2, double x3, double y3, double x4, double y4);
KIV_EXPORT long jgraphics_line_intersectsrect(double *ix, double *iy, const t_rect *r, double x1,
                                              double y1, double x2, double y2);
KIV_EXPORT void jgraphics_position_one_rect_near_another_rect_but_keep_inside_a_third_rect(
    t_rect *r, const t_rect *near_rect, const t_rect *bounds);
KIV_EXPORT long jkeyboard_getcurrentmodifiers(void);
KIV_EXPORT long jkeyboard_getcurrentmodifiers_realtime(void);
KIV_EXPORT void jmouse_getposition_global(int *x, int *y);
KIV_EXPORT void jmouse_setposition_global(int x, int y);
/* Monitor areas; with no display one area of 1920 x 1080 at the origin. */
KIV_EXPORT long jmonitor_getnumdisplays(void);
KIV_EXPORT void jmonitor_getdisplayrect(long workarea, long index, t_rect *rect);
KIV_EXPORT void jmonitor_getdisplayrect_foralldisplays(long workarea, t_rect *rect);
KIV_EXPORT void jmonitor_getdisplayrect_forpoint(long workarea, t_pt pt, t_rect *rect);
KIV_EXPORT void rect_positionrect(const t_rect *anchor, t_rect *r, long flags, double margin,
                                  double x, double y);
KIV_EXPORT void jgraphics_setrefreshrate(long ms);
KIV_EXPORT long jgraphics_getrefreshrate(void);
KIV_EXPORT void jgraphics_setscrollmultiplier(double m);
KIV_EXPORT double jgraphics_getscrollmultiplier(void);
KIV_EXPORT void jgraphics_setdebugrepaints(long on);
KIV_EXPORT long jgraphics_getdebugrepaints(void);
KIV_EXPORT void jgraphics_setcoalescerepaintrectangles(long on);
KIV_EXPORT long jgraphics_getcoalescerepaintrectangles(void);
KIV_EXPORT void jgraphics_settriggerrepaintsfrommainthread(long on);
KIV_EXPORT long jgraphics_gettriggerrepaintsfrommainthread(void);
KIV_EXPORT void jgraphics_setmaxcharheightforsubpixelantialiasing(double h);
KIV_EXPORT double jgraphics_getmaxcharheightforsubpixelantialiasing(void);
KIV_EXPORT void jgraphics_setnativetextrendering(long on);
KIV_EXPORT long jgraphics_getnativetextrendering(void);
KIV_EXPORT void jgraphics_setnativetextrenderingtotransparentimages(long on);
KIV_EXPORT long jgraphics_getnativetextrenderingtotransparentimages(void);

KIV_END_C

/* The pointer calls are the view's (kiv/jmouse.h); code outside the kernel
   gets them here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/jmouse.h"
#endif

#endif
