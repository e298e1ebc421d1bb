/* The records that every module and external passes around. The layouts are
   completed by the modules that own them; here they are named once. */
#ifndef KIV_TYPES_H
#define KIV_TYPES_H

#include <stdint.h>

#include "kiv/export.h"

KIV_BEGIN_C

typedef struct object object;
typedef struct symbol symbol;
typedef struct atom atom;
typedef struct kivclass kivclass;
typedef struct messlist messlist;

/* The general method shape: most methods are called through it. */
typedef void *(*method)(void *, ...);

/* Error codes shared by the whole API. */
enum {
  KIV_ERR_NONE = 0,
  KIV_ERR_GENERIC = -1,
  KIV_ERR_INVALID_PTR = -2,
  KIV_ERR_DUPLICATE = -3,
  KIV_ERR_OUT_OF_MEM = -4
};

/* Colours, rectangles, points and sizes, in doubles: the patcher layer's
   boxes and the drawing API share them. */
typedef struct _jrgba {
  double red, green, blue, alpha;
} t_jrgba;

typedef struct _rect {
  double x, y, width, height;
} t_rect;

typedef struct _pt {
  double x, y;
} t_pt;

typedef struct _size {
  double width, height;
} t_size;

#ifdef __cplusplus
static_assert(sizeof(t_jrgba) == 32, "jrgba is four doubles");
static_assert(sizeof(t_rect) == 32, "rect is four doubles");
#endif

KIV_END_C

#endif
