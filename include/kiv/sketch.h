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

KIV_END_C

#endif
