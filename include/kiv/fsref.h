/* File references: a file or folder named once by its place on disk, not by
   a folder id and a name. On this platform a reference is the item's
   absolute path with links resolved. Any thread. */
#ifndef KIV_FSREF_H
#define KIV_FSREF_H

#include "kiv/filetypes.h"
#include "kiv/path.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _fsref {
  char path[KIV_PATH_MAX];
} t_fsref;

/* The reference of the folder (null or empty name) or of the named item in
   it, links resolved; 0, or -1 when the item does not exist. */
KIV_EXPORT long path_tofsref(short path, const char *name, t_fsref *ref);
/* The folder id of a reference to a folder; 0 when it is no folder. */
KIV_EXPORT short path_fromfsref(const t_fsref *ref);
/* A folder that is not a package gives its own id and an empty name,
   anything else its folder and its name; 0, or -1 when it does not exist. */
KIV_EXPORT long pathname_fromfsref(short *path, char *name, const t_fsref *ref);
/* Whether the referenced item is a package (a folder shown as one file);
   when asked, its extension as a new sysmem block the caller frees (null
   for none) and its file type. */
KIV_EXPORT long fileformat_ispackage(const t_fsref *ref, char **extension, t_fourcc *type);

KIV_END_C

#endif
