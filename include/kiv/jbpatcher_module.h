/* The run-only program's module mode of sub-patcher boxes: the box class's
   "modulemode" attribute. The mode's rules and edits are in kiv/runedit.h. */
#ifndef KIV_JBPATCHER_MODULE_H
#define KIV_JBPATCHER_MODULE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Gives the sub-patcher box class its "modulemode" attribute (char, saved,
   redraws the box, invisible in the inspector); the run-only program's
   class set-up calls it, a second call does nothing. */
KIV_EXPORT void jbpatcher_module_initclass(void);

KIV_END_C

#endif
