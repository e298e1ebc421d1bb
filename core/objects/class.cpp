// Classes: the class record, its message list with the header entry that lets
// an object find its class, the per-class extra table (sticky tables, typed
// wrappers, adornments, method objects), aliases, copies and subclasses, and
// method objects. Classes are built on the main thread; nothing here locks.

#include "core/objects/class.h"

#include "core/internal/methodtable.h"
#include "core/objects/obex.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Objects point into their class's message list (entry 1), so a list that
// grows must not move under existing instances. Lists grow geometrically;
// the capacity of the list a class made here holds is kept in its method
// table, and a block that is outgrown is retired, not freed, because
// instances made before the growth still point into it: it goes with the
// class. Lists made elsewhere count as full, and what they retire is kept
// for good. The books are never destroyed: classes and their lists outlive
// every static.
std::vector<messlist *> &g_retired_messlists = *new std::vector<messlist *>;

int64_t messlist_capacity_for(int64_t count)
{
    return std::max<int64_t>(4, (int64_t)std::bit_ceil((uint64_t)count));
}

messlist *messlist_alloc(int64_t capacity)
{
    return (messlist *)sysmem_newptrclear((long)(capacity * (int64_t)sizeof(messlist)));
}

void messlist_release(messlist *list)
{
    if (!list)
        return;
    std::erase(g_retired_messlists, list);
    sysmem_freeptr(list);
}

// Room for `more` entries at the end of the class's list (t is the class's
// method table, or null); false when the memory cannot be had (the list is
// then unchanged).
bool messlist_grow(kivclass *c, class_methods *t, int64_t more = 1)
{
    int64_t count = c->message_count;
    int64_t capacity = t && t->list == c->message_list ? t->list_capacity : count;
    if (count + more <= capacity)
        return true;
    int64_t grown = messlist_capacity_for(count + more);
    // Only the room past the copied entries needs clearing.
    messlist *list = (messlist *)sysmem_newptr((long)(grown * (int64_t)sizeof(messlist)));
    if (!list)
        return false;
    memcpy(list, c->message_list, (size_t)count * sizeof(messlist));
    memset(list + count, 0, (size_t)(grown - count) * sizeof(messlist));
    (t ? t->retired_lists : g_retired_messlists).push_back(c->message_list);
    c->message_list = list;
    if (t) {
        t->list = list;
        t->list_capacity = grown;
    }
    return true;
}

// Puts the entry in the class's list: over the first entry of its selector
// when it replaces one, else at the end; false when the list cannot grow.
bool messlist_put(kivclass *c, class_methods *t, const messlist &entry, bool replaces)
{
    if (replaces) {
        for (int64_t i = 0; i < c->message_count; i++) {
            if (c->message_list[i].selector == entry.selector) {
                c->message_list[i] = entry;
                break;
            }
        }
        return true;
    }
    if (!messlist_grow(c, t))
        return false;
    c->message_list[c->message_count - 1] = entry;
    memset(&c->message_list[c->message_count], 0, sizeof(messlist));
    c->message_count++;
    return true;
}

symbol *sym_filevolume()
{
    static symbol *s = gensym("filevolume");
    return s;
}

// A class's extra table holds a few names (its name space, its methods,
// its sticky tables, a path), and every registered class has one: slots
// for a handful, where the default 59 cost each class half a kilobyte.
constexpr long kExtraSlots = 7;

// The extra table of the class, made when missing; null when it cannot be.
_hashtab *class_extra_enforce(kivclass *c)
{
    if (!c->extra)
        c->extra = hashtab_new(kExtraSlots);
    return c->extra;
}

// The table stored under key in the class's extra table, made when missing.
_hashtab *class_extra_subtable(kivclass *c, symbol *key)
{
    _hashtab *extra = class_extra_enforce(c);
    return extra ? class_subtable_enforce(extra, key, 0) : nullptr;
}

// The method object a new message gets; null until the method-object class
// exists (early classes of start-up have none).
kivclass *g_method_object_class = nullptr;

struct method_object_record {
    object header;
    messlist entry;
};

// Adds or replaces one message of a class that keeps its method objects in
// its "methods" table. The entry's types are complete.
long class_addmethod_entry_objects(kivclass *c, const messlist &entry)
{
    messlist_changed();
    class_methods *t = methodtable_of(c);
    object *previous = nullptr;
    if (!(c->flags & CLASS_FLAG_METHODS_ONLY)) {
        _hashtab *methods = nullptr;
        if (c->extra) {
            object *found = nullptr;
            if (hashtab_lookup(c->extra, _sym_methods, &found) == 0)
                methods = (_hashtab *)found;
        }
        if (methods)
            hashtab_lookup(methods, entry.selector, &previous);
        if (!messlist_put(c, t, entry, previous != nullptr))
            return KIV_ERR_OUT_OF_MEM;
    }
    object *m = method_object_new_messlist(const_cast<messlist *>(&entry));
    if (!m)
        return 0;
    if (_hashtab *sticky = (_hashtab *)class_extra_lookup(c, _sym_sticky_method))
        object_attrhash_apply(m, sticky);
    // A message that replaces an inherited one keeps the old one's marks and
    // says it overrides it.
    if (previous && c->superclass) {
        object *old = nullptr;
        if (object_obex_lookup(previous, _sym_attributes, &old) == 0 && old)
            object_attrhash_apply(m, (_hashtab *)old);
        object_addattr_parse(m, "overridden", _sym_long, 0, "1");
    }
    class_sticky(c, _sym_methods, entry.selector, m);
    return 0;
}

symbol *sym_object_clone()
{
    static symbol *s = gensym("object_clone");
    return s;
}

void marks_release(method_marks *marks)
{
    if (!marks || --marks->refs > 0)
        return;
    for (object *attr : marks->attributes)
        object_free(attr);
    delete marks;
}

// The class's sticky method table, or null. Classes get their messages one
// after another, hundreds at start-up: the table is looked up once for as
// long as the class's sticky tables and its extra table stay as they are
// (every change to the sticky tables, and every store into the extra table,
// raises the generation).
_hashtab *sticky_methods(kivclass *c, class_methods *t)
{
    if (t->sticky_class != c || t->sticky_extra != c->extra ||
        t->sticky_seen != t->sticky_generation + 1) {
        t->sticky_table = (_hashtab *)class_extra_lookup(c, _sym_sticky_method);
        t->sticky_class = c;
        t->sticky_extra = c->extra;
        t->sticky_seen = t->sticky_generation + 1;
    }
    return t->sticky_table;
}

// Adds a copy of one sticky attribute to the marks being made.
void *mark_clone(t_hashtab_entry *e, method_marks *marks)
{
    if (e->value)
        if (object *copy = (object *)object_method(e->value, sym_object_clone()))
            marks->attributes.push_back(copy);
    return nullptr;
}

// The marks a message added now gets (a new reference), or null when the
// class has no sticky method attributes. One set of clones serves every
// message added while the sticky tables stay as they are.
method_marks *marks_current(kivclass *c, class_methods *t)
{
    _hashtab *sticky = sticky_methods(c, t);
    if (!sticky)
        return nullptr;
    if (!t->marks || t->marks_table != sticky || t->marks_generation != t->sticky_generation) {
        marks_release(t->marks);
        t->marks = new (std::nothrow) method_marks{1, {}};
        t->marks_table = sticky;
        t->marks_generation = t->sticky_generation;
        // In the table's own order, as a listing of its keys gives them.
        if (t->marks)
            hashtab_funall(sticky, (method)(void (*)(void))mark_clone, t->marks);
    }
    if (t->marks)
        t->marks->refs++;
    return t->marks;
}

// The record's method object, made (with its marks) when first asked for;
// null when it cannot be made. A message sent on the scheduler's thread can
// ask at the same time as the main thread: one of them makes the object and
// spends the marks, the other takes what it made.
object *record_object(method_record *r)
{
    if (object *made = __atomic_load_n(&r->made, __ATOMIC_ACQUIRE))
        return made;
    static std::mutex &making = *new std::mutex;
    std::lock_guard<std::mutex> lock(making);
    if (r->made)
        return r->made;
    object *m = method_object_new_messlist(&r->entry);
    if (!m)
        return nullptr;
    if (r->marks) {
        for (object *attr : r->marks->attributes) {
            object *copy = (object *)object_method(attr, sym_object_clone());
            if (copy && object_addattr(m, copy) != 0)
                object_free(copy);
        }
        marks_release(r->marks);
        r->marks = nullptr;
    }
    __atomic_store_n(&r->made, m, __ATOMIC_RELEASE);
    return m;
}

// Turns the class's plain table into the "methods" table of method objects
// (in the order the messages were first added) and has the class keep its
// methods that way from now on.
void class_methods_materialize(kivclass *c)
{
    class_methods *t = methodtable_enforce(c);
    if (!t || t->materialized)
        return;
    messlist_changed();
    t->materialized = true;
    if (!t->records.empty()) {
        _hashtab *table = class_extra_subtable(c, _sym_methods);
        for (method_record &r : t->records) {
            object *m = table ? record_object(&r) : r.made;
            if (m && table)
                hashtab_store(table, r.entry.selector, m);
            else if (m)
                object_free(m);
            r.made = nullptr;
            marks_release(r.marks);
            r.marks = nullptr;
        }
        if (table && t->registered) {
            hashtab_readonly(table, 1);
            for (kivclass *sharer : t->sharers)
                sharer->methods = table;
        }
    }
    marks_release(t->marks);
    t->marks = nullptr;
    // Another thread may still be reading the records of a registered class.
    if (!t->registered)
        methodtable_clear(t);
}

// The class's plain table while it keeps one, else null.
class_methods *plain_methods(const kivclass *c)
{
    class_methods *t = methodtable_of(c);
    return t && !t->materialized ? t : nullptr;
}

void sticky_changed(kivclass *c)
{
    if (class_methods *t = methodtable_of(c))
        t->sticky_generation++;
}

// Adds or replaces one message. Method objects are made only when
// something asks for them; until then a message is a plain record.
long class_addmethod_entry(kivclass *c, const messlist &entry)
{
    class_methods *t = methodtable_enforce(c);
    if (!t || t->materialized)
        return class_addmethod_entry_objects(c, entry);
    method_record *r = methodtable_find(t, entry.selector);
    bool replaces = r && !(c->flags & CLASS_FLAG_METHODS_ONLY);
    // A message replacing an inherited one takes the old one's marks, which
    // live on its method object.
    if (replaces && c->superclass) {
        class_methods_materialize(c);
        return class_addmethod_entry_objects(c, entry);
    }
    messlist_changed();
    if (!(c->flags & CLASS_FLAG_METHODS_ONLY) && !messlist_put(c, t, entry, replaces))
        return KIV_ERR_OUT_OF_MEM;
    // Until the method-object class exists, messages get no method objects,
    // nor records: the class is searched by its message list.
    if (!g_method_object_class) {
        t->unrecorded = true;
        return 0;
    }
    method_marks *marks = marks_current(c, t);
    if (r) {
        // The replaced message's method object goes, as it would from the
        // table of objects.
        if (r->made)
            object_free(r->made);
        r->made = nullptr;
        marks_release(r->marks);
        r->entry = entry;
        r->marks = marks;
    } else if ((r = methodtable_add(t, entry))) {
        r->marks = marks;
    } else {
        marks_release(marks);
    }
    return 0;
}

}  // namespace

void class_reserve_messages(kivclass *c, long count)
{
    if (!c || count <= 0)
        return;
    class_methods *t = methodtable_enforce(c);
    if (!(c->flags & CLASS_FLAG_METHODS_ONLY))
        messlist_grow(c, t, count);
    if (t && !t->materialized && g_method_object_class)
        methodtable_reserve(t, (uint32_t)count);
}

namespace {

kivclass *class_record_copy(kivclass *c)
{
    kivclass *copy = (kivclass *)sysmem_newptr(sizeof(kivclass));
    if (copy) {
        memcpy(copy, c, sizeof(kivclass));
        methodtable_share(c, copy);
    }
    return copy;
}

void *method_object_getname_imp(object *m) { return method_object_getname(m); }
void *method_object_setname_imp(object *m, symbol *s)
{
    method_object_setname(m, s);
    return nullptr;
}
void *method_object_getmesslist_imp(object *m) { return method_object_getmesslist(m); }
void *method_object_setmesslist_imp(object *m, messlist *e)
{
    method_object_setmesslist(m, e);
    return nullptr;
}
void *method_object_new_imp(method f, const char *name) { return method_object_new(f, name, 0); }

}  // namespace

std::atomic<uint32_t> g_messlist_epoch{0};
std::atomic<uint64_t> g_send_generation{0};

_hashtab *class_subtable_enforce(_hashtab *outer, symbol *key, long flags)
{
    object *table = nullptr;
    if (hashtab_lookup(outer, key, &table) == 0 && table)
        return (_hashtab *)table;
    _hashtab *made = hashtab_new(0);
    if (!made)
        return nullptr;
    if (flags)
        hashtab_flags(made, flags);
    hashtab_store(outer, key, (object *)made);
    return made;
}

void class_readtypes(char types[8], int first, va_list ap, int room, bool ends_at_gimme,
                     const char *overflow_bug)
{
    memset(types, 0, 8);
    int stored = 0;
    int code = first == -1 ? va_arg(ap, int) : first;
    while (code != 0 && stored < room) {
        types[stored++] = (char)code;
        if (ends_at_gimme && (code == 8 || code == 9 || code == 14))
            return;
        if (stored == room) {
            if (overflow_bug)
                bug("%s", overflow_bug);
            return;
        }
        code = va_arg(ap, int);
    }
}

messlist *class_messlist_find(kivclass *c, symbol *selector)
{
    if (!c || !c->message_list || !selector)
        return nullptr;
    return messlist_find(c->message_list, c->message_count, selector);
}

KIV_EXPORT kivclass *class_new(const char *name, method new_function, method free_function,
                               long instance_size, method menu_function, short type, ...)
{
    // A class stands on the kernel's common symbols: before start-up has
    // made them (a host calling in before kiv_startup) there is no class to
    // make, and the caller gets null rather than a crash.
    if (!_common_symbols)
        return nullptr;
    kivclass *c = (kivclass *)sysmem_newptrclear(sizeof(kivclass));
    if (!c)
        return nullptr;
    c->name = c->file_name = gensym(name ? name : "");
    c->free_method = free_function;
    c->instance_size = instance_size;
    c->menu_method = menu_function;

    c->new_entry = (messlist *)sysmem_newptrclear(sizeof(messlist));
    if (!c->new_entry) {
        sysmem_freeptr(c);
        return nullptr;
    }
    c->new_entry->selector = c->name;
    c->new_entry->function = new_function;
    va_list ap;
    va_start(ap, type);
    class_readtypes(c->new_entry->types, type, ap, 6, true, nullptr);
    va_end(ap);

    c->message_list = messlist_alloc(messlist_capacity_for(3));
    if (!c->message_list) {
        error("class_new: could not allocate messlist handle");
        sysmem_freeptr(c->new_entry);
        sysmem_freeptr(c);
        return nullptr;
    }
    int64_t marker = CLASS_MESSLIST_MARKER;
    c->message_list[0].selector = (symbol *)c;
    memcpy(c->message_list[0].types, &marker, sizeof marker);
    c->message_list[1].selector = _sym_classname;
    c->message_list[1].function = (method)object_classname;
    c->message_list[1].types[0] = 9;
    c->message_count = 3;
    if (class_methods *t = methodtable_enforce(c)) {
        t->list = c->message_list;
        t->list_capacity = messlist_capacity_for(3);
        methodtable_name_in_list(&c->message_list[0], t);
    }
    return c;
}

KIV_EXPORT long class_addmethod(kivclass *c, method function, const char *name, ...)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    messlist entry{};
    entry.selector = gensym(name ? name : "");
    entry.function = function;
    va_list ap;
    va_start(ap, name);
    class_readtypes(entry.types, -1, ap, 7, false, "class_addmethod: too many args!");
    va_end(ap);
    return class_addmethod_entry(c, entry);
}

long class_addmethod_selector(kivclass *c, method function, symbol *selector, long type)
{
    if (!c || !selector)
        return KIV_ERR_INVALID_PTR;
    messlist entry{};
    entry.selector = selector;
    entry.function = function;
    entry.types[0] = (char)type;
    return class_addmethod_entry(c, entry);
}

KIV_EXPORT long class_addtypedwrapper(kivclass *c, method function, const char *name, ...)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    _hashtab *wrappers = class_extra_subtable(c, _sym_typedwrapper);
    if (!wrappers)
        return KIV_ERR_INVALID_PTR;
    messlist *entry = (messlist *)sysmem_newptrclear(sizeof(messlist));
    if (!entry)
        return KIV_ERR_INVALID_PTR;
    entry->selector = gensym(name ? name : "");
    entry->function = function;
    va_list ap;
    va_start(ap, name);
    class_readtypes(entry->types, -1, ap, 7, false, nullptr);
    va_end(ap);
    hashtab_storeflags(wrappers, entry->selector, (object *)entry, 4);
    return 0;
}

KIV_EXPORT messlist *class_typedwrapper_get(kivclass *c, symbol *selector)
{
    _hashtab *wrappers = (_hashtab *)class_extra_lookup(c, _sym_typedwrapper);
    object *entry = nullptr;
    if (!wrappers || !selector || hashtab_lookup(wrappers, selector, &entry) != 0)
        return nullptr;
    return (messlist *)entry;
}

KIV_EXPORT messlist *object_typedwrapper_get(object *x, symbol *selector)
{
    kivclass *c = object_class(x);
    if (!c)
        return nullptr;
    if (c->flags & CLASS_FLAG_OBJECT_METHODS) {
        object *wrappers = nullptr;
        object *entry = nullptr;
        if (object_obex_lookup(x, _sym_typedwrapper, &wrappers) == 0 && wrappers &&
            hashtab_lookup((_hashtab *)wrappers, selector, &entry) == 0 && entry)
            return (messlist *)entry;
    }
    return class_typedwrapper_get(c, selector);
}

KIV_EXPORT long class_addadornment(kivclass *c, object *adornment)
{
    if (!c || !adornment)
        return KIV_ERR_INVALID_PTR;
    _hashtab *adornments = class_extra_subtable(c, _sym_adornments);
    if (!adornments)
        return KIV_ERR_INVALID_PTR;
    hashtab_store(adornments, object_classname(adornment), adornment);
    return 0;
}

KIV_EXPORT object *class_adornment_get(kivclass *c, symbol *kind)
{
    _hashtab *adornments = (_hashtab *)class_extra_lookup(c, _sym_adornments);
    object *found = nullptr;
    if (!adornments || hashtab_lookup(adornments, kind, &found) != 0)
        return nullptr;
    return found;
}

KIV_EXPORT long class_free(kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    messlist_changed();
    classreg_forget(c);
    // An alias or copy whose list outgrew the one it shares leaves its own
    // to go with the original.
    if (class_methods *shared = (c->flags & CLASS_FLAG_ALIAS) ? methodtable_of(c) : nullptr) {
        bool held = false;
        for (kivclass *sharer : shared->sharers)
            held = held || (sharer != c && sharer->message_list == c->message_list);
        if (!held && c->message_list)
            shared->retired_lists.push_back(c->message_list);
    }
    if (class_methods *t = methodtable_forget(c)) {
        for (method_record &r : t->records) {
            if (r.made)
                object_free(r.made);
            marks_release(r.marks);
        }
        marks_release(t->marks);
        // A block an alias and its original both outgrew is retired twice.
        std::sort(t->retired_lists.begin(), t->retired_lists.end());
        auto end = std::unique(t->retired_lists.begin(), t->retired_lists.end());
        for (auto it = t->retired_lists.begin(); it != end; ++it)
            if (*it != c->message_list)
                sysmem_freeptr(*it);
        methodtable_clear(t);
        delete t;
    }
    // An alias or copy shares its original's lists and tables: releasing
    // them here would pull them from under the original.
    if (!(c->flags & CLASS_FLAG_ALIAS)) {
        messlist_release(c->message_list);
        if (c->new_entry)
            sysmem_freeptr(c->new_entry);
        if (c->attributes && ((object *)c->attributes)->messages)
            object_free(c->attributes);
        if (c->extra && ((object *)c->extra)->messages)
            object_free(c->extra);
    }
    sysmem_freeptr(c);
    return 0;
}

KIV_EXPORT long class_extra_storeflags(kivclass *c, symbol *key, object *value, long flags)
{
    if (!c || !key)
        return KIV_ERR_INVALID_PTR;
    if (key == _sym_methods)
        class_methods_materialize(c);
    sticky_changed(c);
    _hashtab *extra = class_extra_enforce(c);
    if (!extra)
        return KIV_ERR_GENERIC;
    hashtab_storeflags(extra, key, value, flags);
    return 0;
}

KIV_EXPORT long class_extra_store(kivclass *c, symbol *key, object *value)
{
    return class_extra_storeflags(c, key, value, 0);
}

KIV_EXPORT void *class_extra_lookup(kivclass *c, symbol *key)
{
    object *value = nullptr;
    if (c && key == _sym_methods && plain_methods(c))
        class_methods_materialize(c);
    if (!c || !key || !c->extra || hashtab_lookup(c->extra, key, &value) != 0)
        return nullptr;
    return value;
}

KIV_EXPORT long class_sticky(kivclass *c, symbol *table_key, symbol *name, object *value)
{
    if (!c || !table_key || !name || !value)
        return KIV_ERR_INVALID_PTR;
    if (table_key == _sym_methods)
        class_methods_materialize(c);
    sticky_changed(c);
    _hashtab *table = class_extra_subtable(c, table_key);
    if (!table)
        return KIV_ERR_GENERIC;
    hashtab_store(table, name, value);
    return 0;
}

KIV_EXPORT long class_sticky_clear(kivclass *c, symbol *table_key, symbol *name)
{
    if (!c || !table_key)
        return KIV_ERR_INVALID_PTR;
    sticky_changed(c);
    _hashtab *table = (_hashtab *)class_extra_lookup(c, table_key);
    if (!table)
        return KIV_ERR_GENERIC;
    if (!name || name == _sym_all)
        return hashtab_delete(c->extra, table_key);
    return hashtab_delete(table, name);
}

KIV_EXPORT void class_setpath(kivclass *c, short path)
{
    class_extra_storeflags(c, sym_filevolume(), (object *)(intptr_t)path, 2);
}

KIV_EXPORT short class_getpath(kivclass *c)
{
    return (short)(intptr_t)class_extra_lookup(c, sym_filevolume());
}

KIV_EXPORT long class_isexternal(kivclass *c) { return class_getpath(c) != 0; }

KIV_EXPORT void class_obexoffset_set(kivclass *c, long offset)
{
    if (c)
        c->obex_offset = offset;
}

KIV_EXPORT long class_obexoffset_get(kivclass *c) { return c ? (long)c->obex_offset : 0; }
KIV_EXPORT long class_is_box(kivclass *c) { return c && (c->flags & CLASS_FLAG_BOX) ? 1 : 0; }
KIV_EXPORT long class_is_ui(kivclass *c) { return c && (c->flags & CLASS_FLAG_UI) ? 1 : 0; }

KIV_EXPORT void class_set_ui(kivclass *c)
{
    if (c)
        c->flags |= CLASS_FLAG_UI;
}

KIV_EXPORT symbol *class_nameget(kivclass *c) { return c ? c->name : nullptr; }

KIV_EXPORT object *class_getmethod_object(kivclass *c, symbol *selector)
{
    if (!c || !selector)
        return nullptr;
    // Unregistered, a class answers none.
    if (class_methods *t = plain_methods(c)) {
        method_record *r = t->registered ? methodtable_find(t, selector) : nullptr;
        return r ? record_object(r) : nullptr;
    }
    object *m = nullptr;
    if (!c->methods || hashtab_lookup(c->methods, selector, &m) != 0)
        return nullptr;
    return m;
}

KIV_EXPORT long class_alias(kivclass *c, symbol *alias_name)
{
    if (!c || !alias_name)
        return KIV_ERR_INVALID_PTR;
    kivclass *copy = class_record_copy(c);
    if (!copy)
        return KIV_ERR_GENERIC;
    copy->name = alias_name;
    copy->flags |= CLASS_FLAG_ALIAS;
    return class_doregister(gensym(c->flags & CLASS_FLAG_BOX ? "box" : "nobox"), copy);
}

KIV_EXPORT long class_copy(symbol *name_space, symbol *name, symbol *new_name_space,
                           symbol *new_name)
{
    kivclass *c = class_findbyname(name_space, name);
    if (!c)
        return KIV_ERR_GENERIC;
    kivclass *copy = class_record_copy(c);
    if (!copy)
        return KIV_ERR_GENERIC;
    copy->flags = (copy->flags & ~(uint64_t)(CLASS_FLAG_BOX | CLASS_FLAG_ALIAS)) | CLASS_FLAG_ALIAS;
    copy->name = new_name ? new_name : c->name;
    long result = class_register(new_name_space ? new_name_space : name_space, copy);
    if (c->flags & CLASS_FLAG_BOX)
        copy->flags |= CLASS_FLAG_BOX;
    return result;
}

void class_methods_register(kivclass *c)
{
    class_methods *t = plain_methods(c);
    if (!t)
        return;
    t->registered = true;
    // The extra table turns lock-free with the rest of the class, as it
    // would hold the method objects.
    if (!t->records.empty())
        class_extra_enforce(c);
}

object *class_method_object(kivclass *c, symbol *selector)
{
    if (class_methods *t = plain_methods(c)) {
        method_record *r = selector ? methodtable_find(t, selector) : nullptr;
        return r ? record_object(r) : nullptr;
    }
    if (object *m = class_getmethod_object(c, selector))
        return m;
    object *m = nullptr;
    auto *methods = (_hashtab *)class_extra_lookup(c, _sym_methods);
    if (!methods || hashtab_lookup(methods, selector, &m) != 0)
        return nullptr;
    return m;
}

KIV_EXPORT long class_subclass(kivclass *superclass, kivclass *subclass)
{
    if (!superclass || !subclass)
        return KIV_ERR_INVALID_PTR;
    messlist_changed();
    // The subclass's messages carry marks from the messages they inherit, so
    // it keeps them as objects from the start.
    class_methods_materialize(subclass);
    subclass->superclass = superclass;
    subclass->tiny = superclass->tiny;
    subclass->noinlet = superclass->noinlet;
    subclass->flags = superclass->flags;
    subclass->obex_offset = superclass->obex_offset;
    if (subclass->new_entry && !subclass->new_entry->function && superclass->new_entry)
        subclass->new_entry->function = superclass->new_entry->function;
    if (!subclass->free_method)
        subclass->free_method = superclass->free_method;
    atom derived;
    atom_setsym(&derived, superclass->name);
    for (int64_t i = 2; i < superclass->message_count; i++) {
        messlist entry = superclass->message_list[i];
        if (!entry.selector)
            break;
        entry.types[7] = 0;
        class_addmethod_entry(subclass, entry);
        // The subclass's message keeps the marks of the one it inherits and
        // says where it came from.
        object *m = class_method_object(subclass, entry.selector);
        if (!m)
            continue;
        object *inherited = class_method_object(superclass, entry.selector);
        object *marks = nullptr;
        if (inherited && object_obex_lookup(inherited, _sym_attributes, &marks) == 0 && marks)
            object_attrhash_apply(m, (_hashtab *)marks);
        object_addattr_atoms(m, "derived", _sym_symbol, 0, 1, &derived);
    }
    if (superclass->attributes) {
        long count = 0;
        symbol **names = nullptr;
        hashtab_getkeys(superclass->attributes, &count, &names);
        for (long i = 0; i < count; i++) {
            object *attr = class_attr_get(superclass, names[i]);
            object *copy = attr ? (object *)object_method(attr, gensym("object_clone")) : nullptr;
            if (copy && class_addattr(subclass, copy) != 0)
                object_free(copy);
        }
        if (names)
            sysmem_freeptr(names);
    }
    return 0;
}

KIV_EXPORT long symbolarray_sort(long count, symbol **symbols)
{
    if (count <= 0 || !symbols)
        return 0;
    std::stable_sort(symbols, symbols + count,
                     [](symbol *a, symbol *b) { return strcmp(a->name, b->name) < 0; });
    return 0;
}

// Method objects.

void method_object_initclass(void)
{
    if (g_method_object_class)
        return;
    kivclass *c = class_new("method_object", (method)method_object_new_imp, nullptr,
                            sizeof(method_object_record), nullptr, 9, 0);
    if (!c)
        return;
    g_method_object_class = c;
    class_addmethod(c, (method)object_clone_generic, "object_clone", 9, 0);
    class_addmethod(c, (method)method_object_getname_imp, "getname", 9, 0);
    class_addmethod(c, (method)method_object_setname_imp, "setname", 9, 0);
    class_addmethod(c, (method)method_object_getmesslist_imp, "getmesslist", 9, 0);
    class_addmethod(c, (method)method_object_setmesslist_imp, "setmesslist", 9, 0);
    class_register(_sym_nobox, c);
}

KIV_EXPORT object *method_object_new(method function, const char *name, ...)
{
    messlist entry{};
    if (function && name) {
        entry.selector = gensym(name);
        entry.function = function;
        va_list ap;
        va_start(ap, name);
        class_readtypes(entry.types, -1, ap, 7, false, nullptr);
        va_end(ap);
    }
    return method_object_new_messlist(&entry);
}

KIV_EXPORT object *method_object_new_messlist(messlist *entry)
{
    if (!g_method_object_class)
        return nullptr;
    method_object_record *m = (method_object_record *)object_alloc(g_method_object_class);
    if (m && entry)
        m->entry = *entry;
    return (object *)m;
}

static method_object_record *method_object_cast(object *m)
{
    return object_class(m) && object_class(m) == g_method_object_class ? (method_object_record *)m
                                                                       : nullptr;
}

KIV_EXPORT symbol *method_object_getname(object *m)
{
    method_object_record *r = method_object_cast(m);
    return r ? r->entry.selector : nullptr;
}

KIV_EXPORT void method_object_setname(object *m, symbol *name)
{
    if (method_object_record *r = method_object_cast(m))
        r->entry.selector = name;
}

KIV_EXPORT method method_object_getmethod(object *m)
{
    method_object_record *r = method_object_cast(m);
    return r ? r->entry.function : nullptr;
}

KIV_EXPORT void method_object_setmethod(object *m, method function)
{
    if (method_object_record *r = method_object_cast(m))
        r->entry.function = function;
}

KIV_EXPORT messlist *method_object_getmesslist(object *m)
{
    method_object_record *r = method_object_cast(m);
    return r ? &r->entry : nullptr;
}

KIV_EXPORT void method_object_free(object *m)
{
    if (method_object_cast(m))
        object_free(m);
}

KIV_EXPORT void method_object_setmesslist(object *m, messlist *entry)
{
    method_object_record *r = method_object_cast(m);
    if (r && entry)
        r->entry = *entry;
}
