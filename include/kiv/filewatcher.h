/* File watchers: tell an owner when a file or a folder changes on disk. Every
   burst of changes becomes one call of the owner's "filechanged" method
   (owner, name, path id), one second after the last change, on the main
   thread through the low-priority queue. A file watcher calls only when the
   file's modification time (to the nanosecond) or size changed; a folder
   watcher calls on every burst. Changes are noticed on a thread of our own;
   it only moves the pending update on. Make, start, stop and free on the main
   thread. */
#ifndef KIV_FILEWATCHER_H
#define KIV_FILEWATCHER_H

#include <stdint.h>

#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _filewatcher {
  object ob;
  object *owner;    /* receives "filechanged" */
  short path;       /* the folder, or the watched folder itself */
  char name[2048];  /* the watched file; empty when a folder is watched */
  int64_t moddate;  /* last modification date seen (seconds since 1970) */
  int64_t modnsec;  /* and its nanoseconds */
  int64_t size;     /* and the file's size */
  t_qelem *update;  /* runs the update on the main thread */
  int subscription; /* the folder's watch, or -1 */
  int64_t
      due; /* when the pending update runs (steady ns), 0 for none; the source's lock guards it */
  char started;
} t_filewatcher;

/* A watcher, not started, or null. A name that names a folder watches that
   folder; an empty name watches the folder of the path id. */
KIV_EXPORT t_filewatcher *filewatcher_new(object *owner, short path, const char *name);
KIV_EXPORT void filewatcher_start(t_filewatcher *x);
KIV_EXPORT void filewatcher_stop(t_filewatcher *x);
/* Registers the "filewatcher" class (the first watcher made does it too);
   later calls do nothing. */
KIV_EXPORT void filewatcher_initclass(void);

KIV_END_C

#endif
