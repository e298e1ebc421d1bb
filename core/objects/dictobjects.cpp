// The dictionary's side in the object layer: the prototype a class keeps of
// its attributes' defaults, attribute values copied between objects and
// dictionaries, dictionaries made from attribute text, and boxes made in a
// patcher from dictionaries or box text. The dictionary itself is a value
// (core/values/dictionary.cpp).

#include "core/values/dictionary.h"
#include "core/values/atom.h"
#include "core/values/symbol.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The validity test runs first, so the class name is never asked of a pointer that is not a live
// object; such a pointer simply answers false.
bool is_class(void *x, symbol *name) { return atom_objectvalid(x) && object_classname(x) == name; }

// Calls fn(entry) for every entry in insertion order; fn may change the
// dictionary.
template <typename Fn> void each_entry(t_dictionary *d, Fn fn)
{
    // The captureless lambda converts to the plain function pointer the walk expects, and fn
    // travels through the untyped argument by address. That is enough because the walk finishes
    // before this function's parameter goes away.
    dictionary_each_entry(
        d, [](t_dictionary_entry *e, void *arg) { (*(Fn *)arg)(e); }, &fn);
}

}  // namespace

// ---- Class prototypes ----

KIV_EXPORT t_dictionary *dictionary_prototypefromclass(kivclass *c)
{
    if (!c)
        return nullptr;
    object *found = (object *)class_extra_lookup(c, _sym_prototype);
    // Anything other than a dictionary under this key counts as absent, and the store below puts a
    // new dictionary in its place.
    if (is_class(found, _sym_dictionary))
        return (t_dictionary *)found;
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    class_extra_store(c, _sym_prototype, &d->ob);
    return d;
}

// Fills the gaps in dst: a key that dst already has keeps its value, and the others come from the
// overriding prototype if the current patcher supplies one, else from the class's own.
KIV_EXPORT long dictionary_copyunique_defaults(t_dictionary *dst, kivclass *c)
{
    if (!dst || !c)
        return KIV_ERR_GENERIC;
    // The current patcher's "defaults" object may override the prototype.
    t_dictionary *proto = nullptr;
    // Records who owns proto. An overriding prototype is made for this call and freed at the end,
    // while the class's prototype is shared and has to survive.
    bool temporary = false;
    symbol *patcher_sym = _sym_pound_P;
    if (atom_objectvalid(patcher_sym->thing)) {
        object *defaults = nullptr;
        if (object_obex_lookup(patcher_sym->thing, _sym_defaults, &defaults) == 0 &&
            atom_objectvalid(defaults)) {
            void *over = object_method(defaults, gensym("createoverridenprototype"), c);
            if (is_class(over, _sym_dictionary)) {
                proto = (t_dictionary *)over;
                temporary = true;
            }
        }
    }
    if (!proto)
        proto = dictionary_prototypefromclass(c);
    if (!proto)
        return KIV_ERR_GENERIC;
    // Documents are read as made with the modern interface: the legacy
    // defaults of attributes apply only to old documents, which the patcher
    // layer marks when it loads them.
    each_entry(proto, [&](t_dictionary_entry *e) {
        if (dictionary_hasentry(dst, e->key))
            return;
        if (e->value.type != ATOM_OBJ) {
            dictionary_appendatom_flags(dst, e->key, &e->value, 0);
            return;
        }
        // Objects are cloned rather than shared, because the prototype holds on to its own and a
        // temporary prototype is freed before this function returns.
        void *clone =
            atom_objectvalid(e->value.value.obj) ? object_clone(e->value.value.obj) : nullptr;
        if (!clone)
            cpost(
                "dictionary_copyunique_defaults_cb: non-clonable entity for key %s; class is %s\n",
                symbol_text(e->key),
                atom_objectvalid(e->value.value.obj)
                    ? symbol_text(object_classname(e->value.value.obj))
                    : "<NULL>");
        atom a;
        atom_setobj(&a, clone);
        dictionary_appendatom_flags(dst, e->key, &a, 0);
    });
    if (temporary)
        object_free(proto);
    return 0;
}

// ---- Attributes ----

KIV_EXPORT long dictionary_appendattribute(t_dictionary *d, symbol *key, symbol *attribute, void *x)
{
    return dictionary_appendattribute_frozen(d, key, attribute, 0, x);
}

// Reads the attribute's live value from x and stores it under key, which may differ from the
// attribute's name. One atom is stored bare and several become an atomarray.
KIV_EXPORT long dictionary_appendattribute_frozen(t_dictionary *d, symbol *key, symbol *attribute,
                                                  long frozen, void *x)
{
    (void)frozen;  // frozen values arrive with the freeze layer; the live value stands in
    if (!d || !x || !attribute)
        return KIV_ERR_GENERIC;
    long isget = 0;
    object *attr = (object *)object_attr_get(x, attribute);
    if (!attr)
        return KIV_ERR_GENERIC;
    long count = 0;
    atom *atoms = nullptr;
    long r = object_attr_getvalueof(x, attribute, &count, &atoms);
    (void)isget;
    // An attribute with no atoms adds no entry, yet the getter's code is returned. Success
    // therefore does not prove that the key now exists.
    if (r != 0 || count <= 0 || !atoms) {
        if (atoms)
            sysmem_freeptr(atoms);
        return r;
    }
    // An offset-array attribute that currently holds one element is still stored as an array, so
    // its form in the dictionary does not change with its length: 1 and 3 elements both give an
    // atomarray, where an ordinary attribute with 1 gives a plain atom.
    if (count == 1 && object_classname(attr) != _sym_attr_offset_array) {
        r = dictionary_appendatom_flags(d, key, atoms, 1);
    } else {
        t_atomarray *array = atomarray_new(count, atoms);
        r = array ? dictionary_appendobject(d, key, &array->ob) : (long)KIV_ERR_GENERIC;
        // The dictionary takes over the array only when the append succeeds; after a failure it
        // still belongs to this function.
        if (r != 0 && array)
            object_free(array);
    }
    sysmem_freeptr(atoms);
    return r;
}

// Sets the attribute of x from the entry under key, looking in d first and then in the prototype
// of x's class. A null d means the prototype alone.
KIV_EXPORT long dictionary_getattribute(t_dictionary *d, symbol *key, symbol *attribute, void *x)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // This is a plain lookup, not dictionary_prototypefromclass, so reading an attribute never
    // creates a prototype for a class that has none.
    t_dictionary *source =
        d ? d : (t_dictionary *)class_extra_lookup(object_class(x), _sym_prototype);
    if (!source || !is_class(source, _sym_dictionary))
        return KIV_ERR_GENERIC;
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(source, key, &n, &av) != 0) {
        // Without d the prototype was already the source, so a second lookup there could not
        // succeed.
        if (!d)
            return KIV_ERR_GENERIC;
        t_dictionary *proto = (t_dictionary *)class_extra_lookup(object_class(x), _sym_prototype);
        if (!proto || !is_class(proto, _sym_dictionary) ||
            dictionary_getatoms(proto, key, &n, &av) != 0)
            return KIV_ERR_GENERIC;
    }
    return object_attr_setvalueof(x, attribute, n, av);
}

// Works in two passes. An entry whose key is the attribute itself is applied at once; failing
// that, the first entry whose value has the same shape as the attribute's current value is used,
// whatever its key.
KIV_EXPORT long dictionary_applyattributes(t_dictionary *d, void *x, symbol *attribute)
{
    if (!d || !x || !attribute)
        return KIV_ERR_GENERIC;
    // Gradient-capable fill attributes belong to styles; without them no
    // attribute is a fill, so only the equal key and the shape test apply.
    long fill = 0;
    long nkeys = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &nkeys, &keys) != 0)
        return KIV_ERR_GENERIC;
    const char *attr_name = symbol_text(attribute);
    size_t attr_len = strlen(attr_name);
    for (long i = 0; i < nkeys; i++) {
        long n = 0;
        atom *av = nullptr;
        if (keys[i] == attribute) {
            dictionary_getatoms(d, keys[i], &n, &av);
            long r = object_attr_setvalueof(x, attribute, n, av);
            // The key list has to be released on this early return as well as at the end.
            dictionary_freekeys(d, nkeys, keys);
            return r;
        }
        if (fill && !strncmp(symbol_text(keys[i]), attr_name, attr_len) &&
            dictionary_getatoms(d, keys[i], &n, &av) == 0 && n)
            object_attr_setvalueof(x, keys[i], n, av);
    }
    long style_n = 0;
    atom *style_av = nullptr;
    symbol *style = nullptr;
    if (object_attr_attr_getvalueof(x, attribute, _sym_style, &style_n, &style_av) == 0 &&
        style_n > 0 && style_av[0].type == ATOM_SYM)
        style = style_av[0].value.sym;
    if (style_av)
        sysmem_freeptr(style_av);
    long cur_n = 0;
    atom *cur = nullptr;
    // The current value serves as the model for the shape test: its atom count and types decide
    // which entries qualify.
    object_attr_getvalueof(x, attribute, &cur_n, &cur);
    long result = KIV_ERR_GENERIC;
    for (long i = 0; i < nkeys; i++) {
        long n = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &n, &av) != 0 || n != cur_n)
            continue;
        bool accepted;
        if (n == 1 && style == _sym_onoff) {
            // An on/off attribute needs an integer below 2, so 1 is accepted while 5 and the float
            // 1.0 are not.
            accepted = av[0].type == ATOM_LONG && av[0].value.integer < 2;
        } else if (n == 4 && style == _sym_rgba) {
            // A colour must start with a float and have no component above 1.0: 0.2 0.4 1.0 1.0
            // passes, 0.2 0.4 1.0 2.0 fails at the last component, and 255 0 0 255 written as
            // integers fails at once.
            accepted = av[0].type == ATOM_FLOAT;
            for (long k = 0; k < 4 && accepted; k++)
                accepted = atom_getfloat(&av[k]) <= 1.0;
        } else {
            accepted = true;
            for (long k = 0; k < n && accepted; k++) {
                // Integers and floats stand in for each other, so a current value of two floats
                // accepts 3 4.5 but rejects a symbol in either position.
                auto numeric = [](long t) { return t == ATOM_LONG || t == ATOM_FLOAT; };
                accepted =
                    av[k].type == cur[k].type || (numeric(av[k].type) && numeric(cur[k].type));
            }
        }
        if (accepted) {
            // The first match in key order wins. If nothing matches, the result stays the generic
            // error and x is left as it was.
            result = object_attr_setvalueof(x, attribute, n, av);
            break;
        }
    }
    if (cur)
        sysmem_freeptr(cur);
    dictionary_freekeys(d, nkeys, keys);
    return result;
}

// ---- Dictionaries from text, boxes from dictionaries ----

KIV_EXPORT t_dictionary *dictionary_fromtext(const char *text)
{
    // Null text still yields an empty dictionary, so a null result means only that none could be
    // allocated.
    t_dictionary *d = dictionary_new();
    if (!d || !text)
        return d;
    long count = 0;
    atom *atoms = nullptr;
    atom_setparse(&count, &atoms, text);
    if (atoms) {
        // The count parameter is a short. Without the clamp 40000 atoms would wrap to -25536; with
        // it the first 32767 are used.
        attr_args_dictionary(d, (short)(count > 32767 ? 32767 : count), atoms);
        sysmem_freeptr(atoms);
    }
    return d;
}

KIV_EXPORT t_dictionary *dictionary_fromboxtext(const char *text)
{
    if (!text)
        return nullptr;
    constexpr size_t kBoxTextMax = 4096;
    std::string composed;
    // Text that already begins with the class name only needs the key in front. Other text is
    // quoted whole as the box's text: metro 500 becomes @kivclass newobj @text "metro 500".
    if (!strncmp(text, "newobj", 6)) {
        composed = std::string("@kivclass ") + text;
        if (composed.size() > kBoxTextMax - 1)
            composed.resize(kBoxTextMax - 1);
    } else {
        composed = "@kivclass newobj @text \"";
        for (const char *p = text; *p && composed.size() < kBoxTextMax - 2; p++) {
            // A quote inside the text is escaped so that it does not close the value early. The
            // length is tested once per source character, so the limit never separates a backslash
            // from its quote.
            if (*p == '"')
                composed += '\\';
            composed += *p;
        }
        composed += '"';
    }
    return dictionary_fromtext(composed.c_str());
}

KIV_EXPORT t_dictionary *dictionary_vsprintf(const char *format, va_list args)
{
    char text[4096];
    vsnprintf_zero(text, sizeof text, format ? format : "", args);
    return dictionary_fromtext(text);
}

KIV_EXPORT t_dictionary *dictionary_sprintf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    t_dictionary *d = dictionary_vsprintf(format, ap);
    va_end(ap);
    return d;
}

// Asks the patcher to make the box and returns what it answers, or null if the call fails or the
// answer is not an object. The dictionary is not freed here; that stays with the caller.
KIV_EXPORT object *newobject_fromdictionary(object *patcher, t_dictionary *d)
{
    if (!patcher || !d)
        return nullptr;
    atom arg;
    atom_setobj(&arg, d);
    atom result = {};
    if (object_method_typed(patcher, _sym_newobject, 1, &arg, &result) != 0)
        return nullptr;
    return result.type == ATOM_OBJ ? result.value.obj : nullptr;
}

namespace {

// Takes over box: it is freed directly if no wrapper can be made, and otherwise goes into the
// wrapper and is released along with it once the patcher has answered.
object *newobject_wrapped(object *patcher, t_dictionary *box)
{
    if (!box)
        return nullptr;
    t_dictionary *wrapper = dictionary_new();
    if (!wrapper) {
        object_free(box);
        return nullptr;
    }
    dictionary_appenddictionary(wrapper, _sym_box, &box->ob);
    object *made = newobject_fromdictionary(patcher, wrapper);
    object_free(wrapper);
    return made;
}

}  // namespace

KIV_EXPORT object *newobject_fromboxtext(object *patcher, const char *text)
{
    // Null text gives a null dictionary, which the wrapping step turns into a null result without
    // sending anything to the patcher.
    return newobject_wrapped(patcher, dictionary_fromboxtext(text));
}

KIV_EXPORT object *newobject_sprintf(object *patcher, const char *format, ...)
{
    char text[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf_zero(text, sizeof text, format ? format : "", ap);
    va_end(ap);
    // The formatted text is parsed as attributes, not as box text, so the format must spell out
    // the keys itself, starting with @kivclass.
    return newobject_wrapped(patcher, dictionary_fromtext(text));
}
