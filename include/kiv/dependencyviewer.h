/* The dependency viewer: a window listing a patcher's dependencies (name,
   type, sources), one per patcher, opened by the patcher view's
   "dependencies" command. Its controller is kept in the patcher's object
   extension under "dependencies_editor" and answers "getviewer" (the
   "dpviewer" box, whose "dv" attribute is its data view). Main thread. */
#ifndef KIV_DEPENDENCYVIEWER_H
#define KIV_DEPENDENCYVIEWER_H

#include "kiv/object.h"

KIV_BEGIN_C

/* Shows the patcher's viewer (made on first need) and updates its rows. */
KIV_EXPORT void dependencies_show(object *patcher);

KIV_END_C

#endif
