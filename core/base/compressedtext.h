// Kernel-internal entry of the compressed patcher text: reading it with the
// caller's ceiling on the inflated size. The exported calls are in
// include/kiv/compressedtext.h. Any thread.

#pragma once

#include "kiv/compressedtext.h"

#include <cstddef>

// As compression_decompressjson, refusing text that inflates to more than
// cap bytes: then -1, the empty text, and *too_large (when given) set, so
// the caller can say why; *too_large is false for every other answer.
t_max_err compression_decompressjson_capped(const char *text, long length, size_t cap, t_handle out,
                                            bool *too_large);
