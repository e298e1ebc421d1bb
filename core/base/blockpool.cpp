// The block pool (see blockpool.h): one free list and one chunk being carved
// per 16-byte size step up to kLargest bytes.

#include "core/base/blockpool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr size_t kStep = 16;
constexpr size_t kLargest = 512;
// A size's first chunk is small and each next one twice the last, up to
// kChunk: a start makes a few hundred blocks of each of a dozen sizes, and
// chunks that small come from the allocator's heap, where a full-sized
// chunk of each size was a mapping of its own.
constexpr size_t kFirstChunk = 16 * 1024;
constexpr size_t kChunk = 256 * 1024;

// A freed block holds the next freed block of its size.
struct free_block {
    free_block *next;
};

struct size_pool {
    free_block *freed = nullptr;
    char *carve = nullptr;  // the next unused byte of the current chunk
    char *end = nullptr;
    size_t next_chunk = kFirstChunk;
};

// Held for a few instructions (a chunk is made once per 256 KB of a size, or
// less while its chunks are still growing), so a waiter spins and yields
// rather than sleeping.
std::atomic<bool> g_pool_busy{false};
struct PoolHold {
    PoolHold()
    {
        while (g_pool_busy.exchange(true, std::memory_order_acquire))
            while (g_pool_busy.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    ~PoolHold() { g_pool_busy.store(false, std::memory_order_release); }
    PoolHold(const PoolHold &) = delete;
    PoolHold &operator=(const PoolHold &) = delete;
};
size_pool g_pools[kLargest / kStep];
std::vector<char *> *g_chunks;  // every chunk made, so none looks leaked

size_t step_of(size_t size) { return (size + kStep - 1) / kStep; }

}  // namespace

bool blockpool_serves(size_t size) { return size > 0 && size <= kLargest; }

void *blockpool_alloc(size_t size)
{
    size_t step = step_of(size);
    size_t bytes = step * kStep;
    PoolHold hold;
    size_pool &p = g_pools[step - 1];
    if (free_block *b = p.freed) {
        p.freed = b->next;
        return b;
    }
    if ((size_t)(p.end - p.carve) < bytes) {
        // What is left of the old chunk stays unused: a record never spans two.
        char *chunk = (char *)aligned_alloc(64, p.next_chunk);
        if (!chunk)
            return nullptr;
        if (!g_chunks)
            g_chunks = new std::vector<char *>;
        g_chunks->push_back(chunk);
        p.carve = chunk;
        p.end = chunk + p.next_chunk;
        p.next_chunk = std::min(p.next_chunk * 2, kChunk);
    }
    void *b = p.carve;
    p.carve += bytes;
    return b;
}

void blockpool_free(void *block, size_t size)
{
    if (!block)
        return;
    PoolHold hold;
    size_pool &p = g_pools[step_of(size) - 1];
    free_block *b = (free_block *)block;
    b->next = p.freed;
    p.freed = b;
}
