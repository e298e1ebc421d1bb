/* "thispatcher": a box that passes messages to the patcher holding it, on
   the main thread, and receives the replies some of them produce. While it
   passes a message, the patcher's handlers find its two outlets through the
   things of "g_thispatcher_out" and "g_thispatcher_out2" (each the address
   of an outlet pointer, null at other times). */
#ifndef KIV_THISPATCHER_H
#define KIV_THISPATCHER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Registers the class in "box"; later calls do nothing. */
KIV_EXPORT void thispatcher_initclass(void);

KIV_END_C

#endif
