// Atom makers for tests: an integer, a float and a symbol, and a list of
// floats.

#pragma once

#include "kiv/atom.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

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
inline std::vector<atom> Fs(std::initializer_list<double> values)
{
    std::vector<atom> out;
    for (double v : values)
        out.push_back(F(v));
    return out;
}

}  // namespace kivtest
