/* Native images, off-screen OpenGL contexts and the "sketch" drawing object.
   A native image is a 32-bit pixel buffer (bytes blue, green, red, alpha; rows
   padded to 16 bytes); a sketch context renders into one through OSMesa. One
   sketch context is current per process; callers use it from one thread. */
#ifndef KIV_SKETCH_H
#define KIV_SKETCH_H

#include "kiv/types.h"

#include <stdint.h>

KIV_BEGIN_C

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
