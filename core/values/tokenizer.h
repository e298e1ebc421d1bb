// Kernel-only parts of the tokenizer: a bounded reading of a whole text into
// atoms, and the number test that the text writers use to decide what must be
// quoted so that it reads back as a symbol. The exported layer is
// include/kiv/tokenizer.h.
#pragma once

#include "kiv/tokenizer.h"

#include <cstddef>

// Reads the atoms of text[0 .. length) with readatom into atoms, at most
// capacity of them; the number read. Stops at the capacity, leaving the rest.
long text_toatoms_sized(const char *text, long length, atom *atoms, long capacity);

// True when the unquoted token text (no escapes, no separators) would be read
// as an integer or a float by the current rules.
bool tokenizer_readsasnumber(const char *text, size_t length);

// True for the bytes the tokenizer treats as white space: the ASCII set,
// and the zero byte, so a terminator counted in a text's length reads as
// nothing.
inline bool tokenizer_isspace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0;
}
