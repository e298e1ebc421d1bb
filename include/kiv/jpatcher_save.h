/* Saving a patcher to a file. Main thread only. */
#ifndef KIV_JPATCHER_SAVE_H
#define KIV_JPATCHER_SAVE_H

#include "kiv/filewatcher.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Writes the patcher's document (JSON) to the file: a new file replaces the
   old one only once it is written whole. Flags bit 0 saves the nearest
   enclosing patcher with a file instead of a sub-patcher without one. A
   top-level patcher (or a save over its own file) takes the file's name and
   path and becomes clean. 0, or an error code after the console line
   "jpatcher_saveto: error %d writing %s". */
KIV_EXPORT long jpatcher_saveto(object *patcher, object *view, const char *filename, short path,
                                long flags);
/* Sets the patcher's file identity: its path, its "filename" and its
   "name" (the file name without its suffix). */
KIV_EXPORT void jpatcher_filename(object *patcher, const char *filename, short path);
/* The watcher of the patcher's own file, paused while a save writes over
   that file (not owned; null forgets it). */
KIV_EXPORT void jpatcher_setfilewatcher(object *patcher, t_filewatcher *watcher);

KIV_END_C

#endif
