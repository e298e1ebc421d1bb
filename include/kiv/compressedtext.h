/* Compressed patcher text: bytes compressed as a zlib stream and written in a
   64-character alphabet, framed by marker lines inside HTML preformatted-code
   tags, the form the clipboard offers a patcher's JSON in and signed text
   wraps its payload in. The headless form is the payload text alone. Any
   thread; nothing is shared. */
#ifndef KIV_COMPRESSEDTEXT_H
#define KIV_COMPRESSEDTEXT_H

#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Writes the framed text of the bytes into the handle, 0-terminated; 0. */
KIV_EXPORT t_max_err compression_compressjson(const char *bytes, long length, t_handle out);
/* The uncompressed bytes, 0-terminated, in the handle: 0; -1 when the text
   has no begin marker, its data is corrupt or cut short, or memory runs out;
   the handle then holds the empty text. Line breaks, spaces and anything
   outside the alphabet between the markers are ignored. */
KIV_EXPORT t_max_err compression_decompressjson(const char *text, long length, t_handle out);
/* 1 when the text holds a begin marker, else 0. */
KIV_EXPORT long compression_istextcompressedjson(const char *text, long length);
/* The payload text alone: no markers, no line breaks. */
KIV_EXPORT t_max_err compression_compressjson_headless(const char *bytes, long length,
                                                       t_handle out);
KIV_EXPORT t_max_err compression_decompressjson_headless(const char *text, long length,
                                                         t_handle out);

KIV_END_C

#endif
