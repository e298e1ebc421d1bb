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

/* The "loadbang" and "closebang" objects. */
KIV_EXPORT void loadbang_initclass(void);
KIV_EXPORT void closebang_initclass(void);
/* The "key" and "keyup" objects, fed by kiv_unicodekeydown and
   kiv_unicodekeyup. */
KIV_EXPORT void key_initclass(void);
KIV_EXPORT void keyup_initclass(void);

KIV_END_C

#endif
