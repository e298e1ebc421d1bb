// Kernel-internal parts of the atom array and the small helper that the data
// containers of this layer (atom array, string, dictionary, JSON reader and
// writer, linked list, hash table) share to make their classes: every message
// is a direct call (type code 9). The exported layer is
// include/kiv/atomarray.h.

#pragma once

#include "core/base/objecthooks.h"
#include "kiv/atomarray.h"

#include <cstddef>

// Makes a class with a "cant" constructor, the free method and the messages
// (ContainerMessage) with the options (kContainerRegister, kContainerNoZero),
// through the object layer; null when the class cannot be made.
kivclass *container_class_make(const char *name, method constructor, method destructor, long size,
                               const ContainerMessage *messages, size_t count,
                               unsigned options = kContainerRegister);

template <size_t N>
kivclass *container_class_make(const char *name, method constructor, method destructor, long size,
                               const ContainerMessage (&messages)[N],
                               unsigned options = kContainerRegister)
{
    return container_class_make(name, constructor, destructor, size, messages, N, options);
}

// The class, made on first use.
kivclass *atomarray_class(void);

#include "core/values/symbol.h"
