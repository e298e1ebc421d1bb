/* The fast path cache: an in-memory index of every file in every folder of
   the search list, by lower-cased full name and by lower-cased base name (the
   name without an extension registered for its type), so files are found by
   name without walking folders. Users can add single files; those are
   remembered in "kivfilepaths.json" in the preferences folder. Main thread;
   the cache takes no lock. */
#ifndef KIV_PATHCACHE_H
#define KIV_PATHCACHE_H

#include "kiv/filetypes.h"
#include "kiv/linklist.h"
#include "kiv/path.h"

KIV_BEGIN_C

typedef struct _pathcache_fast t_pathcache_fast;
typedef struct _pathcache_folder t_pathcache_folder;
typedef struct _pathcache_file t_pathcache_file;

/* File entry flags. */
enum { PATHCACHE_DUPLICATE = 1, PATHCACHE_WARNED = 2, PATHCACHE_SINGLEFILE = 4 };

typedef void (*pathcache_folderchangedfn)(void *arg, short pathid);

/* A new empty cache; null when memory runs out. */
KIV_EXPORT t_pathcache_fast *pathcache_fast_new(void);
/* Frees the cache with its folders and single files; nothing for null. */
KIV_EXPORT void pathcache_fast_free(t_pathcache_fast *x);
/* The function told when a cached folder changes on disk. */
KIV_EXPORT void pathacache_fast_setfolderchangedcallback(t_pathcache_fast *x,
                                                         pathcache_folderchangedfn fn, void *arg);
/* Indexes the folder's files (hidden ones left out) and watches it; 0 (also
   when it is cached already), or -1 when it cannot be read. */
KIV_EXPORT long pathcache_fast_addfolder(t_pathcache_fast *x, short pathid);
/* Forgets the folder and its files; nothing when it is not cached. */
KIV_EXPORT void pathcache_fast_removefolder(t_pathcache_fast *x, short pathid);
/* Indexes one file of the folder (null: a single file); the new entry, or
   null for a hidden or empty name or when memory runs out. */
KIV_EXPORT t_pathcache_file *pathcache_fast_addfile(t_pathcache_fast *x, t_pathcache_folder *folder,
                                                    const char *name, short pathid, t_fourcc type);
/* Indexes a file outside the cached folders; 0, or -1 when it cannot be. */
KIV_EXPORT long pathcache_fast_addsinglefile(t_pathcache_fast *x, const char *name, short pathid,
                                             t_fourcc type);
/* Finds the name (full or base name, case ignored) of one of the types,
   writing the actual name, folder, type and entry; 0, or -1 when not found. */
KIV_EXPORT long pathcache_fast_locatefile(t_pathcache_fast *x, char *name, short *path,
                                          t_fourcc *type, const t_fourcc *types, long count,
                                          t_pathcache_file **entry);
/* pathcache_fast_locatefile without the entry. */
KIV_EXPORT long pathcache_fast_locatefile_noentry(t_pathcache_fast *x, char *name, short *path,
                                                  t_fourcc *type, const t_fourcc *types,
                                                  long count);
/* Drops the entry of the lower-cased name in that folder (0: the first of
   the name); nothing when there is none. */
KIV_EXPORT void pathcache_fast_removefile(t_pathcache_fast *x, const char *lowername, short pathid);
/* A digest of the folder's names, dates and sizes, in a new text into *out;
   the digest's answer, or -1 when the folder is not cached. */
KIV_EXPORT long pathcache_fast_getfoldersignature(t_pathcache_fast *x, short pathid, char **out);
/* The latest change date of the folder's files; 0, or -1 when the folder is
   not cached. */
KIV_EXPORT long pathcache_fast_getfolderlatestmoddate(t_pathcache_fast *x, short pathid,
                                                      unsigned long *date);
/* The folder's record; null when it is not cached. */
KIV_EXPORT t_pathcache_folder *pathcache_fast_getfolderentry(t_pathcache_fast *x, short pathid);
/* 1 when the folder is cached, else 0. */
KIV_EXPORT long pathcache_fast_hasfolder(t_pathcache_fast *x, short pathid);
/* The number of file entries; 0 for null. */
KIV_EXPORT long pathcache_fast_getsize(t_pathcache_fast *x);
/* The number of the folder's files; -1 when it is not cached. */
KIV_EXPORT long pathcache_fast_getfilecount(t_pathcache_fast *x, short pathid);
/* "getpaths": a new list (not owning its items) of the cached folders' ids
   as pointer-sized integers. */
KIV_EXPORT t_linklist *pathcache_fast_getpaths(t_pathcache_fast *x);
KIV_EXPORT void pathcache_fast_dump(t_pathcache_fast *x);
KIV_EXPORT void pathcache_fast_dumpfolder(t_pathcache_fast *x, short pathid);
KIV_EXPORT void pathcache_fast_dumpsignatures(t_pathcache_fast *x);

/* The search path's cache. */
KIV_EXPORT t_pathcache_fast *path_getcache(void);
KIV_EXPORT void path_buildcache(void);
KIV_EXPORT void path_dumppathcache(void);
/* A folder of the search list changed: its subfolders are walked again (new
   ones join the list, vanished ones leave it) and its files indexed again.
   The folder watcher calls it; a folder that no longer exists leaves the list
   with its descendants. */
KIV_EXPORT void path_pathcache_notifyfolderchanged(void *arg, short pathid);
KIV_EXPORT long path_watch_updatefolder(void *list, t_pathobject *record, short root, short parent);

/* User files: full names (any style) as symbols in atoms. */
KIV_EXPORT long path_addfiles(long argc, atom *argv);
KIV_EXPORT long path_addfiles_noremember(long argc, atom *argv);
KIV_EXPORT long path_removefiles(long argc, atom *argv);
KIV_EXPORT long path_addfiletosearchpath(symbol *name);
KIV_EXPORT long path_addfiletosearchpath_noremember(symbol *name);
KIV_EXPORT long path_removefilefromsearchpath(symbol *name);
/* Reads "kivfilepaths.json" and adds every listed file without rewriting it;
   the number of files added. */
KIV_EXPORT long path_loadfilepaths(void);

KIV_END_C

#endif
