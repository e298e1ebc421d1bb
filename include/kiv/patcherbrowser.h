/* The patcher browser: the narrow panel that slides out of a patcher view's
   toolbar for one file-browser category, with its search field, filter
   tabs, results and details pane. One panel a view; main thread only. */
#ifndef KIV_PATCHERBROWSER_H
#define KIV_PATCHERBROWSER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Opens the panel of the category on the view, or closes it when that
   category is already shown there (another category replaces it); 1 when a
   panel is open afterwards, 0 when none (also for an unknown category). */
KIV_EXPORT long patcherbrowser_toggle(object *view, symbol *classnamespace, symbol *category);
/* The panel open on the view, or null. */
KIV_EXPORT object *patcherbrowser_findforview(object *view);
/* Registers "patcherbrowser" and "browserdragger", once. */
KIV_EXPORT void patcherbrowser_initclass(void);

KIV_END_C

#endif
