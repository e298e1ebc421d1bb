// Calling functions with typed argument lists. funcall and ob_funcall pass
// each converted atom as one ordinary argument: a float atom as a double
// (floating-point register), any other atom's word as an integer-class
// argument. Each supported shape is one cast, made at compile time. Pure
// functions: any thread, no locks.

#include "core/objects/funcall.h"
#include "core/values/symbol.h"

#include "core/objects/mess.h"
#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_vinsert.h"
#include "kiv/console.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdint>

namespace {

// Shapes that may mix floats and words hold at most four values; longer
// ones (up to eight) are words only.
constexpr long kMaxMixed = 4;
constexpr long kMaxWords = 8;
// Hexadecimal digits of a shape number that fit its 64 bits.
constexpr long kShapeDigits = 16;

// Digit i (from the lowest) is 2 for a float atom, 1 for any other.
uint64_t shape_of(long count, const atom *atoms)
{
    uint64_t shape = 0;
    for (long i = std::min(count, kShapeDigits); i-- > 0;)
        shape = shape << 4 | (atoms[i].type == ATOM_FLOAT ? 2u : 1u);
    return shape;
}

// Appends the argument of the next atom to those collected: 2^N casts for N
// values, one per mix of doubles and words.
template <long N, typename... A> void *call_mixed(method f, const atom *atoms, A... args)
{
    if constexpr (N == 0)
        return funcall_as(f, args...);
    else if (atoms->type == ATOM_FLOAT)
        return call_mixed<N - 1>(f, atoms + 1, args..., atoms->value.real);
    else
        return call_mixed<N - 1>(f, atoms + 1, args..., atoms->value.integer);
}

template <long N, typename... A> void *call_words(method f, const atom *atoms, A... args)
{
    if constexpr (N == 0)
        return funcall_as(f, args...);
    else
        return call_words<N - 1>(f, atoms + 1, args..., atoms->value.integer);
}

void *refuse(symbol *s, uint64_t shape)
{
    error("%s: %lld: unknown argument combination", symbol_text(s, "(null)"), (long long)shape);
    return nullptr;
}

// Calls f with `front` (nothing, or the object) followed by the values of
// count > 0 atoms.
template <typename... Front>
void *call_atoms(method f, symbol *s, long count, const atom *atoms, Front... front)
{
    if (count < 0 || !atoms)
        return refuse(s, 0);
    uint64_t shape = shape_of(count, atoms);
    bool words_only =
        std::none_of(atoms, atoms + count, [](const atom &a) { return a.type == ATOM_FLOAT; });
    if (count > kMaxMixed && (!words_only || count > kMaxWords))
        return refuse(s, shape);
    switch (count) {
    case 1:
        return call_mixed<1>(f, atoms, front...);
    case 2:
        return call_mixed<2>(f, atoms, front...);
    case 3:
        return call_mixed<3>(f, atoms, front...);
    case 4:
        return call_mixed<4>(f, atoms, front...);
    case 5:
        return call_words<5>(f, atoms, front...);
    case 6:
        return call_words<6>(f, atoms, front...);
    case 7:
        return call_words<7>(f, atoms, front...);
    default:
        return call_words<8>(f, atoms, front...);
    }
}

}  // namespace

KIV_EXPORT void *funcall(method f, symbol *s, long count, atom *atoms)
{
    if (!f)
        return nullptr;
    // Constructors without parameters ignore the one null argument.
    if (count == 0)
        return funcall_as(f, (void *)nullptr);
    return call_atoms(f, s, count, atoms);
}

KIV_EXPORT void *ob_funcall(method f, void *x, symbol *s, long count, atom *atoms)
{
    if (!f)
        return nullptr;
    if (count == 0)
        return funcall_as(f, x);
    return call_atoms(f, s, count, atoms, x);
}

long funcall_letteratoms(const char *letters, va_list ap, atom *atoms, long room)
{
    long count = 0;
    for (const char *p = letters; p && *p && count < room; p++) {
        switch (*p) {
        case 'f':
            atom_setfloat(&atoms[count++], (double)(float)va_arg(ap, double));
            break;
        case 'l':
            atom_setlong(&atoms[count++], va_arg(ap, int));
            break;
        case 's':
            atom_setsym(&atoms[count++], va_arg(ap, symbol *));
            break;
        case 'o':
            atom_setobj(&atoms[count++], va_arg(ap, void *));
            break;
        default:
            break;
        }
    }
    return count;
}

KIV_EXPORT void *vfun(void *x, method f, symbol *s, const char *letters, ...)
{
    atom atoms[FUNCALL_LETTER_ATOMS];
    va_list ap;
    va_start(ap, letters);
    long count = funcall_letteratoms(letters, ap, atoms, FUNCALL_LETTER_ATOMS);
    va_end(ap);
    if (!f)
        return nullptr;
    return funcall_as(f, x, s, count, atoms);
}

KIV_EXPORT void binbuf_valistinsert(t_binbuf *x, const char *letters, va_list ap)
{
    atom atoms[FUNCALL_LETTER_ATOMS];
    long count = funcall_letteratoms(letters, ap, atoms, FUNCALL_LETTER_ATOMS);
    binbuf_insert(x, nullptr, (short)count, atoms);
}

KIV_EXPORT void binbuf_vinsert(t_binbuf *x, const char *letters, ...)
{
    va_list ap;
    va_start(ap, letters);
    binbuf_valistinsert(x, letters, ap);
    va_end(ap);
}

KIV_EXPORT void *varmess(void *x, symbol *s, long n, void *a, void *b, void *c)
{
    if (n < 0 || n > 3) {
        bug("varmess");
        return nullptr;
    }
    method f = getfn((object *)x, s);
    switch (n) {
    case 0:
        return funcall_as(f, x);
    case 1:
        return funcall_as(f, x, a);
    case 2:
        return funcall_as(f, x, a, b);
    default:
        return funcall_as(f, x, a, b, c);
    }
}
