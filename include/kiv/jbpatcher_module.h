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

/* The module's handlers on the sub-patcher box class: the frame, pads and
   buttons painted over the contents, outlet and button hover, moving by the
   title band, the drag that connects to another module's inlet (one
   undoable step) and the delete button. Also registers the "module_helper"
   box that draws a drag's rubber band. */
KIV_EXPORT void jbpatcher_module_addmethods(kivclass *c);
/* Drops the module state of a box being freed (and a drag's rubber band). */
KIV_EXPORT void jbpatcher_module_free(object *box);
/* The state (MODULE_PAD_*) of a module's inlet or outlet pad; -1 for an
   index past the pads. */
KIV_EXPORT long jbpatcher_module_padstate(object *box, long isoutlet, long index);

KIV_END_C

#endif
