// Kernel-only parts of evaluation: walking a message buffer itself, so that
// its cursors follow the buffer when a message makes it grow or move. The
// exported layer is include/kiv/eval.h.
#pragma once

#include "kiv/binbuf.h"
#include "kiv/eval.h"

// As eval_internal over the binbuf's storage; after every send the storage
// address, value offset, count and size are read again from the binbuf.
void *eval_binbuf(t_binbuf *x, long argc, atom *argv, void *receiver, atom *buffer,
                  long buffersize);

// While a patcher file's old text is evaluated, its lines reach only the
// load-time receivers (symbols beginning with "#", such as "#N", "#P", "#X");
// a line naming any other receiver is refused with a console line.
bool eval_loadtimeonly();
void eval_setloadtimeonly(bool on);
