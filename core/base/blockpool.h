// The block pool: small blocks of fixed sizes for records made by the
// thousand and freed one at a time (box records of chained classes, lists,
// hash-table entries, list nodes). Blocks of one size are carved in order
// from large chunks, so records made one after another lie one after another
// in memory; a freed block is the next one its size hands out. Chunks are
// kept for the process's life. Any thread; one spin lock.

#pragma once

#include <cstddef>

// Whether the pool serves blocks of that many bytes.
bool blockpool_serves(size_t size);
// A block of size bytes (16-byte aligned, contents undefined), or null when
// memory runs out. size must be one the pool serves.
void *blockpool_alloc(size_t size);
// Gives back a block blockpool_alloc made with the same size.
void blockpool_free(void *block, size_t size);
