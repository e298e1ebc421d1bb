/* Character sets: conversion between UTF-8 and the encodings old documents,
   file names and outside text arrive in (through "charset_converter" objects
   over iconv), UTF-8 checks and walks, guessing the encoding of a buffer,
   UTF-16 with composed (NFC) normalisation, and percent-encoding for URL
   components. A converter belongs to one thread; the two shared Mac Roman
   converters are meant for the main thread. Everything else is stateless. */
#ifndef KIV_CHARSET_H
#define KIV_CHARSET_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _charset_converter t_charset_converter;

/* Makes the "charset_converter" class; later calls do nothing. Start-up. */
KIV_EXPORT void charset_init(void);

/* Converters between named encodings ("utf-8", "utf-16", "utf-16be",
   "utf-16le", "iso-8859-1", "us-ascii", "macroman", "ms-ansi", "shift_jis").
   convert: exactly the bytes given, into a new block (no terminator added). */
KIV_EXPORT t_charset_converter *charset_converter_new(symbol *src, symbol *dst);
KIV_EXPORT long charset_converter_convert(t_charset_converter *x, const char *in, long inbytes,
                                          char **out, long *outbytes);
/* As a converter made and freed for the call; the result is zero-terminated,
   the terminator counted in *outbytes. */
KIV_EXPORT long charset_convert(symbol *src, symbol *dst, const char *in, long inbytes, char **out,
                                long *outbytes);

/* Through the shared converters; a negative length takes the text up to and
   including its terminating zero. */
KIV_EXPORT char *charset_utf8tomacroman(const char *in, long inbytes, long *outbytes);
KIV_EXPORT char *charset_macromantoutf8(const char *in, long inbytes, long *outbytes);
KIV_EXPORT symbol *charset_macromantoutf8_sym(symbol *s);

/* UTF-8 checks and walks. A negative length ends at the first zero byte.
   utf8_offset walks forward up to the terminating zero; a negative offset
   walks back, and the caller's text must hold that many characters before
   the pointer given. */
KIV_EXPORT long charset_isvalidutf8(const char *bytes, long length, long *isascii);
KIV_EXPORT long charset_utf8_count(const char *text, long *bytecount);
KIV_EXPORT char *charset_utf8_offset(char *text, long charoffset, long *byteoffset);
KIV_EXPORT symbol *charset_whichencoding(const char *bytes, long length, long *isascii);

/* UTF-16 in the machine's byte order. Results are new blocks (sysmem). */
KIV_EXPORT unsigned short *charset_utf8tounicode(const char *text, long *outlength);
KIV_EXPORT char *charset_unicodetoutf8(const unsigned short *units, long length, long *outsize);
KIV_EXPORT unsigned short *UTF8ToUnicode(const char *text, long *outlength);
KIV_EXPORT char *UnicodeToUTF8(const unsigned short *units, long length, long *outsize);

/* 1 with a new NFC copy of text when it holds any byte of 128 or above; 0
   and nothing made otherwise. */
KIV_EXPORT long kivstring_conform(const char *text, long length, char **out, long *outsize);

/* Percent-encodes a URL component: every byte outside A-Z a-z 0-9 - . _
   becomes %XX. dst holds 3 bytes per input byte plus one. */
KIV_EXPORT long kiv_urlencode(const char *src, char *dst);

KIV_END_C

#endif
