// The MIDI input ring. A packet never splits at the wrap limit: one that
// starts before the limit runs into the tail, and the next starts at 0. The
// write position never lands on the read position while bytes are pending,
// so equal positions always mean an empty ring; a packet that would break
// that rule is refused rather than overwriting unread input.

#include "midisystem/midiring.h"

#include <cstring>

namespace {

int64_t packet_length(long size, bool now) { return SYSMIDI_PACKETHEADER - (now ? 8 : 0) + size; }

}  // namespace

void midiring_reset(t_sysmidi *x)
{
    x->ringsize = SYSMIDI_RINGSIZE;
    x->wraplimit = SYSMIDI_RINGSIZE;
    x->readpos = 0;
    x->writepos = 0;
}

int64_t midiring_pending(const t_sysmidi *x)
{
    int64_t pending = x->writepos - x->readpos;
    if (x->readpos > x->writepos)
        pending += x->wraplimit;
    return pending;
}

bool midiring_put(t_sysmidi *x, t_sysmidiport *port, const unsigned char *bytes, long size,
                  bool now, double time)
{
    if (!x->ring || size < 0 || size > (now ? SYSMIDI_MAXNOWPACKET : SYSMIDI_MAXPACKET))
        return false;
    int64_t w = x->writepos, r = x->readpos;
    int64_t end = w + packet_length(size, now);
    int64_t next = end >= x->wraplimit ? 0 : end;
    bool pending = w != r;
    if (r > w && end >= r)
        return false;  // would run into unread bytes
    if (pending && next == r)
        return false;  // would make a full ring look empty
    char *at = x->ring + w;
    unsigned char flag = now ? 0x80 : 0;
    int64_t n = size;
    std::memcpy(at, &port, 8);
    at[8] = (char)flag;
    std::memcpy(at + 9, &n, 8);
    at += 17;
    if (!now) {
        std::memcpy(at, &time, 8);
        at += 8;
    }
    if (size)
        std::memcpy(at, bytes, (size_t)size);
    x->writepos = next;
    return true;
}

bool midiring_take(t_sysmidi *x, t_sysmidiport **port, unsigned char *data, long *size, bool *now,
                   double *time)
{
    if (!x->ring || x->readpos == x->writepos)
        return false;
    const char *at = x->ring + x->readpos;
    int64_t n = 0;
    std::memcpy(port, at, 8);
    *now = (unsigned char)at[8] == 0x80;
    std::memcpy(&n, at + 9, 8);
    at += 17;
    *time = 0;
    if (!*now) {
        std::memcpy(time, at, 8);
        at += 8;
    }
    if (n < 0 || n > SYSMIDI_MAXNOWPACKET)
        n = 0;  // only midiring_put writes here, so this cannot happen
    std::memcpy(data, at, (size_t)n);
    *size = (long)n;
    int64_t end = (at - x->ring) + n;
    x->readpos = end >= x->wraplimit ? 0 : end;
    return true;
}
