// The MIDI event buffer of the run-only program's plug-in wrapper: one block,
// a header and capacity events of four bytes; appends past the capacity are
// refused. One thread uses a buffer at a time.

#include "kiv/midieventbuf.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstring>

static_assert(offsetof(t_midieventbuf, count) == 0);
static_assert(offsetof(t_midieventbuf, capacity) == 8);
static_assert(offsetof(t_midieventbuf, events) == 16);

KIV_EXPORT t_midieventbuf *midieventbuf_new(long capacity)
{
    if (capacity < 1 || capacity > (1L << 24))
        return nullptr;
    auto *b = (t_midieventbuf *)sysmem_newptrclear(
        (long)(offsetof(t_midieventbuf, events) + (size_t)capacity * 4));
    if (b)
        b->capacity = capacity;
    return b;
}

KIV_EXPORT void midieventbuf_free(t_midieventbuf *b)
{
    if (b)
        sysmem_freeptr(b);
}

KIV_EXPORT long midieventbuf_append(t_midieventbuf *b, const uint8_t event[4])
{
    if (!b || !event || b->count >= b->capacity)
        return -1;
    memcpy(b->events[b->count++], event, 4);
    return 0;
}

KIV_EXPORT long midieventbuf_getnext(t_midieventbuf *b, long *index, uint8_t event[4])
{
    if (!b || !index || *index < 0 || *index >= b->count)
        return -1;
    if (event)
        memcpy(event, b->events[*index], 4);
    ++*index;
    return 0;
}

KIV_EXPORT uint8_t *midieventbuf_nth(t_midieventbuf *b, long index)
{
    return b && index >= 0 && index < b->count ? b->events[index] : nullptr;
}

KIV_EXPORT void midieventbuf_clear(t_midieventbuf *b)
{
    if (b)
        b->count = 0;
}

KIV_EXPORT long midieventbuf_isempty(t_midieventbuf *b) { return !b || b->count == 0 ? 1 : 0; }
