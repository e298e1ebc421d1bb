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

KIV_END_C

#endif
