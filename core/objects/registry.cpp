// Registration, attachment and notification. Registered objects live in one
// table per name space (name to registration record); each record keeps its
// object's registration count and clients; clients keep the objects they
// observe in their extension record. Subscriptions wait for a name to be
// registered. Locking: every table here, the clients tables and the attached
// lists change inside the global critical region; the unique-name reuse pool
// has its own mutex. Client "notify" methods run outside the region.

#include "core/objects/registry.h"
#include "core/values/atom.h"
#include "core/internal/callcast.h"

#include "core/objects/obex.h"
#include "core/objects/object.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/linklist.h"
#include "core/objects/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/random.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int16_t kiv_debug = 0;

namespace {

// Registration record: one per registered name.
struct reg_object {
    object ob;
    symbol *name;
    object *registered;
    int64_t refcount;    // registrations not yet released; starts at 1
    t_hashtab *clients;  // client to client, made at the first attachment
    // The client while there is exactly one, else null: most observed
    // objects have one, and a notification then needs no walk of `clients`.
    object *sole_client;
};

// Pointer-map record, kept in step with registrations.
struct reg_object_pmap {
    object ob;
    object *registered;
    symbol *name;
    symbol *name_space;
};

// The subscribers waiting on one (name space, name).
struct reg_subscription_entry {
    object ob;
    symbol *name_space;
    symbol *name;
    t_hashtab *subscribers;  // client to reg_subscriber
};

struct reg_subscriber {
    object ob;
    symbol *name_space;
    symbol *name;
    symbol *class_name;  // filter; null or empty accepts every class
    object *client;
};

kivclass *g_reg_object_class = nullptr;
kivclass *g_pmap_class = nullptr;
kivclass *g_entry_class = nullptr;
kivclass *g_subscriber_class = nullptr;

t_hashtab *g_subscriptions = nullptr;  // name space to (name to entry)
// Client to its number of subscriptions, so that a freed client's
// subscriptions are found without walking every entry.
t_hashtab *g_subscribed_clients = nullptr;

t_systhread_mutex g_unique_lock = nullptr;
t_linklist *g_unique_pool = nullptr;  // released unique names, oldest first
std::atomic<uint32_t> g_object_uid{0};

constexpr long kUniquePoolReuse = 10001;
constexpr long kClientSlots = 13;
constexpr size_t kSingleSymPart = 2047;

symbol *sym_ravlen()
{
    static symbol *s = gensym("ravlen");
    return s;
}
symbol *sym_subscribe_attach()
{
    static symbol *s = gensym("subscribe_attach");
    return s;
}

// Pointers are keys of the clients, subscriber and pointer-map tables: the
// tables compare keys by identity and never read them.
symbol *ptr_key(const void *p) { return (symbol *)p; }

obex_record *record_of(void *x) { return obex_record_of(x); }

// The registration and attachment part of the object's record, or null.
obex_rare *rare_of(void *x) { return obex_rare_of(obex_record_of(x)); }

// The keys of a table, copied so that the table may change while they are
// visited.
std::vector<symbol *> table_keys(t_hashtab *t)
{
    long count = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    if (t && hashtab_getkeys(t, &count, &keys) == 0 && keys)
        out.assign(keys, keys + count);
    if (keys)
        sysmem_freeptr(keys);
    return out;
}

// A notification's copy of its sender's clients: the first ones in the
// caller's room, all of them counted.
struct ClientCopy {
    symbol **keys;
    long room;
    long count;
};

void *copy_client(t_hashtab_entry *e, ClientCopy *c)
{
    if (c->count < c->room)
        c->keys[c->count] = e->key;
    c->count++;
    return nullptr;
}

// Copies the keys of a clients table into room for inline_room, or into
// more when they do not fit; the number of keys copied. Caller holds the
// global region, so the table cannot change between the two walks.
long copy_clients(t_hashtab *t, symbol **&keys, long inline_room, std::vector<symbol *> &more)
{
    ClientCopy c{keys, inline_room, 0};
    hashtab_funall(t, (method)(void (*)(void))copy_client, &c);
    if (c.count <= inline_room)
        return c.count;
    more.resize((size_t)c.count);
    keys = more.data();
    c = ClientCopy{keys, (long)more.size(), 0};
    hashtab_funall(t, (method)(void (*)(void))copy_client, &c);
    return std::min(c.count, (long)more.size());
}

struct GlobalRegion {
    GlobalRegion() { critical_enter(0); }
    ~GlobalRegion() { critical_exit(0); }
    GlobalRegion(const GlobalRegion &) = delete;
    GlobalRegion &operator=(const GlobalRegion &) = delete;
};

void reg_object_free(reg_object *x)
{
    GlobalRegion region;
    if (x->clients) {
        object_free(x->clients);
        x->clients = nullptr;
    }
    x->sole_client = nullptr;
}

void subscription_entry_free(reg_subscription_entry *x)
{
    if (x->subscribers)
        object_free(x->subscribers);
    x->subscribers = nullptr;
}

kivclass *record_class(const char *name, size_t size, method new_fn, method free_fn)
{
    kivclass *c = class_new(name, new_fn, free_fn, (long)size, nullptr, ATOM_CANT, 0);
    if (!c)
        return nullptr;
    c->obex_offset = -1;  // records never carry an extension
    return c;
}

template <typename T> T *record_new(kivclass *c) { return c ? (T *)object_alloc(c) : nullptr; }

reg_object *reg_object_new(object *registered, symbol *name)
{
    reg_object *ro = record_new<reg_object>(g_reg_object_class);
    if (ro) {
        ro->name = name;
        ro->registered = registered;
        ro->refcount = 1;
    }
    return ro;
}

reg_subscriber *reg_subscriber_new(object *client, symbol *name_space, symbol *name,
                                   symbol *class_name)
{
    reg_subscriber *s = record_new<reg_subscriber>(g_subscriber_class);
    if (s) {
        s->name_space = name_space;
        s->name = name;
        s->class_name = class_name;
        s->client = client;
    }
    return s;
}

t_hashtab *table_new(long slots, long flags)
{
    t_hashtab *t = hashtab_new(slots);
    if (t)
        hashtab_flags(t, flags);
    return t;
}

long namespace_slots(symbol *name_space)
{
    if (name_space == _sym_box || name_space == _sym_nobox)
        return 10007;
    if (name_space == sym_ravlen() || name_space == _sym_dictionary)
        return 1999;
    return 257;
}

// The name space's table of registered names; made on demand when `make`.
// Caller holds the global region.
t_hashtab *namespace_table(symbol *name_space, bool make)
{
    t_hashtab *outer = obex_reg_namespace();
    if (!outer || !name_space || name_space == _sym_nothing)
        return nullptr;
    object *found = nullptr;
    if (hashtab_lookup(outer, name_space, &found) == 0)
        return (t_hashtab *)found;
    if (!make)
        return nullptr;
    t_hashtab *t = hashtab_new(namespace_slots(name_space));
    if (t)
        hashtab_store(outer, name_space, (object *)t);
    return t;
}

// The registered object's mirror of its record's sole client (see
// obex_rare). Caller holds the global region.
void sole_client_mirror(obex_rare *q, object *client)
{
    std::atomic_ref<object *>(q->sole_client).store(client, std::memory_order_release);
}

// Caller holds the global region, in which alone `clients` changes.
void sole_client_update(reg_object *ro)
{
    symbol *key = nullptr;
    symbol **keys = &key;
    long count = 1;
    bool one = ro->clients && hashtab_getsize(ro->clients) == 1 &&
               hashtab_getkeys(ro->clients, &count, &keys) == 0 && count == 1;
    ro->sole_client = one ? (object *)key : nullptr;
    obex_rare *q = rare_of(ro->registered);
    if (q && q->reg_record == ro)
        sole_client_mirror(q, ro->sole_client);
}

// Caller holds the global region.
reg_object *record_find(symbol *name_space, symbol *name)
{
    t_hashtab *t = namespace_table(name_space, false);
    object *found = nullptr;
    if (!t || !name || hashtab_lookup(t, name, &found) != 0)
        return nullptr;
    return (reg_object *)found;
}

// The record of the name the object was registered under when its sender
// read name_space and name: its own record while that still holds, else the
// table's. Caller holds the global region.
reg_object *registered_record(obex_rare *q, symbol *name_space, symbol *name)
{
    if (q && q->reg_record && q->name_space == name_space && q->name == name)
        return (reg_object *)q->reg_record;
    return record_find(name_space, name);
}

// The record the object is registered under, or null. Caller holds the
// global region.
reg_object *record_of_registered(void *x)
{
    obex_record *r = record_of(x);
    obex_rare *q = obex_rare_of(r);
    if (!q || !(r->flags & OBEX_FLAG_REGISTERED) || !q->name_space || !q->name)
        return nullptr;
    reg_object *ro = registered_record(q, q->name_space, q->name);
    return ro && ro->registered == x ? ro : nullptr;
}

bool starts_with(symbol *s, const char *prefix)
{
    return s && s->name && strncmp(s->name, prefix, strlen(prefix)) == 0;
}

bool is_unique_name(symbol *s)
{
    if (!s || !s->name || s->name[0] != 'u')
        return false;
    const char *p = s->name + 1;
    for (int i = 0; i < 9; i++)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return p[9] == '\0';
}

// Locks the pool's mutex, made on first use.
void unique_lock() { systhread_mutex_newlock(&g_unique_lock, 0); }
void unique_unlock() { systhread_mutex_unlock(g_unique_lock); }

void unique_name_release(symbol *s)
{
    unique_lock();
    if (!g_unique_pool) {
        g_unique_pool = linklist_new();
        if (g_unique_pool)
            linklist_flags(g_unique_pool, CONTAINER_FLAG_DATA);
    }
    if (g_unique_pool)
        linklist_append(g_unique_pool, s);
    unique_unlock();
    if (kiv_debug)
        post("object_unregister: slating unique sym %s for reuse", s->name);
}

// ---- The client side: the objects a client observes ----

// Caller holds the global region.
void attached_add(object *client, object *x)
{
    obex_rare *r = obex_rare_enforce(obex_record_enforce(client));
    if (!r)
        return;
    if (r->attached_count == 0) {
        r->attached = x;
    } else if (r->attached_count == 1) {
        t_linklist *list = linklist_new();
        if (!list)
            return;
        linklist_flags(list, CONTAINER_FLAG_REFERENCE);
        linklist_append(list, r->attached);
        linklist_append(list, x);
        r->attached = list;
    } else {
        linklist_append((t_linklist *)r->attached, x);
    }
    r->attached_count++;
}

// Caller holds the global region.
void attached_remove(object *client, object *x)
{
    obex_rare *r = rare_of(client);
    if (!r || r->attached_count <= 0)
        return;
    if (r->attached_count == 1) {
        if (r->attached == x) {
            r->attached = nullptr;
            r->attached_count = 0;
        }
        return;
    }
    t_linklist *list = (t_linklist *)r->attached;
    long index = linklist_objptr2index(list, x);
    if (index < 0)
        return;
    linklist_chuckindex(list, index);
    r->attached_count--;
    if (r->attached_count == 1) {
        r->attached = linklist_getindex(list, 0);
        linklist_chuck(list);
    }
}

// The object the client observes first, or null. Caller holds the region.
object *attached_first(object *client)
{
    obex_rare *r = rare_of(client);
    if (!r || r->attached_count <= 0)
        return nullptr;
    if (r->attached_count == 1)
        return (object *)r->attached;
    return (object *)linklist_getindex((t_linklist *)r->attached, 0);
}

// ---- Calling a client's "notify" method ----

method notify_method_of(object *client)
{
    const method none = (method)-1;
    const method false_fn = as_method(&method_false);
    obex_record *r = record_of(client);
    if (r && r->notify_method)
        return r->notify_method == none ? nullptr : r->notify_method;
    method m = object_getmethod(client, _sym_notify);
    if (m == false_fn)
        m = nullptr;
    if (r)
        r->notify_method = m ? m : none;
    return m;
}

void call_notify(object *client, symbol *sender_name, symbol *message, object *sender, void *data)
{
    if (method m = notify_method_of(client))
        as_fn<void *(*)(void *, symbol *, symbol *, void *, void *)>(m)(client, sender_name,
                                                                        message, sender, data);
}

bool class_filter_accepts(symbol *class_name, object *x)
{
    return !class_name || class_name == _sym_nothing || object_classname(x) == class_name;
}

// ---- Subscriptions ----

// Caller holds the global region.
reg_subscription_entry *subscription_find(symbol *name_space, symbol *name, bool make)
{
    if (!g_subscriptions) {
        if (!make)
            return nullptr;
        g_subscriptions = hashtab_new(0);
        if (!g_subscriptions)
            return nullptr;
    }
    object *found = nullptr;
    t_hashtab *names = nullptr;
    if (hashtab_lookup(g_subscriptions, name_space, &found) == 0) {
        names = (t_hashtab *)found;
    } else if (make) {
        names = hashtab_new(0);
        if (!names)
            return nullptr;
        hashtab_store(g_subscriptions, name_space, (object *)names);
    } else {
        return nullptr;
    }
    if (hashtab_lookup(names, name, &found) == 0)
        return (reg_subscription_entry *)found;
    if (!make)
        return nullptr;
    reg_subscription_entry *e = record_new<reg_subscription_entry>(g_entry_class);
    if (!e)
        return nullptr;
    e->name_space = name_space;
    e->name = name;
    e->subscribers = hashtab_new(kClientSlots);
    if (!e->subscribers) {
        object_free(e);
        return nullptr;
    }
    hashtab_store(names, name, (object *)e);
    return e;
}

// Caller holds the global region.
void subscribed_count_change(object *client, long delta)
{
    // A subscriber is told apart at its release by its record, so it has one.
    if (delta > 0)
        obex_record_enforce(client);
    if (!g_subscribed_clients) {
        g_subscribed_clients = table_new(0, CONTAINER_FLAG_DATA);
        if (!g_subscribed_clients)
            return;
    }
    long count = 0;
    hashtab_lookuplong(g_subscribed_clients, ptr_key(client), &count);
    count += delta;
    if (count > 0)
        hashtab_storelong(g_subscribed_clients, ptr_key(client), count);
    else
        hashtab_chuckkey(g_subscribed_clients, ptr_key(client));
}

// Removes the subscriber record of the client from the entry, and the entry
// when it is left empty. Caller holds the global region.
void subscription_remove(reg_subscription_entry *e, object *client)
{
    symbol *name_space = e->name_space;
    symbol *name = e->name;
    hashtab_delete(e->subscribers, ptr_key(client));
    subscribed_count_change(client, -1);
    if (hashtab_getsize(e->subscribers) == 0) {
        object *names = nullptr;
        if (hashtab_lookup(g_subscriptions, name_space, &names) == 0)
            hashtab_delete((t_hashtab *)names, name);
    }
}

// A freed client must never be attached later by a name it waited for.
// Caller holds the global region.
void subscriptions_drop_client(object *client)
{
    long count = 0;
    if (!g_subscribed_clients ||
        hashtab_lookuplong(g_subscribed_clients, ptr_key(client), &count) != 0)
        return;
    std::vector<reg_subscription_entry *> entries;
    for (symbol *space : table_keys(g_subscriptions)) {
        object *names = nullptr;
        if (hashtab_lookup(g_subscriptions, space, &names) != 0)
            continue;
        for (symbol *key : table_keys((t_hashtab *)names)) {
            object *e = nullptr, *found = nullptr;
            if (hashtab_lookup((t_hashtab *)names, key, &e) == 0 &&
                hashtab_lookup(((reg_subscription_entry *)e)->subscribers, ptr_key(client),
                               &found) == 0)
                entries.push_back((reg_subscription_entry *)e);
        }
    }
    for (reg_subscription_entry *e : entries)
        subscription_remove(e, client);
    hashtab_chuckkey(g_subscribed_clients, ptr_key(client));
}

struct PendingSubscriber {
    object *client;
    symbol *class_name;
};

// The subscribers waiting on the name, copied so that attaching them runs
// outside the region.
std::vector<PendingSubscriber> subscribers_of(symbol *name_space, symbol *name)
{
    std::vector<PendingSubscriber> out;
    GlobalRegion region;
    reg_subscription_entry *e = subscription_find(name_space, name, false);
    if (!e || !e->subscribers)
        return out;
    for (symbol *key : table_keys(e->subscribers)) {
        object *found = nullptr;
        if (hashtab_lookup(e->subscribers, key, &found) == 0 && found) {
            reg_subscriber *s = (reg_subscriber *)found;
            out.push_back({s->client, s->class_name});
        }
    }
    return out;
}

void attach_subscribers(symbol *name_space, symbol *name, object *x)
{
    symbol *registered_name = name;
    if (obex_rare *q = rare_of(x))
        registered_name = q->name ? q->name : name;
    for (const PendingSubscriber &s : subscribers_of(name_space, name)) {
        if (!s.client || !class_filter_accepts(s.class_name, x))
            continue;
        if (object_attach(name_space, name, s.client))
            call_notify(s.client, registered_name, sym_subscribe_attach(), x, x);
    }
}

// Registers x (or its copy when its old registration is still held) under a
// free name. Caller holds the global region. The object registered, or null.
object *register_fresh(t_hashtab *table, symbol *name_space, symbol *name, object *x, bool old_held,
                       bool *failed)
{
    object *target = x;
    if (old_held) {
        target = (object *)object_method(x, _sym_newcopy);
        if (!target) {
            *failed = true;
            return nullptr;
        }
        obex_record_enforce(target);
    }
    reg_object *ro = reg_object_new(target, name);
    if (!ro)
        return x;
    hashtab_store(table, name, (object *)ro);
    obex_record *r = record_of(target);
    if (obex_rare *q = obex_rare_enforce(r)) {
        r->flags |= OBEX_FLAG_REGISTERED;
        q->name_space = name_space;
        q->name = name;
        q->reg_record = ro;
        sole_client_mirror(q, nullptr);
    }
    reg_object_pmap *pm = record_new<reg_object_pmap>(g_pmap_class);
    if (pm && obex_reg_pointermap()) {
        pm->registered = target;
        pm->name = name;
        pm->name_space = name_space;
        hashtab_store(obex_reg_pointermap(), ptr_key(target), (object *)pm);
    } else {
        if (pm)
            object_free(pm);
        error("object_register: could not create pointer map object for %s", name->name);
    }
    return target;
}

}  // namespace

// ---- Start-up and the release steps ----

void registry_initclasses(void)
{
    if (g_reg_object_class)
        return;
    g_reg_object_class = record_class("reg_object", sizeof(reg_object), as_method(reg_object_new),
                                      as_method(reg_object_free));
    g_pmap_class = record_class("reg_object_pmap", sizeof(reg_object_pmap), nullptr, nullptr);
    g_entry_class = record_class("reg_object_subscription_entry", sizeof(reg_subscription_entry),
                                 nullptr, as_method(subscription_entry_free));
    g_subscriber_class = record_class("reg_object_subscriber", sizeof(reg_subscriber),
                                      as_method(reg_subscriber_new), nullptr);
    // The count of registrations is readable, never settable, and never shown
    // to the user.
    if (g_reg_object_class) {
        t_attr *refcount =
            attr_offset_new("refcount", _sym_long, ATTR_FLAG_NOUSERGET | ATTR_FLAG_NOUSERSET,
                            nullptr, nullptr, offsetof(reg_object, refcount));
        if (refcount && class_addattr(g_reg_object_class, (object *)refcount) != 0)
            object_free(refcount);
    }
    for (kivclass *c : {g_reg_object_class, g_pmap_class, g_entry_class, g_subscriber_class})
        if (c)
            class_register(_sym_nobox, c);
}

void registry_release_count(object *x)
{
    // Most released objects were never registered: no region for them.
    if (!(object_obex_flags_get(x) & OBEX_FLAG_REGISTERED))
        return;
    GlobalRegion region;
    if (reg_object *ro = record_of_registered(x))
        ro->refcount--;
}

void registry_detach_all(object *x)
{
    if (g_subscribed_clients) {
        GlobalRegion region;
        subscriptions_drop_client(x);
    }
    obex_rare *r = rare_of(x);
    if (!r || r->attached_count <= 0)
        return;
    if (kiv_debug)
        post("warning: object %p was freed but was still attached to %d registered object(s)",
             (void *)x, (int)r->attached_count);
    GlobalRegion region;
    while (r->attached_count > 0) {
        int64_t before = r->attached_count;
        object *observed = attached_first(x);
        object_detach_byptr(x, observed);
        // An observed object no longer registered cannot detach the client
        // by name; drop it from the list directly so the loop always ends.
        if (r->attached_count == before)
            attached_remove(x, observed);
        if (r->attached_count == before)
            break;
    }
}

bool registry_singlesym_split(symbol *s, symbol **name_space, symbol **name)
{
    if (!starts_with(s, "obj:"))
        return false;
    const char *rest = s->name + 4;
    const char *colon = strchr(rest, ':');
    if (!colon)
        return false;
    size_t ns_length = (size_t)(colon - rest);
    size_t name_length = strlen(colon + 1);
    if (ns_length > kSingleSymPart || name_length > kSingleSymPart)
        return false;
    char buffer[kSingleSymPart + 1];
    memcpy(buffer, rest, ns_length);
    buffer[ns_length] = '\0';
    symbol *ns = gensym(buffer);
    symbol *n = gensym(colon + 1);
    bool found;
    {
        GlobalRegion region;
        found = record_find(ns, n) != nullptr;
    }
    if (!found)
        return false;
    *name_space = ns;
    *name = n;
    return true;
}

// ---- Unique names ----

KIV_EXPORT symbol *symbol_unique(void)
{
    symbol *reused = nullptr;
    if (g_unique_pool) {
        unique_lock();
        if (linklist_getsize(g_unique_pool) >= kUniquePoolReuse) {
            reused = (symbol *)linklist_getindex(g_unique_pool, 0);
            linklist_chuckindex(g_unique_pool, 0);
        }
        unique_unlock();
    }
    if (reused) {
        if (kiv_debug)
            post("symbol_unique: reusing %s", reused->name);
        return reused;
    }
    uint32_t count = g_object_uid.fetch_add(1) + 1;
    int32_t prefix = (int32_t)(rerand() % 1000);
    char text[32];
    snprintf(text, sizeof text, "u%03d%06d", (int)prefix, (int)count);
    return gensym(text);
}

// ---- Registering ----

KIV_EXPORT void *object_register(symbol *name_space, symbol *name, void *x)
{
    if (!x)
        return nullptr;
    if (!obex_rare_enforce(obex_record_enforce(x)))
        cpost("trying to register object, but no obex pointer\n");
    if (name == _sym_nothing) {
        object_unregister(x);
        return x;
    }
    if (!name)
        name = symbol_unique();
    if (!name_space)
        name_space = _sym_nobox;
    if (kiv_debug)
        post("registering: %s in %p", name->name, x);
    if (starts_with(name, "obj:")) {
        error("object_register: trying to register object using single symbol registered "
              "object syntax %s",
              name->name);
        return x;
    }
    object *ob = (object *)x;
    object *result = nullptr;
    bool renaming = false;
    {
        GlobalRegion region;
        if (!namespace_table(name_space, true))
            return nullptr;
        obex_rare *r = rare_of(x);
        if (r && r->name_space && r->name) {
            if (r->name_space != name_space) {
                error("object_register: object already registered in %s, cannot reregister in %s",
                      r->name_space->name, name_space->name);
                return nullptr;
            }
            if (r->name == name) {
                if (reg_object *ro = record_find(name_space, name)) {
                    object_retain(ob);
                    ro->refcount++;
                    return x;
                }
            } else {
                renaming = true;
            }
        }
    }
    // The old name is given up outside the region: its clients are told
    // "free" there, and their handlers take locks of their own (see
    // object_unregister).
    const bool old_held = renaming && object_unregister(x) != 0;
    {
        GlobalRegion region;
        t_hashtab *table = namespace_table(name_space, true);
        if (!table)
            return nullptr;
        object *found = nullptr;
        if (hashtab_lookup(table, name, &found) == 0 && found) {
            reg_object *ro = (reg_object *)found;
            object *held = ro->registered;
            if (object_classname(held) != object_classname(ob)) {
                object_release(ob);
                return nullptr;
            }
            // The caller's object is given up for the one already held: callers
            // rely on the answer replacing their pointer.
            if (held != ob && !old_held)
                object_release(ob);
            object_retain(held);
            ro->refcount++;
            return held;
        }
        bool failed = false;
        result = register_fresh(table, name_space, name, ob, old_held, &failed);
        if (failed)
            return nullptr;
    }
    attach_subscribers(name_space, name, result);
    return result;
}

KIV_EXPORT long object_unregister(void *x)
{
    obex_record *r = record_of(x);
    obex_rare *q = obex_rare_of(r);
    bool may_free = !r || r->refcount.load() < 1;
    bool was_registered = false;
    long result = 0;
    bool tell_free = false;
    symbol *name = nullptr;
    t_hashtab *table = nullptr;
    reg_object *ro = nullptr;
    if (q && (r->flags & OBEX_FLAG_REGISTERED) && q->name_space && q->name) {
        GlobalRegion region;
        name = q->name;
        table = namespace_table(q->name_space, false);
        object *found = nullptr;
        if (table && hashtab_lookup(table, name, &found) == 0)
            ro = (reg_object *)found;
        if (ro) {
            was_registered = true;
            if (ro->refcount >= 2) {
                // A release that leaves references lowers the count itself;
                // an object without references to spare is only counted down.
                if (r->refcount.load() > 1)
                    object_release((object *)x);
                else
                    ro->refcount--;
            } else {
                ro->refcount--;
                may_free = true;
            }
            if (kiv_debug)
                post("unregistering: %s in %p. ref count now %d", name->name, x, (int)ro->refcount);
            if (ro->refcount > 0)
                result = -1;
            else
                tell_free = true;
        }
    }
    if (tell_free) {
        // Told outside the region, as every notification is: the clients'
        // "free" handlers take other locks (hash-table slot lists among
        // them), while a thread that releases a table's values holds that
        // table's slot lock and takes the region to free each object. Under
        // the region the two threads could wait on each other for good.
        object_notify(x, _sym_free, nullptr);
        GlobalRegion region;
        object *found = nullptr;
        // A client may have unregistered the object while told "free".
        if (hashtab_lookup(table, name, &found) == 0 && (reg_object *)found == ro) {
            for (symbol *client : table_keys(ro->clients))
                attached_remove((object *)client, (object *)x);
            r->flags &= ~(uint64_t)(OBEX_FLAG_REGISTERED | OBEX_FLAG_HAS_CLIENTS);
            q->name_space = nullptr;
            q->name = nullptr;
            q->reg_record = nullptr;
            sole_client_mirror(q, nullptr);
            if (obex_reg_pointermap())
                hashtab_delete(obex_reg_pointermap(), ptr_key(x));
            hashtab_delete(table, name);
            if (is_unique_name(name))
                unique_name_release(name);
        }
    }
    if (!was_registered && may_free && r && (r->flags & OBEX_FLAG_AUTOSTIMULATE))
        call_notify((object *)x, q ? q->name : nullptr, _sym_free, (object *)x, nullptr);
    return result;
}

// ---- Finding ----

KIV_EXPORT void *object_findregistered(symbol *name_space, symbol *name)
{
    if (!name || name == _sym_nothing)
        return nullptr;
    if (starts_with(name, "obj:")) {
        symbol *found_ns = nullptr, *found_name = nullptr;
        if (registry_singlesym_split(name, &found_ns, &found_name)) {
            if (found_ns != name_space) {
                error("object_findregistered: looking for single sym registered object %s in "
                      "namespace:%s, but found in %s",
                      name->name, name_space ? name_space->name : "", found_ns->name);
                return nullptr;
            }
            name = found_name;
        }
    }
    GlobalRegion region;
    reg_object *ro = record_find(name_space, name);
    return ro ? ro->registered : nullptr;
}

KIV_EXPORT long object_findregisteredbyptr(symbol **name_space, symbol **name, void *x)
{
    if (!name || !x)
        return KIV_ERR_GENERIC;
    *name = nullptr;
    if (name_space)
        *name_space = nullptr;
    obex_record *r = record_of(x);
    if (!r)
        return KIV_ERR_GENERIC;
    GlobalRegion region;
    obex_rare *q = obex_rare_of(r);
    if (name_space)
        *name_space = q ? q->name_space : nullptr;
    *name = q ? q->name : nullptr;
    return *name && (!name_space || *name_space) ? 0 : (long)KIV_ERR_GENERIC;
}

KIV_EXPORT long object_register_getnames(symbol *name_space, long *count, symbol ***names)
{
    GlobalRegion region;
    t_hashtab *t = namespace_table(name_space, false);
    if (!t)
        return KIV_ERR_GENERIC;
    return hashtab_getkeys(t, count, names);
}

KIV_EXPORT t_hashtab *reg_object_namespace_lookup(symbol *name_space)
{
    GlobalRegion region;
    return namespace_table(name_space, false);
}

KIV_EXPORT symbol *object_singlesym_make(symbol *name_space, symbol *name)
{
    if (!name_space || !name || !object_findregistered(name_space, name))
        return nullptr;
    std::string text = std::string("obj:") + name_space->name + ":" + name->name;
    return gensym(text.c_str());
}

// ---- Attaching ----

KIV_EXPORT void *object_attach(symbol *name_space, symbol *name, void *client)
{
    if (!client)
        return nullptr;
    object *x = (object *)object_findregistered(name_space, name);
    if (!x)
        return nullptr;
    if (x == client) {
        object_obex_autostimulate_set(x, 1);
        return x;
    }
    object_obex_has_clients_set(x, 1);
    GlobalRegion region;
    reg_object *ro = record_of_registered(x);
    if (!ro)
        return x;
    if (!ro->clients) {
        ro->clients = table_new(kClientSlots, CONTAINER_FLAG_REFERENCE);
        if (!ro->clients)
            return x;
    }
    object *found = nullptr;
    if (hashtab_lookup(ro->clients, ptr_key(client), &found) == 0) {
        if (kiv_debug)
            post("object_attach: object %p is already attached to object %p", client, (void *)x);
    } else {
        hashtab_store(ro->clients, ptr_key(client), (object *)client);
        attached_add((object *)client, x);
        sole_client_update(ro);
    }
    return x;
}

KIV_EXPORT long object_detach(symbol *name_space, symbol *name, void *client)
{
    if (!client)
        return KIV_ERR_GENERIC;
    object *x = (object *)object_findregistered(name_space, name);
    if (!x)
        return KIV_ERR_GENERIC;
    if (x == client) {
        object_obex_autostimulate_set(x, 0);
        return 0;
    }
    GlobalRegion region;
    reg_object *ro = record_of_registered(x);
    if (!ro || !ro->clients) {
        object_obex_has_clients_set(x, 0);
        return KIV_ERR_GENERIC;
    }
    object *found = nullptr;
    bool was_there = hashtab_lookup(ro->clients, ptr_key(client), &found) == 0;
    if (was_there)
        hashtab_chuckkey(ro->clients, ptr_key(client));
    sole_client_update(ro);
    if (hashtab_getsize(ro->clients) == 0)
        object_obex_has_clients_set(x, 0);
    if (was_there)
        attached_remove((object *)client, x);
    else if (kiv_debug)
        post("object_detach: object %p wasn't attached to object %p", client, (void *)x);
    return 0;
}

KIV_EXPORT long object_attach_byptr(void *client, void *x)
{
    symbol *name_space = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&name_space, &name, x) != 0) {
        error("object_attach_byptr: %s is not registered. trying to attach %s",
              object_classname(x)->name, object_classname(client)->name);
        return KIV_ERR_GENERIC;
    }
    object_attach(name_space, name, client);
    return 0;
}

KIV_EXPORT long object_attach_byptr_register(void *client, void *x, symbol *name_space)
{
    symbol *ns = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, x) != 0)
        x = object_register(name_space, symbol_unique(), x);
    return object_attach_byptr(client, x);
}

KIV_EXPORT long object_detach_byptr(void *client, void *x)
{
    symbol *name_space = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&name_space, &name, x) != 0)
        return KIV_ERR_GENERIC;
    return object_detach(name_space, name, client);
}

// ---- Subscribing ----

KIV_EXPORT void *object_subscribe(symbol *name_space, symbol *name, symbol *class_name,
                                  void *client)
{
    if (!client || !name_space || !name)
        return nullptr;
    {
        GlobalRegion region;
        reg_subscription_entry *e = subscription_find(name_space, name, true);
        if (!e)
            return nullptr;
        object *found = nullptr;
        if (hashtab_lookup(e->subscribers, ptr_key(client), &found) == 0)
            return nullptr;
        reg_subscriber *s = reg_subscriber_new((object *)client, name_space, name, class_name);
        if (!s)
            return nullptr;
        hashtab_store(e->subscribers, ptr_key(client), (object *)s);
        subscribed_count_change((object *)client, 1);
    }
    object *x = (object *)object_findregistered(name_space, name);
    // The filter holds for an object registered already as it does for one
    // registered later: a subscriber never observes an object of another class.
    if (!x || !class_filter_accepts(class_name, x))
        return nullptr;
    if (!object_attach(name_space, name, client))
        return nullptr;
    obex_rare *r = rare_of(x);
    call_notify((object *)client, r && r->name ? r->name : name, sym_subscribe_attach(), x, x);
    return x;
}

KIV_EXPORT long object_unsubscribe(symbol *name_space, symbol *name, symbol *class_name,
                                   void *client)
{
    (void)class_name;
    if (!client || !name_space || !name)
        return KIV_ERR_GENERIC;
    {
        GlobalRegion region;
        reg_subscription_entry *e = subscription_find(name_space, name, false);
        object *found = nullptr;
        if (!e || hashtab_lookup(e->subscribers, ptr_key(client), &found) != 0)
            return KIV_ERR_GENERIC;
        subscription_remove(e, (object *)client);
    }
    object_detach(name_space, name, client);
    return 0;
}

// ---- Notifying ----

namespace {

// The clients of a sender with more than one, or whose one client the
// record's mirror did not give. Kept out of object_notify, whose one-client
// path runs on every change of an observed value: its stack copy of the list
// would otherwise make every notification pay for the frame.
__attribute__((noinline)) void notify_listed_clients(obex_rare *q, symbol *name_space, symbol *name,
                                                     object *sender, symbol *message, void *data)
{
    // Values that change often notify on every change, mostly to one or
    // two clients: their list is copied onto the stack, and only a longer
    // one costs an allocation.
    constexpr long kInlineClients = 8;
    symbol *inline_clients[kInlineClients];
    std::vector<symbol *> more;
    symbol **clients = inline_clients;
    long count = 0;
    {
        GlobalRegion region;
        reg_object *ro = registered_record(q, name_space, name);
        if (ro && ro->registered == sender && ro->sole_client) {
            clients[0] = (symbol *)ro->sole_client;
            count = 1;
        } else if (ro && ro->registered == sender && ro->clients) {
            count = copy_clients(ro->clients, clients, kInlineClients, more);
        }
    }
    for (long i = 0; i < count; i++) {
        auto *client = (object *)clients[i];
        // A client detached (and perhaps freed) by an earlier client's
        // notification is not called. The first one has no earlier
        // client: the list was read just now on this thread.
        bool still_attached = true;
        if (i > 0) {
            GlobalRegion region;
            reg_object *ro = registered_record(q, name_space, name);
            object *found = nullptr;
            still_attached = ro && ro->registered == sender && ro->clients &&
                             hashtab_lookup(ro->clients, ptr_key(client), &found) == 0;
        }
        if (still_attached)
            call_notify(client, name, message, sender, data);
    }
}

// Whether the sole client said it ignores this notice (attrtable_sethotquiet).
bool sole_client_ignores(obex_rare *q, object *sole, symbol *message, void *data)
{
    return message == _sym_attr_modified && data &&
           std::atomic_ref<object *>(q->hot_quiet_client).load(std::memory_order_acquire) == sole &&
           std::atomic_ref<object *>(q->hot_attribute).load(std::memory_order_acquire) == data;
}

}  // namespace

KIV_EXPORT long object_notify(void *x, symbol *message, void *data)
{
    if (!atom_objectvalid(x))
        return KIV_ERR_GENERIC;
    obex_record *r = record_of(x);
    if (!r)
        return 0;
    object *sender = (object *)x;
    obex_rare *q = obex_rare_of(r);
    symbol *name = q ? q->name : nullptr;
    uint64_t flags = r->flags;
    kivclass *c = object_class_inline(x);
    object *box = r->box;
    if (flags & OBEX_FLAG_AUTOSTIMULATE)
        call_notify(sender, name, message, sender, data);
    object *sole = (flags & OBEX_FLAG_HAS_CLIENTS) && q
                       ? std::atomic_ref<object *>(q->sole_client).load(std::memory_order_acquire)
                       : nullptr;
    if (sole) {
        // One client, read without the region: as with a list read inside
        // it, the client is the one attached when the notification began.
        if (!sole_client_ignores(q, sole, message, data))
            call_notify(sole, name, message, sender, data);
    } else if (flags & OBEX_FLAG_HAS_CLIENTS) {
        notify_listed_clients(q, q ? q->name_space : nullptr, name, sender, message, data);
    }
    if (c && (c->flags & CLASS_FLAG_BOX) && !(c->flags & CLASS_FLAG_UI) && box && box != sender)
        object_notify(box, message, data);
    return 0;
}
