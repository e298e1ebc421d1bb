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
