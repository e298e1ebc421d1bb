// The classes of the stand-in clients and row objects the cell tests make:
// a class of that size with the methods named (all typed ATOM_CANT), in
// "nobox".

#pragma once

#include "support/test_classes.h"

#include "kiv/class.h"
#include "kiv/symbol.h"

#include <initializer_list>
#include <utility>

namespace kivtest {

inline kivclass *nobox_class(const char *name, long size,
                             std::initializer_list<std::pair<const char *, method>> methods)
{
    kivclass *k = class_new(name, nullptr, nullptr, size, nullptr, 0);
    for (const auto &m : methods)
        class_addmethod(k, m.second, m.first, ATOM_CANT, 0);
    class_register(gensym("nobox"), k);
    return k;
}

}  // namespace kivtest
