/* Projects and packages as the path layer asks them. With no project system
   and no packages yet, no context has a project and the packages add
   nothing beyond the application's own folders. Main thread. */
#ifndef KIV_PROJECTS_H
#define KIV_PROJECTS_H

#include "kiv/filetypes.h"
#include "kiv/linklist.h"

KIV_BEGIN_C

/* The project of the event being handled; always null, there are no
   projects yet. */
KIV_EXPORT object *event_getproject(void);
/* Finds a file in the project; -1 (not found) until projects exist. */
KIV_EXPORT long project_object_locatefile(object *project, char *name, short *path, t_fourcc *type,
                                          const t_fourcc *types, long count, long flags);
/* Builds the packages' search folders; nothing yet. */
KIV_EXPORT void packages_path_build(void);
/* A new list of path ids (stored as pointer-sized integers; the caller frees
   it with object_free): the application's folder of that name when first is
   positive, or the folder first names when it is a negative path id. */
KIV_EXPORT t_linklist *packages_createsubpathlist(const char *name, short first);

KIV_END_C

#endif
