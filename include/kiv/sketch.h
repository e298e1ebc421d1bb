/* Native images, off-screen OpenGL contexts and the "sketch" drawing object.
   A native image is a 32-bit pixel buffer (bytes blue, green, red, alpha; rows
   padded to 16 bytes); a sketch context renders into one through OSMesa. One
   sketch context is current per process; callers use it from one thread. */
#ifndef KIV_SKETCH_H
#define KIV_SKETCH_H

#include "kiv/types.h"

#include <stdint.h>

KIV_BEGIN_C

struct _bitwrap;

typedef struct _sketch_native_image {
  unsigned char *data;
  int width;
  int height;
  int rowstride;
  int bytesperpixel;
  int bitspercomponent;
} t_sketch_native_image;

typedef struct _sketch_context t_sketch_context;

KIV_EXPORT t_sketch_native_image *sketch_native_image_new(int width, int height);
KIV_EXPORT void sketch_native_image_free(t_sketch_native_image *image);
KIV_EXPORT int sketch_native_image_getwidth(const t_sketch_native_image *image);
KIV_EXPORT int sketch_native_image_getheight(const t_sketch_native_image *image);
KIV_EXPORT int sketch_native_image_getrowstride(const t_sketch_native_image *image);
KIV_EXPORT unsigned char *sketch_native_image_getdata(const t_sketch_native_image *image);
KIV_EXPORT long sketch_native_image_getpixelfloat(const t_sketch_native_image *image, int x, int y,
                                                  float *rgba);
KIV_EXPORT long sketch_native_image_setpixelfloat(t_sketch_native_image *image, int x, int y,
                                                  const float *rgba);
KIV_EXPORT long sketch_native_image_clearchar(t_sketch_native_image *image,
                                              const unsigned char *rgba);
KIV_EXPORT long sketch_native_image_clearfloat(t_sketch_native_image *image, const float *rgba);
KIV_EXPORT long sketch_native_image_channel_sym2int(symbol *s);

KIV_EXPORT t_sketch_context *sketch_create_context(t_sketch_native_image *target, int64_t *options);
KIV_EXPORT long sketch_destroy_context(t_sketch_context *context);
KIV_EXPORT long sketch_setcontext_sys(t_sketch_context *context);
KIV_EXPORT t_sketch_context *sketch_getcontext_sys(void);
KIV_EXPORT void sketch_sys_init(void);

/* Registers the "sketch" class in the "nobox" name space. */
KIV_EXPORT void sketch_init(void);

/* Spline curves: points of several values each, evaluated per dimension as a
   clamped B-spline of that dimension's order (an order of 0 or less keeps the
   dimension constant, the first point's value). The strokes of the sketch
   keep their points in one. Not thread-safe; one owner at a time. */
#define SPLINE_CURVE_CLOSED 1

typedef struct _spline_point {
  long count;     /* values, at least 1 */
  double *values; /* the values, in the same block as the record */
} t_spline_point;

typedef struct _spline_curve {
  int64_t flags;            /* SPLINE_CURVE_CLOSED */
  int64_t dimcount;         /* at least 1 */
  int64_t *orders;          /* one per dimension */
  struct _linklist *points; /* t_spline_point, owned, in the order added */
} t_spline_curve;

typedef struct _spline_dim {
  double *values;
  long capacity;
  long count;
} t_spline_dim;

typedef struct _spline_eval {
  long dimcount;
  t_spline_dim *dims; /* in dimension order */
} t_spline_eval;

/* A curve of `dimcount` dimensions with the orders given (all 0 when null);
   null when dimcount is below 1 or memory runs out. */
KIV_EXPORT t_spline_curve *spline_curve_new(long dimcount, const int64_t *orders);
KIV_EXPORT void spline_curve_free(t_spline_curve *curve);
/* A point of `count` values, zeroed, or a copy of the first `count` values of
   `from`; null when count is below 1, `from` has fewer values, or memory runs
   out. Freed with spline_curve_point_free unless a curve took it. */
KIV_EXPORT t_spline_point *spline_curve_point_new(long count, const t_spline_point *from);
KIV_EXPORT void spline_curve_point_free(t_spline_point *point);
/* Appends the point, which the curve then owns; -1 (and the point freed) when
   it has fewer values than the curve has dimensions. */
KIV_EXPORT long spline_curve_append(t_spline_curve *curve, t_spline_point *point);
KIV_EXPORT long spline_curve_getpointcount(const t_spline_curve *curve);
/* Evaluates every dimension with `segments` + 1 parameters per span (both
   ends included; segments below 1 count as 1, orders above 64 as 64). 0 and
   a result released with spline_curve_eval_free, or -1 and no result when the
   curve has no points, a dimension would exceed 2^20 values or memory runs
   out. */
KIV_EXPORT long spline_curve_evaluate(const t_spline_curve *curve, long segments,
                                      t_spline_eval **result);
KIV_EXPORT void spline_curve_eval_free(t_spline_eval *eval);
/* The B-spline of degree k (1 to 64) over `spans` spans of the control
   values (spans + k of them) and the knots without the first and last
   entries (spans + 2k - 1 of them), `segments` + 1 values per span whose
   knots differ, written to out; *count is the number written (0 for a degree
   outside 1 to 64). */
KIV_EXPORT void bspl_to_points(long k, long spans, const double *controls, const double *knots,
                               long segments, double *out, long *count);

/* Pixel operations on native images. Each answers 0, or -1 for a missing
   image or pixel memory or a channel outside 0..3 (blue 0, green 1, red 2,
   alpha 3); positions and rectangles are clipped to both images, so nothing
   is read or written outside them. */
KIV_EXPORT long sketch_native_image_clearchannelchar(t_sketch_native_image *image, long channel,
                                                     unsigned char value);
KIV_EXPORT long sketch_native_image_clearchannelfloat(t_sketch_native_image *image, long channel,
                                                      float value);
/* Copy flags: the source is read at half size (each pixel the mean of a 2 x 2
   block; wins over the next), the destination is written at double size,
   blend, and the given alpha in place of the source's. Widths and heights
   below 1 mean the whole (effective) source. */
enum {
  SKETCH_COPY_HALFSOURCE = 1,
  SKETCH_COPY_DOUBLEDEST = 2,
  SKETCH_COPY_BLEND = 4,
  SKETCH_COPY_GIVENALPHA = 8,
  SKETCH_COPY_INVERT = 16 /* copychannel only */
};
KIV_EXPORT long sketch_native_image_copypixels(t_sketch_native_image *dst,
                                               const t_sketch_native_image *src, long mode,
                                               long dstx, long dsty, long dstw, long dsth,
                                               long srcx, long srcy, long srcw, long srch,
                                               double alpha);
KIV_EXPORT long sketch_native_image_copychannel(t_sketch_native_image *dst,
                                                const t_sketch_native_image *src, long mode,
                                                long dstchannel, long srcchannel, double amount);
KIV_EXPORT long sketch_native_image_adjustchannel(t_sketch_native_image *image, long channel,
                                                  double scale, double offset);
KIV_EXPORT long sketch_native_image_flip(t_sketch_native_image *image, long horizontal,
                                         long vertical);
/* dst (x, y) = src (y, x) over the area both hold. */
KIV_EXPORT long sketch_native_image_swapxy(t_sketch_native_image *dst,
                                           const t_sketch_native_image *src);
/* Describes the image to the resampler (4 planes of 8 bits); -1 without pixels. */
KIV_EXPORT long sketch_native_image_to_bitwrap(const t_sketch_native_image *image,
                                               struct _bitwrap *wrapper);

/* The fields of the matrix extension's information record that the
   "sketch_image" object reads and sets when it exchanges pixels with a
   named matrix. */
typedef struct _sketch_matrix_info {
  int64_t size; /* bytes of cell data */
  symbol *type; /* "char", "long", "float32", "float64" */
  int64_t flags;
  int64_t dimcount;
  int64_t dim[32];
  int64_t dimstride[32]; /* bytes from one cell to the next along each dimension */
  int64_t planecount;
} t_sketch_matrix_info;

/* Registers the "sketch_image" class in the "nobox" name space (sketch_init
   calls it). */
KIV_EXPORT void sketch_image_init(void);

KIV_END_C

#endif
