// The loader's records that message-buffer evaluation reads and writes: the
// padded argument list of an evaluation (argpad itself is exported in
// kiv/docloader.h), the last-object record and the load error flag. This is
// the least form evaluation needs; the document loader will own them. Main
// thread only.
#pragma once

#include "kiv/binbuf.h"
#include "kiv/docloader.h"
#include "kiv/types.h"

// The next of argpad's unique numbers, for an evaluation that pads its
// arguments without asking argpad for the list. Inline: a message box takes
// one for every message it sends (hidden: at its address, not through the
// global offset table).
extern int64_t g_argpad_serial __attribute__((visibility("hidden")));
inline int64_t argpad_takeserial() { return g_argpad_serial++; }

// The load error flag: 0 none, 1 out of memory.
enum { LOADER_ERROR_NONE = 0, LOADER_ERROR_NOMEMORY = 1 };
long loader_geterror();
void loader_seterror(long code);
// True when the buffer's first word is "#N", the start of old patcher text.
bool binbuf_ispatchertext(t_binbuf *x);
// The last object made by a document load, or null.
object *loader_getlastobject();
void loader_setlastobject(object *x);
