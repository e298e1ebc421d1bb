/* The save-as-template popup over a patcher view: the name it proposes and
   saves unless the user types another. Main thread. */
#ifndef KIV_SAVEASTEMPLATE_H
#define KIV_SAVEASTEMPLATE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The proposed template name of a patcher: its file name without a
   document extension (its window name when it has no file), "_" and the
   translated word "template"; empty for no patcher. */
KIV_EXPORT void saveastemplate_proposedname(object *patcher, char *out, long size);

KIV_END_C

#endif
