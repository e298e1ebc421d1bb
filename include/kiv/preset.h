/* The preset protocol: while a preset box stores a slot it opens one
   collection buffer, sends "preset" to the objects that take part, and each
   of them describes its own state by appending messages with these calls.
   Outside a collection they do nothing. Called from an object's "preset"
   method on the thread that stores; the buffer belongs to one collection at
   a time. */
#ifndef KIV_PRESET_H
#define KIV_PRESET_H

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Appends the message: the object, its class name, "int", the value. */
KIV_EXPORT void preset_int(void *x, int64_t n);
/* Appends the message: the object, its class name, "set", the value. */
KIV_EXPORT void preset_set(void *x, int64_t n);
/* Appends one message built from the type letters ("o" object, "s" symbol,
   "l" integer, "f" float) and the values that follow; by convention the
   object, its class name, a selector and the arguments. */
KIV_EXPORT void preset_store(const char *letters, ...);
/* The buffer of the collection under way, or null outside one. */
KIV_EXPORT t_binbuf *preset_collection(void);
/* Puts another buffer in place of the collection under way (null: none) and
   gives back the one it replaces, for an object that gathers the state of
   others ("send" for its receivers) before it stores it as its own. */
KIV_EXPORT t_binbuf *preset_swapcollection(t_binbuf *b);

/* The collector of slots from the old patcher text: binds "#X" to itself so
   the text's "append" lines reach it, and the next preset box made takes its
   slots. The optional argument is ignored. */
KIV_EXPORT void *vpreset_new(symbol *s, long argc, atom *argv);

KIV_END_C

#endif
