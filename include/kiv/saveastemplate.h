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

/* Registers the popup's class "saveastemplatewindow" (box); once. */
KIV_EXPORT void saveastemplatewindow_initclass(void);
/* Opens the popup over the patcher view, or closes the one open over it;
   1 when it opened one. */
KIV_EXPORT long saveastemplatewindow_toggle(object *view);
/* The patcher of the popup open over the view, or null. */
KIV_EXPORT object *saveastemplatewindow_patcher(object *view);

KIV_END_C

#endif
