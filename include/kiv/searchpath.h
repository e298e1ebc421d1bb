/* User search folders, named folders and the path messages. The user table
   holds numbered rows (from 1) of path, label ("<none>" when empty) and flags
   (1 = with subfolders); "setsearchpath" and "sethelppath" fill it and the
   search and help lists. Folders of the application are found by name.
   Main thread. */
#ifndef KIV_SEARCHPATH_H
#define KIV_SEARCHPATH_H

#include "kiv/path.h"

KIV_BEGIN_C

KIV_EXPORT long path_expandsearchnames(long row);
KIV_EXPORT long path_getsearchcount(void);
KIV_EXPORT void path_setprefstring(long kind, long row, symbol *path, long flags, symbol *label,
                                   long ignored);
KIV_EXPORT long path_getprefstring(long kind, long row, symbol **out);
KIV_EXPORT void path_getpreflabel(long ignored, long row, symbol **out);
KIV_EXPORT void path_getprefflags(long ignored, long row, long *out);
KIV_EXPORT long path_getprefsize(long kind);
KIV_EXPORT void path_setsearchpath(symbol *s, long argc, atom *argv); /* "setsearchpath" */
/* The same row without its subfolders ("setsearchpath_nonrecursive"). */
KIV_EXPORT void path_setsearchpath_nonrecursive(symbol *s, long argc, atom *argv);
KIV_EXPORT void path_sethelppath(symbol *s, long argc, atom *argv);   /* "sethelppath" */
KIV_EXPORT void path_addfolders(long argc, atom *argv);

KIV_EXPORT long path_sysnameinpath(const char *name, short *pathid);
KIV_EXPORT long path_nameinpath(const char *name, short parent, short *pathid);
KIV_EXPORT long nameinpath(const char *name, short *pathid);
KIV_EXPORT void path_printnamed(const char *name);
KIV_EXPORT void path_printpaths(void);                 /* "paths" */
KIV_EXPORT void path_sendapppath(symbol *receiver);    /* "sendapppath" */
KIV_EXPORT void path_pathtest(symbol *name);           /* "pathtest" */

KIV_END_C

#endif
