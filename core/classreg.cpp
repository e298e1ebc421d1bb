// The class registry: classes by name within name spaces ("box" for classes
// whose objects can stand in a patcher, "nobox" for the rest, any other
// symbol a caller picks). Registration and lookup run on the main thread;
// each class table is filled at start-up and when externals load.
//
// Loading an external on first use, the legacy constructor types and the
// class prototypes join the lookup when the loader, the legacy class layer
// and dictionaries exist; until then a name is found only when registered.

#include "core/classreg.h"

#include "core/class.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "parameter/parameter.h"

#include <cstring>

namespace {

_hashtab *g_class_namespace = nullptr;

symbol *sym_box() { static symbol *s = gensym("box"); return s; }
symbol *sym_nobox() { static symbol *s = gensym("nobox"); return s; }
symbol *sym_namespace() { static symbol *s = gensym("namespace"); return s; }
symbol *sym_methods() { static symbol *s = gensym("methods"); return s; }

// The file suffix of external bundles; a name carrying it finds the class
// registered without it.
constexpr const char *kExternalSuffix = ".kvo";
constexpr size_t kNameCopyMax = 512;

kivclass *namespace_lookup(symbol *name_space, symbol *name)
{
    _hashtab *table = class_namespace_fromsym(name_space);
    object *c = nullptr;
    if (!table || hashtab_lookup(table, name, &c) != 0)
        return nullptr;
    return (kivclass *)c;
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

}  // namespace

bool classreg_init(void)
{
    if (!g_class_namespace)
        g_class_namespace = hashtab_new(0);
    return g_class_namespace != nullptr;
}

bool classreg_ready(void) { return g_class_namespace != nullptr; }

KIV_EXPORT _hashtab *class_namespace_fromsym(symbol *name_space)
{
    if (!g_class_namespace)
        return nullptr;
    // Class records are not objects: the tables never free them.
    return class_subtable_enforce(g_class_namespace, name_space ? name_space : sym_nobox(), 2);
}

KIV_EXPORT long class_register(symbol *name_space, kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    if (!g_class_namespace)
        return KIV_ERR_GENERIC;
    if (!name_space)
        name_space = sym_nobox();
    bool box = name_space == sym_box();
    if (box && class_hasmessage(c, "getvalueof") && class_hasmessage(c, "setvalueof") &&
        !class_hasattribute(c, "parameter_enable")) {
        class_parameter_init(c);
        c->flags |= CLASS_FLAG_PARAMETER;
    }
    if (c->attributes)
        hashtab_readonly(c->attributes, 1);
    if (c->extra) {
        hashtab_readonly(c->extra, 1);
        object *methods = nullptr;
        if (hashtab_lookup(c->extra, sym_methods(), &methods) == 0 && methods) {
            hashtab_readonly((_hashtab *)methods, 1);
            c->methods = (_hashtab *)methods;
        }
    }
    if (box) {
        c->flags |= CLASS_FLAG_BOX;
        class_doregister(name_space, c);
        return 0;
    }
    return class_doregister(name_space, c);
}

KIV_EXPORT long class_doregister(symbol *name_space, kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    if (!name_space)
        name_space = sym_nobox();
    _hashtab *table = class_namespace_fromsym(name_space);
    if (!table)
        return KIV_ERR_GENERIC;
    object *held = nullptr;
    if (hashtab_lookup(table, c->name, &held) == 0)
        return KIV_ERR_DUPLICATE;
    hashtab_storeflags(table, c->name, (object *)c, 2);
    if (!(c->flags & CLASS_FLAG_ALIAS)) {
        symbol *old = (symbol *)class_extra_lookup(c, sym_namespace());
        if (old) {
            post("warning duplicate class registration for %s (was %s, registering %s)",
                 c->name->name, old->name, name_space->name);
            hashtab_chuckkey(c->extra, sym_namespace());
        }
        class_extra_storeflags(c, sym_namespace(), (object *)name_space, 2);
    }
    return 0;
}

KIV_EXPORT kivclass *class_getifloaded(symbol *name_space, symbol *name)
{
    if (!name)
        return nullptr;
    if (kivclass *c = namespace_lookup(name_space, name))
        return c;
    size_t length = strnlen(name->name, kNameCopyMax);
    size_t suffix = strlen(kExternalSuffix);
    if (length < kNameCopyMax && length > suffix &&
        strcmp(name->name + length - suffix, kExternalSuffix) == 0) {
        char shortened[kNameCopyMax];
        memcpy(shortened, name->name, length - suffix);
        shortened[length - suffix] = 0;
        return namespace_lookup(name_space, gensym(shortened));
    }
    return nullptr;
}

KIV_EXPORT kivclass *class_findbyname(symbol *name_space, symbol *name)
{
    // Loading the external that defines a missing class comes with the
    // loader; until then only registered classes are found.
    return class_getifloaded(name_space, name);
}

KIV_EXPORT symbol *class_namespace(kivclass *c)
{
    symbol *s = (symbol *)class_extra_lookup(c, sym_namespace());
    return s ? s : gensym("");
}

KIV_EXPORT symbol *object_namespace(object *x)
{
    return class_namespace(object_class(x));
}
