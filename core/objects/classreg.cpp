// The class registry: classes by name within name spaces ("box" for classes
// whose objects can stand in a patcher, "nobox" for the rest, any other
// symbol a caller picks), with case-free lookup and loading by name. Main
// thread only: the tables are filled at start-up and while externals load,
// and each class's own tables turn lock-free once it is registered.
//
// A missing class is loaded from the external file that defines it, found
// on the search path; class prototypes join when dictionaries exist.

#include "core/objects/classreg.h"

#include "core/objects/class.h"
#include "core/objects/legacy.h"
#include "core/objects/method.h"
#include "core/objects/nametab.h"
#include "core/objects/registry.h"
#include "kiv/atom.h"
#include "kiv/classreg.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/legacy.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "core/base/layerhooks.h"

#include <cstring>

namespace {

_hashtab *g_class_namespace = nullptr;
long g_changes = 0;

symbol *sym_namespace()
{
    static symbol *s = gensym("namespace");
    return s;
}

constexpr long kNameCopyMax = 512;

kivclass *namespace_lookup(symbol *name_space, symbol *name)
{
    _hashtab *table = class_namespace_fromsym(name_space);
    object *c = nullptr;
    if (!table || hashtab_lookup(table, name, &c) != 0)
        return nullptr;
    return (kivclass *)c;
}

long class_named_casefree(void *c, void *name)
{
    return ((kivclass *)c)->name &&
           stringcasecmp(((kivclass *)c)->name->name, (const char *)name) == 0;
}

kivclass *namespace_lookup_casefree(symbol *name_space, const char *name)
{
    _hashtab *table = class_namespace_fromsym(name_space);
    void *found = nullptr;
    if (table)
        hashtab_findfirst(table, &found, class_named_casefree, (void *)name);
    return (kivclass *)found;
}

// The name without the suffix of an external file, or null when it has none.
symbol *without_external_suffix(symbol *name)
{
    if (strlen(name->name) >= (size_t)kNameCopyMax)
        return nullptr;
    char shortened[kNameCopyMax];
    strncpy_zero(shortened, name->name, kNameCopyMax);
    if (!nametab_stripsuffix(shortened, nametab_external_types, nametab_external_type_count))
        return nullptr;
    return gensym(shortened);
}

bool class_hasmessage(kivclass *c, const char *name)
{
    return class_messlist_find(c, gensym(name)) != nullptr;
}

bool class_hasattribute(kivclass *c, const char *name)
{
    object *attr = nullptr;
    return c->attributes && hashtab_lookup(c->attributes, gensym(name), &attr) == 0;
}

// A box class the legacy object-creation receiver knows takes that
// receiver's constructor types.
void legacy_constructor_types(kivclass *c)
{
    messlist *e = legacy_newobject_entry(c->name, 1);
    if (!e || !c->new_entry)
        return;
    char types[8] = {};
    for (int i = 0; i < 6; i++) {
        types[i] = e->types[i];
        if (!types[i])
            break;
    }
    memcpy(c->new_entry->types, types, 8);
}

// Names that a box lookup never loads: the patcher's own names and the
// legacy box constructors.
bool never_loaded(symbol *name)
{
    return name == gensym("patcher") || name == gensym("p") ||
           legacy_newobject_entry(name, 1) != nullptr;
}

using lookup_fn = kivclass *(*)(symbol *, symbol *);

kivclass *findbyname_with(lookup_fn lookup, symbol *name_space, symbol *name)
{
    if (!name)
        return nullptr;
    if (kivclass *c = lookup(name_space, name))
        return c;
    if ((!name_space || name_space == gensym("box")) && never_loaded(name))
        return nullptr;
    // Loading a class from its file is the file layer's, above this one.
    if (!g_layer_hooks.class_load || g_layer_hooks.class_load(name) != 0)
        return nullptr;
    return lookup(name_space, name);
}

}  // namespace

bool classreg_init(void)
{
    if (!g_class_namespace)
        g_class_namespace = hashtab_new(0);
    return g_class_namespace != nullptr;
}

bool classreg_ready(void) { return g_class_namespace != nullptr; }

void classreg_forget(kivclass *c)
{
    if (!g_class_namespace || !c || !c->name)
        return;
    long count = 0;
    symbol **spaces = nullptr;
    hashtab_getkeys(g_class_namespace, &count, &spaces);
    for (long i = 0; i < count; i++) {
        object *table = nullptr, *held = nullptr;
        if (hashtab_lookup(g_class_namespace, spaces[i], &table) == 0 && table &&
            hashtab_lookup((_hashtab *)table, c->name, &held) == 0 && held == (object *)c) {
            hashtab_chuckkey((_hashtab *)table, c->name);
            g_changes++;
        }
    }
    sysmem_freeptr(spaces);
}

long classreg_changes(void) { return g_changes; }

KIV_EXPORT _hashtab *class_namespace_fromsym(symbol *name_space)
{
    if (!g_class_namespace)
        return nullptr;
    // Class records are not objects: the tables never free them.
    return class_subtable_enforce(g_class_namespace, name_space ? name_space : _sym_nobox, 2);
}

KIV_EXPORT long class_namespace_getclassnames(symbol *name_space, long *count, symbol ***keys)
{
    _hashtab *table = class_namespace_fromsym(name_space);
    if (!table) {
        if (count)
            *count = 0;
        return KIV_ERR_GENERIC;
    }
    return hashtab_getkeys(table, count, keys);
}

KIV_EXPORT long class_register(symbol *name_space, kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    if (!g_class_namespace)
        return KIV_ERR_GENERIC;
    if (!name_space)
        name_space = _sym_nobox;
    bool box = name_space == _sym_box;
    if (box) {
        if (class_hasmessage(c, "getvalueof") && class_hasmessage(c, "setvalueof") &&
            !class_hasattribute(c, "parameter_enable")) {
            if (g_layer_hooks.class_parameter_init)
                g_layer_hooks.class_parameter_init(c);
            c->flags |= CLASS_FLAG_PARAMETER;
        }
        legacy_constructor_types(c);
    }
    // Attribute defaults go into the class prototype, and a box class names
    // its file-style attribute under "file", once attributes and
    // dictionaries exist.
    class_methods_register(c);
    if (c->attributes)
        hashtab_readonly(c->attributes, 1);
    if (c->extra) {
        hashtab_readonly(c->extra, 1);
        object *methods = nullptr;
        if (hashtab_lookup(c->extra, _sym_methods, &methods) == 0 && methods) {
            hashtab_readonly((_hashtab *)methods, 1);
            c->methods = (_hashtab *)methods;
        }
    }
    if (box) {
        // A taken name in "box" is not reported: the first class stays.
        c->flags |= CLASS_FLAG_BOX;
        class_addmethod(c,
                        reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(method_sendbox)),
                        "sendbox", ATOM_GIMME, 0);
        box_class_register(c);
        return 0;
    }
    return class_doregister(name_space, c);
}

KIV_EXPORT long class_doregister(symbol *name_space, kivclass *c)
{
    if (!c || !c->name)
        return KIV_ERR_INVALID_PTR;
    if (!name_space)
        name_space = _sym_nobox;
    if (kiv_debug) {
        post("registering class %s in %s", c->name->name, name_space->name);
        if (c->attributes)
            hashtab_print(c->attributes);
    }
    _hashtab *table = class_namespace_fromsym(name_space);
    if (!table)
        return KIV_ERR_GENERIC;
    object *held = nullptr;
    if (hashtab_lookup(table, c->name, &held) == 0)
        return KIV_ERR_DUPLICATE;
    hashtab_storeflags(table, c->name, (object *)c, 2);
    g_changes++;
    if (!(c->flags & CLASS_FLAG_ALIAS)) {
        symbol *old = (symbol *)class_extra_lookup(c, sym_namespace());
        if (old) {
            post("warning duplicate class registration for %s (was %s, registering %s)",
                 c->name->name, old->name, name_space->name);
            hashtab_chuckkey(c->extra, sym_namespace());
        }
        class_extra_storeflags(c, sym_namespace(), (object *)name_space, 2);
        if (short path = install_loadingpath())
            class_setpath(c, path);
    }
    return 0;
}

KIV_EXPORT kivclass *class_getifloaded(symbol *name_space, symbol *name)
{
    if (!name)
        return nullptr;
    if (kivclass *c = namespace_lookup(name_space, name))
        return c;
    symbol *shortened = without_external_suffix(name);
    return shortened ? namespace_lookup(name_space, shortened) : nullptr;
}

KIV_EXPORT kivclass *class_getifloaded_casefree(symbol *name_space, symbol *name)
{
    if (!name)
        return nullptr;
    if (kivclass *c = class_getifloaded(name_space, name))
        return c;
    if (kivclass *c = namespace_lookup_casefree(name_space, name->name))
        return c;
    symbol *shortened = without_external_suffix(name);
    return shortened ? namespace_lookup_casefree(name_space, shortened->name) : nullptr;
}

KIV_EXPORT kivclass *class_findbyname(symbol *name_space, symbol *name)
{
    return findbyname_with(class_getifloaded, name_space, name);
}

KIV_EXPORT kivclass *class_findbyname_casefree(symbol *name_space, symbol *name)
{
    return findbyname_with(class_getifloaded_casefree, name_space, name);
}

KIV_EXPORT symbol *class_namespace(kivclass *c)
{
    symbol *s = (symbol *)class_extra_lookup(c, sym_namespace());
    return s ? s : _sym_nothing;
}

KIV_EXPORT symbol *object_namespace(object *x) { return class_namespace(object_class(x)); }

KIV_EXPORT long classname_isexternal(symbol *name) { return classname_getpath(name) != 0 ? 1 : 0; }

KIV_EXPORT short classname_getpath(symbol *name)
{
    kivclass *c = class_getifloaded(_sym_box, name);
    return c ? class_getpath(c) : 0;
}
