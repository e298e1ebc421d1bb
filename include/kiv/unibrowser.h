/* The documentation and file browser windows ("unibrowser", nobox): made
   with (location or null, kind "docs" or "file", separate flag). */
#ifndef KIV_UNIBROWSER_H
#define KIV_UNIBROWSER_H

#include "kiv/types.h"

KIV_BEGIN_C
/* Makes the patcher view of a browser window's content patcher, owned by the
   window; nothing when the window has no patcher or already a view. */
KIV_EXPORT void docwindow_makepatcherview(object *window);
KIV_END_C

#endif
