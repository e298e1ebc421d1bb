/* Projects and packages as the path layer asks them: the project of the
   current event, which the file search asks first, and the packages, folders
   inside the package roots ("OQZ:/packages/", "./packages/") whose
   subfolders of known kinds join the search path. Main thread. */
#ifndef KIV_PROJECTS_H
#define KIV_PROJECTS_H

#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/linklist.h"

KIV_BEGIN_C

/* The project of the event being handled (the innermost context that is a
   project, else the "project" of the context object's top patcher), or
   null. */
KIV_EXPORT object *event_getproject(void);
/* Finds a file through the project, project first: 0 found, -1 not found
   (the name restored). */
KIV_EXPORT long project_object_locatefile(object *project, char *name, short *path, t_fourcc *type,
                                          const t_fourcc *types, long count, long flags);

/* Rereads every package's information and adds the package subfolders to
   the search path; nothing in safe mode. */
KIV_EXPORT void packages_path_build(void);
/* A new list of path ids (stored as pointer-sized integers; the caller frees
   it with object_free): the application's folder of that name when extra is
   positive, or extra itself when it is a negative path id, then the
   subfolder of that name of every package, each once. */
KIV_EXPORT t_linklist *packages_createsubpathlist(const char *name, short extra);
/* The path id of the package whose folder has exactly that name, or 0. */
KIV_EXPORT short packages_getpackagepath(const char *name);
/* The subfolders of that kind (*paths, a list as above) and their files of
   that extension by name without it (*contents: one dictionary a file with
   "filename", "name" and "path", the first of a name kept, a warning for
   each further one): 0. Null outputs are not filled. */
KIV_EXPORT long packages_getsubpathcontents(const char *name, const char *extension, short extra,
                                            t_linklist **paths, t_dictionary **contents);
/* A copy of the package information (by folder name) the caller frees. */
KIV_EXPORT t_dictionary *packages_cloneinfo(void);
/* The subfolder kinds that join the search path, ended by null. */
KIV_EXPORT const char **packages_getsubfoldernames(void);

KIV_END_C

#endif
