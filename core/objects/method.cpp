// Method lookup and invocation by name. A call dispatches on the marker word
// before an object's message-list entry 1: kernel objects are looked up in
// their message lists, then attributes, then their decorator; other objects by
// zgetfn, an object box passing on to the object it holds. The common case, a
// kernel object whose class holds the selector, is found inline and called
// straight away. Lookups take no locks; the class level of super calls is per
// thread.

#include "core/objects/method.h"
#include "core/values/symbol.h"
#include "core/internal/callcast.h"

#include "core/objects/class.h"
#include "core/objects/funcall.h"
#include "core/objects/mess.h"
#include "core/internal/methodtable.h"
#include "core/objects/rvlbridge.h"
#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A class with at least this many message-list entries is searched through
// its hashed method table; smaller ones by scanning.
constexpr int64_t kHashedLookupCount = 21;
// Redirections one call may take (decorators, box to inner object) before
// it stops: a decorator that hands back an object that redirects again
// would otherwise never end.
constexpr int kMaxRedirections = 64;
// The default value text is cut to this many characters.
constexpr size_t kValueTextMax = 254;

symbol *sym_getvalueof_ext()
{
    static symbol *s = gensym("getvalueof_ext");
    return s;
}
symbol *sym_setvalueof_ext()
{
    static symbol *s = gensym("setvalueof_ext");
    return s;
}

void *call9(method f, void *x, void *const a[8])
{
    return funcall_as(f, x, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

// Whether the object's message list carries the kernel-class marker in the
// word before entry 1.
bool is_kernel_object(const object *x)
{
    int64_t marker;
    memcpy(&marker, (const char *)x->messages - sizeof marker, sizeof marker);
    return marker == CLASS_MESSLIST_MARKER;
}

typedef void *(*method_imp)(void *, symbol *, void *, void *, void *, void *, void *, void *,
                            void *, void *);

void *call_imp(method_imp imp, void *x, symbol *s, const words8 &w)
{
    return imp(x, s, w.a[0], w.a[1], w.a[2], w.a[3], w.a[4], w.a[5], w.a[6], w.a[7]);
}

// The decorator's function, or null when the object has none.
method decorator_of(object *x)
{
    messlist *entry = object_mess(x, _sym_decorator);
    if (!entry || entry == method_nonmethod_entry() || !entry->function)
        return nullptr;
    return entry->function;
}

// The attribute getter or setter the selector names on the object ("get" +
// name reads, the name itself sets), with the attribute.
method attribute_method(object *x, symbol *s, object **attribute, bool *is_get)
{
    long get = 0;
    *attribute = nullptr;
    method f = object_attr_method(x, s, attribute, &get);
    *is_get = get != 0;
    return f;
}

// The "getvalueof" answer of an object that has none of its own: one symbol
// "object (" + class name + ")".
long default_value(object *x, long *argc, atom **argv)
{
    if (!argc || !argv)
        return KIV_ERR_INVALID_PTR;
    if (*argc == 0 || !*argv) {
        *argv = (atom *)sysmem_newptr(sizeof(atom));
        if (!*argv)
            return KIV_ERR_OUT_OF_MEM;
    }
    *argc = 1;
    kivclass *c = object_class(x);
    char text[kValueTextMax + 1];
    snprintf(text, sizeof text, "object (%s)", c && c->name ? c->name->name : "");
    atom_setsym(*argv, gensym(text));
    return 0;
}

// The class level whose methods are being run on an object, per thread: the
// innermost super call on it, else the object's own class. The attribute tables
// will carry it as the object's "class_stack" attribute.
struct ClassLevel {
    object *x;
    kivclass *level;
};
thread_local std::vector<ClassLevel> t_class_levels;

kivclass *class_level_get(object *x)
{
    for (auto it = t_class_levels.rbegin(); it != t_class_levels.rend(); ++it)
        if (it->x == x)
            return it->level;
    return object_class(x);
}

// The entry the class's method table holds for the selector (its method
// object's, once that is made), or null; null too while the class is
// unregistered. Nothing is made for the asking. t is the class's table.
messlist *method_table_entry(kivclass *c, class_methods *t, symbol *s)
{
    if (t && !t->materialized) {
        if (t->unrecorded)
            return t->registered ? class_messlist_find(c, s) : nullptr;
        method_record *r = t->registered ? methodtable_find(t, s) : nullptr;
        if (!r)
            return nullptr;
        object *made = __atomic_load_n(&r->made, __ATOMIC_ACQUIRE);
        return made ? method_object_getmesslist(made) : &r->entry;
    }
    object *m = class_getmethod_object(c, s);
    return m ? method_object_getmesslist(m) : nullptr;
}

// class_quick_entry's answer when the class holds no entry for the selector.
messlist g_class_has_none{};

// The class's own entry for s, found by loads and compares alone, so that a
// call by name reaches its method without a frame of its own: through the
// class's method table when it is large enough to have one hashed, else by
// scanning its message list; &g_class_has_none when it has none. Null when
// the entry is a method object's: the message's was made, or the class keeps
// its messages as method objects.
[[gnu::always_inline]] inline messlist *class_quick_entry(const kivclass *c, class_methods *t,
                                                          const symbol *s)
{
    if (c->message_count >= kHashedLookupCount) {
        if (t && !t->materialized) {
            if (t->registered && !t->unrecorded) {
                method_record *r = methodtable_find(t, s);
                if (!r)
                    return &g_class_has_none;
                // Another thread may be making the method object right now.
                return __atomic_load_n(&r->made, __ATOMIC_ACQUIRE) ? nullptr : &r->entry;
            }
        } else if (c->methods) {
            return nullptr;
        }
    }
    messlist *entry = messlist_find(c->message_list, c->message_count, s);
    return entry ? entry : &g_class_has_none;
}

// The class's own entry for s, or null.
messlist *class_entry(kivclass *c, symbol *s)
{
    class_methods *t = methodtable_of(c);
    messlist *entry = class_quick_entry(c, t, s);
    if (!entry)
        return method_table_entry(c, t, s);
    return entry == &g_class_has_none ? nullptr : entry;
}

// The class of a live kernel object whose messages are its class's alone (no
// object of the class has methods of its own), when s is a selector other
// than "free"; else null. For such an object object_mess is class_entry.
[[gnu::always_inline]] inline kivclass *plain_kernel_class(const object *x, const symbol *s)
{
    if (!x || !s || !x->messages || !is_kernel_object(x) || x->magic != OBJECT_MAGIC)
        return nullptr;
    kivclass *c = (kivclass *)(x->messages - 1)->selector;
    if (!c || !c->message_list || (c->flags & CLASS_FLAG_OBJECT_METHODS) || s == _sym_free)
        return nullptr;
    return c;
}

// class_quick_entry of a plain kernel object's class, with the table its
// list names; null for any other object and for "free", which take the
// whole lookup.
[[gnu::always_inline]] inline messlist *quick_entry(const object *x, const symbol *s)
{
    const kivclass *c = plain_kernel_class(x, s);
    if (!c)
        return nullptr;
    class_methods *t = methodtable_of_list(x->messages - 1);
    return class_quick_entry(c, t ? t : methodtable_of(c), s);
}

}  // namespace

KIV_EXPORT void *method_true(void *) { return (void *)1; }
KIV_EXPORT void *method_false(void *) { return nullptr; }

messlist *method_nonmethod_entry(void)
{
    static messlist entry = {gensym("nonmethod"), funcall_method(method_false), {}};
    return &entry;
}

messlist *method_free_entry(void)
{
    static messlist entry = {_sym_free, funcall_method(object_free), {}};
    return &entry;
}

KIV_EXPORT messlist *class_fastmess(kivclass *c, symbol *s)
{
    return c ? class_entry(c, s) : nullptr;
}

KIV_EXPORT messlist *class_mess(kivclass *c, symbol *s)
{
    if (!c || !c->message_list)
        return method_nonmethod_entry();
    if (s == _sym_free)
        return method_free_entry();
    return class_fastmess(c, s);
}

KIV_EXPORT method class_method(kivclass *c, symbol *s)
{
    if (!c || !c->message_list)
        return funcall_method(method_false);
    if (s == _sym_free)
        return funcall_method(object_free);
    messlist *entry = class_fastmess(c, s);
    return entry && entry->function ? entry->function : funcall_method(method_false);
}

KIV_EXPORT object *object_getmethod_object(object *x, symbol *s)
{
    if (!x || !s)
        return nullptr;
    object *table = nullptr;
    object *m = nullptr;
    if (object_obex_lookup(x, _sym_methods, &table) == 0 && table &&
        hashtab_lookup((_hashtab *)table, s, &m) == 0 && m)
        return m;
    return class_getmethod_object(object_class(x), s);
}

KIV_EXPORT messlist *object_mess(object *x, symbol *s)
{
    kivclass *c = object_class(x);
    if (!c || !c->message_list)
        return method_nonmethod_entry();
    if (s == _sym_free)
        return method_free_entry();
    if (c->flags & CLASS_FLAG_OBJECT_METHODS) {
        // For such classes a miss is answered by method_false: the attribute
        // and decorator steps never run.
        object *table = nullptr;
        object *m = nullptr;
        messlist *entry = nullptr;
        if (object_obex_lookup(x, _sym_methods, &table) == 0 && table &&
            hashtab_lookup((_hashtab *)table, s, &m) == 0 && m)
            entry = method_object_getmesslist(m);
        else
            entry = method_table_entry(c, methodtable_of(c), s);
        return entry ? entry : method_nonmethod_entry();
    }
    return class_fastmess(c, s);
}

namespace {

// The whole lookup of s on target and the call, with the redirections of
// decorators. class_missed: the caller has found that target, a plain kernel
// object, has no entry of its class for s, and the search goes on from its
// attributes.
void *dispatch(object *target, symbol *s, void *const args[8], bool class_missed)
{
    if (!s) {
        object_warn(nullptr, "trying to call NULL method");
        return nullptr;
    }
    for (int redirections = 0;; redirections++) {
        if (!target || !target->messages) {
            object_warn(nullptr, "method %s called on invalid object", s->name);
            return nullptr;
        }
        if (redirections > kMaxRedirections)
            return nullptr;
        if (is_kernel_object(target)) {
            messlist *entry = class_missed ? nullptr : object_mess(target, s);
            class_missed = false;
            if (entry)
                return entry->function ? call9(entry->function, target, args) : nullptr;
            object *attribute = nullptr;
            bool is_get = false;
            if (method f = attribute_method(target, s, &attribute, &is_get)) {
                void *result = funcall_as(f, (void *)target, (void *)attribute, args[0], args[1],
                                          args[2], args[3], args[4], args[5], args[6], args[7]);
                if (!is_get)
                    object_notify(target, _sym_attr_modified, attribute);
                return result;
            }
            if (method decorator = decorator_of(target)) {
                object *next = funcall_as<object *>(decorator, (void *)target, s);
                // A decorator naming the object itself would hand the call
                // back forever.
                if (!next || next == target)
                    return nullptr;
                target = next;
                continue;
            }
            if (s == _sym_getvalueof && args[0] && args[1])
                return (void *)(intptr_t)default_value(target, (long *)args[0], (atom **)args[1]);
            return nullptr;
        }
        // Matrix objects belong to the outside framework: once the bridge is
        // bound it answers for them; until then they are called like any other.
        if (const rvl_bridge *bridge = rvl_bridge_for(target))
            return bridge->object_method(target, s, args[0], args[1], args[2], args[3], args[4],
                                         args[5], args[6], args[7]);
        if (s == _sym_free) {
            object_free(target);
            return nullptr;
        }
        if (method f = zgetfn(target, s))
            return call9(f, target, args);
        // An object box passes what it does not understand to the object it
        // holds (unless that is the inner object tried last); that step joins
        // here once boxes give their object (jbox_get_object).
        return nullptr;
    }
}

// The whole lookup, from the start or (after_class) from the attributes of a
// plain kernel object whose class holds no entry for s.
[[gnu::noinline]] void *whole_lookup(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4,
                                     void *a5, void *a6, void *a7, void *a8)
{
    void *const args[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    return dispatch((object *)x, s, args, false);
}
[[gnu::noinline]] void *after_class(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4,
                                    void *a5, void *a6, void *a7, void *a8)
{
    void *const args[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    return dispatch((object *)x, s, args, true);
}

}  // namespace

KIV_EXPORT void *object_method_imp(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4,
                                   void *a5, void *a6, void *a7, void *a8)
{
    messlist *entry = quick_entry((object *)x, s);
    if (!entry)
        return whole_lookup(x, s, a1, a2, a3, a4, a5, a6, a7, a8);
    if (entry == &g_class_has_none)
        return after_class(x, s, a1, a2, a3, a4, a5, a6, a7, a8);
    return entry->function ? funcall_as(entry->function, x, a1, a2, a3, a4, a5, a6, a7, a8)
                           : nullptr;
}

KIV_EXPORT void *object_method(void *x, symbol *s, ...)
{
    va_list ap;
    va_start(ap, s);
    words8 w = read_words8(ap);
    va_end(ap);
    messlist *entry = quick_entry((object *)x, s);
    if (!entry || entry == &g_class_has_none)
        return dispatch((object *)x, s, w.a, entry != nullptr);
    return entry->function ? call9(entry->function, x, w.a) : nullptr;
}

KIV_EXPORT method object_getmethod(void *x, symbol *s)
{
    object *ob = (object *)x;
    if (!ob || !ob->messages)
        return funcall_method(method_false);
    if (is_kernel_object(ob)) {
        method f = class_method(object_class(ob), s);
        if (f == funcall_method(method_false)) {
            object *attribute = nullptr;
            bool is_get = false;
            if (method getset = attribute_method(ob, s, &attribute, &is_get))
                return getset;
        }
        return f;
    }
    if (const rvl_bridge *bridge = rvl_bridge_for(ob))
        return bridge->object_getmethod(ob, s);
    if (s == _sym_free)
        return funcall_method(object_free);
    return zgetfn(ob, s);
}

KIV_EXPORT object *object_method_direct_getobject(object *x, symbol *s)
{
    method decorator = decorator_of(x);
    object *attribute = nullptr;
    bool is_get = false;
    if (!decorator || attribute_method(x, s, &attribute, &is_get))
        return x;
    messlist *entry = object_mess(x, s);
    if (entry && entry != method_nonmethod_entry())
        return x;
    return funcall_as<object *>(decorator, (void *)x, s);
}

KIV_EXPORT method object_method_direct_getmethod(object *x, symbol *s)
{
    if (!s) {
        object_warn(nullptr, "trying to call NULL method");
        return nullfn;
    }
    if (!x || !x->messages) {
        object_warn(nullptr, "method %s called on invalid object", s->name);
        return nullfn;
    }
    if (!is_kernel_object(x))
        return egetfn(x, s);
    if (messlist *entry = object_mess(x, s))
        return entry->function ? entry->function : nullfn;
    object *attribute = nullptr;
    bool is_get = false;
    if (attribute_method(x, s, &attribute, &is_get)) {
        object_warn(nullptr, "not allowed to get attr method %s with object_method_get", s->name);
        return nullfn;
    }
    method decorator = decorator_of(x);
    if (!decorator) {
        if (s == _sym_getvalueof)
            object_warn(nullptr, "not allowed to get getvalueof method %s with object_method_get",
                        s->name);
        return nullfn;
    }
    object *handler = funcall_as<object *>(decorator, (void *)x, s);
    return handler ? egetfn(handler, s) : nullfn;
}

KIV_EXPORT long object_method_typedfun(void *x, messlist *entry, symbol *s, long argc, atom *argv,
                                       atom *result)
{
    if (result) {
        result->type = ATOM_NONE;
        result->value.integer = 0;
    }
    if (!entry)
        return KIV_ERR_GENERIC;
    unsigned char first = (unsigned char)entry->types[0];
    switch (first) {
    case ATOM_GIMME:
    case 65:
    case 66:
    case 67:
    case 68:
        if (entry->function)
            funcall_as(entry->function, x, s, argc, argv);
        return 0;
    case ATOM_CANT:
        return KIV_ERR_GENERIC;
    case ATOM_GIMMEBACK:
        if (!result || !entry->function)
            return KIV_ERR_GENERIC;
        return funcall_as<long>(entry->function, x, s, argc, argv, result);
    default:
        typedmess_fun((object *)x, entry, s, argc, argv);
        return 0;
    }
}

KIV_EXPORT long object_method_typed(void *x, symbol *s, long argc, atom *argv, atom *result)
{
    if (!s && argc >= 1 && argv) {
        if (argv[0].type == ATOM_SYM && argv[0].value.sym) {
            s = argv[0].value.sym;
            argv++;
            argc--;
        } else {
            s = _sym_list;
        }
    }
    object *ob = (object *)x;
    if (!ob || !ob->messages) {
        object_warn(nullptr, "method %s called on invalid object", symbol_text(s, "(null)"));
        return KIV_ERR_GENERIC;
    }
    messlist *entry = typedmess_lookup(ob, s, 0);
    if (!entry) {
        if (result) {
            result->type = ATOM_NONE;
            result->value.integer = 0;
        }
        return KIV_ERR_GENERIC;
    }
    return object_method_typedfun(x, entry, s, argc, argv, result);
}

KIV_EXPORT void *object_this_method_imp(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4,
                                        void *a5, void *a6, void *a7, void *a8)
{
    object *ob = (object *)x;
    kivclass *level = class_level_get(ob);
    object *m = class_getmethod_object(level, s);
    method f = m ? method_object_getmethod(m) : nullptr;
    if (!f) {
        object_error(ob, "object_this_method: no method for %s", symbol_text(s, "(null)"));
        return nullptr;
    }
    void *const args[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    return call9(f, ob, args);
}

KIV_EXPORT void *object_super_method_imp(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4,
                                         void *a5, void *a6, void *a7, void *a8)
{
    object *ob = (object *)x;
    kivclass *level = class_level_get(ob);
    kivclass *super = level ? level->superclass : nullptr;
    object *m = class_getmethod_object(super, s);
    method f = m ? method_object_getmethod(m) : nullptr;
    if (!f) {
        object_error(ob, "object_super_method: no super class or method for %s",
                     symbol_text(s, "(null)"));
        return nullptr;
    }
    // The level is held while the method runs, so that a super call inside
    // it climbs one more; afterwards the object is back where it was.
    t_class_levels.push_back({ob, super});
    void *const args[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    void *result = call9(f, ob, args);
    t_class_levels.pop_back();
    return result;
}

KIV_EXPORT void *object_this_method(void *x, symbol *s, ...)
{
    va_list ap;
    va_start(ap, s);
    words8 w = read_words8(ap);
    va_end(ap);
    return call_imp(object_this_method_imp, x, s, w);
}

KIV_EXPORT void *object_super_method(void *x, symbol *s, ...)
{
    va_list ap;
    va_start(ap, s);
    words8 w = read_words8(ap);
    va_end(ap);
    return call_imp(object_super_method_imp, x, s, w);
}

// The value protocol. Setting a value is followed by the "setvalueof"
// notification to the object's clients.

KIV_EXPORT long object_getvalueof(void *x, long *argc, atom **argv)
{
    if (!argc || !argv)
        return KIV_ERR_INVALID_PTR;
    return (long)(intptr_t)object_method(x, _sym_getvalueof, argc, argv);
}

KIV_EXPORT long object_getvalueof_ext(void *x, long *argc, atom **argv, void *extension)
{
    if (!argc || !argv)
        return KIV_ERR_INVALID_PTR;
    if (object_getmethod(x, sym_getvalueof_ext()) != funcall_method(method_false))
        return (long)(intptr_t)object_method(x, sym_getvalueof_ext(), argc, argv, extension);
    return (long)(intptr_t)object_method(x, _sym_getvalueof, argc, argv);
}

KIV_EXPORT long object_setvalueof(void *x, long argc, atom *argv)
{
    if (argc == 0 || !argv)
        return KIV_ERR_INVALID_PTR;
    long result = (long)(intptr_t)object_method(x, _sym_setvalueof, (void *)(intptr_t)argc, argv);
    object_notify(x, _sym_setvalueof, nullptr);
    return result;
}

KIV_EXPORT long object_setvalueof_ext(void *x, long argc, atom *argv, void *extension)
{
    if (argc == 0 || !argv)
        return KIV_ERR_INVALID_PTR;
    long result;
    if (object_getmethod(x, sym_setvalueof_ext()) != funcall_method(method_false))
        result = (long)(intptr_t)object_method(x, sym_setvalueof_ext(), (void *)(intptr_t)argc,
                                               argv, extension);
    else
        result = (long)(intptr_t)object_method(x, _sym_setvalueof, (void *)(intptr_t)argc, argv);
    object_notify(x, _sym_setvalueof, nullptr);
    return result;
}

long method_sendbox(object *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || argv[0].type != ATOM_SYM || !argv[0].value.sym ||
        argv[0].value.sym == _sym_nothing)
        return KIV_ERR_GENERIC;
    object *box = nullptr;
    if (object_obex_lookup(x, _sym_pound_B, &box) != 0 || !box)
        return KIV_ERR_GENERIC;
    return object_method_typed(box, argv[0].value.sym, argc - 1, argv + 1, nullptr);
}
