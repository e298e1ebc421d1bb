// The record pool: blocks for the records of box classes whose instances
// send to each other in chains. Blocks of one size are carved in order from
// large chunks, so boxes made one after another lie one after another in
// memory and a chain of them is read as a stream instead of a jump per hop;
// a freed block is the next one its size hands out. Used by object_alloc and
// the release sequence for classes with CLASS_FLAG_POOLED; chunks are kept
// for the process's life. Any thread; one mutex.

#pragma once

#include <cstddef>
#include <cstdint>

// Kernel's own class flag: instances come from the record pool. Set on a
// class before its first instance is made, and never cleared.
constexpr uint64_t CLASS_FLAG_POOLED = 1ull << 40;

// Whether the pool serves blocks of that many bytes.
bool objectpool_serves(size_t size);
// A block of size bytes (16-byte aligned, contents undefined), or null when
// memory runs out. size must be one the pool serves.
void *objectpool_alloc(size_t size);
// Gives back a block objectpool_alloc made with the same size.
void objectpool_free(void *block, size_t size);
