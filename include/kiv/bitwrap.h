/* Bitmap resampling: resizes 8-bit, 4-plane bitmaps with a separable filter,
   horizontally then vertically, from contributor lists computed once per
   destination column and row. A bitmap is described by a t_bitwrap that
   externals fill in as well. Planes are filtered alike and in place (channel
   order and alpha are not interpreted). The filter tables are made at kernel
   start-up and only read afterwards; a resampling call keeps no state, so
   calls on different bitmaps may run on any threads. */
#ifndef KIV_BITWRAP_H
#define KIV_BITWRAP_H

#include <stddef.h>
#include <stdint.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* The bitmap wrapper: a layout externals compile against. */
typedef struct _bitwrap {
  unsigned char *data; /* first byte of the first row */
  int32_t width;       /* pixels per row */
  int32_t height;      /* rows */
  int32_t rowbytes;    /* bytes from one row to the next */
  int32_t planecount;  /* bytes per pixel; the resampler needs 4 */
  int32_t bitdepth;    /* bits per plane; 8 */
  int32_t reserved0;   /* 0 */
  void *reserved1;     /* 0 */
} t_bitwrap;

#ifdef __cplusplus
static_assert(offsetof(t_bitwrap, data) == 0, "bitwrap.data");
static_assert(offsetof(t_bitwrap, width) == 8, "bitwrap.width");
static_assert(offsetof(t_bitwrap, height) == 12, "bitwrap.height");
static_assert(offsetof(t_bitwrap, rowbytes) == 16, "bitwrap.rowbytes");
static_assert(offsetof(t_bitwrap, planecount) == 20, "bitwrap.planecount");
static_assert(offsetof(t_bitwrap, bitdepth) == 24, "bitwrap.bitdepth");
static_assert(offsetof(t_bitwrap, reserved1) == 32, "bitwrap.reserved1");
static_assert(sizeof(t_bitwrap) == 40, "bitwrap size");
#endif

/* A filter: the weight at a distance from the sample's centre. */
typedef double (*t_bitwrap_filter)(double x);

/* Resamples the whole source into the whole destination. 0, or -1 when the
   plane counts or bit depths differ, the plane count is not 4, a wrapper has
   no data, a size below 1 or above 32768 or rows shorter than its width, the
   filter is null, or a table or buffer cannot be had; the destination is
   then untouched. support is read only for a filter that is not built in. */
KIV_EXPORT long bitwrap_interp(t_bitwrap *src, t_bitwrap *dst, t_bitwrap_filter filter,
                               double support);
/* The Mitchell filter, whatever the wrappers. */
KIV_EXPORT t_bitwrap_filter bitwrap_filter_default(t_bitwrap *src, t_bitwrap *dst);

/* The built-in filters; each is 0 at and beyond its support. */
KIV_EXPORT double bitwrap_filter_filter(double x);   /* Hermite, support 1 */
KIV_EXPORT double bitwrap_box_filter(double x);      /* support 0.5 */
KIV_EXPORT double bitwrap_triangle_filter(double x); /* support 1 */
KIV_EXPORT double bitwrap_bell_filter(double x);     /* support 1.5 */
KIV_EXPORT double bitwrap_bspline_filter(double x);  /* support 2 */
KIV_EXPORT double bitwrap_mitchell_filter(double x); /* B = C = 1/3, support 2 */
KIV_EXPORT double bitwrap_lanczos3_filter(double x); /* support 3 */

/* Not supported here: posts its message and answers -1. */
KIV_EXPORT long bitwrap_wrap_gworld(void *gworld, t_bitwrap *wrapper);

/* Start-up and shutdown of the filter tables (kernel start-up, main thread). */
KIV_EXPORT void bitwrap_init(void);
KIV_EXPORT void bitwrap_quit(void);

KIV_END_C

#endif
