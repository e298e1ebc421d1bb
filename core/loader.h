// Kernel-internal entry of the document loader that single copies and the
// file opening paths call.

#pragma once

#include "kiv/object.h"

// The document loaded from the file in that folder (type 0: the loader
// decides), or, when unique is non-zero, the document already open from that
// file; null when it cannot be loaded.
object *fileload_unique(const char *filename, short path, uint32_t type, long unique);
