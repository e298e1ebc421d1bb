/* The classes of the patcher family of the built-in objects (loadbang, closebang, key, keyup),
   registered at start-up by kiv/internals.h's internals_initclass. */
#ifndef KIV_INTERNALS_PATCHER_H
#define KIV_INTERNALS_PATCHER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The "loadbang" and "closebang" objects. */
KIV_EXPORT void loadbang_initclass(void);
KIV_EXPORT void closebang_initclass(void);

/* The "key" and "keyup" objects, fed by kiv_unicodekeydown and
   kiv_unicodekeyup. */
KIV_EXPORT void key_initclass(void);
KIV_EXPORT void keyup_initclass(void);

KIV_END_C

#endif
