/* The toolfile: a byte stream over a file (read, or created and written)
   or over a copy of a memory handle (read), for code that reads or writes
   a file a byte or a block at a time: the older binary document format,
   whole-file text reading, and externals. A stream belongs to one thread;
   toolfile_free flushes, closes and frees it. */
#ifndef KIV_TOOLFILE_H
#define KIV_TOOLFILE_H

#include <stdint.h>

#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct toolfile t_toolfile;

/* Opens the file for reading (type 0), or creates it empty for writing
   (a four-character type); the name is looked for in the folder of the
   path id (0: the name as given). Null when that fails; the code is then in
   the last-error value. */
KIV_EXPORT t_toolfile *toolfile_new(const char *name, short path, uint32_t type);
/* A reader over a copy of the first size bytes of the handle; null for a
   null handle or a negative size. */
KIV_EXPORT t_toolfile *toolfile_fromhandle(t_handle h, long size);
/* Flushes, closes and frees; the stream's error code (0 when all went
   well). */
KIV_EXPORT long toolfile_free(t_toolfile *f);

/* The next byte, 0 to 255, or -1 at the end or on an error. */
KIV_EXPORT long toolfile_getc(t_toolfile *f);
/* Reads up to count bytes; the number read. */
KIV_EXPORT long toolfile_fread(t_toolfile *f, char *buffer, long count);
/* 0, or -1 when writing failed (the error is kept). */
KIV_EXPORT long toolfile_putc(t_toolfile *f, long byte);
/* Writes up to count bytes, stopping at a failure; the number written. */
KIV_EXPORT long toolfile_fwrite(t_toolfile *f, const char *bytes, long count);
/* Moves to the byte position from the start; 0, or -1. */
KIV_EXPORT long toolfile_seek(t_toolfile *f, int64_t position);
/* The length of the file or of the memory data. */
KIV_EXPORT int64_t toolfile_length(t_toolfile *f);
/* The stream's last error code, 0 when none. */
KIV_EXPORT long toolfile_error(t_toolfile *f);
/* Keeps the older binary format's header value; 0 when it is 2 or 3, else
   1. */
KIV_EXPORT long toolfile_check(t_toolfile *f, long value);
/* Reads a file stream whole into memory and closes the file; it reads from
   memory afterwards. */
KIV_EXPORT void toolfile_burp(t_toolfile *f);
/* The last error code of a toolfile call that returned none of its own (a
   failed creation or opening). */
KIV_EXPORT long toolfile_lasterror(void);

KIV_END_C

#endif
