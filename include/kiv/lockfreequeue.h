/* The lock-free queue: a ring of fixed-size elements through which exactly
   one writer thread hands data to exactly one reader thread, without a lock
   and without allocating. Each side owns one counter, stepped twice per
   operation (odd while its copy is under way), so either side can tell the
   other is busy with the slot it would need. A second writer or reader is not
   supported. */
#ifndef KIV_LOCKFREEQUEUE_H
#define KIV_LOCKFREEQUEUE_H

#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* A plain memory block (sysmem_newptrclear), not an object. Counters run
   modulo 2^32: (write_count - read_count) / 2 finished elements wait; an
   operation uses slot (counter / 2) & (capacity - 1) with its counter as it
   was before the operation. */
struct _lockfreequeue {
  uint32_t write_count; /* written by the writer only */
  uint32_t read_count;  /* written by the reader only */
  int64_t capacity;     /* slots, a power of two */
  int64_t full_span;    /* 2 * capacity: the counter difference of a full queue */
  int64_t element_size; /* bytes per element, a power of two */
  void *buffer;         /* capacity * element_size bytes; null once freed */
};
typedef struct _lockfreequeue t_lockfreequeue;

KIV_STATIC_ASSERT(offsetof(struct _lockfreequeue, read_count) == 4, "lockfreequeue.read_count");
KIV_STATIC_ASSERT(offsetof(struct _lockfreequeue, capacity) == 8, "lockfreequeue.capacity");
KIV_STATIC_ASSERT(offsetof(struct _lockfreequeue, full_span) == 16, "lockfreequeue.full_span");
KIV_STATIC_ASSERT(offsetof(struct _lockfreequeue, element_size) == 24,
                  "lockfreequeue.element_size");
KIV_STATIC_ASSERT(offsetof(struct _lockfreequeue, buffer) == 32, "lockfreequeue.buffer");
KIV_STATIC_ASSERT(sizeof(struct _lockfreequeue) == 40, "lockfreequeue size");

/* Results of push and pop. */
enum {
  LOCKFREEQUEUE_OK = 0,
  LOCKFREEQUEUE_FULL = 1,  /* push: no slot free */
  LOCKFREEQUEUE_EMPTY = 1, /* pop: nothing waiting */
  LOCKFREEQUEUE_BUSY = 2   /* the other side is still copying the one slot in question */
};

/* count below 2 gives 32 slots, element_size below 1 gives 8 bytes; both are
   rounded up to powers of two. Null when the ring cannot be made (no memory,
   or more than 2^30 slots). */
KIV_EXPORT t_lockfreequeue *lockfreequeue_new(long count, long element_size);
/* Writer thread only: copies element_size bytes from element. */
KIV_EXPORT long lockfreequeue_push(t_lockfreequeue *queue, const void *element);
/* Reader thread only: copies the oldest element to out and removes it. */
KIV_EXPORT long lockfreequeue_pop(t_lockfreequeue *queue, void *out);
/* Frees the ring and sets buffer to null; the record itself stays the
   caller's (sysmem_freeptr). */
KIV_EXPORT void lockfreequeue_free(t_lockfreequeue *queue);

KIV_END_C

#endif
