// Kernel-internal parts of the dictionary. The exported layer is
// include/kiv/dictionary.h.

#pragma once

#include "kiv/dictionary.h"

#include <cstddef>
#include <cstdint>

// The classes, made on first use.
kivclass *dictionary_class(void);
kivclass *dictionary_entry_class(void);

// An empty dictionary with room for `keys` entries before it allocates
// more (dictionary_new makes room for two).
t_dictionary *dictionary_new_sized(size_t keys);
// The same, read-only (dictionary_readonly(d, 1)) from the start.
t_dictionary *dictionary_new_sized_unlocked(size_t keys);

// Stores count pairs (pairs[2i] a key's symbol, pairs[2i + 1] its value,
// taken over) into d, just made and still empty, as dictionary_appendatom
// would one by one; none of them is announced, as no client can have
// attached to a dictionary nobody else has seen. The number stored: those
// after it stay the caller's.
size_t dictionary_fill(t_dictionary *d, const atom *pairs, size_t count);

// Asks ahead, while an array of count atoms is walked (or freed) in order
// at atoms[i], for what the atoms after it are read for, in stages an
// element apart: the value four on, then the store (a string's text, an
// array's atoms) of the one three on, the first value of the dictionary two
// on, and that value's store one on. Each stage reads only what the stage
// before asked for, so none of them waits.
void dictionary_prefetch_ahead(const atom *atoms, int64_t count, int64_t i, bool freeing = false);

// The entry of a key without conversion, or null.
t_dictionary_entry *dictionary_entry_find(t_dictionary *d, symbol *key);

// Calls fn(entry, arg) for every entry in insertion order under the
// dictionary's lock, without the copy that dictionary_funall walks; fn must
// not add or remove entries of this dictionary.
void dictionary_walk(t_dictionary *d, void (*fn)(t_dictionary_entry *, void *), void *arg);

// Calls fn(entry, arg) for every entry in insertion order by the order
// list's walk rules: fn may change the dictionary; an entry it removes is not
// visited and stays readable until the walk ends.
void dictionary_each_entry(t_dictionary *d, void (*fn)(t_dictionary_entry *, void *), void *arg);

// Dictionaries that exist now (made minus freed).
long dictionary_instances(void);
