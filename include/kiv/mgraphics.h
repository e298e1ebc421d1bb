/* The scriptable drawing object "mgraphics" and its value objects
   "mgraphics_path", "mgraphics_pattern" and "mgraphics_svg", all made by name
   in the "nobox" name space. An mgraphics object turns each message into one
   call of the drawing API on its context: its own off-screen surface, or the
   context an owner box hands it while painting. One thread at a time per
   object, as for the contexts it draws on. */
#ifndef KIV_MGRAPHICS_H
#define KIV_MGRAPHICS_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Registers the four classes and builds the method table; later calls do
   nothing. Main thread. */
KIV_EXPORT void mgraphics_initclass(void);

KIV_END_C

#endif
