/* Workspace recovery: per open patcher, a small dictionary of state that is
   not in its file ("kivworkspacedata-<key>"), kept by one recovery object per
   process and written at quit to "kivworkspace-<pid>.txt" in the
   preferences folder, so that a later run can give it back. A later run
   adopts the newest recovery file of a process that quit or is gone. Main
   thread only. */
#ifndef KIV_WORKSPACE_H
#define KIV_WORKSPACE_H

#include "kiv/dictionary.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _kivworkspace t_kivworkspace;

/* The recovery object, made on first use and kept in the "kiv" receiver's
   extension under "workspace"; null when it cannot be made. */
KIV_EXPORT t_kivworkspace *kivworkspace_get(void);
/* Frees the recovery object (deleting this process's recovery file when
   "restorewindows" is off). */
KIV_EXPORT void kivworkspace_destroy(void);

/* Whether a recovery dictionary is being applied; *show (when given)
   receives the show flag. */
KIV_EXPORT long kivworkspace_isrestoring(t_kivworkspace *x, char *show);
KIV_EXPORT void kivworkspace_setrestoring(t_kivworkspace *x, long on);

/* The key's stored dictionary (not a copy) in *d; 0, -1 without d, or the
   lookup's error. */
KIV_EXPORT long kivworkspace_getdata(t_kivworkspace *x, symbol *key, t_dictionary **d);
/* Stores the dictionary (the workspace takes it) under the key; the
   recovery file is written soon after, on the main thread. */
KIV_EXPORT void kivworkspace_setdata(t_kivworkspace *x, symbol *key, t_dictionary *d);
KIV_EXPORT void kivworkspace_removedata(t_kivworkspace *x, symbol *key);

KIV_EXPORT long kivworkspace_istracked(t_kivworkspace *x, object *patcher);
KIV_EXPORT void kivworkspace_trackpatcher(t_kivworkspace *x, object *patcher);
KIV_EXPORT long kivworkspace_untrackpatcher(t_kivworkspace *x, object *patcher);
KIV_EXPORT void kivworkspace_patcherfreed(t_kivworkspace *x, object *patcher);
KIV_EXPORT void kivworkspace_notifychange(t_kivworkspace *x, object *patcher);

/* The quit sequence: begin keeps a copy of the recovery dictionary; commit
   writes that copy (marked "workspace_did_quit" 1) to this process's
   recovery file; cancel drops it. */
KIV_EXPORT void kivworkspace_quitbegin(t_kivworkspace *x);
KIV_EXPORT void kivworkspace_quitcommit(t_kivworkspace *x);
KIV_EXPORT void kivworkspace_quitcancel(t_kivworkspace *x);

/* Writes the dictionary as JSON to this process's recovery file; 0 or -1. */
KIV_EXPORT long kivworkspace_write(t_kivworkspace *x, t_dictionary *d);
/* The preferences folder and this process's recovery file name (at least
   2048 bytes). */
KIV_EXPORT void kivworkspace_filename(t_kivworkspace *x, short *path, char *name);
/* Whether another process's recovery file may be taken over: it says its
   process quit, or that process no longer runs. */
KIV_EXPORT long kivworkspace_fileisstale(t_kivworkspace *x, short path, const char *name);
/* Takes over the newest stale recovery file as this process's own, deleting
   the older stale ones; 1 when one was taken, else 0. */
KIV_EXPORT long kivworkspace_adopt(t_kivworkspace *x);

KIV_END_C

#endif
