// The lock-free queue: sizes rounded to powers of two, full and empty, order,
// the busy answers while the other side is mid-copy, counters across their
// wrap-around, and one writer and one reader thread passing a long sequence.

#include "kiv/lockfreequeue.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

namespace {

struct QueueDeleter {
    void operator()(t_lockfreequeue *q) const
    {
        lockfreequeue_free(q);
        sysmem_freeptr(q);
    }
};
using Queue = std::unique_ptr<t_lockfreequeue, QueueDeleter>;

Queue make(long count, long size) { return Queue(lockfreequeue_new(count, size)); }

}  // namespace

TEST(LockFreeQueue, SizesRoundUpToPowersOfTwo)
{
    struct Case {
        long count, size;
        int64_t capacity, element_size;
    } cases[] = {
        {0, 0, 32, 8}, {1, 8, 32, 8},   {5, 3, 8, 4},    {32, 8, 32, 8},
        {2, 1, 2, 1},  {33, 9, 64, 16}, {-4, -1, 32, 8},
    };
    for (const Case &c : cases) {
        Queue q = make(c.count, c.size);
        ASSERT_TRUE(q) << c.count << " " << c.size;
        EXPECT_EQ(q->capacity, c.capacity) << c.count;
        EXPECT_EQ(q->full_span, 2 * c.capacity) << c.count;
        EXPECT_EQ(q->element_size, c.element_size) << c.size;
        EXPECT_EQ(q->write_count, 0u);
        EXPECT_EQ(q->read_count, 0u);
    }
    EXPECT_EQ(lockfreequeue_new((1L << 30) + 1, 8), nullptr);
}

TEST(LockFreeQueue, FillsDrainsInOrderAndRefills)
{
    Queue q = make(4, 8);
    uint64_t out = 0;
    EXPECT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_EMPTY);
    for (uint64_t v = 1; v <= 4; ++v)
        EXPECT_EQ(lockfreequeue_push(q.get(), &v), LOCKFREEQUEUE_OK);
    uint64_t five = 5;
    EXPECT_EQ(lockfreequeue_push(q.get(), &five), LOCKFREEQUEUE_FULL);
    ASSERT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_OK);
    EXPECT_EQ(out, 1u);
    EXPECT_EQ(lockfreequeue_push(q.get(), &five), LOCKFREEQUEUE_OK);
    for (uint64_t want : {2u, 3u, 4u, 5u}) {
        ASSERT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_OK);
        EXPECT_EQ(out, want);
    }
    EXPECT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_EMPTY);
}

TEST(LockFreeQueue, ElementsAreCopiedWhole)
{
    Queue q = make(2, 3);  // 4-byte elements
    const unsigned char in[4] = {0xde, 0xad, 0xbe, 0xef};
    unsigned char out[4] = {};
    ASSERT_EQ(lockfreequeue_push(q.get(), in), LOCKFREEQUEUE_OK);
    ASSERT_EQ(lockfreequeue_pop(q.get(), out), LOCKFREEQUEUE_OK);
    EXPECT_EQ(memcmp(in, out, 4), 0);
}

// An odd counter is a copy under way on that side.
TEST(LockFreeQueue, ReportsTheOtherSideBusyWithTheSlot)
{
    Queue q = make(2, 8);
    uint64_t v = 7;
    q->write_count = 1;  // the first element is being written
    EXPECT_EQ(lockfreequeue_pop(q.get(), &v), LOCKFREEQUEUE_BUSY);
    q->write_count = 4;  // two elements written: full
    q->read_count = 1;   // the oldest one is being taken
    EXPECT_EQ(lockfreequeue_push(q.get(), &v), LOCKFREEQUEUE_BUSY);
    q->read_count = 0;
    EXPECT_EQ(lockfreequeue_push(q.get(), &v), LOCKFREEQUEUE_FULL);
}

TEST(LockFreeQueue, FullAndEmptyHoldAcrossCounterWrapAround)
{
    Queue q = make(4, 8);
    q->write_count = q->read_count = UINT32_MAX - 3;  // two pushes from the wrap
    uint64_t out = 0;
    EXPECT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_EMPTY);
    for (uint64_t v = 10; v < 14; ++v)
        EXPECT_EQ(lockfreequeue_push(q.get(), &v), LOCKFREEQUEUE_OK);
    EXPECT_LT(q->write_count, q->read_count);  // wrapped
    uint64_t extra = 99;
    EXPECT_EQ(lockfreequeue_push(q.get(), &extra), LOCKFREEQUEUE_FULL);
    for (uint64_t want = 10; want < 14; ++want) {
        ASSERT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_OK);
        EXPECT_EQ(out, want);
    }
    EXPECT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_EMPTY);
}

// One writer and one reader, the counters starting just short of the wrap:
// every value arrives once, in order, whatever the interleaving.
TEST(LockFreeQueue, OneWriterOneReaderAcrossTheWrap)
{
    Queue q = make(8, 16);
    q->write_count = q->read_count = UINT32_MAX - 2000;
    constexpr uint64_t kCount = 200000;
    struct Element {
        uint64_t value, check;
    };
    std::thread writer([&] {
        for (uint64_t v = 0; v < kCount;) {
            Element e{v, ~v};
            if (lockfreequeue_push(q.get(), &e) == LOCKFREEQUEUE_OK)
                ++v;
            else
                std::this_thread::yield();
        }
    });
    uint64_t expected = 0;
    bool in_order = true;
    while (expected < kCount) {
        Element e{};
        if (lockfreequeue_pop(q.get(), &e) != LOCKFREEQUEUE_OK) {
            std::this_thread::yield();
            continue;
        }
        if (e.value != expected || e.check != ~expected)
            in_order = false;
        ++expected;
    }
    writer.join();
    EXPECT_TRUE(in_order);
    Element e{};
    EXPECT_EQ(lockfreequeue_pop(q.get(), &e), LOCKFREEQUEUE_EMPTY);
    EXPECT_EQ(q->write_count, q->read_count);
}
