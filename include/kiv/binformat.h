/* The old binary patcher format ("kivb"): a 4-byte little-endian header (2
   or 3), then atoms, each a tag byte (kind in the high four bits, a small
   number in the low four) and its data, with symbols written once and then
   referred to by number. One reader and one writer at a time, process-wide,
   on the main thread. Streams are the byte streams of the built-in objects,
   passed here as untyped pointers. */
#ifndef KIV_BINFORMAT_H
#define KIV_BINFORMAT_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Header checks: the flag is 1 unless the fourth byte is 1 (an older format
   that is not read). */
KIV_EXPORT long bf_newformat(const char *name, short path, long *flag);
KIV_EXPORT void *bf_chktype(const char *name, short path, long *flag);

/* Reading: 0 after a good header (the reader takes the stream), else 1. */
KIV_EXPORT long bf_openfromtoolfile(void *stream, long binary);
/* 0 with the atom filled, or -1 with type 0 at the end or on bad data. */
KIV_EXPORT long bf_getatom(atom *a);
KIV_EXPORT void bf_closeread(void);

/* Whole documents, evaluated as messages; the object made, or null. */
KIV_EXPORT void *bf_fastload(const char *name, short path, long binary, short argc, atom *argv);
KIV_EXPORT void *bf_singlefast(char **h, long size, short argc, atom *argv);

/* Writing: 0, or 1 after "%s: error %d creating file". */
KIV_EXPORT long bf_opentowrite(const char *name, short path, long binary);
KIV_EXPORT void bf_putatom(const atom *a);
/* The stream's error code, 0 when all went well. */
KIV_EXPORT long bf_closewrite(void);

KIV_END_C

#endif
