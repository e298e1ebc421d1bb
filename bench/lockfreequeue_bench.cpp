// The lock-free queue against the single-producer ring a C++ programmer
// would write with std::atomic indices (acquire/release, one copy per
// element), called like an API rather than inlined into the loop: one push
// and one pop of an 8-byte element per iteration on one thread, so the
// figure is the cost of the operations themselves.

#include "kiv/lockfreequeue.h"
#include "kiv/sysmem.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The baseline ring: capacity a power of two, indices counted freely.
class Ring
{
public:
    explicit Ring(size_t capacity) : slots(capacity), mask(capacity - 1) {}
    __attribute__((noinline)) bool push(const uint64_t &v)
    {
        size_t w = write.load(std::memory_order_relaxed);
        if (w - read.load(std::memory_order_acquire) == slots.size())
            return false;
        memcpy(&slots[w & mask], &v, sizeof v);
        write.store(w + 1, std::memory_order_release);
        return true;
    }
    __attribute__((noinline)) bool pop(uint64_t &v)
    {
        size_t r = read.load(std::memory_order_relaxed);
        if (write.load(std::memory_order_acquire) == r)
            return false;
        memcpy(&v, &slots[r & mask], sizeof v);
        read.store(r + 1, std::memory_order_release);
        return true;
    }

private:
    std::vector<uint64_t> slots;
    size_t mask;
    alignas(64) std::atomic<size_t> write{0};
    alignas(64) std::atomic<size_t> read{0};
};

void kivPushPop(benchmark::State &state)
{
    t_lockfreequeue *q = lockfreequeue_new(64, 8);
    uint64_t in = 1, out = 0;
    for (auto _ : state) {
        lockfreequeue_push(q, &in);
        lockfreequeue_pop(q, &out);
        benchmark::DoNotOptimize(out);
        ++in;
    }
    lockfreequeue_free(q);
    sysmem_freeptr(q);
}

void basePushPop(benchmark::State &state)
{
    Ring ring(64);
    uint64_t in = 1, out = 0;
    for (auto _ : state) {
        ring.push(in);
        ring.pop(out);
        benchmark::DoNotOptimize(out);
        ++in;
    }
}

}  // namespace

BENCHMARK(kivPushPop)->Name("kiv:lockfreequeue_pushpop");
BENCHMARK(basePushPop)->Name("base:lockfreequeue_pushpop");
