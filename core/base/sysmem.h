// Kernel-internal memory calls. The exported layer is include/kiv/sysmem.h;
// these add what kernel growers need and externals must not rely on.

#pragma once

#include "kiv/sysmem.h"

// Resizes a plain block and keeps it when it cannot: null (or a block) in,
// the block of the new size out with the common prefix kept. On failure
// (allocation refused, size 0 or too large, a pointer without a tag) the
// result is null and the old block is untouched and still owned by the caller.
t_ptr sysmem_reallocptr(void *ptr, t_ptr_size newsize);

// A cleared block taken from the system as untouched pages, for a large
// table that start-up makes and fills only here and there: a page costs
// memory (and a fault) only once something is written to it, and nothing
// clears it first, where a cleared heap block has every page written at
// once. Whole pages, so only for blocks of several pages; null when the
// pages cannot be had. Freed with sysmem_freepages and the same size.
void *sysmem_newpages(size_t bytes);
void sysmem_freepages(void *block, size_t bytes);
