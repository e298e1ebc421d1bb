/* The string object: an object owning one growable, terminated byte string,
   for text carried where objects are held (dictionary values, JSON strings,
   binary data as text). Unlike a symbol it is not interned and can change.
   No lock: one thread changes a string at a time. */
#ifndef KIV_STRINGOBJ_H
#define KIV_STRINGOBJ_H

#include <stddef.h>

#include "kiv/atom.h"
#include "kiv/objectheader.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

struct _string {
  object ob;
  char *text;       /* terminated, from sysmem_newptr, owned; null when made without text */
  int64_t capacity; /* bytes recorded for the block: text and terminator fit in it */
};
typedef struct _string t_string;

KIV_STATIC_ASSERT(offsetof(struct _string, text) == 32, "string.text");
KIV_STATIC_ASSERT(offsetof(struct _string, capacity) == 40, "string.capacity");

/* Makes the "string" class, registered in "nobox"; later calls do nothing. */
KIV_EXPORT void string_initclass(void);
/* A new string object holding a copy of the text (null: empty); null when
   memory runs out. */
KIV_EXPORT t_string *string_new(const char *text);
/* The class's free method: frees the text (free the object with object_free). */
KIV_EXPORT void string_free(t_string *x);
/* The text, valid until the string changes; null for a null string. */
KIV_EXPORT const char *string_getptr(t_string *x);
/* Grows the storage to at least size bytes; nothing when it is large enough
   or memory runs out. */
KIV_EXPORT void string_reserve(t_string *x, long size);
/* Appends the text (which may be part of the string's own); nothing for a
   null text or when memory runs out. */
KIV_EXPORT void string_append(t_string *x, const char *text);
/* Makes the text empty, keeping the storage. */
KIV_EXPORT void string_clear(t_string *x);
/* Replaces the text (which may be part of the string's own). */
KIV_EXPORT void string_replace(t_string *x, const char *text);
/* Cuts n bytes from the end; all of them when n is the length or more. */
KIV_EXPORT void string_chop(t_string *x, long n);
/* The text parsed into atoms in result room (kiv/atom.h); KIV_ERR_GENERIC for
   a null string, else what the parse answers. */
KIV_EXPORT long string_getvalueof(t_string *x, long *count, atom **atoms);
/* Replaces the text by the atoms' text; KIV_ERR_GENERIC for a null string,
   else what making the text answers (the string is empty when it fails). */
KIV_EXPORT long string_setvalueof(t_string *x, long count, atom *atoms);
/* Into the caller's buffer when both *size and *text are non-zero, else into
   a new block the caller frees with sysmem_freeptr. */
KIV_EXPORT long string_getvaluetext(t_string *x, long *size, char **text);
KIV_EXPORT long string_setvaluetext(t_string *x, const char *text);
KIV_EXPORT t_string *string_clone(t_string *x);
/* Adopts a block from sysmem_newptr; the capacity stays as recorded. */
KIV_EXPORT void string_setptr(t_string *x, char *text);
KIV_EXPORT long string_serializeblob(t_string *x, t_handle *out);
KIV_EXPORT long string_deserializeblob(t_string *x, long size, const char *data);

KIV_END_C

/* A stringobj needs only the object header; code outside the kernel gets the
   object calls of kiv/object.h here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/object.h"
#endif

#endif
