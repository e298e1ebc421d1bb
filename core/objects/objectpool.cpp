// The record pool (see objectpool.h): one free list and one chunk being
// carved per 16-byte size step up to kLargest bytes.

#include "core/objects/objectpool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kStep = 16;
constexpr size_t kLargest = 512;
constexpr size_t kChunk = 256 * 1024;

// A freed block holds the next freed block of its size.
struct free_block {
    free_block *next;
};

struct size_pool {
    free_block *freed = nullptr;
    char *carve = nullptr;  // the next unused byte of the current chunk
    char *end = nullptr;
};

std::mutex g_pool_mutex;
size_pool g_pools[kLargest / kStep];
std::vector<char *> *g_chunks;  // every chunk made, so none looks leaked

size_t step_of(size_t size) { return (size + kStep - 1) / kStep; }

}  // namespace

bool objectpool_serves(size_t size) { return size > 0 && size <= kLargest; }

void *objectpool_alloc(size_t size)
{
    size_t step = step_of(size);
    size_t bytes = step * kStep;
    std::lock_guard<std::mutex> lock(g_pool_mutex);
    size_pool &p = g_pools[step - 1];
    if (free_block *b = p.freed) {
        p.freed = b->next;
        return b;
    }
    if ((size_t)(p.end - p.carve) < bytes) {
        // What is left of the old chunk stays unused: a record never spans two.
        char *chunk = (char *)aligned_alloc(64, kChunk);
        if (!chunk)
            return nullptr;
        if (!g_chunks)
            g_chunks = new std::vector<char *>;
        g_chunks->push_back(chunk);
        p.carve = chunk;
        p.end = chunk + kChunk;
    }
    void *b = p.carve;
    p.carve += bytes;
    return b;
}

void objectpool_free(void *block, size_t size)
{
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(g_pool_mutex);
    size_pool &p = g_pools[step_of(size) - 1];
    free_block *b = (free_block *)block;
    b->next = p.freed;
    p.freed = b;
}
