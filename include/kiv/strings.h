/* String helpers: bounded copies and formatting that always terminate their
   destination, ASCII case conversion and comparison, quoting of texts with
   white space, length-prefixed strings and a few special-purpose editors.
   All work on bytes. Only quotestring and OSTypeString keep state (one result
   buffer per thread); everything else may run anywhere. */
#ifndef KIV_STRINGS_H
#define KIV_STRINGS_H

#include <stdarg.h>
#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* Bounded copying and formatting. Each writes at most size bytes, the
   terminating zero included, and always terminates when it writes at all. */
KIV_EXPORT char *strncpy_zero(char *dst, const char *src, long size);
KIV_EXPORT char *strncat_zero(char *dst, const char *src, long size);
/* The result is the length the whole text would have (negative on an
   encoding error); 0 and nothing written for size 0. */
KIV_EXPORT int snprintf_zero(char *dst, size_t size, const char *fmt, ...) KIV_PRINTF(3, 4);
KIV_EXPORT int vsnprintf_zero(char *dst, size_t size, const char *fmt, va_list args);

/* A copy from sysmem_newptr, released by freestring. */
KIV_EXPORT char *newstr(const char *s);
KIV_EXPORT void freestring(char *s);

/* ASCII case. */
KIV_EXPORT char char_tolower(char c);
KIV_EXPORT char char_toupper(char c);
KIV_EXPORT void upper_string(char *s);
KIV_EXPORT void lower_string(char *s);
/* -1, 0 or 1, ignoring ASCII case; a proper prefix sorts first. */
KIV_EXPORT long stringcasecmp(const char *a, const char *b);

/* The text itself, or the text in double quotes (in a shared 2048-byte
   buffer) when it holds white space. */
KIV_EXPORT char *quotestring(const char *s);
/* Writes the text, quoted as the escape flag asks, into a destination the
   caller sized: the text, 6 quoting characters and the zero. Returns the
   copied text inside the destination, past any opening quotes. */
KIV_EXPORT char *quotestring_copy(const char *s, char *dst, long escape);

/* Length-prefixed strings: one length byte, then the characters. */
KIV_EXPORT void ctopcpy(unsigned char *dst, const char *src);
KIV_EXPORT long ptoccpy(char *dst, const unsigned char *src);
KIV_EXPORT void pstrcpy(const unsigned char *src, unsigned char *dst); /* source first */

/* "[name]" and "[[name]]" become "name". */
KIV_EXPORT void debracket(char *s);
/* Removes trailing '0' characters, keeping the first character. */
KIV_EXPORT void truncate_zeros(char *s);
/* A new string (sysmem_freeptr) in which every "_" and "%" is written
   "[_]" and "[%]", so it matches only itself in an SQL LIKE pattern. */
KIV_EXPORT char *sql_escapelike(const char *s);
/* The four-character code as text, most significant byte first, in a shared
   5-byte buffer. */
KIV_EXPORT char *OSTypeString(uint32_t type);
/* At most 199 characters to the debug output (standard error). */
KIV_EXPORT void debug_printf(const char *fmt, ...) KIV_PRINTF(1, 2);

KIV_END_C

#endif
