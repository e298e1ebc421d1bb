// Kernel-only parts of evaluation: walking a message buffer itself, so that
// its cursors follow the buffer when a message makes it grow or move. The
// exported layer is include/kiv/eval.h; the load-time restriction, which
// the patcher library sets around pasted text, is in
// core/internal/methodtable.h.
#pragma once

#include "core/internal/methodtable.h"
#include "kiv/binbuf.h"
#include "kiv/eval.h"

// As eval_internal over the binbuf's storage; after every send the storage
// address, value offset, count and size are read again from the binbuf.
void *eval_binbuf(t_binbuf *x, long argc, atom *argv, void *receiver, atom *buffer,
                  long buffersize);

// The atoms of a buffer that holds one plain message (numbers, symbols and
// "$1" .. "$9", no separator), as eval_binbuf would gather them with the
// arguments padded by argpad, without building the padded list: "$N" is
// argument N, integer 0 past the given ones. False for any other buffer or
// one longer than buffersize; *count gets the number of atoms.
bool eval_binbuf_plain(t_binbuf *x, long argc, const atom *argv, atom *buffer, long buffersize,
                       long *count);
// Sends a gathered message as the evaluation does: numbers as int, float or
// list (straight into an outlet's send), a symbol first as its selector.
void *eval_send(object *receiver, atom *buf, long n);
