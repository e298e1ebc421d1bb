// Kernel-only parts of the old binary format: reading a file into a message
// buffer and writing one out, for binbuf_read and binbuf_write with the
// binary flag. The exported layer is include/kiv/binformat.h.
#pragma once

#include "kiv/binbuf.h"
#include "kiv/binformat.h"

// 0 on success; 1 or -1 on failure (reported), the binbuf then empty.
long binformat_readbinbuf(t_binbuf *x, const char *name, short path);
// 0 on success, 1 on failure (reported).
long binformat_writebinbuf(t_binbuf *x, const char *name, short path);
