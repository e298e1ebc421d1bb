// The MIDI input ring: packets of port, flag, size, optional time stamp and
// bytes, written whole into one preallocated buffer whose 300-byte tail takes
// a packet that starts just before the wrap limit. The caller holds the
// global scheduler's mutex around every call.
#pragma once

#include "kiv/sysmidi.h"

// Writes one packet; false (nothing written) when its data exceeds the
// packet limit or it would overwrite bytes not yet taken.
bool midiring_put(t_sysmidi *x, t_sysmidiport *port, const unsigned char *bytes, long size,
                  bool now, double time);
// Takes the oldest packet, copying its bytes into data (room for
// SYSMIDI_MAXNOWPACKET bytes); false when nothing is pending.
bool midiring_take(t_sysmidi *x, t_sysmidiport **port, unsigned char *data, long *size, bool *now,
                   double *time);
// Bytes written and not yet taken.
int64_t midiring_pending(const t_sysmidi *x);
// Empties the ring and sets its size and wrap limit.
void midiring_reset(t_sysmidi *x);
