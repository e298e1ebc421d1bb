/* Collectives: one file (type 'kv@c', extension ".kvf") holding a patcher and
   everything it needs as named entries. The file is chunks: a 4-byte type, a
   32-bit big-endian size counting the 8 header bytes, then the data. At 0 a
   'kv@c' chunk whose data is the 64-bit offset of the directory, then the
   entries' bytes, then a 'dlst' chunk of one 'dire' chunk per entry. An open
   collective is a read-only volume: a positive path id from 10 upward whose
   entries are found and opened by name, without regard to case.
   Main thread only. */
#ifndef KIV_COLLECTIVE_H
#define KIV_COLLECTIVE_H

#include "kiv/filetypes.h"
#include "kiv/sysfile.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Entry flags. */
enum {
  XPCENTRY_FLAG_OPEN = 1,         /* opened when the collective loads */
  XPCENTRY_FLAG_RESOURCE = 2,     /* a resource; never found by name */
  XPCENTRY_FLAG_RESFORK = 4,      /* of the older resource-fork form */
  XPCENTRY_FLAG_MAIN = 16,        /* found when no name is given */
  XPCENTRY_FLAG_LOWPRIORITY = 32, /* the copy on disk is preferred */
};

typedef struct _xpcoll t_xpcoll;

/* One directory entry, owned by its collective. */
typedef struct _xpcentry {
  t_xpcoll *collective;
  symbol *name;       /* as written */
  symbol *lookupname; /* lower-cased */
  uint32_t offset;
  uint32_t size;
  t_fourcc type;
  t_fourcc rsrctype;
  long rsrcid;
  symbol *rsrcname;
  long flags;
  long version;
  symbol *author;
  t_fourcc creator;
  long creatorversion;
  long compression;
  long checksum;
  symbol *decryptor;
  long moddate; /* seconds since 1970 */
  /* Merge state: the copy of the same name on disk as xpcoll_initmerge last
     found it (path 0: none) and the action chosen for the entry. */
  short diskpath;
  long diskmoddate;
  uint64_t disksize;
  long mergeaction; /* XPCENTRY_MERGE_... */
} t_xpcentry;

/* How an entry compares with the copy on disk (xpcentry_mergestate). */
enum {
  XPCENTRY_STATE_NODISKCOPY = 1,
  XPCENTRY_STATE_COLLECTIVENEWER = 2,
  XPCENTRY_STATE_DISKNEWER = 3,
  XPCENTRY_STATE_SIZEDIFFERS = 4, /* same date */
  XPCENTRY_STATE_SAME = 5,
};
/* What a merge does with an entry. */
enum {
  XPCENTRY_MERGE_UNKNOWN = 0,
  XPCENTRY_MERGE_NOTHING = 1,
  XPCENTRY_MERGE_USECOLLECTIVE = 2,
  XPCENTRY_MERGE_USEDISK = 3,
};

/* Writing: a new file (0, or -1 reported) or an open handle emptied; entries
   appended; the directory written and the file closed by endwrite. */
/* Traces the reading of every collective's directory on the system console
   while on. */
KIV_EXPORT void xpcoll_setdebug(long on);
KIV_EXPORT long xpcoll_beginwrite(const char *filename, short path, t_xpcoll **out);
KIV_EXPORT long xpcoll_beginwritetofilehandle(const char *filename, short path, t_filehandle fh,
                                              t_xpcoll **out);
/* The new entry, or null. A resource type gives the entry the resource flag. */
KIV_EXPORT t_xpcentry *xpcoll_addhandle(t_xpcoll *x, t_handle h, const char *name, t_fourcc type,
                                        t_fourcc rsrctype, long rsrcid, long flags, long moddate);
KIV_EXPORT t_xpcentry *xpcoll_addfilehandle(t_xpcoll *x, const char *name, t_filehandle fh,
                                            t_fourcc type, long moddate, long flags);
/* A file's bytes as one entry: 0, or -1 when it cannot be read. Resource
   forks and external bundles are refused (-1, reported). */
KIV_EXPORT long xpcoll_addfile(t_xpcoll *x, const char *filename, const char *entryname, short path,
                               t_fourcc type, long moddate, long flags);
/* Writes the directory, closes the file and frees the record. */
KIV_EXPORT void xpcoll_endwrite(t_xpcoll *x);

/* Opening: the collective in that file (its directory read), registered as
   a volume; with the load flag its patchers open. Null (reported) on failure. */
KIV_EXPORT t_xpcoll *xpcoll_open(const char *filename, short path, t_fourcc type, long load,
                                 long argc, atom *argv);
/* The same on an open handle (the collective owns it from then on; on
   failure the caller keeps it). Types other than 'kv@c' make the whole file
   the only entry, flagged to open. */
KIV_EXPORT t_xpcoll *xpcoll_opensysfile(const char *name, t_fourcc type, t_filehandle fh, long load,
                                        long argc, atom *argv);
KIV_EXPORT void xpcoll_free(t_xpcoll *x);
KIV_EXPORT void xpcoll_reference(t_xpcoll *x);
/* One reference less; the last frees the collective. */
KIV_EXPORT void xpcoll_dereference(t_xpcoll *x);
KIV_EXPORT short xpcoll_getvol(t_xpcoll *x);
/* The open collective of that volume, or null. */
KIV_EXPORT t_xpcoll *xpcoll_fromvolid(short vol);
KIV_EXPORT long xpcoll_voltoname(short vol, char *name);
/* The number of entries, and the n-th (null past the end). */
KIV_EXPORT long xpcoll_countentries(t_xpcoll *x);
KIV_EXPORT t_xpcentry *xpcoll_getentry(t_xpcoll *x, long index);
/* 1 when an entry carries the low-priority flag (also the collective's
   message "haslowpriority"), else 0. */
KIV_EXPORT long xpcoll_haslowpriority(t_xpcoll *x);

/* Entries: by name ignoring case (null: the main entry), optionally by type
   (0: any); resource entries never match. */
KIV_EXPORT t_xpcentry *xpcoll_getnamedentry(t_xpcoll *x, const char *name);
KIV_EXPORT t_xpcentry *xpcoll_gettypenamedentry(t_xpcoll *x, const char *name, t_fourcc type);
/* A handle on the entry's bytes; the handle holds a reference on the
   collective until it closes. 0, or -1 (reported). */
KIV_EXPORT long xpcoll_openentry(t_xpcoll *x, t_xpcentry *e, t_filehandle *fh);
/* The named entry (null: the main entry) of the collective of that volume;
   with no such volume, the name found on the search path. 0 or -1. */
KIV_EXPORT long xpcoll_openfile(const char *name, short vol, t_filehandle *fh, short permission);
/* The entry by name in the collective of that volume (0: every open one);
   its type must be among the types (none: any). 0 with the volume, type and
   low-priority mark, else -1. */
KIV_EXPORT long xpcoll_filesearch(const char *name, short vol, short *outvol, t_fourcc *outtype,
                                  const t_fourcc *types, long count, long *lowpriority);
/* Opens the patchers: "init*" text entries first, then every entry flagged
   to open. */
KIV_EXPORT void xpcoll_load(t_xpcoll *x, long argc, atom *argv);
/* The open collective that has an entry of that name; else, with data, a
   new collective in memory whose only entry is a copy of the first size
   bytes under that name (typed by its extension). Null without data. A
   collective made so closes itself a minute after its last reference goes
   (xpcoll_reference cancels that). */
KIV_EXPORT t_xpcoll *xpcoll_fromnameddata(t_handle data, long size, const char *name);
/* Takes each patcher a load of the collective opens: called as
   fn(data, collective, patcher) in place of showing the patcher. A null
   function restores showing. */
typedef void (*t_xpcoll_clientcallback)(void *data, t_xpcoll *x, object *patcher);
KIV_EXPORT void xpcoll_setclientcallback(t_xpcoll *x, t_xpcoll_clientcallback fn, void *data);

/* File-usage reports, given to an object's "fileusage" method: each appends
   one message to "#CX" to the message buffer. addfile and addfiletype find a
   name given without a folder (path 0) on the search path (folder 0 when it
   is not found) and take the last component of any other. */
KIV_EXPORT void fileusage_makefolder(void *buffer, const char *name);
KIV_EXPORT void fileusage_copyfolder(void *buffer, const char *name, long value);
KIV_EXPORT void fileusage_addpathname(void *buffer, long value, const char *pathname);
KIV_EXPORT void fileusage_addfilename(void *buffer, long value, const char *filename);
KIV_EXPORT void fileusage_addfile(void *buffer, long value, const char *name, short path);
KIV_EXPORT void fileusage_addfiletype(void *buffer, long value, const char *name, short path,
                                      t_fourcc type);
/* The standalone builder's registration entries; they do nothing. */
KIV_EXPORT void appbuilder_register(void);
KIV_EXPORT void appbuilder_keyword(void);
/* Externals stored in a collective run only when the user allows it, once
   per collective file; headless, or when refused, -1 with a console line. */
KIV_EXPORT long xpcoll_extload(const char *name, symbol **classname, short vol);

/* Merging a collective with the files on disk. initmerge looks up, for each
   entry, the copy of its name and type on the search path (never inside a
   collective) and gives the entry its default action: the main entry
   (without option 1) and unchanged copies nothing, entries without a disk
   copy the collective's copy, low-priority entries whose copy differs
   nothing, other conflicts the collective's copy, unless the conflict's
   disk copy is as the last initmerge found it: then the action chosen for
   it stands. It answers bit 1 when an
   entry is low priority, bit 2 when such an entry has no disk copy. */
KIV_EXPORT long xpcoll_initmerge(t_xpcoll *x, long options);
KIV_EXPORT long xpcentry_mergestate(const t_xpcentry *e);
/* A conflict: a disk copy that differs (states 2, 3 and 4); unresolved
   while its action is unknown. */
KIV_EXPORT long xpcentry_isconflict(const t_xpcentry *e);
KIV_EXPORT long xpcentry_isunresolvedconflict(const t_xpcentry *e);
KIV_EXPORT long xpcentry_mergeaction(const t_xpcentry *e);
KIV_EXPORT void xpcentry_setmergeaction(t_xpcentry *e, long action);
/* Counted from the entries at each call, so a changed action is always
   counted. */
KIV_EXPORT long xpcoll_numconflicts(t_xpcoll *x);
KIV_EXPORT long xpcoll_numunresolvedconflicts(t_xpcoll *x);
KIV_EXPORT long xpcoll_nummergeaction(t_xpcoll *x, long action);
/* The n-th conflict (0-based) in entry order, or null. */
KIV_EXPORT t_xpcentry *xpcoll_getnthconflict(t_xpcoll *x, long n);

/* Whether an entry name may become a file name inside a target folder: not
   empty, not absolute, no "." or ".." component, no backslash. */
KIV_EXPORT long xpcoll_entrynameissafe(const char *name);

KIV_END_C

/* Loading the application's own collective is start-up's (kiv/startup.h);
   code outside the kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/startup.h"
#endif

#endif
