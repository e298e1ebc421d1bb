/* Which program the kernel serves: the main program, or Kiv Runtime, the
   run-only program, whose entry chooses it once before start-up. The kernel
   asks where the run-only program behaves otherwise. */
#ifndef KIV_VARIANT_H
#define KIV_VARIANT_H

#include "kiv/types.h"

KIV_BEGIN_C

/* 1 once the run-only program (or a test) chose the run-only build, else 0. */
KIV_EXPORT long kiv_isrunonly(void);
/* Chooses (1) or leaves (0) the run-only build's behaviour. */
KIV_EXPORT void kiv_setrunonly(long on);

KIV_END_C

#endif
