/* Path identifiers and search lists. Every folder the system touches is named
   by a signed 16-bit path id: a negative id -n is slot n of the path table
   (kept for the life of the process, never reused), 0 is the default path (the
   first folder of the default list), a positive id is a collective's volume.
   The table takes its own mutex; the lists are changed on the main thread only. */
#ifndef KIV_PATH_H
#define KIV_PATH_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Names travel in caller buffers of this size (at most 2047 bytes of UTF-8). */
#define KIV_PATH_MAX 2048

/* The highest slot the table can hold: ids run from -1 to -32767. */
#define PATH_TABLE_LIMIT 32767

/* A folder record: its id (0 while not registered) and the folder's identity,
   its canonical absolute native path as a symbol, so records copy freely and
   equal folders carry the same symbol. */
typedef struct _pathobject {
  short id;
  symbol *folder;
} t_pathobject;

/* One element of a search list; one allocation per element, fields in this order. */
typedef struct _pathlink {
  short id;   /* the folder */
  short root; /* the top folder whose walk added this element (= id for a top folder) */
  short mark; /* scratch flag of rescans, 0 otherwise */
  struct _pathlink *next;
  short parent;     /* the folder whose walk added it, 0 for a top folder */
  short subfolders; /* 1 for walked elements; the caller's choice for a top folder */
} t_pathlink;

/* Kinds of named list for path_addnamed and path_makefromsymbol. */
enum { PATH_LIST_STARTUP = 0, PATH_LIST_SEARCH = 1, PATH_LIST_ACTION = 2, PATH_LIST_HELP = 3 };

/* The list heads; "__pathlist_search__", "__pathlist_startup__",
   "__pathlist_help__" and "__pathlist_default__" bind their addresses. */
KIV_EXPORT extern t_pathlink *g_path_pathlist_search;
KIV_EXPORT extern t_pathlink *g_path_pathlist_startup;
KIV_EXPORT extern t_pathlink *g_path_pathlist_action;
KIV_EXPORT extern t_pathlink *g_path_pathlist_help;
KIV_EXPORT extern t_pathlink *g_path_pathlist_default;
KIV_EXPORT extern t_pathlink *g_path_pathlist_support;
KIV_EXPORT extern short g_kiv_path;

/* The path table. Registration answers the id, 0 when the table is full. */
KIV_EXPORT t_pathobject *path_indexlookup(short pathid);
KIV_EXPORT long pathobject_frompath(t_pathobject *out, short pathid);
KIV_EXPORT t_pathobject *pathobject_newfrompath(short pathid);
KIV_EXPORT short path_newfrompathobject(t_pathobject *record);
KIV_EXPORT short pathobject_lookup(t_pathobject *record);
KIV_EXPORT short pathobject_genpath(t_pathobject *record);
KIV_EXPORT short pathobject_genpath_dir(t_pathobject *record);
KIV_EXPORT short pathobject_genpath_pack(t_pathobject *record, long flag);
KIV_EXPORT long path_allocate(long count);
KIV_EXPORT long path_allocate_internal(long count, long lock);
KIV_EXPORT long path_tablesize(void);

/* Native folders: a record of an existing folder (0 or -1), its id (0 or -1,
   registering it on demand) and the native path of an id (0 or -1). */
KIV_EXPORT long pathobject_fromnative(t_pathobject *out, const char *folder);
KIV_EXPORT long path_fromnativefolder(const char *folder, short *pathid);
KIV_EXPORT long path_tonativefolder(short pathid, char *out, long size);

/* Folders by relation. */
KIV_EXPORT long path_isroot(short pathid);
KIV_EXPORT long path_getpath(short pathid, const char *name, short *out);
KIV_EXPORT long path_getpath_pack(short pathid, const char *name, short *out, long flag);
KIV_EXPORT long path_getname(short pathid, char *name, short *parent);

/* Lists. A list is passed as the address of its head. */
KIV_EXPORT long path_getnext(t_pathlink **list, short *pathid);
KIV_EXPORT long path_getnextlink(t_pathlink **list, t_pathlink **link);
KIV_EXPORT long path_listcount(t_pathlink **list);
KIV_EXPORT t_pathlink *path_topathlink(short pathid);
KIV_EXPORT short path_getdefault(void);
KIV_EXPORT void path_setdefault(short pathid, long subfolders);
KIV_EXPORT void path_restoredefault(short pathid);
KIV_EXPORT void path_setdefaultlist(t_pathlink **list);
KIV_EXPORT void path_copylist(t_pathlink **dest, t_pathlink **src);
KIV_EXPORT void path_freelist(t_pathlink **list);
KIV_EXPORT t_pathlink *pathlink_new(short id, short root, short parent, short subfolders);
KIV_EXPORT void pathlink_free(t_pathlink *link);
KIV_EXPORT void path_build(t_pathlink **list, short pathid, long subfolders);
KIV_EXPORT long pathlink_append(t_pathlink **list, t_pathlink *link, t_pathlink **existing);
KIV_EXPORT long pathlink_add(t_pathlink **list, t_pathobject *record, short root, short parent);
KIV_EXPORT void path_addsearchpath(short pathid, short parent);
KIV_EXPORT void path_addpath(short pathid, long subfolders, long row);
KIV_EXPORT void path_addnamed(long kind, const char *name, long subfolders, long ignored);
KIV_EXPORT void path_makefromsymbol(long kind, symbol *name, long subfolders);
KIV_EXPORT void path_removefromlist(t_pathlink **list, short root);
KIV_EXPORT void path_removepath(short pathid);
KIV_EXPORT void path_removenamed(long ignored, const char *name);
KIV_EXPORT void path_remove(t_pathlink **list, short pathid, long children);
KIV_EXPORT void path_removechildren(t_pathlink **list, short pathid);
KIV_EXPORT void path_settemp(t_pathlink **list, short pathid, long children, short value);
KIV_EXPORT void path_settemp_children(t_pathlink **list, short pathid, long recursive, short value);
KIV_EXPORT t_pathlink **path_namedlist(long kind);

/* Folder walks: depth first, entering only plain folders (never packages,
   symbolic links or names starting with '.'). The callback answers nonzero
   to walk into the subfolder it was given. */
typedef long (*path_walkfn)(void *arg, t_pathobject *sub, short root, short parent);
KIV_EXPORT void path_getsubdirectories(t_pathobject *record, path_walkfn fn, void *arg, short root);
KIV_EXPORT void path_eachdo(short pathid, path_walkfn fn, void *arg, short root);

/* The skip list of folder names that walks do not enter while it is on. */
KIV_EXPORT void path_addtoskiplist(const char *name);
KIV_EXPORT long path_checkskiplist(const char *name);
KIV_EXPORT void path_enableskiplist(long on);

/* Printing and the current-context search path. */
KIV_EXPORT void path_printlist(t_pathlink **list);
KIV_EXPORT char **path_tobuffer(t_pathlink **list);
KIV_EXPORT long path_getsearchpath_forcontext(long *count, short **ids);
KIV_EXPORT void path_setpermanent(void);
KIV_EXPORT void path_saveprefpaths(void);
KIV_EXPORT long path_setactionpath(void);
KIV_EXPORT void path_buildpackages(void);

/* Well-known folders. */
KIV_EXPORT short path_getapppath(void);
KIV_EXPORT short path_getsupportpath(void);
KIV_EXPORT short path_contentspath(void);
KIV_EXPORT const char *path_getsupportname(void);
/* The fixed name of the volume that holds "/": canonical names start "Root:/". */
KIV_EXPORT const char *path_getbootvolume(void);

/* Start-up of path ids and the search path; the kernel start-up calls it once. */
KIV_EXPORT void path_init(void);

KIV_END_C

#endif
