// How the probes that answer with numbers write them: as many of the values
// as out has room for (n), answering the count written.
#pragma once

#include <initializer_list>

namespace probes {

inline long answer(double *out, long n, std::initializer_list<double> values)
{
    long i = 0;
    for (double v : values)
        if (i < n)
            out[i++] = v;
    return i;
}

}  // namespace probes
