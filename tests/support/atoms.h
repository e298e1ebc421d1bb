// One-atom makers for tests: an integer, a float and a symbol.

#pragma once

#include "kiv/atom.h"
#include "kiv/symbol.h"

#include <cstdint>

namespace kivtest {

inline atom L(int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}
inline atom F(double f)
{
    atom a;
    atom_setfloat(&a, f);
    return a;
}
inline atom Sy(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

}  // namespace kivtest
