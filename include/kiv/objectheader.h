/* The object header every instance starts with, and its magic word: the
   record the value layer's containers embed and test, apart from the calls
   of kiv/object.h that make and release objects. */
#ifndef KIV_OBJECTHEADER_H
#define KIV_OBJECTHEADER_H

#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* The object header. Objects of a tiny class have only the first two
   words; their body follows at once. */
struct object {
  messlist *messages; /* entry 1 of the class's message list */
  int64_t magic;      /* OBJECT_MAGIC while the object exists, 0 once released */
  void *inlets;       /* first inlet record, or null */
  void *outlets;      /* first outlet, or null */
};

KIV_STATIC_ASSERT(sizeof(object) == 32, "object header is four words");
KIV_STATIC_ASSERT(offsetof(object, messages) == 0, "object.messages");
KIV_STATIC_ASSERT(offsetof(object, magic) == 8, "object.magic");
KIV_STATIC_ASSERT(offsetof(object, inlets) == 16, "object.inlets");
KIV_STATIC_ASSERT(offsetof(object, outlets) == 24, "object.outlets");

/* The two-word header of tiny objects. */
#define OBJECT_TINY_HEADER_SIZE 16
#define OBJECT_MAGIC 0x68CEBD9B

KIV_END_C

#endif
