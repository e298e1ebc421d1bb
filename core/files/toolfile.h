// The byte stream under the old binary format and whole-file text reading: a
// buffered reader or writer over a file, or a reader over memory. This is the
// least form the message buffers need; the toolfile object of the built-in
// objects will take its place. Folder ids are not resolved yet: a name is
// used as a file-system path. One stream belongs to one thread.
#pragma once

#include "kiv/sysmem.h"

#include <cstdint>

typedef struct toolfile t_toolfile;

// File types for creation.
constexpr uint32_t TOOLFILE_TYPE_TEXT = 0x54455854;    // 'TEXT'
constexpr uint32_t TOOLFILE_TYPE_BINARY = 0x6B697662;  // 'kivb'

// Error codes callers test: end of file, file not found, I/O, permission,
// disk full.
constexpr long TOOLFILE_EOFERR = -39;
constexpr long TOOLFILE_FNFERR = -43;
constexpr long TOOLFILE_IOERR = -36;
constexpr long TOOLFILE_PERMERR = -54;
constexpr long TOOLFILE_DSKFULERR = -34;

// Opens name for reading (type 0) or creates it empty for writing; null when
// that fails, the code then in toolfile_lasterror.
t_toolfile *toolfile_new(const char *name, short path, uint32_t type);
// A reader over a copy of the first size bytes of the handle.
t_toolfile *toolfile_fromhandle(t_handle h, long size);
// Flushes, closes and frees; the stream's error code (0 when all went well).
long toolfile_free(t_toolfile *f);

long toolfile_getc(t_toolfile *f);  // 0 to 255, or -1 at the end or on an error
long toolfile_fread(t_toolfile *f, char *buffer, long count);
long toolfile_putc(t_toolfile *f, long byte);  // 0, or -1 when writing failed
long toolfile_fwrite(t_toolfile *f, const char *bytes, long count);
long toolfile_seek(t_toolfile *f, int64_t position);
int64_t toolfile_length(t_toolfile *f);
long toolfile_error(t_toolfile *f);
// Keeps the binary header value; non-zero unless it is 2 or 3.
long toolfile_check(t_toolfile *f, long value);
// Reads a file stream whole into memory; it reads from memory afterwards.
void toolfile_burp(t_toolfile *f);

// The last error code of a file operation that returned none of its own.
long toolfile_lasterror();
// The error code for an errno value.
long toolfile_errorcode(int err);
