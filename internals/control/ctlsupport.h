// Helpers shared by the built-in control objects: the conversions every
// one of them applies the same way, the box being made, and the method-cast
// used when registering methods. Any thread; nothing here holds state.
#pragma once

#include "core/internal/callcast.h"
#include "kiv/commonsyms.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace ctl {

// A float that must become an integer: truncated toward zero; NaN or a
// value outside the 64-bit range gives the most negative 64-bit integer.
inline int64_t trunc_int(double f)
{
    double t = std::trunc(f);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return INT64_MIN;
    return (int64_t)t;
}

// Integer quotient and remainder that never trap: the one pair that
// overflows (the most negative integer by -1) gives that integer and 0.
inline int64_t div_int(int64_t a, int64_t b)
{
    if (b == -1)
        return (int64_t)(0 - (uint64_t)a);
    return a / b;
}
inline int64_t mod_int(int64_t a, int64_t b)
{
    if (b == -1)
        return 0;
    return a % b;
}

// Two's-complement arithmetic without signed overflow.
inline int64_t wrap_add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
inline int64_t wrap_sub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
inline int64_t wrap_mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }
inline int64_t shift_left(int64_t a, int64_t n) { return (int64_t)((uint64_t)a << (n & 63)); }
inline int64_t shift_right(int64_t a, int64_t n) { return a >> (n & 63); }

// The object of the box now being made ("#B"), or null.
inline object *box_being_made() { return _sym_pound_B->thing; }

// An atom read as an integer the control objects' way (floats truncated,
// anything else 0). The fields are read in place: lists pass through here
// atom by atom on the message path.
inline int64_t atom_int(const atom *a)
{
    if (a->type == ATOM_LONG)
        return a->value.integer;
    if (a->type == ATOM_FLOAT)
        return trunc_int(a->value.real);
    return 0;
}

// An atom read as a float (anything but a number 0), in place as atom_int.
inline double atom_real(const atom *a)
{
    if (a->type == ATOM_FLOAT)
        return a->value.real;
    if (a->type == ATOM_LONG)
        return (double)a->value.integer;
    return 0.0;
}

// The object a "send NAME ..." message addresses: the thing bound to the
// name, or null when nothing is bound; null after "missing or incorrect
// arguments to send" when the first atom is no symbol.
inline object *send_target(object *x, long argc, const atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object_error(x, "missing or incorrect arguments to send");
        return nullptr;
    }
    return atom_getsym(argv)->thing;
}

// Atoms as console text (empty for none).
inline std::string atoms_text(long argc, atom *argv)
{
    long size = 0;
    char *text = nullptr;
    if (argc <= 0 || atom_gettext(argc, argv, &size, &text, 0) != 0 || !text)
        return "";
    std::string s = text;
    sysmem_freeptr(text);
    return s;
}

}  // namespace ctl
