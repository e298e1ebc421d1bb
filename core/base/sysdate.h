// Kernel-internal clock hooks of the system time module: tests fix "now" and
// the millisecond counter through them. The exported calls are in
// include/kiv/sysdate.h.

#pragma once

#include "kiv/sysdate.h"

extern "C" {
// Replaces the wall clock (milliseconds since 1970 UTC) and the millisecond
// counter; a null function restores the real one. Exported only so that the
// test program can reach it; not part of the API.
KIV_EXPORT void kiv_internal_systime_setclocks(int64_t (*now_ms)(void),
                                               uint32_t (*counter_ms)(void));
}
