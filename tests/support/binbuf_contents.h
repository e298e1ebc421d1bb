// The atoms a message buffer holds, read with its cursor from the start.

#pragma once

#include "kiv/atom.h"
#include "kiv/binbuf.h"

#include <vector>

namespace kivtest {

inline std::vector<atom> binbuf_contents(t_binbuf *x)
{
    std::vector<atom> out;
    long ti = 0, vi = 0;
    atom a;
    while (!binbuf_getatom(x, &ti, &vi, &a))
        out.push_back(a);
    return out;
}

}  // namespace kivtest
