/* Symbols: one record per distinct text, made only by gensym, never freed and
   never moved, so names are compared by identity everywhere. A symbol's thing
   slot binds an object (or, for a few system symbols, other data) to the name.
   gensym is callable from any thread; lookups take no lock, only the creation
   of a new record takes the symbol mutex. */
#ifndef KIV_SYMBOL_H
#define KIV_SYMBOL_H

#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* The record externals see. Records made at run time carry the table's hash
   and their text after these two fields; built-in records have only these two. */
struct symbol {
  const char *name; /* NUL-terminated, owned by the table, never changes */
  object *thing;    /* null when nothing is bound; the table never writes it after creation */
};

KIV_STATIC_ASSERT(sizeof(struct symbol) == 16, "symbol record is two words");
KIV_STATIC_ASSERT(offsetof(struct symbol, name) == 0, "symbol name comes first");
KIV_STATIC_ASSERT(offsetof(struct symbol, thing) == 8, "symbol thing comes second");

/* The symbol for the text, made when it does not exist yet. Texts of 32768
   characters or more stand for their first 32767. Null only when the table
   cannot get memory. */
KIV_EXPORT symbol *gensym(const char *name);

/* The "---" context: while the substitution is on, a name that begins with
   exactly three dashes has them replaced by the three context digits. */
KIV_EXPORT void utils_setcontext(void *x, long n);
KIV_EXPORT long utils_usecontext(long flag);
KIV_EXPORT long utils_contextinuse(void);
KIV_EXPORT long utils_getcontextnumber(void);

/* Kept for old callers: the table and the common symbols exist as soon as
   the library is loaded, so this does nothing. */
KIV_EXPORT void mess_init(void);
/* Kept for old callers: the symbol table lives as long as the process. */
KIV_EXPORT void mess_free(void);

/* Posts "%lld static symbols" with the static count (1973) and returns that
   count plus the number of symbols made at run time. */
KIV_EXPORT long long symtab_total(void);

/* Writes statistics of the run-time symbols to the system log, by the 32749
   chains of a hash of at most eight characters. */
KIV_EXPORT void sym_hash_stats(long small, long large, long verbose);

KIV_END_C

#ifdef __cplusplus
/* The symbol for the text: gensym, short, for C++ sources. */
inline symbol *S(const char *name) { return gensym(name); }
#endif

#endif
