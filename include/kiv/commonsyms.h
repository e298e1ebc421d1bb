/* The common symbols: one block of a leading word and 1454 symbols, made
   with the library, in a fixed order that externals are built against (the
   rows of kiv/commonsyms_table.inc, in order, are that binary interface: add
   rows at the end only). Fetch the block with common_symbols_gettable; the
   _sym_ macros read the process-wide block _common_symbols. Read-only; no
   lock. */
#ifndef KIV_COMMONSYMS_H
#define KIV_COMMONSYMS_H

#include <stddef.h>
#include <stdint.h>

#include "kiv/symbol.h"

KIV_BEGIN_C

/* Names that are not identifiers have descriptive fields: "," s_comma, "-"
   s_dash, ";" s_semicolon, " " s_space, "<default>" s_bracket_default,
   "<none>" s_bracket_none, the empty name s_nothing, "#B" s_pound_B, "Sans
   Serif" s_Sans_Serif, and '-' becomes '_' ("utf-8" s_utf_8). A name that
   stands twice has its second field numbered (s_delete2, s_lines2, s_insert2). */
typedef struct _common_symbols_table {
  int64_t leading; /* always 500; nothing reads it */
#define COMMON_SYMBOL(field, text) symbol *field;
#include "kiv/commonsyms_table.inc"
#undef COMMON_SYMBOL
} t_common_symbols_table;

#define COMMON_SYMBOLS_COUNT 1454

KIV_STATIC_ASSERT(sizeof(t_common_symbols_table) == 1455 * 8, "leading word + 1454 symbols");
KIV_STATIC_ASSERT(offsetof(t_common_symbols_table, s__preset) == 1 * 8, "word 1 is _preset");
KIV_STATIC_ASSERT(offsetof(t_common_symbols_table, s_delete) == 269 * 8, "word 269");
KIV_STATIC_ASSERT(offsetof(t_common_symbols_table, s_delete2) == 270 * 8, "word 270");
KIV_STATIC_ASSERT(offsetof(t_common_symbols_table, s_space) == 164 * 8, "word 164");
KIV_STATIC_ASSERT(offsetof(t_common_symbols_table, s_nothing) == 921 * 8, "word 921");
KIV_STATIC_ASSERT(offsetof(t_common_symbols_table, s_Sans_Serif) == 1454 * 8, "word 1454");

/* Made with the library: never null. */
KIV_EXPORT extern t_common_symbols_table *_common_symbols;

/* The block; safe before kernel start-up. */
KIV_EXPORT t_common_symbols_table *common_symbols_gettable(void);

/* The access macros, _sym_<name> for the field s_<name>: one per row of
   the table file, written by the build from it. */
#include "kiv/commonsyms_macros.h"

KIV_END_C

#endif
