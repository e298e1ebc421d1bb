/* The dependency viewer and the conflicts window. The dependency viewer: a window listing a patcher's dependencies (name,
   type, sources), one per patcher, opened by the patcher view's
   "dependencies" command. Its controller is kept in the patcher's object
   extension under "dependencies_editor" and answers "getviewer" (the
   "dpviewer" box, whose "dv" attribute is its data view). Main thread. */
#ifndef KIV_DEPENDENCYVIEWER_H
#define KIV_DEPENDENCYVIEWER_H

#include "kiv/filetypes.h"
#include "kiv/object.h"

KIV_BEGIN_C

/* Shows the patcher's viewer (made on first need) and updates its rows. */
KIV_EXPORT void dependencies_show(object *patcher);

/* The conflicts window of a patcher loaded from a collective (its
   "collective" attribute): one row per entry whose copy on disk differs,
   with both versions and the merge action, made on first need and kept
   under "resolveconflicts_editor"; the patcher's "resolveconflicts"
   message opens it. */
KIV_EXPORT void resolveconflicts_show(object *patcher);
/* A version's text: the local date and time (date in seconds since 1970),
   then " - %ld bytes", " - %ld KB" from 1024 bytes or " - %ld MB" from
   1048576; an external bundle ('iLaX') shows the date alone. */
KIV_EXPORT void resolveconflicts_infostr(t_fourcc type, long date, uint64_t size, char *text,
                                         long maxlen);

KIV_END_C

#endif
