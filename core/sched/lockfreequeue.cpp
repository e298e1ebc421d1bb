// The lock-free queue between one writer and one reader thread (the scheduler
// hands words to a timed task through it). Each counter is written only by its
// own side, so a step is a release store of the counter plus one, and read by
// the other side with an acquire load: the writer's second step publishes the
// element's bytes, the reader's second step hands the slot back. Both steps
// are release stores so that whichever value the other side sees carries
// everything finished before it. Nothing here blocks or allocates after
// lockfreequeue_new.

#include "kiv/lockfreequeue.h"
#include "kiv/sysmem.h"

#include <cstring>

namespace {

// Rings larger than this would make the full span reach 2^32, where the
// counter difference no longer tells full from empty.
constexpr uint32_t kMaxCapacity = 1u << 30;

// The smallest power of two that is at least n (n >= 1), over 32 bits.
uint32_t round_up_pow2(uint32_t n)
{
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

inline uint32_t load_own(const uint32_t *counter)
{
    return __atomic_load_n(counter, __ATOMIC_RELAXED);
}
inline uint32_t load_other(const uint32_t *counter)
{
    return __atomic_load_n(counter, __ATOMIC_ACQUIRE);
}
inline void step_to(uint32_t *counter, uint32_t value)
{
    __atomic_store_n(counter, value, __ATOMIC_RELEASE);
}

// Elements of the common word sizes are copied inline; sizes are powers of
// two, so the rest go to memcpy.
inline void copy_element(void *dst, const void *src, int64_t size)
{
    switch (size) {
    case 4:
        memcpy(dst, src, 4);
        break;
    case 8:
        memcpy(dst, src, 8);
        break;
    case 16:
        memcpy(dst, src, 16);
        break;
    default:
        memcpy(dst, src, (size_t)size);
        break;
    }
}

inline char *slot(t_lockfreequeue *q, uint32_t counter)
{
    return (char *)q->buffer +
           (size_t)((counter >> 1) & (uint32_t)(q->capacity - 1)) * (size_t)q->element_size;
}

}  // namespace

KIV_EXPORT t_lockfreequeue *lockfreequeue_new(long count, long element_size)
{
    if (count > (long)kMaxCapacity || element_size > (long)kMaxCapacity)
        return nullptr;
    uint32_t capacity = count < 2 ? 32 : round_up_pow2((uint32_t)count);
    uint32_t size = element_size < 1 ? 8 : round_up_pow2((uint32_t)element_size);
    auto *q = (t_lockfreequeue *)sysmem_newptrclear(sizeof(t_lockfreequeue));
    if (!q)
        return nullptr;
    q->capacity = capacity;
    q->full_span = 2 * (int64_t)capacity;
    q->element_size = size;
    q->buffer = sysmem_newptrclear((t_ptr_size)capacity * size);
    if (!q->buffer) {
        sysmem_freeptr(q);
        return nullptr;
    }
    return q;
}

KIV_EXPORT long lockfreequeue_push(t_lockfreequeue *q, const void *element)
{
    if (!q || !q->buffer || !element)
        return KIV_ERR_INVALID_PTR;
    uint32_t w = load_own(&q->write_count);
    uint32_t d = w - load_other(&q->read_count);
    if (d == (uint32_t)q->full_span)
        return LOCKFREEQUEUE_FULL;
    if (d == (uint32_t)q->full_span - 1)
        return LOCKFREEQUEUE_BUSY;  // the reader is taking the oldest element
    step_to(&q->write_count, w + 1);
    copy_element(slot(q, w), element, q->element_size);
    step_to(&q->write_count, w + 2);
    return LOCKFREEQUEUE_OK;
}

KIV_EXPORT long lockfreequeue_pop(t_lockfreequeue *q, void *out)
{
    if (!q || !q->buffer || !out)
        return KIV_ERR_INVALID_PTR;
    uint32_t r = load_own(&q->read_count);
    uint32_t d = load_other(&q->write_count) - r;
    if (d == 0)
        return LOCKFREEQUEUE_EMPTY;
    if (d == 1)
        return LOCKFREEQUEUE_BUSY;  // the only element is still being written
    step_to(&q->read_count, r + 1);
    copy_element(out, slot(q, r), q->element_size);
    step_to(&q->read_count, r + 2);
    return LOCKFREEQUEUE_OK;
}

KIV_EXPORT void lockfreequeue_free(t_lockfreequeue *q)
{
    if (!q || !q->buffer)
        return;
    sysmem_freeptr(q->buffer);
    q->buffer = nullptr;
}
