// Kernel-internal parts of the string object. The exported layer is
// include/kiv/stringobj.h.

#pragma once

#include "kiv/stringobj.h"

// The class, made on first use.
kivclass *string_class(void);

// A string made without the object layer's by-name lookup, holding a copy of
// length bytes of text (which need not be terminated); null when it cannot
// be made. The JSON reader's fast path.
t_string *string_new_len(const char *text, size_t length);

// When the atom holds a string object, turns it into the symbol of the
// string's text and frees the string; true when it did.
bool string_atom_tosymbol(atom *a);
