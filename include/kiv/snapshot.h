/* Snapshot files (".kivsnap", type 'kv@s'): one JSON dictionary holding a
   payload dictionary ("snapshot") and what it was taken from ("filetype",
   "version", "name", "origin", "type", "subtype", "snapshot_is_zipped").
   Readers and writers are objects freed with object_free. Readers never
   report. Main thread. */
#ifndef KIV_SNAPSHOT_H
#define KIV_SNAPSHOT_H

#include "kiv/dictionary.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _snapshotreader {
  object ob;
  t_dictionary *dictionary; /* the whole file, owned; null when unreadable */
  t_dictionary *snapshot;   /* the payload inside it, or null */
  symbol *filetype, *type, *subtype, *name, *origin; /* null when missing */
  int64_t version;
  int64_t zipped;
} t_snapshotreader;

typedef struct _snapshotwriter t_snapshotwriter;

/* A reader of that file; null when it cannot be opened. A file that is not
   a snapshot gives a reader whose fields are missing. */
KIV_EXPORT t_snapshotreader *snapshotreader_new(const char *filename, short path);
/* A reader of a deep copy of the dictionary. */
KIV_EXPORT t_snapshotreader *snapshotreader_new_fromdict(t_dictionary *d);
/* A reader of the file a path name, a name on the search path or that name
   with ".kivsnap" names; null when none is found (no name: null, the open
   dialog needs a window). */
KIV_EXPORT t_snapshotreader *snapshotreader_newfrompath(symbol *pathname);
/* A deep copy of the payload in *out (the caller's), or null; 0. */
KIV_EXPORT long snapshotreader_getsnapshot(t_snapshotreader *x, t_dictionary **out);

/* A writer; null when type or subtype is missing. */
KIV_EXPORT t_snapshotwriter *snapshotwriter_new(symbol *name, symbol *origin, const char *type,
                                                const char *subtype);
/* Replaces the payload with a deep copy of the dictionary. */
KIV_EXPORT void snapshotwriter_addpayload(t_snapshotwriter *x, t_dictionary *payload);
/* Writes the snapshot as JSON text to that file; 0, or the file error. */
KIV_EXPORT long snapshotwriter_saveto(t_snapshotwriter *x, const char *filename, short path);
/* A new copy of the assembled dictionary in *out (the caller's); 0 or -1. */
KIV_EXPORT long snapshotwriter_buildtodictionary(t_snapshotwriter *x, t_dictionary **out);

/* The file a snapshot is saved to: a path name (a file that need not exist
   yet), else the save dialog offering the name with ".kivsnap"; 0, or an
   error (a cancelled dialog, or no display). */
KIV_EXPORT long snapshotwriter_userpathtofilename(symbol *pathname, symbol *name, char *filename,
                                                  short *path);

KIV_END_C

#endif
