// Attribute access by type: plain values to and from atoms around
// object_attr_getvalueof / object_attr_setvalueof, attribute arguments in
// creation arguments, attributes of attributes (kept on the object's own copy
// so the class's shared attribute never changes) and adding attributes with
// an initial value. Stateless; single values use a one-atom array on the
// stack, array setters build up to 256 atoms on the stack.

#include "core/values/atomtext.h"
#include "core/internal/callcast.h"
#include "core/objects/attrdefer.h"

#include "kiv/atom.h"
#include "kiv/atomcalls.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/atomarray.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/stringobj.h"
#include "kiv/sysmem.h"

#include <cstdarg>

namespace {

// Carries values between C types and atoms, and hands them to attributes found by name. Typed
// setters build their atoms in set_one or set_array, and typed getters go through get_one or
// get_array, which also release an array that the attribute's getter allocated. Attribute
// arguments and dictionary entries are split into a name and its atoms, then applied one name at a
// time, with the style entry ahead of the rest. New attributes pass through add_made, which
// settles who frees them; adding to an object's attribute first goes through
// object_attr_enforcelocal, so the addition lands on that object's own copy.
constexpr long kStackAtoms = 256;

// Shared end of the single-value setters. A null object or name gives KIV_ERR_GENERIC before
// anything is sent; otherwise the result is whatever object_attr_setvalueof returns.
long set_one(void *x, symbol *name, const atom &a)
{
    if (!x || !name)
        return KIV_ERR_GENERIC;
    // object_attr_setvalueof takes a non-const atom pointer, so it gets a local copy and the
    // caller's atom stays untouched.
    atom copy = a;
    return object_attr_setvalueof(x, name, 1, &copy);
}

// Reads one value into a one-atom array; false when nothing came back.
bool get_one(void *x, symbol *name, atom *out)
{
    if (!x || !name)
        return false;
    // Count and pointer go in describing the caller's one atom, so a getter can fill it without
    // allocating. Both may come back changed, which is why they are checked again below.
    long count = 1;
    atom *atoms = out;
    if (object_attr_getvalueof(x, name, &count, &atoms) != 0 || count < 1 || !atoms)
        return false;
    // The first value is copied out before the array is freed; further values are dropped. A
    // three-value attribute read through a single-value getter therefore yields its first value.
    if (atoms != out) {  // a getter that ignored the caller's array
        *out = atoms[0];
        sysmem_freeptr(atoms);
    }
    return true;
}

// Converts `count` values with `fill` into atoms (on the stack up to 256,
// allocated beyond) and sets them.
template <typename T, typename F>
long set_array(void *x, symbol *name, long count, const T *values, F fill)
{
    if (!x || !name || !values)
        return KIV_ERR_GENERIC;
    // A negative count is treated as zero, and a zero count still reaches the setter with no
    // values, so the attribute itself decides what an empty list means.
    if (count < 0)
        count = 0;
    AtomRoom<kStackAtoms> room(count);
    // Checked before the fill loop, which writes through room.atoms without looking again.
    if (!room.atoms)
        return KIV_ERR_OUT_OF_MEM;
    for (long i = 0; i < count; i++)
        fill(room.atoms + i, values[i]);
    return object_attr_setvalueof(x, name, count, room.atoms);
}

// Reads all values into an array the getter allocates, converts at most `max` of them with `take`,
// and frees the array. The result is the attribute's full count, not the number written: with max
// 4 and six values, four are stored and 6 is returned, so callers must clamp before walking
// `values`. Errors and null arguments give 0.
template <typename T, typename F> long get_array(void *x, symbol *name, long max, T *values, F take)
{
    if (!x || !name || !values)
        return 0;
    long count = 0;
    // Starting from null asks the getter to allocate, since the number of values is not known in
    // advance.
    atom *atoms = nullptr;
    if (object_attr_getvalueof(x, name, &count, &atoms) != 0) {
        // A getter may report an error after it has allocated, so the array is released on this
        // path too.
        if (atoms)
            sysmem_freeptr(atoms);
        return 0;
    }
    for (long i = 0; i < count && i < max && atoms; i++)
        values[i] = take(atoms + i);
    if (atoms)
        sysmem_freeptr(atoms);
    return count;
}

// Tests for a symbol atom whose text starts with '@'. The null check on the symbol comes before
// its name is read. A string object holding "@size" does not count, because its atom type is not
// ATOM_SYM.
bool is_attr_arg(const atom *a)
{
    return a->type == ATOM_SYM && a->value.sym && a->value.sym->name[0] == '@';
}

// Finds an attribute stored on the object itself, in the table its obex keeps under
// _sym_attributes. An attribute that comes from the class alone is not found here, which is how
// object_attr_enforcelocal tells whether a copy is still needed.
object *own_attr(void *x, symbol *attr)
{
    object *table = nullptr;
    if (object_obex_lookup(x, _sym_attributes, &table) != 0 || !table)
        return nullptr;
    object *found = nullptr;
    return hashtab_lookup((t_hashtab *)table, attr, &found) == 0 ? found : nullptr;
}

// Calls `each(name, first, end)` for every "@name" in the atoms, left to
// right; the values of a name are atoms [first, end).
template <typename Each> void each_attr_arg(long count, atom *atoms, Each each)
{
    // For the atoms 5 @size 10 20 @name foo the offset is 1. The first call gets size with [2, 4),
    // the second gets name with [5, 6). With null atoms the offset equals count, so the loop never
    // starts.
    long i = attr_args_offset((int32_t)count, atoms);
    while (i < count) {
        // Skips the '@', so callbacks see the bare attribute name. At this point atoms[i] is known
        // to be an attribute argument, either from the offset search or because the inner loop
        // stopped on it.
        symbol *name = gensym(atoms[i].value.sym->name + 1);
        long first = i + 1;
        // The range stays empty when one name directly follows another or ends the list; callbacks
        // have to cope with first == end.
        long end = first;
        while (end < count && !is_attr_arg(atoms + end))
            end++;
        each(name, first, end);
        i = end;
    }
}

// A null attribute reads as no flags, so callers can test bits without a separate check.
long attr_flags(object *a) { return a ? (long)object_method(a, _sym_getflags) : 0; }

// An attribute of x that a dictionary may set: present and not the box's.
object *settable_from_dictionary(void *x, symbol *name)
{
    object *a = object_attr_get(x, name);
    return a && !(attr_flags(a) & ATTR_FLAG_BOXATTR) ? a : nullptr;
}

// The style entry goes first, before any other attribute of the
// dictionary, when both the object and the dictionary have one.
void process_style(void *x, t_dictionary *d)
{
    // dictionary_getattribute would have nothing to set or read if either side lacked the entry,
    // so both are tested first.
    if (object_attr_get(x, _sym_style) && dictionary_hasentry(d, _sym_style))
        dictionary_getattribute(d, _sym_style, _sym_style, x);
}

// Sets one attribute from one dictionary entry, called by dictionary_funall. Style is skipped
// because process_style has already handled it, and names the object lacks or that belong to the
// box are passed over silently; check_entry is the one that reports them.
void apply_entry(t_dictionary_entry *entry, void *x)
{
    symbol *key = dictionary_entry_getkey(entry);
    if (!key || key == _sym_style || !settable_from_dictionary(x, key))
        return;
    atom v;
    dictionary_entry_getvalue(entry, &v);
    // By default the entry is a single value, taken from the local atom v. Only the array branch
    // below replaces both count and atoms.
    long count = 1;
    atom *atoms = &v;
    // An atom array is unpacked into separate values, unless the attribute carries a nonzero
    // atomarray attribute of its own; then the array object is passed on whole as one value.
    if (atomisatomarray(&v) && !object_attr_attr_getlong(x, key, _sym_atomarray)) {
        t_atomarray *array = (t_atomarray *)atom_getobj(&v);
        // Cleared first so that an array yielding nothing leaves count 0 and a null pointer, which
        // the loop condition handles.
        count = 0;
        atoms = nullptr;
        atomarray_getatoms(array, &count, &atoms);
        // Strings become symbols in place; an array that owns its objects
        // lets go of the string it no longer holds.
        for (long i = 0; i < count && atoms; i++) {
            if (!atomisstring(atoms + i))
                continue;
            // The order matters: the text belongs to the string object, so it is turned into a
            // symbol and stored in the atom before the string can be freed. Afterwards the array
            // no longer refers to the string.
            t_string *str = (t_string *)atom_getobj(atoms + i);
            const char *text = string_getptr(str);
            atom_setsym(atoms + i, gensym(text ? text : ""));
            if (atomarray_getflags(array) == 0)
                object_free(str);
        }
    } else if (atomisstring(&v)) {
        const char *text = string_getptr((t_string *)atom_getobj(&v));
        atom_setsym(&v, gensym(text ? text : ""));
    } else if (v.type == ATOM_SYM && !v.value.sym) {
        // Replaces a null symbol with the empty one, so a setter that reads the symbol's name has
        // something to read.
        atom_setsym(&v, _sym_nothing);
    }
    object_attr_setvalueof(x, key, count, atoms);
}

// Reports an entry that settable_from_dictionary refuses, which covers unknown names and box
// attributes alike. It changes nothing on the object. The _sym_pound_P key is exempt.
void check_entry(t_dictionary_entry *entry, void *x)
{
    symbol *key = dictionary_entry_getkey(entry);
    if (!key || key == _sym_pound_P || settable_from_dictionary(x, key))
        return;
    object_error((object *)x, "invalid attribute %s", key->name);
}

// Adds a new attribute made by `make`, or -1 when it could not be made.
template <typename Add> long add_made(t_attr *made, Add add)
{
    if (!made)
        return KIV_ERR_GENERIC;
    // A successful add hands the new attribute over to its holder. Any nonzero result leaves it
    // with this function, which frees it, so callers never have to clean up.
    long r = add((object *)made);
    if (r != 0)
        object_free(made);
    return r;
}

// Spreads the collected words back into a variadic call, because attribute_new_format takes
// separate arguments and not a va_list. Only eight are forwarded, so a format may use at most
// eight.
t_attr *new_from_words(const char *name, symbol *type, long flags, const char *format,
                       const words8 &w)
{
    return attribute_new_format(name, type, flags, format, w.a[0], w.a[1], w.a[2], w.a[3], w.a[4],
                                w.a[5], w.a[6], w.a[7]);
}

// The eight words after the format of a variadic caller.
#define FORMAT_WORDS(format, w)                                                                    \
    va_list ap;                                                                                    \
    va_start(ap, format);                                                                          \
    words8 w = read_words8(ap);                                                                    \
    va_end(ap)

}  // namespace

// ---- Single values ----

KIV_EXPORT long object_attr_setlong(void *x, symbol *name, int64_t value)
{
    atom a;
    atom_setlong(&a, value);
    return set_one(x, name, a);
}

KIV_EXPORT long object_attr_setchar(void *x, symbol *name, char value)
{
    atom a;
    // Going through signed char fixes the sign on every platform: the byte 200 is stored as -56
    // whether or not plain char is signed.
    atom_setlong(&a, (signed char)value);
    return set_one(x, name, a);
}

KIV_EXPORT long object_attr_setfloat(void *x, symbol *name, double value)
{
    atom a;
    atom_setfloat(&a, value);
    return set_one(x, name, a);
}

KIV_EXPORT long object_attr_setsym(void *x, symbol *name, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    return set_one(x, name, a);
}

KIV_EXPORT long object_attr_setobj(void *x, symbol *name, void *value)
{
    atom a;
    atom_setobj(&a, value);
    return set_one(x, name, a);
}

KIV_EXPORT int64_t object_attr_getlong(void *x, symbol *name)
{
    atom a;
    // A missing attribute, an empty one and a stored 0 all read as 0 here. Callers that must tell
    // them apart have to look the attribute up first.
    return get_one(x, name, &a) ? atom_getlong(&a) : 0;
}

KIV_EXPORT char object_attr_getchar(void *x, symbol *name)
{
    atom a;
    // Keeps the low byte, then reads it as signed: a stored -56 masks to 200 and returns as -56,
    // matching what object_attr_setchar stores.
    return get_one(x, name, &a) ? (char)(signed char)(atom_getlong(&a) & 0xFF) : 0;
}

KIV_EXPORT double object_attr_getfloat(void *x, symbol *name)
{
    atom a;
    return get_one(x, name, &a) ? atom_getfloat(&a) : 0.0;
}

KIV_EXPORT symbol *object_attr_getsym(void *x, symbol *name)
{
    atom a;
    return get_one(x, name, &a) ? atom_getsym(&a) : nullptr;
}

KIV_EXPORT void *object_attr_getobj(void *x, symbol *name)
{
    atom a;
    return get_one(x, name, &a) ? atom_getobj(&a) : nullptr;
}

// ---- Arrays ----

KIV_EXPORT long object_attr_setlong_array(void *x, symbol *name, long count, const int64_t *values)
{
    return set_array(x, name, count, values, [](atom *a, int64_t v) { atom_setlong(a, v); });
}

KIV_EXPORT long object_attr_setchar_array(void *x, symbol *name, long count,
                                          const unsigned char *values)
{
    // Elements are unsigned here, unlike in object_attr_setchar, so the byte 200 is stored as 200.
    return set_array(x, name, count, values, [](atom *a, unsigned char v) { atom_setlong(a, v); });
}

KIV_EXPORT long object_attr_setfloat_array(void *x, symbol *name, long count, const float *values)
{
    return set_array(x, name, count, values, [](atom *a, float v) { atom_setfloat(a, v); });
}

KIV_EXPORT long object_attr_setdouble_array(void *x, symbol *name, long count, const double *values)
{
    return set_array(x, name, count, values, [](atom *a, double v) { atom_setfloat(a, v); });
}

KIV_EXPORT long object_attr_setsym_array(void *x, symbol *name, long count, symbol **values)
{
    return set_array(x, name, count, values, [](atom *a, symbol *v) { atom_setsym(a, v); });
}

KIV_EXPORT long object_attr_getlong_array(void *x, symbol *name, long max, int64_t *values)
{
    return get_array(x, name, max, values, [](const atom *a) { return atom_getlong(a); });
}

KIV_EXPORT long object_attr_getchar_array(void *x, symbol *name, long max, unsigned char *values)
{
    // Keeps only the low byte of each value, so 300 comes back as 44 and -1 as 255.
    return get_array(x, name, max, values,
                     [](const atom *a) { return (unsigned char)(atom_getlong(a) & 0xFF); });
}

KIV_EXPORT long object_attr_getfloat_array(void *x, symbol *name, long max, float *values)
{
    return get_array(x, name, max, values, [](const atom *a) { return (float)atom_getfloat(a); });
}

KIV_EXPORT long object_attr_getdouble_array(void *x, symbol *name, long max, double *values)
{
    return get_array(x, name, max, values, [](const atom *a) { return atom_getfloat(a); });
}

KIV_EXPORT long object_attr_getsym_array(void *x, symbol *name, long max, symbol **values)
{
    return get_array(x, name, max, values, [](const atom *a) { return atom_getsym(a); });
}

// ---- Attribute arguments ----

KIV_EXPORT long attr_args_offset(int32_t count, atom *atoms)
{
    if (!atoms)
        return count;
    for (int32_t i = 0; i < count; i++)
        if (is_attr_arg(atoms + i))
            return i;
    return count;
}

KIV_EXPORT void attr_args_process(void *x, short count, atom *atoms)
{
    if (!atoms || !x)
        return;
    each_attr_arg(count, atoms, [&](symbol *name, long first, long end) {
        // An attribute the user may not set is reported and skipped; the remaining arguments are
        // still processed.
        if (!object_attr_usercanset(x, name)) {
            symbol *cls = object_classname(x);
            error("%s: \"%s\" is not a valid attribute argument", cls ? cls->name : "", name->name);
            return;
        }
        // The attribute name doubles as the message name, with the value count and first atom as
        // arguments: "@size 10 20" sends size with 2 and a pointer to the 10. A name without
        // values is still sent, with count 0.
        object_method(x, name, (void *)(end - first), (void *)(atoms + first));
    });
}

KIV_EXPORT void attr_args_dictionary(t_dictionary *d, short count, atom *atoms)
{
    if (!atoms || !d)
        return;
    // Two or more values are appended as a list and one as a plain atom. A name without values
    // adds no entry, unlike in attr_args_process, which still sends it.
    each_attr_arg(count, atoms, [&](symbol *name, long first, long end) {
        if (end - first >= 2)
            dictionary_appendatoms(d, name, end - first, atoms + first);
        else if (end - first == 1)
            dictionary_appendatom(d, name, atoms + first);
    });
}

KIV_EXPORT void attr_dictionary_process(void *x, t_dictionary *d)
{
    if (!x || !d)
        return;
    process_style(x, d);
    // Runs after process_style, so values stated in the dictionary are set last and win over what
    // applying the style may have changed.
    dictionary_funall(d, apply_entry, x);
    // After a load only attributes changed later carry the touched flag.
    long count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(x, &count, &names) != 0)
        return;
    for (long i = 0; i < count; i++) {
        object *a = object_attr_get(x, names[i]);
        // Reads the current flags and writes them back without the touched bit, leaving the others
        // as they were. This has to follow the sets above, or they could mark attributes as
        // touched again.
        if (a)
            object_method(a, _sym_setflags, (void *)(attr_flags(a) & ~(long)ATTR_FLAG_TOUCHED));
    }
    if (names)
        sysmem_freeptr(names);
}

// Posts an error on the object for each entry it does not accept. The return value only tells
// whether the arguments were non-null; it is 0 even when entries were reported.
KIV_EXPORT long attr_dictionary_check(void *x, t_dictionary *d)
{
    if (!x || !d)
        return KIV_ERR_INVALID_PTR;
    dictionary_funall(d, check_entry, x);
    return 0;
}

KIV_EXPORT long object_attr_flagged(void *x, symbol *name)
{
    object *a = object_attr_get(x, name);
    // Returns the masked flag bit, so compare the result with zero and not with 1.
    return a ? ((long)object_method(a, _sym_getflags) & ATTR_FLAG_TOUCHED) : 0;
}

// ---- Attributes of attributes ----

KIV_EXPORT object *object_attr_attr_get(void *x, symbol *attr, symbol *attrattr)
{
    object *a = object_attr_get(x, attr);
    return a ? object_attr_get(a, attrattr) : nullptr;
}

KIV_EXPORT long object_attr_attr_getvalueof(void *x, symbol *attr, symbol *attrattr, long *count,
                                            atom **atoms)
{
    object *a = object_attr_get(x, attr);
    return a ? object_attr_getvalueof(a, attrattr, count, atoms) : (long)KIV_ERR_GENERIC;
}

KIV_EXPORT long object_attr_attr_setvalueof(void *x, symbol *attr, symbol *attrattr, long count,
                                            atom *atoms)
{
    object *a = object_attr_get(x, attr);
    return a ? object_attr_setvalueof(a, attrattr, count, atoms) : (long)KIV_ERR_GENERIC;
}

KIV_EXPORT int64_t object_attr_attr_getlong(void *x, symbol *attr, symbol *attrattr)
{
    object *a = object_attr_get(x, attr);
    return a ? object_attr_getlong(a, attrattr) : 0;
}

KIV_EXPORT object *class_attr_attr_get(kivclass *c, symbol *attr, symbol *attrattr)
{
    object *a = class_attr_get(c, attr);
    return a ? object_attr_get(a, attrattr) : nullptr;
}

KIV_EXPORT long class_attr_attr_getvalueof(kivclass *c, symbol *attr, symbol *attrattr, long *count,
                                           atom **atoms)
{
    object *a = class_attr_get(c, attr);
    return a ? object_attr_getvalueof(a, attrattr, count, atoms) : (long)KIV_ERR_GENERIC;
}

KIV_EXPORT long class_attr_attr_setvalueof(kivclass *c, symbol *attr, symbol *attrattr, long count,
                                           atom *atoms)
{
    object *a = class_attr_get(c, attr);
    return a ? object_attr_setvalueof(a, attrattr, count, atoms) : (long)KIV_ERR_GENERIC;
}

// Makes sure x holds its own copy of the attribute. A copy already present returns 0 at once, so
// repeated calls are harmless and keep earlier additions. Otherwise the attribute that
// object_attr_get finds is cloned and added to x; a clone that cannot be added is freed and the
// error passed on. The message below is posted only when there was nothing to clone or cloning
// failed.
KIV_EXPORT long object_attr_enforcelocal(void *x, symbol *attr)
{
    if (x && attr && own_attr(x, attr))
        return 0;
    object *shared = x && attr ? object_attr_get(x, attr) : nullptr;
    object *copy = shared ? (object *)object_clone(shared) : nullptr;
    if (copy) {
        long r = object_addattr(x, copy);
        if (r != 0)
            object_free(copy);
        return r;
    }
    symbol *cls = object_classname(x);
    error("object_attr_enforcelocal: could not enforce %s in %s", attr ? attr->name : "",
          cls ? cls->name : "");
    return KIV_ERR_GENERIC;
}

KIV_EXPORT long object_attr_addattr(void *x, symbol *attr, object *newattr)
{
    if (object_attr_enforcelocal(x, attr) != 0)
        return KIV_ERR_GENERIC;
    // Looked up again because enforcelocal returns only a status. On failure newattr is not freed
    // here: it stays with the caller, which add_made relies on.
    object *local = own_attr(x, attr);
    return local ? object_addattr(local, newattr) : (long)KIV_ERR_GENERIC;
}

// Adds straight to the class's attribute, so the addition is shared by objects that use it, in
// contrast to object_attr_addattr.
KIV_EXPORT long class_attr_addattr(kivclass *c, symbol *attr, object *newattr)
{
    object *a = class_attr_get(c, attr);
    return a ? object_addattr(a, newattr) : (long)KIV_ERR_GENERIC;
}

// ---- Adding attributes with an initial value ----

KIV_EXPORT long object_addattr_atoms(void *x, const char *name, symbol *type, long flags,
                                     long count, atom *atoms)
{
    return add_made(attribute_new_atoms(name, type, flags, count, atoms),
                    [&](object *a) { return object_addattr(x, a); });
}

KIV_EXPORT long object_addattr_parse(void *x, const char *name, symbol *type, long flags,
                                     const char *text)
{
    return add_made(attribute_new_parse(name, type, flags, text),
                    [&](object *a) { return object_addattr(x, a); });
}

KIV_EXPORT long object_addattr_format(void *x, const char *name, symbol *type, long flags,
                                      const char *format, ...)
{
    FORMAT_WORDS(format, w);
    return add_made(new_from_words(name, type, flags, format, w),
                    [&](object *a) { return object_addattr(x, a); });
}

KIV_EXPORT long class_addattr_atoms(kivclass *c, const char *name, symbol *type, long flags,
                                    long count, atom *atoms)
{
    return add_made(attribute_new_atoms(name, type, flags, count, atoms),
                    [&](object *a) { return class_addattr(c, a); });
}

KIV_EXPORT long class_addattr_parse(kivclass *c, const char *name, symbol *type, long flags,
                                    const char *text)
{
    return add_made(attribute_new_parse(name, type, flags, text),
                    [&](object *a) { return class_addattr(c, a); });
}

KIV_EXPORT long class_addattr_format(kivclass *c, const char *name, symbol *type, long flags,
                                     const char *format, ...)
{
    FORMAT_WORDS(format, w);
    return add_made(new_from_words(name, type, flags, format, w),
                    [&](object *a) { return class_addattr(c, a); });
}

KIV_EXPORT long object_attr_addattr_atoms(void *x, symbol *attr, const char *name, symbol *type,
                                          long flags, long count, atom *atoms)
{
    return add_made(attribute_new_atoms(name, type, flags, count, atoms),
                    [&](object *a) { return object_attr_addattr(x, attr, a); });
}

KIV_EXPORT long object_attr_addattr_parse(void *x, symbol *attr, const char *name, symbol *type,
                                          long flags, const char *text)
{
    return add_made(attribute_new_parse(name, type, flags, text),
                    [&](object *a) { return object_attr_addattr(x, attr, a); });
}

KIV_EXPORT long object_attr_addattr_format(void *x, symbol *attr, const char *name, symbol *type,
                                           long flags, const char *format, ...)
{
    FORMAT_WORDS(format, w);
    return add_made(new_from_words(name, type, flags, format, w),
                    [&](object *a) { return object_attr_addattr(x, attr, a); });
}

// A class attribute's attributes are made when first asked for (attrdefer.h).
KIV_EXPORT long class_attr_addattr_atoms(kivclass *c, symbol *attr, const char *name, symbol *type,
                                         long flags, long count, atom *atoms)
{
    object *a = class_attr_get(c, attr);
    if (!a)
        return KIV_ERR_GENERIC;
    // When the definition is kept for later, nothing has been made yet and 0 only means it was
    // accepted. When it is not kept, the attribute is made and added right away.
    if (attrdefer_keep_atoms(a, name, type, flags, count, atoms))
        return 0;
    return add_made(attribute_new_atoms(name, type, flags, count, atoms),
                    [&](object *made) { return object_addattr(a, made); });
}

KIV_EXPORT long class_attr_addattr_parse(kivclass *c, symbol *attr, const char *name, symbol *type,
                                         long flags, const char *text)
{
    object *a = class_attr_get(c, attr);
    if (!a)
        return KIV_ERR_GENERIC;
    if (attrdefer_keep(a, name, type, flags, text))
        return 0;
    return add_made(attribute_new_parse(name, type, flags, text),
                    [&](object *made) { return object_addattr(a, made); });
}

KIV_EXPORT long class_attr_addattr_format(kivclass *c, symbol *attr, const char *name, symbol *type,
                                          long flags, const char *format, ...)
{
    FORMAT_WORDS(format, w);
    // A formatted definition is not deferred: its words are read from this call's arguments and
    // used up at once.
    return add_made(new_from_words(name, type, flags, format, w),
                    [&](object *a) { return class_attr_addattr(c, attr, a); });
}

#undef FORMAT_WORDS
