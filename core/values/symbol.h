// Kernel-internal parts of the symbol table: its sizes, the hash, lookup
// without creation, the port symbols and the text of a symbol that may be
// null. The exported layer is include/kiv/symbol.h.

#pragma once

#include "kiv/symbol.h"

#include <cstddef>
#include <cstdint>

// Built-in records (531 names, then the empty symbol); the count of static
// symbols symtab_total reports for them (callers and logs compare against
// that figure); and the chains of the short hash that lookupsym and the
// statistics number run-time names by.
constexpr int kSymbolBuiltinCount = 532;
constexpr uint64_t kSymbolStaticCount = 1973;
constexpr uint64_t kSymbolChains = 32749;
// Texts are kept to this many characters; longer names are cut before lookup.
constexpr size_t kSymbolMaxLength = 32767;

// The short hash, of at most 8 characters: of the name, or of the last 8 of
// an "obj:" name of 9 or more characters. The empty text hashes to 1.
uint64_t symbol_hash(const char *name);

// The existing symbol for the text, or null with *chain set to the chain its
// short hash chooses. Takes no lock.
symbol *lookupsym(const char *name, uint64_t *chain);

// True when p is the address of a symbol of the table; reads only the
// table, never p, so any pointer may be asked about. Slow (it reads every
// slot): for services whose callers may pass a name as a symbol or as a C
// string.
bool symbol_isrecord(const void *p);

// The six port symbols "a" to "f".
extern symbol *g_kiv_ports[6];

// The symbol's text; `none` for a null symbol or one without a text.
inline const char *symbol_text(const symbol *s, const char *none = "")
{
    return s && s->name ? s->name : none;
}
