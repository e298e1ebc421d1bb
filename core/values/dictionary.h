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

// Asks ahead for what a walk of the value reads first when it is a
// dictionary, a string or an atom array (the value must be an object that
// exists, or null); freeing: for what freeing it reads first.
void dictionary_prefetch_value(object *value, bool freeing = false);

// The stages of asking ahead for a value of an array of dictionaries, one
// element apart: 0 the value, 1 what dictionary_prefetch_value asks for,
// 2 the object of its first entry when it is a dictionary, 3 what that
// object's walk reads first. Each stage reads only what the stage before
// asked for, so a loop that runs stage s on element i + 4 - s waits for
// none of them.
void dictionary_prefetch_stage(object *value, int stage, bool freeing = false);

// Runs the stages for the atoms after atoms[i] of an array of count atoms
// being walked (or freed) in order.
void dictionary_prefetch_ahead(const atom *atoms, int64_t count, int64_t i, bool freeing = false);

// The entry of a key without conversion, or null.
t_dictionary_entry *dictionary_entry_find(t_dictionary *d, symbol *key);

// Calls fn(entry, arg) for every entry in insertion order under the
// dictionary's lock, without the copy that dictionary_funall walks; fn must
// not add or remove entries of this dictionary.
void dictionary_walk(t_dictionary *d, void (*fn)(t_dictionary_entry *, void *), void *arg);

// Dictionaries that exist now (made minus freed).
long dictionary_instances(void);
