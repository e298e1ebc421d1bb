// Typed dispatch. typedmess finds the entry that handles a selector (the
// class's message list or the object's own methods, an attribute of that
// name, a registered "obj:" name, or "anything"), converts the atoms to the
// entry's declared types in a local array and calls it. No locks and no
// allocation: class lists are fixed once registered and an object's own
// methods change only on its owner's thread.

#include "core/objects/mess.h"
#include "core/values/symbol.h"
#include "core/values/atom.h"

#include "core/objects/funcall.h"
#include "core/objects/attrtable.h"
#include "core/objects/object.h"
#include "core/objects/registry.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstdint>
#include <cstring>

constinit thread_local object *g_kiv_newest KIV_TLS_IE = nullptr;

namespace {

// A message list declares at most seven types; the eighth byte ends them.
constexpr long kMaxDeclared = 7;

// The legacy creation receiver: its entries are constructors, called without
// a receiver, whose result becomes the newest object.
bool is_creation_receiver(const object *x) { return x == _sym_pound_N->thing; }

bool names_number_placeholder(const atom *a)
{
    return a->type == ATOM_SYM && a->value.sym && a->value.sym->name[0] == '#';
}

// An ATOM_OBJ argument given as a symbol: the object bound to it. A thing is
// taken only when it is known to be a live object, never by reading what it
// points at: system symbols bind texts, variables and functions too.
long object_from_symbol(symbol *s, atom *out)
{
    object *thing = s->thing;
    if (!thing) {
        error("%s: no such object", symbol_text(s, "(null)"));
        return -1;
    }
    if (!object_islive(thing)) {
        bug("%s: garbage object", symbol_text(s, "(null)"));
        return -1;
    }
    atom_setobj(out, thing);
    return 0;
}

// Attributes as messages: "get" + name reads an attribute the user may read,
// the name itself sets one the user may set. `found` tells whether the
// selector names an attribute at all (one that refuses the user gives null).
messlist *attribute_entry(object *x, symbol *s, bool *found)
{
    object *attr = nullptr;
    long is_get = 0;
    object_attr_method(x, s, &attr, &is_get);
    *found = attr != nullptr;
    if (!attr)
        return nullptr;
    if (is_get)
        return object_method(attr, _sym_usercanget) ? attr_getdump_entry() : nullptr;
    return object_method(attr, _sym_usercanset) ? attr_setvalueof_entry() : nullptr;
}

bool names_registered(symbol *s) { return s && strncmp(s->name, "obj:", 4) == 0; }

// A selector "obj:" + name space + ":" + name reaches the receiver's method
// named after the class of the object registered there; null when there is
// none or it is only the receiver's "anything".
messlist *registered_entry(object *x, kivclass *c, symbol *s)
{
    symbol *name_space = nullptr, *name = nullptr;
    if (!names_registered(s) || !registry_singlesym_split(s, &name_space, &name))
        return nullptr;
    void *registered = object_findregistered(name_space, name);
    if (!registered)
        return nullptr;
    symbol *class_name = object_classname(registered);
    if (class_name == _sym_nothing)
        return nullptr;
    messlist *entry = typedmess_lookup(x, class_name, 0);
    return entry && entry != class_fastmess(c, _sym_anything) ? entry : nullptr;
}

}  // namespace

KIV_EXPORT void *nullfn(void *, ...) { return nullptr; }

namespace {
method function_for(object *x, symbol *s);
}

messlist *typedmess_lookup(object *x, symbol *s, long exact)
{
    kivclass *c = object_class(x);
    if (!c) {
        bug("typedmess: %s: corrupt object", symbol_text(s, "(null)"));
        return nullptr;
    }
    if (c->flags & CLASS_FLAG_OBJECT_METHODS) {
        if (object *m = object_getmethod_object(x, s)) {
            messlist *entry = method_object_getmesslist(m);
            if (entry && entry->types[0] == ATOM_CANT)
                return object_typedwrapper_get(x, s);
            if (entry)
                return entry;
        }
    } else if (messlist *entry = class_fastmess(c, s)) {
        if (entry->types[0] != ATOM_CANT)
            return entry;
        messlist *wrapper = class_typedwrapper_get(c, s);
        return wrapper ? wrapper : entry;
    }

    // An attribute that exists but refuses the user goes on to the steps
    // below even in exact mode.
    bool attribute = false;
    if (!(c->flags & CLASS_FLAG_NOATTRIBUTES))
        if (messlist *entry = attribute_entry(x, s, &attribute))
            return entry;
    if (!attribute && exact) {
        object_error(x, "doesn't understand \"%s\"", symbol_text(s, "(null)"));
        return nullptr;
    }

    if (messlist *entry = registered_entry(x, c, s))
        return entry;
    if (messlist *anything = class_fastmess(c, _sym_anything))
        return anything;
    object_error(x, "doesn't understand \"%s\"", symbol_text(s, "(null)"));
    return nullptr;
}

long typedmess_checkandconverttypes(const messlist *entry, long argc, const atom *argv,
                                    long *converted_count, atom *converted)
{
    const char *types = entry->types;
    auto declared = [types](long i) { return i < kMaxDeclared ? (unsigned char)types[i] : 0; };
    if (!argv)
        argc = 0;
    long i = 0;
    for (; i < argc; i++) {
        const atom *a = &argv[i];
        atom *out = &converted[i];
        switch (declared(i)) {
        case ATOM_NONE:
            *converted_count = i;
            out->type = ATOM_NONE;
            out->value.integer = 0;
            return -2;
        case ATOM_LONG:
        case ATOM_DEFLONG:
            if (a->type == ATOM_LONG)
                *out = *a;
            else if (a->type == ATOM_FLOAT)
                atom_setlong(out, int64_truncated(a->value.real));
            else if (names_number_placeholder(a))
                atom_setlong(out, 0);
            else
                return -1;
            break;
        case ATOM_FLOAT:
        case ATOM_DEFFLOAT:
            if (a->type == ATOM_LONG)
                atom_setfloat(out, (double)a->value.integer);
            else if (a->type == ATOM_FLOAT)
                *out = *a;
            else if (names_number_placeholder(a))
                atom_setfloat(out, 0.0);
            else
                return -1;
            break;
        case ATOM_SYM:
        case ATOM_DEFSYM:
            if (a->type != ATOM_SYM || !a->value.sym)
                return -1;
            *out = *a;
            break;
        case ATOM_OBJ:
            if (a->type == ATOM_OBJ)
                *out = *a;
            else if (a->type != ATOM_SYM || !a->value.sym || object_from_symbol(a->value.sym, out))
                return -1;
            break;
        default:
            bug("unknown message argument type");
            return -1;
        }
    }
    for (;; i++) {
        switch (declared(i)) {
        case ATOM_NONE:
            *converted_count = i;
            return 0;
        case ATOM_DEFLONG:
            atom_setlong(&converted[i], 0);
            break;
        case ATOM_DEFFLOAT:
            atom_setfloat(&converted[i], 0.0);
            break;
        case ATOM_DEFSYM:
            atom_setsym(&converted[i], _sym_nothing);
            break;
        default:
            return -3;
        }
    }
}

void *typedmess_fun(object *x, messlist *entry, symbol *s, long argc, atom *argv)
{
    if (!entry || !entry->function)
        return nullptr;
    // "obj:ns:name" without atoms, resolved to a method named after the
    // registered object's class, is called as that method with the name.
    atom name_atom;
    symbol *name_space = nullptr, *name = nullptr;
    if (argc == 0 && names_registered(s) &&
        entry != class_fastmess(object_class(x), _sym_anything) &&
        registry_singlesym_split(s, &name_space, &name)) {
        s = entry->selector;
        atom_setsym(&name_atom, name);
        argc = 1;
        argv = &name_atom;
    }
    bool creation = is_creation_receiver(x);
    if (entry->types[0] == ATOM_GIMME) {
        if (!creation)
            return funcall_as(entry->function, (void *)x, s, argc, argv);
        g_kiv_newest = funcall_as<object *>(entry->function, s, argc, argv);
        return g_kiv_newest;
    }
    atom converted[kMaxDeclared + 1];
    long count = 0;
    switch (typedmess_checkandconverttypes(entry, argc, argv, &count, converted)) {
    case -3:
        object_error(x, "missing arguments for message \"%s\"", symbol_text(s, "(null)"));
        return nullptr;
    case -1:
        object_error(x, "bad arguments for message \"%s\"", symbol_text(s, "(null)"));
        return nullptr;
    case -2: {
        kivclass *c = object_class(x);
        warn("%s: extra arguments for message \"%s\"", c && c->name ? c->name->name : "(null)",
             symbol_text(s, "(null)"));
        break;
    }
    default:
        break;
    }
    if (!creation)
        return ob_funcall(entry->function, x, s, count, converted);
    g_kiv_newest = (object *)funcall(entry->function, s, count, converted);
    return g_kiv_newest;
}

KIV_EXPORT void *typedmess(object *x, symbol *s, short argc, atom *argv)
{
    // A "list" to a class that neither has a "list" method nor takes
    // "anything" gets the default list handling, as it does through a cord.
    if (s == _sym_list && atom_objectvalid(x) && !function_for(x, _sym_list) &&
        !function_for(x, _sym_anything)) {
        stdlist(x, s, argc, argv);
        return nullptr;
    }
    messlist *entry = typedmess_lookup(x, s, 0);
    return entry ? typedmess_fun(x, entry, s, argc, argv) : nullptr;
}

namespace {

// The function for s without attributes, "anything" or decorators: the
// object's own methods (for classes that have them), else the class's list.
method function_for(object *x, symbol *s)
{
    kivclass *c = object_class_inline(x);
    if (!c)
        return nullptr;
    if (c->flags & CLASS_FLAG_OBJECT_METHODS) {
        object *m = object_getmethod_object(x, s);
        return m ? method_object_getmethod(m) : nullptr;
    }
    messlist *entry = class_fastmess(c, s);
    return entry ? entry->function : nullptr;
}

}  // namespace

KIV_EXPORT method zgetfn(object *x, symbol *s)
{
    if (!atom_objectvalid(x)) {
        bug("zgetfn (%s): corrupt object", symbol_text(s, "(null)"));
        return nullfn;
    }
    return function_for(x, s);
}

KIV_EXPORT method egetfn(object *x, symbol *s)
{
    if (!atom_objectvalid(x)) {
        bug("egetfn (%s): corrupt object", symbol_text(s, "(null)"));
        return nullfn;
    }
    method f = function_for(x, s);
    return f ? f : nullfn;
}

KIV_EXPORT method getfn(object *x, symbol *s)
{
    if (!atom_objectvalid(x)) {
        bug("getfn (%s): corrupt object", symbol_text(s, "(null)"));
        return nullfn;
    }
    if (method f = function_for(x, s))
        return f;
    object_error(x, "doesn't understand \"%s\"", symbol_text(s, "(null)"));
    return nullfn;
}

messlist *getml(object *x, symbol *s)
{
    if (!atom_objectvalid(x) || !x->messages || !s)
        return nullptr;
    for (messlist *entry = x->messages; entry->selector; entry++)
        if (entry->selector == s)
            return entry;
    return nullptr;
}
