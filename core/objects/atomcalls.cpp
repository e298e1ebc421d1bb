// Atoms handed to objects: the families that build atoms from a source
// (format letters, message text, a message buffer, another object's value or
// attribute, an array of plain values) and give them to a constructor, an
// attribute, a typed message or a method; an atom buffer evaluated into a
// target; the placeholders of box arguments. No shared state: buffers are on
// the stack (2048 atoms for arrays) or allocated per call.

#include "core/internal/callcast.h"
#include "core/values/atomtext.h"

#include "kiv/atom.h"
#include "kiv/atomcalls.h"
#include "kiv/atombuf.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/binbuf.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/eval.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>
#include <vector>

namespace {

// Only with_array uses this bound. The format family shares the word in its name but goes through
// with_atoms, whose atoms are allocated instead.
constexpr long kFormatAtoms = 2048;

// A consumer's run: atoms built by `source` (buffer rule, allocated), given
// to `use`, freed afterwards.
template <typename Source, typename Use> auto with_atoms(Source source, Use use)
{
    // Both start empty because the null pointer is what asks the source for a new buffer. A source
    // that produces nothing leaves them so, and then the consumer still runs, with no atoms, and
    // nothing is freed.
    long count = 0;
    atom *atoms = nullptr;
    source(&count, &atoms);
    // The result is held while the atoms are freed, so it must not point into them; a consumer
    // that needs the atoms later has to copy them. The type of r follows the consumer: an object,
    // an attribute or an error code.
    auto r = use(count, atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    return r;
}

// The one place here where a bare method pointer is called. The cast checks nothing: fn must
// really take the object, symbol, count, atoms and result, in that order. The symbol is only
// handed on and plays no part in choosing what runs.
long typed_call(method fn, void *x, symbol *s, long count, atom *atoms, atom *result)
{
    // Tested here rather than in each caller. The atom-building callers reach this through
    // with_atoms or with_array, so their atoms are already built by now and are still released
    // after the error code comes back.
    if (!fn)
        return KIV_ERR_INVALID_PTR;
    return as_fn<method_typed_fn>(fn)(x, s, count, atoms, result);
}

// Converts an array of plain values into atoms (on the stack up to 2048)
// and hands all of them to `use`.
template <typename T, typename Set, typename Use>
long with_array(long count, T *values, Set set, Use use)
{
    // A negative count is an empty array, not an error: with -3 the method is still called, with 0
    // atoms.
    if (count < 0)
        count = 0;
    // A count of 2048 still fits the stack room, while 2049 needs allocated memory. That
    // allocation can fail, hence the test before anything is written.
    AtomRoom<kFormatAtoms> room(count);
    if (!room.atoms)
        return KIV_ERR_OUT_OF_MEM;
    set(count, room.atoms, count, values);
    // The consumer runs while the room is still in scope; the atoms are gone once this returns, so
    // only the plain long goes back to the caller.
    return use(count, room.atoms);
}

}  // namespace

// ---- Atom buffers ----

KIV_EXPORT void *atombuf_eval(t_atombuf *x, long argc, atom *argv, void *target)
{
    // The buffer's count and atoms are read directly below, so a null buffer has to leave here.
    if (!x)
        return nullptr;
    // A positive count with a null array is treated like no arguments at all. In that case the
    // evaluation gets a count of 0, without even the padding atom.
    if (argc <= 0 || !argv)
        return aeval((long)x->count, x->atoms, 0, nullptr, target);
    // Placeholder N reads argument N: the list gets a 0 in front.
    std::vector<atom> padded((size_t)argc + 1);
    // With arguments 5 and 7 the list becomes 0, 5, 7, so placeholder 1 reads index 1, the 5, and
    // placeholder 2 reads the 7.
    atom_setlong(&padded[0], 0);
    // Copies the atoms bit for bit: symbols and objects inside them stay the same pointers, and
    // the caller's array is left as it was.
    memcpy(&padded[1], argv, (size_t)argc * sizeof(atom));
    // The count passed includes the padding atom: 3 for two arguments. Without the extra one the
    // last argument would be out of reach. The padded list lives until the evaluation has
    // returned.
    return aeval((long)x->count, x->atoms, argc + 1, padded.data(), target);
}

// ---- Consumers ----

// The variadic consumers: the arguments after the format are read once.
#define WITH_FORMAT(format, use)                                                                   \
    va_list ap;                                                                                    \
    va_start(ap, format);                                                                          \
    auto r = with_atoms([&](long *c, atom **a) { atom_setformat_va(c, a, format, ap); }, use);     \
    va_end(ap);                                                                                    \
    return r
// Each source macro makes a closure that captures by reference. That holds because with_atoms runs
// it before the enclosing function returns; such a closure must not be stored.
#define PARSE_SOURCE(text) [&](long *c, atom **a) { atom_setparse(c, a, text); }
#define BINBUF_SOURCE(b) [&](long *c, atom **a) { atom_setbinbuf(c, a, b); }
#define OBJVAL_SOURCE(from) [&](long *c, atom **a) { atom_setobjval(c, a, from); }
// Here name is the attribute read on the source object, not the one being made or set on the
// target.
#define ATTRVAL_SOURCE(name, from) [&](long *c, atom **a) { atom_setattrval(c, a, name, from); }

// The format has to be the last named parameter, since va_start begins after it. That is why the
// variadic calls further down take result before the format.
KIV_EXPORT void *object_new_format(symbol *name_space, symbol *class_name, const char *format, ...)
{
    // The macro expands to the whole body, its return included, so no statement can follow it. The
    // consumer is a macro argument: a comma outside parentheses, even one within the lambda's
    // braces, would split it in two.
    WITH_FORMAT(format,
                [&](long c, atom *a) { return object_new_typed(name_space, class_name, c, a); });
}

// The constructor's arguments are the value of another object, gathered in full before the new
// object is made.
KIV_EXPORT void *object_new_objval(symbol *name_space, symbol *class_name, void *from)
{
    return with_atoms(OBJVAL_SOURCE(from), [&](long c, atom *a) {
        return object_new_typed(name_space, class_name, c, a);
    });
}

KIV_EXPORT void *object_new_attrval(symbol *name_space, symbol *class_name, symbol *name,
                                    void *from)
{
    return with_atoms(ATTRVAL_SOURCE(name, from), [&](long c, atom *a) {
        return object_new_typed(name_space, class_name, c, a);
    });
}

// Makes the attribute without accessors, then gives it its first value by sending it the set
// message. The other attribute_new_ functions here end in this one, so a rule about initial values
// belongs here.
KIV_EXPORT t_attr *attribute_new_atoms(const char *name, symbol *type, long flags, long count,
                                       atom *atoms)
{
    t_attr *a = attribute_new(name, type, flags, nullptr, nullptr);
    if (!a)
        return nullptr;
    // A symbol attribute given no atoms is set to one empty symbol, so that it holds a symbol
    // rather than nothing. The test reads the type the made attribute carries, not the type
    // argument. Attributes of other types are sent the count of 0 as it is.
    if (a->type == _sym_symbol && count == 0) {
        atom empty;
        atom_setsym(&empty, _sym_nothing);
        // The count travels as a pointer-sized word because object_method takes untyped arguments;
        // the set method reads it back as a number. The null before it fills the attribute
        // argument.
        object_method(a, _sym_set, nullptr, (void *)1, &empty);
    } else {
        object_method(a, _sym_set, nullptr, (void *)count, atoms);
    }
    // The answer of the set message is not looked at: the caller gets the attribute whether or not
    // the value was taken.
    return a;
}

KIV_EXPORT t_attr *attribute_new_format(const char *name, symbol *type, long flags,
                                        const char *format, ...)
{
    WITH_FORMAT(format,
                [&](long c, atom *a) { return attribute_new_atoms(name, type, flags, c, a); });
}

KIV_EXPORT t_attr *attribute_new_objval(const char *name, symbol *type, long flags, void *from)
{
    return with_atoms(OBJVAL_SOURCE(from), [&](long c, atom *a) {
        return attribute_new_atoms(name, type, flags, c, a);
    });
}

// Two names are in play: name is what the new attribute will be called, attrname the attribute
// whose value is read from the source object.
KIV_EXPORT t_attr *attribute_new_attrval(const char *name, symbol *type, long flags,
                                         symbol *attrname, void *from)
{
    return with_atoms(ATTRVAL_SOURCE(attrname, from), [&](long c, atom *a) {
        return attribute_new_atoms(name, type, flags, c, a);
    });
}

KIV_EXPORT long object_attr_setformat(void *x, symbol *name, const char *format, ...)
{
    WITH_FORMAT(format, [&](long c, atom *a) { return object_attr_setvalueof(x, name, c, a); });
}

KIV_EXPORT long object_attr_setobjval(void *x, symbol *name, void *from)
{
    return with_atoms(OBJVAL_SOURCE(from),
                      [&](long c, atom *a) { return object_attr_setvalueof(x, name, c, a); });
}

// Copies one attribute's value into another, and the names may differ. The value is first gathered
// into atoms of its own, so x and from may be the same object.
KIV_EXPORT long object_attr_setattrval(void *x, symbol *name, symbol *attrname, void *from)
{
    return with_atoms(ATTRVAL_SOURCE(attrname, from),
                      [&](long c, atom *a) { return object_attr_setvalueof(x, name, c, a); });
}

// Passes the caller's own atoms straight through: nothing is copied or freed, and they remain the
// caller's.
KIV_EXPORT long call_method_typed(method fn, void *x, symbol *s, long count, atom *atoms,
                                  atom *result)
{
    return typed_call(fn, x, s, count, atoms, result);
}

KIV_EXPORT long call_method_format(method fn, void *x, symbol *s, atom *result, const char *format,
                                   ...)
{
    WITH_FORMAT(format, [&](long c, atom *a) { return typed_call(fn, x, s, c, a, result); });
}

KIV_EXPORT long call_method_objval(method fn, void *x, symbol *s, void *from, atom *result)
{
    return with_atoms(OBJVAL_SOURCE(from),
                      [&](long c, atom *a) { return typed_call(fn, x, s, c, a, result); });
}

KIV_EXPORT long call_method_attrval(method fn, void *x, symbol *s, symbol *attrname, void *from,
                                    atom *result)
{
    return with_atoms(ATTRVAL_SOURCE(attrname, from),
                      [&](long c, atom *a) { return typed_call(fn, x, s, c, a, result); });
}

// Unlike the call_method_ functions, which run a given pointer, the object_method_ ones leave it
// to object_method_typed to find the method for s on x.
KIV_EXPORT long object_method_format(void *x, symbol *s, atom *result, const char *format, ...)
{
    WITH_FORMAT(format, [&](long c, atom *a) { return object_method_typed(x, s, c, a, result); });
}

KIV_EXPORT long object_method_objval(void *x, symbol *s, void *from, atom *result)
{
    return with_atoms(OBJVAL_SOURCE(from),
                      [&](long c, atom *a) { return object_method_typed(x, s, c, a, result); });
}

KIV_EXPORT long object_method_attrval(void *x, symbol *s, symbol *attrname, void *from,
                                      atom *result)
{
    return with_atoms(ATTRVAL_SOURCE(attrname, from),
                      [&](long c, atom *a) { return object_method_typed(x, s, c, a, result); });
}

KIV_EXPORT void *object_new_parse(symbol *name_space, symbol *class_name, const char *text)
{
    return with_atoms(PARSE_SOURCE(text), [&](long c, atom *a) {
        return object_new_typed(name_space, class_name, c, a);
    });
}

KIV_EXPORT void *object_new_binbuf(symbol *name_space, symbol *class_name, void *b)
{
    return with_atoms(BINBUF_SOURCE(b), [&](long c, atom *a) {
        return object_new_typed(name_space, class_name, c, a);
    });
}

KIV_EXPORT t_attr *attribute_new_parse(const char *name, symbol *type, long flags, const char *text)
{
    return with_atoms(PARSE_SOURCE(text), [&](long c, atom *a) {
        return attribute_new_atoms(name, type, flags, c, a);
    });
}

KIV_EXPORT t_attr *attribute_new_binbuf(const char *name, symbol *type, long flags, void *b)
{
    return with_atoms(BINBUF_SOURCE(b), [&](long c, atom *a) {
        return attribute_new_atoms(name, type, flags, c, a);
    });
}

KIV_EXPORT long object_attr_setparse(void *x, symbol *name, const char *text)
{
    return with_atoms(PARSE_SOURCE(text),
                      [&](long c, atom *a) { return object_attr_setvalueof(x, name, c, a); });
}

KIV_EXPORT long object_attr_setbinbuf(void *x, symbol *name, void *b)
{
    return with_atoms(BINBUF_SOURCE(b),
                      [&](long c, atom *a) { return object_attr_setvalueof(x, name, c, a); });
}

KIV_EXPORT long call_method_parse(method fn, void *x, symbol *s, const char *text, atom *result)
{
    return with_atoms(PARSE_SOURCE(text),
                      [&](long c, atom *a) { return typed_call(fn, x, s, c, a, result); });
}

KIV_EXPORT long call_method_binbuf(method fn, void *x, symbol *s, void *b, atom *result)
{
    return with_atoms(BINBUF_SOURCE(b),
                      [&](long c, atom *a) { return typed_call(fn, x, s, c, a, result); });
}

KIV_EXPORT long object_method_parse(void *x, symbol *s, const char *text, atom *result)
{
    return with_atoms(PARSE_SOURCE(text),
                      [&](long c, atom *a) { return object_method_typed(x, s, c, a, result); });
}

KIV_EXPORT long object_method_binbuf(void *x, symbol *s, void *b, atom *result)
{
    return with_atoms(BINBUF_SOURCE(b),
                      [&](long c, atom *a) { return object_method_typed(x, s, c, a, result); });
}

#undef WITH_FORMAT
#undef PARSE_SOURCE
#undef BINBUF_SOURCE
#undef OBJVAL_SOURCE
#undef ATTRVAL_SOURCE

// ---- One value, or an array ----

#define SINGLE_VALUE(suffix, T, setter)                                                            \
    KIV_EXPORT long call_method_##suffix(method fn, void *x, symbol *s, T value, atom *result)     \
    {                                                                                              \
        atom a;                                                                                    \
        setter(&a, value);                                                                         \
        return typed_call(fn, x, s, 1, &a, result);                                                \
    }                                                                                              \
    KIV_EXPORT long object_method_##suffix(void *x, symbol *s, T value, atom *result)              \
    {                                                                                              \
        atom a;                                                                                    \
        setter(&a, value);                                                                         \
        return object_method_typed(x, s, 1, &a, result);                                           \
    }

// Each line makes a pair, one for a method pointer and one for a message. The single atom is on
// the stack and lasts only for the call. The char type is unsigned, so a byte of 200 arrives as
// the integer 200 and not as -56; float and double both become float atoms.
SINGLE_VALUE(long, int64_t, atom_setlong)
SINGLE_VALUE(char, unsigned char, atom_setlong)
SINGLE_VALUE(float, float, atom_setfloat)
SINGLE_VALUE(double, double, atom_setfloat)
SINGLE_VALUE(sym, symbol *, atom_setsym)
SINGLE_VALUE(obj, void *, atom_setobj)
#undef SINGLE_VALUE

#define ARRAY_VALUES(suffix, T, setter)                                                            \
    KIV_EXPORT long call_method_##suffix##_array(method fn, void *x, symbol *s, long count,        \
                                                 T *values, atom *result)                          \
    {                                                                                              \
        return with_array(count, values, setter,                                                   \
                          [&](long c, atom *a) { return typed_call(fn, x, s, c, a, result); });    \
    }                                                                                              \
    KIV_EXPORT long object_method_##suffix##_array(void *x, symbol *s, long count, T *values,      \
                                                   atom *result)                                   \
    {                                                                                              \
        return with_array(count, values, setter, [&](long c, atom *a) {                            \
            return object_method_typed(x, s, c, a, result);                                        \
        });                                                                                        \
    }

ARRAY_VALUES(long, const int64_t, atom_setlong_array)
ARRAY_VALUES(char, const unsigned char, atom_setchar_array)
ARRAY_VALUES(float, const float, atom_setfloat_array)
ARRAY_VALUES(double, const double, atom_setdouble_array)
ARRAY_VALUES(sym, symbol *, atom_setsym_array)
ARRAY_VALUES(obj, void *, atom_setobj_array)
#undef ARRAY_VALUES

// ---- Placeholders and obsolete members ----

KIV_EXPORT long object_replaceargs(void *x, long count, atom *atoms, char placeholder,
                                   char keep_missing)
{
    // Stays null unless the lookup fills it, so a lookup that reports success without an object is
    // refused as well. Every refusal comes before the loop and leaves the atoms untouched.
    object *patcher = nullptr;
    if (!x || object_obex_lookup(x, _sym_pound_P, &patcher) != 0 || !patcher)
        return KIV_ERR_GENERIC;
    // Zero and null again ask the getter for a new array, which is why it is freed below.
    long argc = 0;
    atom *argv = nullptr;
    // The outcome is not tested. If nothing is delivered, argc stays 0 and the loop still runs,
    // with each placeholder counting as missing and keep_missing passed along for it.
    object_attr_getvalueof(patcher, _sym_arguments, &argc, &argv);
    // Works in place, one atom at a time, so the list keeps its length. A null list ends the loop
    // at once and the function still answers 0.
    for (long i = 0; i < count && atoms; i++)
        atom_replacearg(atoms + i, argc, argv, placeholder, keep_missing, 0);
    if (argv)
        sysmem_freeptr(argv);
    return 0;
}

// Reports success with an empty value, so code that walks all attributes can read an obsolete one
// without handling an error. Either pointer may be null.
KIV_EXPORT long object_attr_obsolete_getter(void *, void *, long *count, atom **atoms)
{
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    return 0;
}

// Accepts any value and drops it, answering success, so setting an obsolete attribute does not
// fail.
KIV_EXPORT long object_attr_obsolete_setter(void *, void *, long, atom *) { return 0; }

// A body for messages that are still accepted but have no effect; the arguments are ignored.
KIV_EXPORT void object_method_obsolete(void *, symbol *, long, atom *) {}
