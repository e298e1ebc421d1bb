/* File handles: every file read and write goes through a sysfile handle. A
   handle reads and writes an open file (a descriptor), a window inside one (a
   subfile: an entry of a collective), or a block of memory treated as a file.
   On top of the raw calls: whole-file reads, copies between handles, and the
   text reader and writer that convert line breaks and character sets. A
   handle is used by one thread at a time; nothing here posts to the console.
   Results: 0, a file error number (kiv/errors.h, KIV_FILEERR_EOF = -39 for a read
   at the end), or -1 for the family's own failures. */
#ifndef KIV_SYSFILE_H
#define KIV_SYSFILE_H

#include <stdint.h>

#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct sysfile t_sysfile;
typedef t_sysfile *t_filehandle;

/* Flags of a handle. */
enum {
  SYSFILE_SUBFILE = 0x1,         /* sees only start..start+size of its file */
  SYSFILE_RESOURCE_HANDLE = 0x4, /* kept for callers; released like a handle */
  SYSFILE_RESOURCE_FILE = 0x8,   /* kept for callers; nothing to close */
  SYSFILE_BORROWED = 0x10,       /* closing leaves the descriptor open */
  SYSFILE_CALLER_MEMORY = 0x20,  /* set by sysfile_openhandle: not freed on close */
  SYSFILE_POINTER_MEMORY = 0x40, /* set by sysfile_openptrsize */
  SYSFILE_WRITABLE = 0x80,       /* the memory file may be written */
  SYSFILE_GROWS = 0x100,         /* writes past the end grow it; cut to size on close */
  SYSFILE_FREE_MEMORY = 0x200,   /* free the block on close even though it is the caller's */
  SYSFILE_KEEP_MEMORY = 0x400    /* leave the block entirely alone on close */
};

/* Position modes of sysfile_setpos. */
enum { SYSFILE_ATMARK = 0, SYSFILE_FROMSTART = 1, SYSFILE_FROMLEOF = 2, SYSFILE_FROMMARK = 3 };

/* Text flags of the text reader and writer. When several break bits are set
   the lowest wins; other bits without a break bit give "\n". */
enum {
  TEXT_LB_NATIVE = 0x1, /* "\n" */
  TEXT_LB_MAC = 0x2,    /* "\r" */
  TEXT_LB_PC = 0x4,     /* "\r\n" */
  TEXT_LB_UNIX = 0x8,   /* "\n" */
  TEXT_LB_MASK = 0xF,
  TEXT_ENCODING_USE_FILE = 0x100, /* reader: keep the file's character set */
  TEXT_NULL_TERMINATE = 0x200     /* reader: end the text with one zero byte */
};

/* Permissions for the openers of the file layer. */
enum { READ_PERM = 1, WRITE_PERM = 2, READWRITE_PERM = 3 };

/* Memory files. */
KIV_EXPORT long sysfile_openhandle(char **h, long flags, t_filehandle *fh);
KIV_EXPORT long sysfile_openptrsize(char *p, uint64_t length, long flags, t_filehandle *fh);
KIV_EXPORT long sysfile_subfile(t_filehandle fh, uint64_t start, uint64_t size);
KIV_EXPORT long sysfile_setobject(t_filehandle fh, object *owner);

/* Raw access. Counts are in/out: bytes asked for, bytes done. */
KIV_EXPORT long sysfile_read(t_filehandle fh, uint64_t *count, void *buf);
KIV_EXPORT long sysfile_write(t_filehandle fh, uint64_t *count, const void *buf);
KIV_EXPORT long sysfile_getpos(t_filehandle fh, uint64_t *pos);
KIV_EXPORT long sysfile_setpos(t_filehandle fh, long mode, int64_t offset);
KIV_EXPORT long sysfile_geteof(t_filehandle fh, uint64_t *length);
KIV_EXPORT long sysfile_seteof(t_filehandle fh, uint64_t length);
KIV_EXPORT long sysfile_close(t_filehandle fh);

/* Reads and writes that keep the data out of the system's file cache; used by
   the asynchronous file worker. */
KIV_EXPORT long sysfile_readnocache(t_filehandle fh, uint64_t *count, void *buf);
KIV_EXPORT long sysfile_writenocache(t_filehandle fh, uint64_t *count, const void *buf);

/* Whole files and copies. */
KIV_EXPORT long sysfile_readtoptr(t_filehandle fh, char **ptr);
KIV_EXPORT long sysfile_readtohandle(t_filehandle fh, char ***h);
/* Copies count bytes (0: to the end of the source) from the source's
   position to the destination's, then ends the destination there. Stops at
   the end of the source; answers the first read or write error. */
KIV_EXPORT long sysfile_spoolcopy(t_filehandle src, t_filehandle dst, uint64_t count);
KIV_EXPORT long sysfile_readtextfile(t_filehandle fh, char **h, uint64_t maxlen, long flags);
KIV_EXPORT long sysfile_writetextfile(t_filehandle fh, char **h, long flags);

/* Files by native (POSIX) path, for the file layer and for code that has no
   path id. Permission as above; READWRITE_PERM and WRITE_PERM create a missing
   file only through sysfile_createnative. */
KIV_EXPORT long sysfile_opennative(const char *posixpath, short permission, t_filehandle *fh);
KIV_EXPORT long sysfile_createnative(const char *posixpath, t_filehandle *fh);
/* Wraps an open descriptor; with SYSFILE_BORROWED in flags closing leaves it open. */
KIV_EXPORT long sysfile_openfd(int fd, long flags, t_filehandle *fh);
/* The descriptor of a file handle, -1 for a memory file. */
KIV_EXPORT int sysfile_getfd(t_filehandle fh);

KIV_END_C

#endif
