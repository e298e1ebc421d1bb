// Global symbols: one binding record per (name, class) pair, kept in the
// bindings table and registered in "nobox" under a unique name so that
// referrers can attach to it. A record lives while it has referrers or a
// bound object. Records and the table are used by one thread at a time.
// Also the symbol-object class and single copies of documents.

#include "core/objects/globalsymbol.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include "core/internal/callcast.h"

#include <cstdio>
#include <cstring>

namespace {

struct globalsymbol_record {
    object ob;
    symbol *name;       // the global name
    symbol *classname;  // the class whose objects may bind the name
    int64_t refcount;   // references minus dereferences
    object *bound;      // the bound object, or null
    void *extension;    // the object extension (registration, clients)
};

kivclass *g_globalsymbol_class = nullptr;
kivclass *g_symobject_class = nullptr;
kivclass *g_onecopy_class = nullptr;
t_hashtab *g_bindings = nullptr;
symbol *g_sym_binding = nullptr;
symbol *g_sym_unbinding = nullptr;

// Key texts longer than this are refused rather than cut, since a cut key
// could land on another pair's record.
constexpr size_t kMaxKeyLength = 1023;

bool is_empty(const char *name) { return !name || !*name; }

// The key text names the length of the name first, so the pair can be read
// back from it unambiguously: "a_b" with "c" and "a" with "b_c" differ.
symbol *binding_key(const char *name, const char *classname)
{
    char key[kMaxKeyLength + 1];
    int n = snprintf(key, sizeof key, "%zu:%s_%s", strlen(name), name, classname);
    if (n < 0 || (size_t)n > kMaxKeyLength)
        return nullptr;
    return gensym(key);
}

globalsymbol_record *record_find(symbol *key)
{
    object *found = nullptr;
    if (!key || !g_bindings || hashtab_lookup(g_bindings, key, &found) != 0)
        return nullptr;
    return (globalsymbol_record *)found;
}

globalsymbol_record *globalsymbol_new(symbol *name, symbol *classname, object *bound);

globalsymbol_record *record_new(const char *name, const char *classname, object *bound)
{
    if (!g_globalsymbol_class)
        globalsymbol_initclass();
    if (!g_globalsymbol_class)
        return nullptr;
    return globalsymbol_new(gensym(name), gensym(classname), bound);
}

void record_free_if_unused(globalsymbol_record *r)
{
    if (r->refcount <= 0 && !r->bound)
        object_free(r);
}

// The record of x's class under the name, or null. Keys are one-to-one with
// (name, class) pairs, so a record found is always of the class asked for.
globalsymbol_record *record_for_object(object *x, const char *name)
{
    if (is_empty(name) || !x)
        return nullptr;
    return record_find(binding_key(name, object_classname(x)->name));
}

// The record's class methods.

globalsymbol_record *globalsymbol_new(symbol *name, symbol *classname, object *bound)
{
    symbol *key = binding_key(name->name, classname->name);
    if (!key || !g_bindings)
        return nullptr;
    auto *r = (globalsymbol_record *)object_alloc(g_globalsymbol_class);
    if (!r)
        return nullptr;
    r->name = name;
    r->classname = classname;
    r->refcount = 0;
    r->bound = bound;
    object_register(_sym_nobox, symbol_unique(), r);
    hashtab_storeflags(g_bindings, key, (object *)r, CONTAINER_FLAG_REFERENCE);
    return r;
}

void globalsymbol_free(globalsymbol_record *r)
{
    if (g_bindings)
        hashtab_chuckkey(g_bindings, binding_key(r->name->name, r->classname->name));
}

symbol *globalsymbol_getname(globalsymbol_record *r) { return r->name; }

t_symobject *symobject_construct(symbol *sym) { return symobject_new(sym); }

object *onecopy_new(void)
{
    if (!g_onecopy_class)
        onecopy_init();
    return g_onecopy_class ? object_alloc(g_onecopy_class) : nullptr;
}

void onecopy_free(object *) {}

}  // namespace

void globalsymbol_initclass(void)
{
    if (g_globalsymbol_class)
        return;
    kivclass *c =
        class_new("globalsymbol", as_method(globalsymbol_new), as_method(globalsymbol_free),
                  (long)sizeof(globalsymbol_record), nullptr, 0);
    if (!c)
        return;
    c->obex_offset = offsetof(globalsymbol_record, extension);
    class_addmethod(c, as_method(globalsymbol_getname), "getname", ATOM_CANT, 0);
    g_bindings = hashtab_new(0);
    g_sym_binding = gensym("globalsymbol_binding");
    g_sym_unbinding = gensym("globalsymbol_unbinding");
    g_globalsymbol_class = c;
}

void symobject_initclass(void)
{
    if (g_symobject_class)
        return;
    kivclass *c = class_new("symobject", as_method(symobject_construct), nullptr,
                            (long)sizeof(t_symobject), nullptr, ATOM_DEFSYM, 0);
    if (!c)
        return;
    class_register(_sym_nobox, c);
    g_symobject_class = c;
}

void onecopy_init(void)
{
    if (g_onecopy_class)
        return;
    kivclass *c = class_new("onecopy", as_method(onecopy_new), as_method(onecopy_free),
                            (long)sizeof(object), nullptr, 0);
    if (!c)
        return;
    class_register(_sym_box, c);
    g_onecopy_class = c;
}

// ---- Global symbols ----

KIV_EXPORT symbol *globalsymbol_hash(const char *name, const char *classname)
{
    return binding_key(name ? name : "", classname ? classname : "");
}

KIV_EXPORT void *globalsymbol_reference(object *client, const char *name, const char *classname)
{
    if (is_empty(name) || !classname)
        return nullptr;
    symbol *key = binding_key(name, classname);
    if (!key)
        return nullptr;
    globalsymbol_record *r = record_find(key);
    if (!r)
        r = record_new(name, classname, nullptr);
    if (!r)
        return nullptr;
    r->refcount++;
    if (client)
        object_attach_byptr(client, r);
    return r->bound;
}

KIV_EXPORT void globalsymbol_dereference(object *client, const char *name, const char *classname)
{
    if (is_empty(name) || !classname)
        return;
    globalsymbol_record *r = record_find(binding_key(name, classname));
    if (!r || r->refcount <= 0)
        return;
    if (client)
        object_detach_byptr(client, r);
    r->refcount--;
    record_free_if_unused(r);
}

KIV_EXPORT long globalsymbol_bind(object *x, const char *name)
{
    if (is_empty(name) || !x)
        return KIV_ERR_GENERIC;
    symbol *classname = object_classname(x);
    symbol *key = binding_key(name, classname->name);
    if (!key) {
        object_error(x, "%s: name too long to bind", name);
        return KIV_ERR_GENERIC;
    }
    globalsymbol_record *r = record_find(key);
    if (!r)
        return record_new(name, classname->name, x) ? 0 : KIV_ERR_GENERIC;
    r->bound = x;
    object_notify(r, g_sym_binding, x);
    return 0;
}

KIV_EXPORT void globalsymbol_unbind(object *x, const char *name)
{
    globalsymbol_record *r = record_for_object(x, name);
    // Another object of the class may have bound the name since: it stays.
    if (!r || r->bound != x)
        return;
    object_notify(r, g_sym_unbinding, x);
    r->bound = nullptr;
    record_free_if_unused(r);
}

KIV_EXPORT void globalsymbol_notify(object *x, const char *name, symbol *message, void *data)
{
    if (globalsymbol_record *r = record_for_object(x, name))
        object_notify(r, message, data);
}

// ---- Symbol objects ----

KIV_EXPORT t_symobject *symobject_new(symbol *sym)
{
    if (!g_symobject_class)
        symobject_initclass();
    auto *x = g_symobject_class ? (t_symobject *)object_alloc(g_symobject_class) : nullptr;
    if (!x)
        return nullptr;
    x->sym = sym ? sym : _sym_nothing;
    x->flags = 0;
    x->data = nullptr;
    return x;
}

KIV_EXPORT long symobject_linklist_match(void *x, void *sym)
{
    return x && ((t_symobject *)x)->sym == (symbol *)sym ? 1 : 0;
}
