/* Locating files by name. A name (bare, or a path name in any style) and an
   optional list of four-character types give the folder's path id, the type
   and the actual name (it may gain an extension or change case). The search
   order: the name as a path, open collectives, the default list, the fast
   cache of the search path and, only when asked for, the whole search list.
   Names are in caller buffers of KIV_PATH_MAX bytes; 0 means found, nonzero
   not found (the name is then restored). Main thread. */
#ifndef KIV_LOCATEFILE_H
#define KIV_LOCATEFILE_H

#include "kiv/filetypes.h"
#include "kiv/path.h"

KIV_BEGIN_C

/* The file information record. */
typedef struct _path_fileinfo {
  t_fourcc type;
  t_fourcc creator;
  uint32_t unused;
  uint32_t flags; /* PATH_FILEINFO_... */
} t_path_fileinfo;

enum { PATH_FILEINFO_ALIAS = 1, PATH_FILEINFO_FOLDER = 2, PATH_FILEINFO_PACKAGE = 4 };

/* Search flags of locatefile_extended_flags. */
enum { LOCATEFILE_NOCOLLECTIVES = 1, LOCATEFILE_EXCLUSIVE = 2 };

/* Finds a file of one of the types (none: any) in the search order, the
   open project first; 0 when found, else nonzero (1 for a null name). */
KIV_EXPORT long locatefile_extended(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                    long count);
/* locatefile_extended with LOCATEFILE_ flags (exclusive: no project). */
KIV_EXPORT long locatefile_extended_flags(char *name, short *path, t_fourcc *type,
                                          const t_fourcc *types, long count, long flags);
/* The search itself, without the project and the name's Unicode form. */
KIV_EXPORT long locatefile_extended_flags_internal(char *name, short *path, t_fourcc *type,
                                                   const t_fourcc *types, long count, long flags);
/* Finds a binary or text patcher in the default and search lists, *binary
   saying which; 0 when found, else 1 (also in exclusive mode, with an error). */
KIV_EXPORT long locatefile(char *name, short *path, short *binary);
/* Finds a file of the types in the default and search lists only; 0 when
   found, else 1. */
KIV_EXPORT long locatefilelist(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                               long count);
/* Finds the name as a path name, else in the given list; 0 when found, else
   1 (also in exclusive mode, with an error). */
KIV_EXPORT long locatefile_pathlist(t_pathlink **list, char *name, short *path, t_fourcc *type,
                                    const t_fourcc *types, long count);
/* Finds a file of the type and creator in the default and search lists; 0
   when found, else 1 (also in exclusive mode). */
KIV_EXPORT long locatefiletype(char *name, short *path, t_fourcc type, t_fourcc creator);
/* Finds a file or folder of any type, as a path name or by its last name in
   the lists, writing the name found into found; 0 when found, else 1 with
   found holding the name. */
KIV_EXPORT long locateanyfile(const char *name, char *found, short *path);
/* Finds a file or folder of any type in the list; 0 when found, else nonzero. */
KIV_EXPORT long path_searchanyfile(t_pathlink **list, char *name, short *path);
/* The full name of the file or folder found by name into *out; 0, 1 when
   nothing is found, -1 for null arguments or a name that has no full form. */
KIV_EXPORT long path_absolutepath(symbol **out, symbol *name, const t_fourcc *types, long count);

/* The search steps, one folder or list at a time. */
KIV_EXPORT long path_findfile(char *name, short folder, short *resolved, t_fourcc *type,
                              const t_fourcc *types, t_fourcc creator, long count, long resolve);
KIV_EXPORT long path_searchfilelist(t_pathlink **list, char *name, short *path, t_fourcc *type,
                                    const t_fourcc *types, t_fourcc creator, long count,
                                    long resolve);
KIV_EXPORT long path_pathlistextendedsearch(t_pathlink **list, char *name, short *path,
                                            t_fourcc *type, const t_fourcc *types, long count);
KIV_EXPORT long path_searchpathname(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                    long count);

/* File information: 0 or -1. */
KIV_EXPORT long path_extendedfileinfo(const char *name, short path, t_path_fileinfo *info,
                                      const t_fourcc *types, long count, long flags);
KIV_EXPORT long path_fileinfo(const char *name, short path, t_path_fileinfo *info);
KIV_EXPORT long path_getkivfiletype(const char *name, short path, t_fourcc *type);
KIV_EXPORT long iskivfile(const char *name, short path, short *binary);
KIV_EXPORT long getfiletype(const char *name, short path, t_fourcc *type);
KIV_EXPORT long path_fileisresource(const char *name, short path);
KIV_EXPORT long path_collpathnamefrompath(short path, short *volume, char *name);

/* The "useslowbutcompletesearching" switch and the collectives' exclusive mode. */
KIV_EXPORT void locatefile_setslowsearching(long on);
KIV_EXPORT long locatefile_getslowsearching(void);
KIV_EXPORT void locatefile_setexclusive(long on);

KIV_END_C

#endif
