/* The built-in object classes of the kernel, registered in "box" at
   start-up. Main thread. */
#ifndef KIV_INTERNALS_H
#define KIV_INTERNALS_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Registers every built-in class that this build has; later calls do
   nothing. */
KIV_EXPORT void internals_initclass(void);
/* Registers the classes that windows, documents and callers find by name
   before their first use; run by internals_initclass. */
KIV_EXPORT void internals_startupclasses(void);

KIV_END_C

/* The patcher family's classes are its own (kiv/internals_patcher.h); code
   outside the kernel gets them here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/internals_patcher.h"
#endif

#endif
