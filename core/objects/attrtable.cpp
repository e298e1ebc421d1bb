// Attribute tables of classes and objects. An attribute is an object that
// answers "getname", "getmethod", "usercanget"/"usercanset", "getflags"/
// "setflags" and "object_clone"; this module only stores attributes, finds
// them by name or selector and calls their getters and setters. Class tables
// are read without locks (fixed at registration); an object's own table is
// changed only on its owner's thread. Hook caches are filled once per class.

#include "core/objects/attrtable.h"
#include "core/objects/attr.h"
#include "core/objects/attrdefer.h"
#include "core/values/atom.h"
#include "core/internal/callcast.h"

#include "core/objects/class.h"
#include "core/objects/method.h"
#include "core/objects/obex.h"
#include "core/objects/object.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cctype>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// ORed into an attribute's flags by attr_touched_set once its setter has been called by name. The
// other flag bits keep their values.
constexpr uint64_t kTouchedFlag = 0x20000000;
// An object's own table starts small, where a class table is made with hashtab_new(0).
constexpr long kObjectTableSlots = 3;
// The most names one object_attr_touch_parse call handles; text after the 256th word is not looked
// at.
constexpr int kTouchWords = 256;
// Longer names are cut to this many characters before attr_dumpout_get turns them into a symbol.
constexpr size_t kDumpNameLength = 255;

// A function-local static is set on the first call, so gensym does not run during static
// initialization, whose order across source files is not fixed.
symbol *sym_object_clone()
{
    static symbol *s = gensym("object_clone");
    return s;
}
symbol *sym_attr_added()
{
    static symbol *s = gensym("attr_added");
    return s;
}
symbol *sym_attr_deleted()
{
    static symbol *s = gensym("attr_deleted");
    return s;
}

// Null in a hook cache means "not looked up yet", so a class found to have no hook needs a value
// of its own; otherwise the message list would be searched again on every call.
const method kNoHook = (method)-1;

// The target is what object_attr_gettarget answers, which need not be the object the caller named.
typedef long (*value_fn)(void *target, object *attr, long *count, atom **atoms);
typedef long (*set_fn)(void *target, object *attr, long count, atom *atoms);

symbol *attr_name(object *attr)
{
    // The kernel's own attribute records are read directly, as attr_accessor
    // does: class set-up names thousands of them.
    symbol *name = attr_isattribute(attr) ? ((t_attr *)attr)->name
                                          : (symbol *)object_method(attr, _sym_getname);
    // A null name and _sym_nothing both count as nameless. class_addattr and attrtable_add_quiet
    // refuse such an attribute, since the name is its key in the table.
    return name && name != _sym_nothing ? name : nullptr;
}

// The attribute's getter ("get") or setter ("set"), or null. The kernel's own
// attribute records are read directly: every value set or read by name asks.
method attr_accessor(object *attr, symbol *which)
{
    if (!attr)
        return nullptr;
    if (attr_isattribute(attr))
        return attr_record_method(attr, which);
    return (method)object_method(attr, _sym_getmethod, which);
}

// A missing table, a null name and a failed lookup all give null, so callers can pass the result
// of object_table or c->attributes without testing it first.
object *table_get(t_hashtab *table, symbol *name)
{
    object *found = nullptr;
    if (!table || !name || hashtab_lookup(table, name, &found) != 0)
        return nullptr;
    return found;
}

// Stores the attribute under its name, replacing another one of that name;
// the same attribute stored again stays as it is.
void table_put(t_hashtab *table, symbol *name, object *attr)
{
    if (table_get(table, name) != attr)
        hashtab_store(table, name, attr);
}

// The table hangs in the object's obex under _sym_attributes. It is null until attrtable_add_quiet
// stores the first attribute.
t_hashtab *object_table(void *x)
{
    object *table = nullptr;
    if (object_obex_lookup(x, _sym_attributes, &table) != 0)
        return nullptr;
    return (t_hashtab *)table;
}

// A class hook, looked up once and cached in the class record (none: all
// bits set). Threads reading a class's attributes for the first time may
// look it up together: they find the same answer, and the cache is read and
// written whole.
method class_hook(kivclass *c, method *cache, symbol *selector)
{
    // The cache is a plain field of the class record, hence the atomic view of it. Relaxed order
    // is enough because the pointer is the whole answer: no other data is published through it.
    std::atomic_ref<method> slot(*cache);
    method hook = slot.load(std::memory_order_relaxed);
    if (!hook) {
        // An entry without a function counts as no hook. The result is kept either way, so a hook
        // must be in the message list before the first lookup; one added later is not noticed.
        messlist *entry = class_messlist_find(c, selector);
        hook = entry && entry->function ? entry->function : kNoHook;
        slot.store(hook, std::memory_order_relaxed);
    }
    return hook == kNoHook ? nullptr : hook;
}

// Splits a selector into the attribute name and whether a getter is asked
// for ("get" + name).
symbol *selector_attr_name(symbol *selector, bool *is_get)
{
    *is_get = strncmp(selector->name, "get", 3) == 0;
    // "getcolor" gives "color" with is_get true, while "color" comes back unchanged with is_get
    // false and so stands for the setter.
    return *is_get ? gensym(selector->name + 3) : selector;
}

// *attr is written on both paths, but *is_get only when an attribute is found, so callers start it
// at 0. A null result with *attr set means the attribute exists but has no such accessor.
method table_attr_method(t_hashtab *table, symbol *selector, object **attr, long *is_get)
{
    bool get = false;
    symbol *name = selector_attr_name(selector, &get);
    object *found = table_get(table, name);
    *attr = found;
    if (!found)
        return nullptr;
    *is_get = get ? 1 : 0;
    return attr_accessor(found, get ? _sym_get : _sym_set);
}

void attr_touched_set(object *attr)
{
    if (attr_isattribute(attr)) {
        ((t_attr *)attr)->flags |= (int64_t)kTouchedFlag;
        return;
    }
    // Other kinds of attribute are reached by messages: the current flags are read first so that
    // setflags, which takes the full value, does not lose them.
    long flags = (long)object_method(attr, _sym_getflags);
    object_method(attr, _sym_setflags, (void *)(flags | (long)kTouchedFlag));
}

// Handler of the "get" + name messages class_dumpout_wrap adds.
long attr_dumpout_get(object *x, symbol *selector, long, atom *)
{
    // At least one character must follow "get", hence the minimum length of four.
    if (!selector || strlen(selector->name) < 4 || strncmp(selector->name, "get", 3) != 0)
        return -1;
    std::string name(selector->name + 3);
    if (name.size() > kDumpNameLength)
        name.resize(kDumpNameLength);
    symbol *attr = gensym(name.c_str());
    long count = 0;
    atom *atoms = nullptr;
    // Both outputs start at zero and null. The block the getter leaves in atoms belongs to this
    // function, which frees it once dumpout has returned.
    if (object_attr_getvalueof(x, attr, &count, &atoms) != 0)
        return -1;
    object_method(x, _sym_dumpout, attr, (void *)count, atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    return 0;
}

}  // namespace

messlist *attr_getdump_entry(void)
{
    // One static entry is shared by all callers, so nobody may free it. It is built on the first
    // call, when gensym can run.
    static messlist entry = {
        gensym("g_mess_attr_getdump"), as_method(object_attr_getdump), {ATOM_GIMME}};
    return &entry;
}

messlist *attr_setvalueof_entry(void)
{
    static messlist entry = {
        gensym("g_mess_attr_setvalueof"), as_method(object_attr_setvalueof), {ATOM_GIMME}};
    return &entry;
}

// ---- Class tables ----

KIV_EXPORT long class_addattr(kivclass *c, object *attr)
{
    // On an error the attribute has not been stored and stays the caller's; class_subclass relies
    // on this when it frees a refused copy.
    if (!c || !attr)
        return KIV_ERR_INVALID_PTR;
    symbol *name = attr_name(attr);
    if (!name)
        return KIV_ERR_INVALID_PTR;
    if (!c->attributes) {
        c->attributes = hashtab_new(0);
        if (!c->attributes)
            return KIV_ERR_GENERIC;
    }
    // Clones of the class's sticky attributes are put on the new attribute itself, before the
    // table makes it reachable through the class.
    if (t_hashtab *sticky = (t_hashtab *)class_extra_lookup(c, _sym_sticky_attr))
        object_attrhash_apply(attr, sticky);
    table_put(c->attributes, name, attr);
    return 0;
}

// Looks in the class's table alone; the attr_get hook takes part only in object_attr_get.
KIV_EXPORT object *class_attr_get(kivclass *c, symbol *name)
{
    return c ? table_get(c->attributes, name) : nullptr;
}

KIV_EXPORT method class_attr_method(kivclass *c, symbol *selector, object **attr, long *is_get)
{
    object *found = nullptr;
    long get = 0;
    // Outputs are cleared before the argument checks, so they hold defined values on the early
    // return too.
    if (attr)
        *attr = nullptr;
    if (is_get)
        *is_get = 0;
    if (!c || !selector)
        return nullptr;
    method m = table_attr_method(c->attributes, selector, &found, &get);
    if (attr)
        *attr = found;
    if (is_get)
        *is_get = found ? get : 0;
    return m;
}

// Covers the attributes present at the time of the call, so it has to run after they have been
// added; later ones get no "get" message from it.
KIV_EXPORT long class_dumpout_wrap(kivclass *c)
{
    if (!c || !c->attributes)
        return KIV_ERR_GENERIC;
    long count = 0;
    symbol **names = nullptr;
    hashtab_getkeys(c->attributes, &count, &names);
    for (long i = 0; i < count; i++) {
        object *attr = table_get(c->attributes, names[i]);
        if (!attr || !object_method(attr, _sym_usercanget))
            continue;
        std::string selector = std::string("get") + names[i]->name;
        // For "color" this adds "getcolor". One function serves all the names: it recovers the
        // attribute from the selector it is called with.
        class_addmethod(c, as_method(attr_dumpout_get), selector.c_str(), ATOM_GIMME, 0);
    }
    if (names)
        sysmem_freeptr(names);
    return 0;
}

// ---- The hot attribute ----

namespace {

std::atomic_ref<object *> hot_slot(obex_rare *q)
{
    return std::atomic_ref<object *>(q->hot_attribute);
}

std::atomic_ref<object *> quiet_slot(obex_rare *q)
{
    return std::atomic_ref<object *>(q->hot_quiet_client);
}

// The acquire load pairs with the release store in attrtable_sethot: a thread that sees the
// pointer also sees what was written before it was published.
object *hot_of(void *x)
{
    obex_rare *q = obex_rare_of(obex_record_of(x));
    return q ? hot_slot(q).load(std::memory_order_acquire) : nullptr;
}

// The hot attribute is always an attribute record: its name is read
// directly, and it never changes.
symbol *hot_name(object *hot) { return ((t_attr *)hot)->name; }

}  // namespace

long attrtable_sethot(void *x, object *attr)
{
    // The mark is limited to attribute records because hot_name reads the record directly, and an
    // object that is itself an attribute cannot carry one.
    if (!attr || !attr_isattribute(attr) || attr_isattribute((object *)x))
        return KIV_ERR_INVALID_PTR;
    // The attribute must be the one x's own table holds under that name. That keeps the shortcut
    // in object_attr_get correct, as attr_find searches the same table first.
    if (table_get(object_table(x), hot_name(attr)) != attr)
        return KIV_ERR_GENERIC;
    obex_rare *q = obex_rare_of(obex_record_of(x));
    if (!q)
        return KIV_ERR_GENERIC;
    // A quiet client belongs to one hot attribute. It is cleared before the new attribute is
    // published, so a reader that sees the new one cannot then pair it with the old client.
    // Marking the same attribute again keeps the client.
    if (hot_slot(q).load(std::memory_order_acquire) != attr)
        quiet_slot(q).store(nullptr, std::memory_order_release);
    hot_slot(q).store(attr, std::memory_order_release);
    return 0;
}

object *attrtable_gethot(void *x) { return hot_of(x); }

long attrtable_sethotquiet(void *x, object *client)
{
    obex_rare *q = obex_rare_of(obex_record_of(x));
    // Clearing with a null client needs no hot attribute; setting a client does.
    if (!q || (client && !hot_slot(q).load(std::memory_order_acquire)))
        return KIV_ERR_GENERIC;
    quiet_slot(q).store(client, std::memory_order_release);
    return 0;
}

void attrtable_drophotquiet(void *x, object *client)
{
    obex_rare *q = obex_rare_of(obex_record_of(x));
    object *expected = client;
    // The slot is emptied only if it still holds this client, in one atomic step, so a client set
    // in the meantime is not wiped out.
    if (q && client)
        quiet_slot(q).compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

// A null name drops whatever attribute is hot; otherwise the mark goes only if the names match.
// Callers do this before the attribute leaves the table, so the mark does not outlive the entry.
void attrtable_drophot(void *x, symbol *name)
{
    obex_rare *q = obex_rare_of(obex_record_of(x));
    object *hot = q ? hot_slot(q).load(std::memory_order_acquire) : nullptr;
    if (hot && (!name || hot_name(hot) == name)) {
        quiet_slot(q).store(nullptr, std::memory_order_release);
        hot_slot(q).store(nullptr, std::memory_order_release);
    }
}

// ---- Object tables ----

namespace {
// The own table, then the class's, then the class's hook.
object *attr_find(void *x, symbol *name)
{
    // The class is used unchecked here: object_attr_get has already turned away objects without
    // one.
    kivclass *c = object_class_inline(x);
    if (object *own = table_get(object_table(x), name))
        return own;
    if (object *found = table_get(c->attributes, name))
        return found;
    if (method hook = class_hook(c, &c->attr_get_method, _sym_attr_get))
        return (object *)as_fn<void *(*)(void *, symbol *)>(hook)(x, name);
    return nullptr;
}
}  // namespace

KIV_EXPORT object *object_attr_get(void *x, symbol *name)
{
    kivclass *c = object_class_inline(x);
    if (!c || !name)
        return nullptr;
    if (object *hot = hot_of(x); hot && hot_name(hot) == name)
        return hot;
    // An attribute's kept attributes are made only when one of them is asked
    // for: the answer for any other name is the same without them.
    return attrdefer_lookup(x, name, attr_find);
}

// Without a hook, or without a class, the object is its own target.
KIV_EXPORT void *object_attr_gettarget(void *x, symbol *name)
{
    kivclass *c = object_class_inline(x);
    if (!c)
        return x;
    if (method hook = class_hook(c, &c->attr_gettarget_method, _sym_attr_gettarget))
        return as_fn<void *(*)(void *, symbol *)>(hook)(x, name);
    return x;
}

KIV_EXPORT long object_attr_getnames(void *x, long *count, symbol ***names)
{
    kivclass *c = object_class_inline(x);
    if (!c || !count || !names)
        return KIV_ERR_INVALID_PTR;
    // Success here leaves *count and *names untouched, so callers must set them beforehand.
    if (c->flags & CLASS_FLAG_NOATTRIBUTES)
        return 0;
    // A hook takes over the whole listing; its names are not merged with the tables.
    if (method hook = class_hook(c, &c->attr_getnames_method, _sym_attr_getnames))
        return (long)as_fn<void *(*)(void *, long *, symbol ***)>(hook)(x, count, names);
    long class_count = 0;
    symbol **class_names = nullptr;
    if (c->attributes)
        hashtab_getkeys(c->attributes, &class_count, &class_names);
    t_hashtab *own = object_table(x);
    long own_count = 0;
    symbol **own_names = nullptr;
    if (own)
        hashtab_getkeys(own, &own_count, &own_names);
    // Own names that the class also has are counted once. With class names a, b and own names b, c
    // the total is 3 and the result is a, b, c. The filling loop below repeats the same test, so
    // it writes exactly total entries.
    long total = class_count;
    for (long i = 0; i < own_count; i++)
        if (!table_get(c->attributes, own_names[i]))
            total++;
    symbol **out = nullptr;
    if (total > 0) {
        // The array passes to the caller, who has to free it. With no names, or no memory for
        // them, the caller gets a count of 0 and null.
        out = (symbol **)sysmem_newptr((t_ptr_size)(total * (long)sizeof(symbol *)));
        if (!out)
            total = 0;
    }
    if (out) {
        long n = 0;
        for (long i = 0; i < class_count; i++)
            out[n++] = class_names[i];
        for (long i = 0; i < own_count; i++)
            if (!table_get(c->attributes, own_names[i]))
                out[n++] = own_names[i];
    }
    if (class_names)
        sysmem_freeptr(class_names);
    if (own_names)
        sysmem_freeptr(own_names);
    *count = total;
    *names = out;
    return 0;
}

KIV_EXPORT method object_attr_method(void *x, symbol *selector, object **attr, long *is_get)
{
    if (is_get)
        *is_get = 0;
    kivclass *c = object_class_inline(x);
    if (!c || !selector)
        return nullptr;
    if (c->flags & CLASS_FLAG_NOATTRIBUTES)
        return nullptr;
    // The class table comes first here, unlike in attr_find, and the object's own table is tried
    // only if the class yields no accessor. Hooks and the hot attribute are not consulted.
    if (method m = class_attr_method(c, selector, attr, is_get))
        return m;
    object *found = nullptr;
    long get = 0;
    method m = table_attr_method(object_table(x), selector, &found, &get);
    if (attr)
        *attr = found;
    if (is_get)
        *is_get = found ? get : 0;
    return m;
}

long attrtable_add_quiet(void *x, object *attr)
{
    if (!atom_objectvalid(x) || !attr)
        return KIV_ERR_INVALID_PTR;
    symbol *name = attr_name(attr);
    if (!name)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *table = object_table(x);
    if (!table) {
        table = hashtab_new(kObjectTableSlots);
        if (!table)
            return KIV_ERR_GENERIC;
        // The table is read back after the store, because it is of use only if object_table can
        // find it again; otherwise it is freed and the caller keeps the attribute.
        if (object_obex_store(x, _sym_attributes, (object *)table) != 0 ||
            object_table(x) != table) {
            object_free(table);
            return KIV_ERR_GENERIC;
        }
    }
    // When another attribute takes over the name, the hot mark goes first, or object_attr_get
    // would keep answering with the replaced one. Storing the same attribute again keeps its mark.
    if (table_get(table, name) != attr)
        attrtable_drophot(x, name);
    table_put(table, name, attr);
    return 0;
}

KIV_EXPORT long object_addattr(void *x, object *attr)
{
    long r = attrtable_add_quiet(x, attr);
    // Clients are told after the store, so they can already find the attribute by name.
    if (r == 0)
        object_notify(x, sym_attr_added(), attr);
    return r;
}

KIV_EXPORT long object_deleteattr(void *x, symbol *name)
{
    if (!x || !name)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *table = object_table(x);
    if (!table)
        return KIV_ERR_GENERIC;
    if (object *attr = table_get(table, name)) {
        // Clients are told while the attribute is still in the table and can be looked up. A name
        // the table lacks is no error, but an object without a table is.
        object_notify(x, sym_attr_deleted(), attr);
        attrtable_drophot(x, name);
        hashtab_delete(table, name);
    }
    return 0;
}

KIV_EXPORT long object_attrhash_apply(void *x, t_hashtab *table)
{
    if (!x || !table)
        return 0;
    long count = 0;
    symbol **names = nullptr;
    hashtab_getkeys(table, &count, &names);
    for (long i = 0; i < count; i++) {
        object *attr = table_get(table, names[i]);
        // Each attribute is cloned, so the source table keeps its own and can be applied to many
        // objects. A clone the object refuses is still owned here and is freed.
        if (object *copy = attr ? (object *)object_method(attr, sym_object_clone()) : nullptr)
            if (object_addattr(x, copy) != 0)
                object_free(copy);
    }
    if (names)
        sysmem_freeptr(names);
    return 0;
}

// ---- Values by name ----

KIV_EXPORT long object_attr_getvalueof(void *x, symbol *name, long *count, atom **atoms)
{
    if (!x)
        return -1;
    long answer = 0;
    // If the deferred layer answers by itself, its result is final and the lookup below is
    // skipped.
    if (attrdefer_getvalue(x, name, count, atoms, &answer))
        return answer;
    object *attr = object_attr_get(x, name);
    if (!attr)
        return -1;
    method getter = attr_accessor(attr, _sym_get);
    if (!getter)
        return -1;
    return as_fn<value_fn>(getter)(object_attr_gettarget(x, name), attr, count, atoms);
}

KIV_EXPORT long object_attr_setvalueof(void *x, symbol *name, long count, atom *atoms)
{
    if (!x)
        return -1;
    object *attr = object_attr_get(x, name);
    if (!attr)
        return -1;
    // The target is settled before the setter runs, so the setter and the second notification
    // below use the same object.
    void *target = object_attr_gettarget(x, name);
    method setter = attr_accessor(attr, _sym_set);
    if (!setter)
        return -1;
    long result = as_fn<set_fn>(setter)(target, attr, count, atoms);
    // The flag and the notifications follow whatever the setter returned; its result is only
    // passed back to the caller.
    attr_touched_set(attr);
    object_notify(x, _sym_attr_modified, attr);
    // The test keeps clients from being told twice when the object is its own target.
    if (target != x)
        object_notify(target, _sym_attr_modified, attr);
    return result;
}

// Announces a change without calling the setter or setting the touched flag. Only x is notified,
// not its target.
KIV_EXPORT long object_attr_touch(void *x, symbol *name)
{
    object *attr = object_attr_get(x, name);
    if (!attr)
        return -1;
    object_notify(x, _sym_attr_modified, attr);
    return 0;
}

KIV_EXPORT long object_attr_touch_parse(void *x, char *names)
{
    if (!x || !names)
        return KIV_ERR_INVALID_PTR;
    const char *p = names;
    for (int words = 0; words < kTouchWords; words++) {
        // The cast matters: isspace is undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        while (*p && isspace((unsigned char)*p))
            p++;
        if (!*p)
            break;
        const char *start = p;
        while (*p && !isspace((unsigned char)*p))
            p++;
        // "size  color" touches size and then color. The result is ignored, so an unknown name
        // does not stop the ones after it.
        object_attr_touch(x, gensym(std::string(start, (size_t)(p - start)).c_str()));
    }
    return 0;
}

KIV_EXPORT long object_attr_usercanget(void *x, symbol *name)
{
    object *attr = object_attr_get(x, name);
    // A missing attribute answers 0, the same as one that may not be read.
    return attr ? (long)object_method(attr, _sym_usercanget) : 0;
}

KIV_EXPORT long object_attr_usercanset(void *x, symbol *name)
{
    object *attr = object_attr_get(x, name);
    return attr ? (long)object_method(attr, _sym_usercanset) : 0;
}

KIV_EXPORT long object_attr_getdump(void *x, symbol *selector, long, atom *)
{
    // method_false is treated like null: in both cases the object has no dumpout to call.
    const method false_fn = as_method(&method_false);
    method dumpout = object_getmethod(x, _sym_dumpout);
    if (!dumpout || dumpout == false_fn || !selector || strlen(selector->name) < 3)
        return -1;
    // The first three characters are dropped without being compared, so the selector has to be of
    // the "get" + name form.
    symbol *name = gensym(selector->name + 3);
    long count = 0;
    atom *atoms = nullptr;
    if (object_attr_getvalueof(x, name, &count, &atoms) != 0)
        return -1;
    // The method found above is called directly, with no second lookup. The atoms are freed
    // straight afterwards, so they are valid only during the call.
    as_fn<void *(*)(void *, symbol *, long, atom *)>(dumpout)(x, name, count, atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    return 0;
}
