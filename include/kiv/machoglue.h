/* The binding of the exported API into the externals' stub library, KivAPI.
   The kernel start-up binds it first of all and its shutdown unloads it last;
   a host that runs the kernel itself gets the same through kiv_startup and
   kiv_shutdown. Main thread only. */
#ifndef KIV_MACHOGLUE_H
#define KIV_MACHOGLUE_H

#include "kiv/export.h"

KIV_BEGIN_C

/* Finds "KivAPI.framework" (beside the kernel, else in the system folder),
   loads it, calls its "abi_set" with 1 and hands each "fset_" setter it has
   the address of its API function, in table order. Does nothing when it is
   already bound. */
KIV_EXPORT void machoglue_init(void);
/* Unloads the stub library once; nothing when none was found. */
KIV_EXPORT void machoglue_close(void);

KIV_END_C

#endif
