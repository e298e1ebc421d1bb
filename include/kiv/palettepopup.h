/* The palette popup: a window of object icons that drops out of a patcher
   window's toolbar button, read from "<command>palette.json" on the search
   path. Main thread. */
#ifndef KIV_PALETTEPOPUP_H
#define KIV_PALETTEPOPUP_H

#include "kiv/export.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Registers the "palettepopup" class (nobox) once. */
KIV_EXPORT void palettepopup_initclass(void);
/* Opens the popup of the definition file under the owner view's toolbar
   button of the command (null: as a window of its own). 1 when a popup
   opened; 0 when the file is missing or unreadable, or when the same
   command's popup closed less than 300 ms ago. */
KIV_EXPORT long palettepopup_open(object *ownerview, symbol *command, symbol *file);

KIV_END_C

#endif
