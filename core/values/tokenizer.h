// Kernel-only parts of the tokenizer: a bounded reading of a whole text into
// atoms, and the number test that the text writers use to decide what must be
// quoted so that it reads back as a symbol. Its white space
// (tokenizer_isspace) is with the kernel's shared helpers
// (core/internal/callcast.h). The exported layer is include/kiv/tokenizer.h.
#pragma once

#include "kiv/tokenizer.h"

#include <cstddef>

#include "core/internal/callcast.h"

// Reads the atoms of text[0 .. length) with readatom into atoms, at most
// capacity of them; the number read. Stops at the capacity, leaving the rest.
long text_toatoms_sized(const char *text, long length, atom *atoms, long capacity);

// True when the unquoted token text (no escapes, no separators) would be read
// as an integer or a float by the current rules.
bool tokenizer_readsasnumber(const char *text, size_t length);
