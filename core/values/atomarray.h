// Kernel-internal parts of the atom array and the small helper that the data
// containers of this layer (atom array, string, dictionary, JSON reader and
// writer) share to make their classes: every message is a direct call (type
// code 9), and each class is registered in "nobox". The exported layer is
// include/kiv/atomarray.h.

#pragma once

#include "kiv/atomarray.h"

#include <cstddef>

struct ContainerMessage {
    const char *name;
    method function;
};

// Makes a class with a "cant" constructor, the free method and the messages,
// and registers it in "nobox"; null when the class cannot be made.
kivclass *container_class_make(const char *name, method constructor, method destructor,
                               long size, const ContainerMessage *messages, size_t count);

template <size_t N>
kivclass *container_class_make(const char *name, method constructor, method destructor,
                               long size, const ContainerMessage (&messages)[N])
{
    return container_class_make(name, constructor, destructor, size, messages, N);
}

// The class, made on first use.
kivclass *atomarray_class(void);

#include "kiv/symbol.h"

// The text of a symbol, "" for a null one.
inline const char *symbol_text(const symbol *s) { return s && s->name ? s->name : ""; }
