// Kernel-internal entry of the compressed patcher text: reading it with the
// caller's ceiling on the inflated size (compression_decompressjson_capped,
// kept with the kernel's shared helpers, which the clipboard uses too). The
// exported calls are in include/kiv/compressedtext.h. Any thread.

#pragma once

#include "kiv/compressedtext.h"

#include "core/internal/callcast.h"
