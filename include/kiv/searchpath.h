/* User search folders, named folders and the path messages. The user table
   holds numbered rows (from 1) of path, label ("<none>" when empty) and flags
   (1 = with subfolders); "setsearchpath" and "sethelppath" fill it and the
   search and help lists. Folders of the application are found by name.
   Main thread. */
#ifndef KIV_SEARCHPATH_H
#define KIV_SEARCHPATH_H

#include "kiv/path.h"

KIV_BEGIN_C

/* The user table's row for row, growing the table to hold it; a negative
   row asks for the first empty row (made when none is). 0 for row 0, which
   is not a row. */
KIV_EXPORT long path_expandsearchnames(long row);
/* The number of rows of the user table. */
KIV_EXPORT long path_getsearchcount(void);
/* Stores the folder, flags and label in the row of the search table, or the
   help folder; nothing for row 0 or another kind. */
KIV_EXPORT void path_setprefstring(long kind, long row, symbol *path, long flags, symbol *label,
                                   long ignored);
/* The row's folder (search), the help folder or "kiv-startup" into *out; 0,
   or 1 with *out "<none>" when empty or of another kind (1 for a null out). */
KIV_EXPORT long path_getprefstring(long kind, long row, symbol **out);
/* The row's label and flags. */
KIV_EXPORT void path_getpreflabel(long ignored, long row, symbol **out);
KIV_EXPORT void path_getprefflags(long ignored, long row, long *out);
/* The number of rows up to the last one in use (at least 1); 1 for any kind
   but the search table. */
KIV_EXPORT long path_getprefsize(long kind);
KIV_EXPORT void path_setsearchpath(symbol *s, long argc, atom *argv); /* "setsearchpath" */
/* The same row without its subfolders ("setsearchpath_nonrecursive"). */
KIV_EXPORT void path_setsearchpath_nonrecursive(symbol *s, long argc, atom *argv);
KIV_EXPORT void path_sethelppath(symbol *s, long argc, atom *argv); /* "sethelppath" */
KIV_EXPORT void path_addfolders(long argc, atom *argv);

/* The path id of the application's folder of that name (support folder,
   application folder, "support" subfolders, then the search list); 0, or -1
   when there is none. */
KIV_EXPORT long path_sysnameinpath(const char *name, short *pathid);
/* The path id of the search-list folder of that name inside (or being)
   parent; 0, or -1 when there is none. */
KIV_EXPORT long path_nameinpath(const char *name, short parent, short *pathid);
/* The path id of the search-list folder of that name; 0, or -1 when none. */
KIV_EXPORT long nameinpath(const char *name, short *pathid);
/* Posts the full name of the application folder of that name, or
   " <no named path>". */
KIV_EXPORT void path_printnamed(const char *name);
KIV_EXPORT void path_printpaths(void);              /* "paths" */
KIV_EXPORT void path_sendapppath(symbol *receiver); /* "sendapppath" */
KIV_EXPORT void path_pathtest(symbol *name);        /* "pathtest" */

KIV_END_C

#endif
