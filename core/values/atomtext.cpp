// Atoms from and to plain values: array converters, format letters
// (atom_setformat, atom_getformat) and atoms as text (attribute text,
// inspector fields, console lines); the families that hand such atoms to an
// object are the object layer's (core/objects/atomcalls.cpp). No shared
// state: buffers are on the stack (2048 atoms for formats and arrays) or
// allocated per call.

#include "core/values/atomtext.h"
#include "core/base/objecthooks.h"
#include "core/base/threadbuffer.h"
#include "core/values/atom.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/binbuf.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/tokenizer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Moves values between atoms, C variables and text, with one buffer rule running through the
// functions that produce atoms or text: a nonzero count and a non-null pointer on entry mean the
// caller's own block, otherwise a block is allocated that the caller must free. The format
// functions walk the letters and the variable arguments side by side, handing runs of values to
// the array converters. Sources that deliver a list of their own, such as objects, attributes,
// parsed text and binbufs, go through append_from, which applies the same rule to a local array
// and cuts the result to the room left.
constexpr long kFormatAtoms = 2048;
constexpr long kMostParsedAtoms = 0x100000;

symbol *sym_getvaluetext()
{
    static symbol *s = gensym("getvaluetext");
    return s;
}
symbol *sym_null_text()
{
    static symbol *s = gensym("<NULL>");
    return s;
}

// ---- Array converters ----

template <typename T, typename F>
long set_array(long ac, atom *av, long count, const T *values, F f)
{
    // Too few atoms is an error, yet those that fit are still written: ac = 2 with count = 3 sets
    // two atoms and returns KIV_ERR_GENERIC.
    long r = count > ac ? KIV_ERR_GENERIC : 0;
    if (ac < 1 || count < 1 || !av || !values)
        return r;
    long n = count < ac ? count : ac;
    for (long i = 0; i < n; i++)
        f(av + i, values[i]);
    return r;
}

template <typename T, typename F>
long get_array(long ac, const atom *av, long count, T *values, F f)
{
    // The error is the other way round from set_array: it reports atoms that found no slot. With
    // ac = 3 and count = 2 two values are stored and KIV_ERR_GENERIC returned; with ac = 1 and
    // count = 4 the result is 0 and the last three slots keep what they held.
    long r = count < ac ? KIV_ERR_GENERIC : 0;
    if (ac < 1 || count < 1 || !av || !values)
        return r;
    long n = count < ac ? count : ac;
    for (long i = 0; i < n; i++)
        values[i] = f(av + i);
    return r;
}

// ---- Text of atoms ----

void append_symbol_text(std::string &out, const char *prefix, const char *name, long flags)
{
    std::string body = std::string(prefix) + name;
    // ATOM_TEXT_QUOTE wins over ATOM_TEXT_BARE. Without either, a space alone brings on the
    // quotes, since unquoted it would split the symbol in two when read back.
    if (flags & ATOM_TEXT_QUOTE || (!(flags & ATOM_TEXT_BARE) && strchr(body.c_str(), ' '))) {
        out += '"';
        for (char c : body) {
            // Inside quotes only the quote and the backslash need escaping; commas, semicolons and
            // dollars stand as they are.
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
        return;
    }
    if (flags & ATOM_TEXT_BARE) {
        out += body;
        return;
    }
    // The prefix goes out unescaped, because its "$" is meant as a mark, while a "$" within the
    // name gets a backslash. The name a,b becomes a\,b.
    out += prefix;
    for (const char *p = name; *p; p++) {
        if (strchr("\"\\,;$", *p))
            out += '\\';
        out += *p;
    }
}

void append_float(std::string &out, double v, long flags)
{
    // Large enough for "%f" of the biggest double, which has 309 digits before the point.
    char buf[512];
    if (flags & ATOM_TEXT_SHORTFLOAT) {
        // The shortest digits that read back to the same double.
        for (int precision = 1; precision <= 17; precision++) {
            // For 0.25, one digit gives 0.2, which reads back as another number, and two digits
            // give 0.25, where the loop stops. 17 digits are enough for any finite double; NaN
            // equals nothing, itself included, so it needs its own test to leave at once.
            snprintf(buf, sizeof buf, "%.*g", precision, v);
            if (strtod(buf, nullptr) == v || std::isnan(v))
                break;
        }
    } else if (flags & ATOM_TEXT_TWODECIMALS) {
        snprintf(buf, sizeof buf, "%.2f", v);
    } else {
        snprintf(buf, sizeof buf, "%f", v);
    }
    // Zeros may go only after a decimal point. In 100 they are part of the number, and in 1.5e+10
    // the last zero belongs to the exponent.
    if (!(flags & ATOM_TEXT_KEEPZEROS) && strchr(buf, '.') && !strpbrk(buf, "eE"))
        truncate_zeros(buf);
    out += buf;
}

void append_object(std::string &out, object *o)
{
    // The pointer in an atom may be stale, so it is checked before any message is sent to it.
    if (!atom_objectvalid(o)) {
        out += "<nogood_object>";
        return;
    }
    long size = 0;
    char *text = nullptr;
    // The object is asked for its text first, and its class name is the fallback. The method hands
    // over a block through size and text, which is freed here on both paths, also when it left
    // size at 0.
    if (g_object_interface.getmethod(o, sym_getvaluetext()))
        g_object_interface.method_imp(o, sym_getvaluetext(), &size, &text, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
    if (size && text) {
        out += text;
        sysmem_freeptr(text);
        return;
    }
    if (text)
        sysmem_freeptr(text);
    symbol *name = g_object_interface.classname(o);
    out += name ? name->name : "<nogood_object>";
}

void append_atom(std::string &out, const atom *a, long flags)
{
    char buf[32];
    switch (a->type) {
    case ATOM_LONG:
        snprintf(buf, sizeof buf, "%lld", (long long)a->value.integer);
        out += buf;
        break;
    case ATOM_FLOAT:
        append_float(out, a->value.real, flags);
        break;
    case ATOM_SYM:
        if (a->value.sym)
            append_symbol_text(out, "", a->value.sym->name, flags);
        else
            out += "<unknown>";
        break;
    case ATOM_DOLLSYM:
        if (a->value.sym)
            append_symbol_text(out, "$", a->value.sym->name, flags);
        else
            out += "<unknown>";
        break;
    case ATOM_OBJ:
        append_object(out, a->value.obj);
        break;
    case ATOM_DOLLAR:
        snprintf(buf, sizeof buf, "$%lld", (long long)a->value.integer);
        out += buf;
        break;
    case ATOM_SEMI:
        out += ';';
        break;
    case ATOM_COMMA:
        out += ',';
        break;
    default:
        out += "<unknown>";
        break;
    }
}

// ---- Format letters ----

// Appends up to `room` atoms from a source that fills a count / atoms pair
// by the buffer rule, through a second local array.
template <typename Fill> long append_from(atom *dst, long room, Fill fill)
{
    // The source first sees a full local array of 2048 atoms, not the room left in dst, so it
    // cannot write past the end of dst whatever it delivers.
    atom local[kFormatAtoms];
    long n = kFormatAtoms;
    atom *got = local;
    fill(&n, &got);
    // Null here means that the source replaced the pointer without delivering a block.
    if (!got)
        return 0;
    // Atoms beyond the room are dropped silently: 10 delivered with room for 4 adds 4.
    if (n > room)
        n = room;
    if (n > 0)
        memcpy(dst, got, (size_t)n * sizeof(atom));
    // A changed pointer means that the source allocated its own block, which now belongs to this
    // function.
    if (got != local)
        sysmem_freeptr(got);
    return n < 0 ? 0 : n;
}

// The caller's array when the buffer rule says so, else the local one; the
// result leaves in the caller's pointers.
long finish_atoms(long *count, atom **atoms, atom *built, long n, bool caller)
{
    // In this case built is the caller's array itself, already filled in place, so only the count
    // is left to report.
    if (caller) {
        *count = n;
        return 0;
    }
    *count = 0;
    *atoms = nullptr;
    // An empty result is a success with count 0 and a null pointer, so there is nothing to free.
    if (n <= 0)
        return 0;
    atom *out = (atom *)sysmem_newptr((t_ptr_size)n * sizeof(atom));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    memcpy(out, built, (size_t)n * sizeof(atom));
    *count = n;
    *atoms = out;
    return 0;
}

}  // namespace

// ---- Array converters ----

KIV_EXPORT long atom_setlong_array(long ac, atom *av, long count, const int64_t *values)
{
    return set_array(ac, av, count, values, [](atom *a, int64_t v) { atom_setlong(a, v); });
}

KIV_EXPORT long atom_setchar_array(long ac, atom *av, long count, const unsigned char *values)
{
    return set_array(ac, av, count, values, [](atom *a, unsigned char v) { atom_setlong(a, v); });
}

KIV_EXPORT long atom_setfloat_array(long ac, atom *av, long count, const float *values)
{
    return set_array(ac, av, count, values, [](atom *a, float v) { atom_setfloat(a, v); });
}

KIV_EXPORT long atom_setdouble_array(long ac, atom *av, long count, const double *values)
{
    return set_array(ac, av, count, values, [](atom *a, double v) { atom_setfloat(a, v); });
}

KIV_EXPORT long atom_setsym_array(long ac, atom *av, long count, symbol **values)
{
    return set_array(ac, av, count, values, [](atom *a, symbol *v) { atom_setsym(a, v); });
}

KIV_EXPORT long atom_setobj_array(long ac, atom *av, long count, void **values)
{
    return set_array(ac, av, count, values, [](atom *a, void *v) { atom_setobj(a, v); });
}

KIV_EXPORT long atom_setatom_array(long ac, atom *av, long count, const atom *values)
{
    return set_array(ac, av, count, values, [](atom *a, const atom &v) { *a = v; });
}

KIV_EXPORT long atom_getlong_array(long ac, const atom *av, long count, int64_t *values)
{
    return get_array(ac, av, count, values, [](const atom *a) { return atom_getlong(a); });
}

KIV_EXPORT long atom_getchar_array(long ac, const atom *av, long count, unsigned char *values)
{
    // Only the low byte is kept: 300 is stored as 44.
    return get_array(ac, av, count, values,
                     [](const atom *a) { return (unsigned char)(atom_getlong(a) & 0xFF); });
}

KIV_EXPORT long atom_getfloat_array(long ac, const atom *av, long count, float *values)
{
    return get_array(ac, av, count, values, [](const atom *a) { return (float)atom_getfloat(a); });
}

KIV_EXPORT long atom_getdouble_array(long ac, const atom *av, long count, double *values)
{
    return get_array(ac, av, count, values, [](const atom *a) { return atom_getfloat(a); });
}

KIV_EXPORT long atom_getsym_array(long ac, const atom *av, long count, symbol **values)
{
    return get_array(ac, av, count, values, [](const atom *a) { return atom_getsym(a); });
}

KIV_EXPORT long atom_getobj_array(long ac, const atom *av, long count, void **values)
{
    return get_array(ac, av, count, values, [](const atom *a) { return atom_getobj(a); });
}

KIV_EXPORT long atom_getatom_array(long ac, const atom *av, long count, atom *values)
{
    return get_array(ac, av, count, values, [](const atom *a) { return *a; });
}

// ---- Text ----

KIV_EXPORT long atom_gettext(long count, const atom *atoms, long *size, char **text, long flags)
{
    if (!size || !text)
        return KIV_ERR_GENERIC;
    bool caller = *size != 0 && *text != nullptr;
    if (count < 0 || (count > 0 && !atoms))
        return KIV_ERR_GENERIC;
    std::string out;
    for (long i = 0; i < count; i++) {
        append_atom(out, atoms + i, flags);
        // No separator goes before a comma atom, so a , b reads "a, b" with the default separator,
        // not "a , b".
        if (i + 1 < count && atoms[i + 1].type != ATOM_COMMA)
            out += flags & ATOM_TEXT_COMMA ? ", " : " ";
    }
    if (caller) {
        strncpy_zero(*text, out.c_str(), *size);
        return 0;
    }
    // Even with no atoms a block of one byte is made, holding an empty text that the caller must
    // free.
    char *block = (char *)sysmem_newptr((t_ptr_size)out.size() + 1);
    if (!block)
        return KIV_ERR_GENERIC;
    memcpy(block, out.c_str(), out.size() + 1);
    *size = (long)out.size() + 1;
    *text = block;
    return 0;
}

// ---- Format letters ----

KIV_EXPORT long atom_setformat_va(long *count, atom **atoms, const char *format, va_list args)
{
    if (!count || !atoms)
        return KIV_ERR_INVALID_PTR;
    bool caller = *count && *atoms;
    atom local[kFormatAtoms];
    // A caller's array is written directly, with its count as the limit; otherwise the atoms
    // gather on the stack and finish_atoms copies them out.
    atom *dst = caller ? *atoms : local;
    long cap = caller ? *count : kFormatAtoms;
    long n = 0;
    va_list ap;
    // Reading from a copy leaves the caller's own va_list where it was.
    va_copy(ap, args);
    for (const char *p = format ? format : ""; *p && n < cap; p++) {
        long room = cap - n;
        switch (*p) {
        case 'a': {
            const atom *a = va_arg(ap, const atom *);
            if (a)
                dst[n] = *a;
            else
                atom_setlong(dst + n, 0);
            n++;
            break;
        }
        // A char arrives promoted to int, and 'l' reads an int as well; a 64-bit argument needs
        // 'x', as va_arg must name the type really passed.
        case 'c':
        case 'l':
            atom_setlong(dst + n++, va_arg(ap, int));
            break;
        case 'x':
            atom_setlong(dst + n++, va_arg(ap, int64_t));
            break;
        // A float passed through "..." arrives as a double, so both letters read the same type.
        case 'd':
        case 'f':
            atom_setfloat(dst + n++, va_arg(ap, double));
            break;
        case 's':
            atom_setsym(dst + n++, va_arg(ap, symbol *));
            break;
        // A null string becomes the symbol "<NULL>", so the atom always has a name to show.
        case 'z': {
            const char *z = va_arg(ap, const char *);
            atom_setsym(dst + n++, z ? gensym(z) : sym_null_text());
            break;
        }
        case 'o':
            atom_setobj(dst + n++, va_arg(ap, void *));
            break;
        // Whatever the object returns as its value is spread into the list, so one 'v' can add no
        // atoms or many.
        case 'v': {
            void *from = va_arg(ap, void *);
            n += append_from(dst + n, room,
                             [&](long *c, atom **a) { g_object_interface.getvalueof(from, c, a); });
            break;
        }
        // Takes two arguments, the attribute's name first and then the object that has it.
        case '@': {
            symbol *name = va_arg(ap, symbol *);
            void *from = va_arg(ap, void *);
            n += append_from(dst + n, room, [&](long *c, atom **a) {
                g_object_interface.attr_getvalueof(from, name, c, a);
            });
            break;
        }
        case 'L':
            post("atom_setformat: warning! 'L' is ambiguous!");
            [[fallthrough]];
        case 'X': {
            long k = va_arg(ap, int);
            const int64_t *v = va_arg(ap, const int64_t *);
            // Cut to 0 through room before use, so a negative or too large count cannot write
            // outside dst.
            k = k < 0 ? 0 : k > room ? room : k;
            atom_setlong_array(k, dst + n, k, v);
            // For a null array the converter writes nothing, so n must not move on, or the gap
            // would be counted as atoms.
            n += v ? k : 0;
            break;
        }
// One case per array type, with the same arguments as 'X': an int count, then the array. The
// converter gets k for both lengths, so it sees no mismatch and its result can be ignored.
#define ARRAY_LETTER(letter, T, setter)                                                            \
    case letter: {                                                                                 \
        long k = va_arg(ap, int);                                                                  \
        T *v = va_arg(ap, T *);                                                                    \
        k = k < 0 ? 0 : k > room ? room : k;                                                       \
        setter(k, dst + n, k, v);                                                                  \
        n += v ? k : 0;                                                                            \
        break;                                                                                     \
    }
            ARRAY_LETTER('A', const atom, atom_setatom_array)
            ARRAY_LETTER('C', const unsigned char, atom_setchar_array)
            ARRAY_LETTER('D', const double, atom_setdouble_array)
            ARRAY_LETTER('F', const float, atom_setfloat_array)
            ARRAY_LETTER('O', void *, atom_setobj_array)
            ARRAY_LETTER('S', symbol *, atom_setsym_array)
#undef ARRAY_LETTER
        case 'Z': {
            // Unlike the other array letters, a null array here still adds k atoms, each of them
            // "<NULL>", just as a null entry does.
            long k = va_arg(ap, int);
            const char **v = va_arg(ap, const char **);
            k = k < 0 ? 0 : k > room ? room : k;
            for (long i = 0; i < k; i++)
                atom_setsym(dst + n++, v && v[i] ? gensym(v[i]) : sym_null_text());
            break;
        }
        case 'p': {
            // The text is split into atoms, whereas 'z' keeps it whole as one symbol: "a 5" gives
            // two atoms here.
            const char *text = va_arg(ap, const char *);
            n += append_from(dst + n, room, [&](long *c, atom **a) { atom_setparse(c, a, text); });
            break;
        }
        case 'b': {
            // A null binbuf adds nothing, as atom_setbinbuf then reports 0 atoms.
            void *b = va_arg(ap, void *);
            n += append_from(dst + n, room, [&](long *c, atom **a) { atom_setbinbuf(c, a, b); });
            break;
        }
        default:
            break;
        }
    }
    va_end(ap);
    return finish_atoms(count, atoms, dst, n, caller);
}

KIV_EXPORT long atom_setformat(long *count, atom **atoms, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    long r = atom_setformat_va(count, atoms, format, ap);
    va_end(ap);
    return r;
}

// The reverse of atom_setformat_va: each letter takes a pointer and stores into it. It stops when
// the atoms run out, and the variables of the remaining letters keep their values, so callers can
// preset defaults. The result is 0 in either case and does not tell how many were stored.
KIV_EXPORT long atom_getformat_va(long count, atom *atoms, const char *format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    long i = 0;
    for (const char *p = format ? format : ""; *p && i < count && atoms; p++) {
        switch (*p) {
// A null pointer skips its atom, and the next letter goes on with the one after it.
#define ONE_LETTER(letter, T, expr)                                                                \
    case letter: {                                                                                 \
        T *out = va_arg(ap, T *);                                                                  \
        if (out) {                                                                                 \
            const atom *a = atoms + i;                                                             \
            *out = expr;                                                                           \
        }                                                                                          \
        i++;                                                                                       \
        break;                                                                                     \
    }
            ONE_LETTER('a', atom, *a)
            ONE_LETTER('c', char, (char)(atom_getlong(a) & 0xFF))
            ONE_LETTER('d', double, atom_getfloat(a))
            ONE_LETTER('f', float, (float)atom_getfloat(a))
            ONE_LETTER('l', int64_t, atom_getlong(a))
            ONE_LETTER('x', int64_t, atom_getlong(a))
            ONE_LETTER('o', void *, atom_getobj(a))
            ONE_LETTER('s', symbol *, atom_getsym(a))
            ONE_LETTER('z', const char *, atom_getsym(a) ? atom_getsym(a)->name : nullptr)
#undef ONE_LETTER
        case 'L':
            post("atom_getformat: warning! 'L' is ambiguous!");
            [[fallthrough]];
        case 'X': {
            long k = va_arg(ap, int);
            int64_t *v = va_arg(ap, int64_t *);
            // Cut to the atoms left: with 3 atoms and "lXd", l takes the first, and X with a count
            // of 4 takes the other two, so d is not reached. The caller learns nothing of the cut
            // here, so unfilled slots need a value beforehand.
            k = k < 0 ? 0 : k > count - i ? count - i : k;
            atom_getlong_array(k, atoms + i, k, v);
            // Moves on even when the array pointer is null, which makes that a way to skip k
            // atoms.
            i += k;
            break;
        }
// The count is an int and stands before the array, as in atom_setformat_va; the array must have
// room for as many elements as the count says.
#define ARRAY_LETTER(letter, T, getter)                                                            \
    case letter: {                                                                                 \
        long k = va_arg(ap, int);                                                                  \
        T *v = va_arg(ap, T *);                                                                    \
        k = k < 0 ? 0 : k > count - i ? count - i : k;                                             \
        getter(k, atoms + i, k, v);                                                                \
        i += k;                                                                                    \
        break;                                                                                     \
    }
            ARRAY_LETTER('A', atom, atom_getatom_array)
            ARRAY_LETTER('C', unsigned char, atom_getchar_array)
            ARRAY_LETTER('D', double, atom_getdouble_array)
            ARRAY_LETTER('F', float, atom_getfloat_array)
            ARRAY_LETTER('O', void *, atom_getobj_array)
            ARRAY_LETTER('S', symbol *, atom_getsym_array)
#undef ARRAY_LETTER
        case 'Z': {
            long k = va_arg(ap, int);
            const char **v = va_arg(ap, const char **);
            k = k < 0 ? 0 : k > count - i ? count - i : k;
            // A null array is tested in the loop, since no converter is called here to do it; an
            // atom without a symbol gives a null string.
            for (long j = 0; j < k && v; j++) {
                symbol *s = atom_getsym(atoms + i + j);
                v[j] = s ? s->name : nullptr;
            }
            i += k;
            break;
        }
        default:
            break;
        }
    }
    va_end(ap);
    return 0;
}

KIV_EXPORT long atom_getformat(long count, atom *atoms, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    long r = atom_getformat_va(count, atoms, format, ap);
    va_end(ap);
    return r;
}

KIV_EXPORT long atom_setobjval(long *count, atom **atoms, void *x)
{
    // The buffer rule for count and atoms is left to the object layer, which gets both pointers
    // unchanged.
    return g_object_interface.getvalueof(x, count, atoms);
}

KIV_EXPORT long atom_setattrval(long *count, atom **atoms, symbol *name, void *x)
{
    return g_object_interface.attr_getvalueof(x, name, count, atoms);
}

// With a caller's array it parses once and stops when the array is full, dropping the rest.
// Without one it parses twice, first to count and then to fill a block of exactly that size. The
// result is 0 in each case, even when memory runs out, so callers must look at *count.
KIV_EXPORT long atom_setparse(long *count, atom **atoms, const char *text)
{
    if (!count || !atoms)
        return 0;
    bool caller = *count && *atoms;
    // Only the count is reset here, so *atoms must not be read when *count is 0.
    if (!text || !*text) {
        *count = 0;
        return 0;
    }
    // A thread's buffer, not a zeroed vector: the receiver's start-up parses
    // hundreds of attribute texts.
    struct AtomSetparseToken;
    char *token = thread_buffer<AtomSetparseToken, char, TOKENIZER_BUFSIZE>();
    char *source = const_cast<char *>(text);
    long length = (long)strlen(text);
    long limit = caller ? *count : 0;
    atom a;
    if (!caller) {
        long pos = 0;
        // This pass only counts, overwriting a each time. The cap of 0x100000 (1048576) atoms
        // bounds the size of the block.
        while (limit < kMostParsedAtoms && readatom(token, &source, &pos, length, &a))
            limit++;
        *count = 0;
        *atoms = nullptr;
        if (limit == 0)
            return 0;
        *atoms = (atom *)sysmem_newptr((t_ptr_size)limit * sizeof(atom));
        if (!*atoms)
            return 0;
    }
    // pos is back at 0 for the filling pass; the test against limit comes first, so no atom is
    // read that has no slot.
    long n = 0, pos = 0;
    while (n < limit && readatom(token, &source, &pos, length, &a))
        (*atoms)[n++] = a;
    *count = n;
    return 0;
}

// Copies the atoms of a binbuf by the buffer rule, cutting them to a caller's array: 10 atoms into
// room for 4 store 4 and return 0. An allocation failure returns KIV_ERR_GENERIC with *count 0.
KIV_EXPORT long atom_setbinbuf(long *count, atom **atoms, void *b)
{
    if (!count || !atoms)
        return 0;
    t_binbuf *x = (t_binbuf *)b;
    long total = x ? binbuf_countatoms(x) : 0;
    if (total <= 0) {
        *count = 0;
        return 0;
    }
    long limit = total;
    if (*count && *atoms) {
        limit = *count < total ? *count : total;
    } else {
        *atoms = (atom *)sysmem_newptr((t_ptr_size)total * sizeof(atom));
        *count = 0;
        if (!*atoms)
            return KIV_ERR_GENERIC;
    }
    long n = 0, typeoffset = 0, valoffset = 0;
    atom a;
    // binbuf_getatom moves both offsets along and returns nonzero when no atom is left, so *count
    // reports the atoms really copied, which may be fewer than the number counted before.
    while (n < limit && binbuf_getatom(x, &typeoffset, &valoffset, &a) == 0)
        (*atoms)[n++] = a;
    *count = n;
    return 0;
}
