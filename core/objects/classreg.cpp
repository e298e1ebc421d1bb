// The class registry: classes by name within name spaces ("box" for classes
// whose objects can stand in a patcher, "nobox" for the rest, any other
// symbol a caller picks), with case-free lookup and loading by name. Main
// thread only: the tables are filled at start-up and while externals load,
// and each class's own tables turn lock-free once it is registered.
//
// A missing class is loaded from the external file that defines it, found
// on the search path; class prototypes join when dictionaries exist. A
// built-in class may be deferred: its init function runs on the first
// lookup that misses one of its names, or before its name space is listed
// or handed out, so a start pays only for the classes the run uses. The
// list of deferred classes has a lock of its own, held while an init
// function runs, so a lookup from another thread (a file scan making a
// reader by name) waits for the class rather than missing it.

#include "core/internal/methodtable.h"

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
#include "core/internal/layerhooks.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

_hashtab *g_class_namespace = nullptr;
long g_changes = 0;

symbol *sym_namespace()
{
    static symbol *s = gensym("namespace");
    return s;
}

constexpr long kNameCopyMax = 512;

// A class name whose init function has not run yet. A row leaves the list
// before its init function is called, so a class that looks itself or a
// sibling up while registering finds the list already without it.
struct pending_class {
    symbol *name_space;
    symbol *name;
    void (*init)(void);
};

std::vector<pending_class> g_pending;
std::recursive_mutex g_pending_lock;
std::atomic<bool> g_any_pending{false};  // read without the lock on every miss

// The tables of the two name spaces every box and object is made in. A name
// space's table, once made, stays in the outer table for the run, so a
// lookup in either skips the outer table's lookup and its lock.
std::atomic<_hashtab *> g_box_table{nullptr}, g_nobox_table{nullptr};

// The name space's table as it is, deferred classes not made.
_hashtab *namespace_table(symbol *name_space)
{
    if (!g_class_namespace)
        return nullptr;
    if (!name_space)
        name_space = _sym_nobox;
    std::atomic<_hashtab *> *kept = name_space == _sym_box     ? &g_box_table
                                    : name_space == _sym_nobox ? &g_nobox_table
                                                               : nullptr;
    if (kept)
        if (_hashtab *table = kept->load(std::memory_order_acquire))
            return table;
    // Class records are not objects: the tables never free them.
    _hashtab *table = class_subtable_enforce(g_class_namespace, name_space, 2);
    if (kept && table)
        kept->store(table, std::memory_order_release);
    return table;
}

// Runs an init function once, after taking every row it answers for. The
// caller holds the lock.
void pending_run(void (*init)(void))
{
    bool listed = false;
    for (size_t i = 0; i < g_pending.size();) {
        if (g_pending[i].init == init) {
            g_pending.erase(g_pending.begin() + (long)i);
            listed = true;
        } else {
            i++;
        }
    }
    g_any_pending = !g_pending.empty();
    if (!listed)
        return;
    // An external being installed may be what looked the class up: the
    // built-in class must not take the external's file and path.
    void *installing = legacy_install_suspend();
    init();
    legacy_install_resume(installing);
}

// Runs the pending init functions of a name space (null: of all of them).
void pending_run_space(symbol *name_space)
{
    if (!g_any_pending)
        return;
    std::lock_guard<std::recursive_mutex> hold(g_pending_lock);
    for (size_t i = 0; i < g_pending.size();) {
        if (!name_space || g_pending[i].name_space == name_space) {
            pending_run(g_pending[i].init);
            i = 0;  // the init function may have changed the list
        } else {
            i++;
        }
    }
}

using name_match = bool (*)(symbol *wanted, symbol *row);

bool same_name(symbol *wanted, symbol *row) { return wanted == row; }

bool same_name_casefree(symbol *wanted, symbol *row)
{
    return stringcasecmp(wanted->name, row->name) == 0;
}

// Runs the init function of a pending class the name matches; false when
// none is pending.
bool pending_make(symbol *name_space, symbol *name, name_match match)
{
    if (!g_any_pending || !name)
        return false;
    std::lock_guard<std::recursive_mutex> hold(g_pending_lock);
    symbol *space = name_space ? name_space : _sym_nobox;
    for (const pending_class &p : g_pending) {
        if (p.name_space == space && match(name, p.name)) {
            pending_run(p.init);
            return true;
        }
    }
    return false;
}

kivclass *namespace_lookup(symbol *name_space, symbol *name)
{
    _hashtab *table = namespace_table(name_space);
    object *c = nullptr;
    if (!table)
        return nullptr;
    if (hashtab_lookup(table, name, &c) == 0)
        return (kivclass *)c;
    if (!pending_make(name_space, name, same_name) || hashtab_lookup(table, name, &c) != 0)
        return nullptr;
    return (kivclass *)c;
}

long class_named_casefree(void *c, void *name)
{
    return ((kivclass *)c)->name &&
           stringcasecmp(((kivclass *)c)->name->name, (const char *)name) == 0;
}

kivclass *namespace_lookup_casefree(symbol *name_space, symbol *name)
{
    _hashtab *table = namespace_table(name_space);
    void *found = nullptr;
    if (!table)
        return nullptr;
    hashtab_findfirst(table, &found, class_named_casefree, (void *)name->name);
    if (!found && pending_make(name_space, name, same_name_casefree))
        hashtab_findfirst(table, &found, class_named_casefree, (void *)name->name);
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
    return name == _sym_patcher || name == _sym_p || legacy_newobject_entry(name, 1) != nullptr;
}

using lookup_fn = kivclass *(*)(symbol *, symbol *);

kivclass *findbyname_with(lookup_fn lookup, symbol *name_space, symbol *name)
{
    if (!name)
        return nullptr;
    if (kivclass *c = lookup(name_space, name))
        return c;
    if ((!name_space || name_space == _sym_box) && never_loaded(name))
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

_hashtab *classreg_table(symbol *name_space) { return namespace_table(name_space); }

void classreg_defer(const classreg_deferred *table, long count)
{
    std::lock_guard<std::recursive_mutex> hold(g_pending_lock);
    // Start-up hands over hundreds of rows at once: one block of the size
    // they need rather than a doubling and a copy every few rows.
    if (table && count > 0)
        g_pending.reserve(g_pending.size() + (size_t)count);
    // The rows name two or three name spaces between them: each is made a
    // symbol once per run of rows that share it.
    const char *space_name = nullptr;
    symbol *space = _sym_nobox;
    for (long i = 0; table && i < count; i++) {
        const classreg_deferred &d = table[i];
        if (!d.init || !d.name)
            continue;
        if (!d.name_space) {
            space = _sym_nobox;
            space_name = nullptr;
        } else if (!space_name || strcmp(space_name, d.name_space) != 0) {
            space = gensym(d.name_space);
            space_name = d.name_space;
        }
        g_pending.push_back({space, gensym(d.name), d.init});
    }
    g_any_pending = !g_pending.empty();
}

KIV_EXPORT _hashtab *class_namespace_fromsym(symbol *name_space)
{
    // Whoever holds the table may list it: its deferred classes are made.
    pending_run_space(name_space ? name_space : _sym_nobox);
    return namespace_table(name_space);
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
    _hashtab *table = namespace_table(name_space);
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
    if (kivclass *c = namespace_lookup_casefree(name_space, name))
        return c;
    symbol *shortened = without_external_suffix(name);
    return shortened ? namespace_lookup_casefree(name_space, shortened) : nullptr;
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
