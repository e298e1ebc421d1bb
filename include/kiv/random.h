/* Random numbers: the kernel's minimal-standard generator with a 32-entry
   shuffle table. Two process-wide generators (the main one and a second one
   that serves a call arriving while rerand is busy) have no lock; ran1s works
   on a state the caller keeps. */
#ifndef KIV_RANDOM_H
#define KIV_RANDOM_H

#include <stdint.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* Number of entries of a generator's shuffle table. */
enum { RANDOM_TABLE_SIZE = 32 };

/* Sets both process-wide seeds; 0 seeds from the tick count (sixtieths of a
   second since the system started). The shuffle tables are kept. */
KIV_EXPORT void rand_setseed(long seed);

/* The next number of the main generator, 1 to 2147483646; a call that arrives
   while another is running is served by the second generator. */
KIV_EXPORT long rerand(void);

/* One step of the main / second generator on the given seed. */
KIV_EXPORT long ran1(int32_t *seed);
KIV_EXPORT long ran2(int32_t *seed);

/* One step on the caller's state: seed, a RANDOM_TABLE_SIZE-entry table, and
   the output word (0 until the state is initialised), which receives the new
   number. */
KIV_EXPORT void ran1s(int32_t *seed, int32_t *table, int32_t *output);

KIV_END_C

#endif
