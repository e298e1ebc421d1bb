// Kernel-internal parts of the JSON reader and writer. The exported layer is
// include/kiv/json.h.

#pragma once

#include "kiv/json.h"

// The reader makes the string values of these keys (up to four) in the
// dictionary one level in ({"box": {"id": "b1"}}), and the strings of arrays
// under them, names at once, as their first read as names would; a word
// starting "#" stays a string. For a reader whose caller reads those keys
// only through the converting getters.
void jsonreader_setnamekeys(t_jsonreader *x, symbol *const *keys, long count);

// With a key, a text that is one object of one member under that key whose
// value is an object ({"box": {...}}) parses to the inner object alone, and
// jsonreader_unwrapped then answers true until the next parse; any other text
// parses as it stands. Null ends it.
void jsonreader_setunwrap(t_jsonreader *x, symbol *key);
bool jsonreader_unwrapped(const t_jsonreader *x);

// Parser states past the table's own: the parse ended inside a value.
constexpr int kJsonStateEndOfText = 109;
// Objects and arrays nested more than 1024 deep.
constexpr int kJsonStateTooDeep = 110;
