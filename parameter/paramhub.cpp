// The parameter hub's class, records, gathering, sorting, notifications and
// saving (see paramhub.h). The hub takes no lock: everything here runs on
// the thread that sends the patcher's and the registry's notifications, and
// a host keeps reading the current record until "swap".

#include "parameter/paramhub.h"

#include "core/internal/callcast.h"

#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/parameter.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// Assigned as the last step of param_hub_init, once every method has been added. Until then
// param_hub_new returns null, and afterwards a second param_hub_init returns at once.
kivclass *g_class = nullptr;

// The names the notification paths compare with, interned once.
struct Syms {
    symbol *index = gensym("index");
    symbol *pound_P = gensym("#P");
    symbol *param_add = gensym("param_add");
    symbol *param_object = gensym("param_object");
    symbol *parameter_order = gensym("parameter_order");
    symbol *parameter_lval = gensym("parameter_lval");
    symbol *parameter_bogus = gensym("parameter_bogus");
    symbol *valueof = gensym("valueof");
    symbol *param_modify = gensym("param_modify");
    symbol *param_remove = gensym("param_remove");
    symbol *pupdate = gensym("pupdate");
    symbol *loadbang_start = gensym("loadbang_start");
    symbol *tarsk_remote_tilde = gensym("tarsk.remote~");
    symbol *lastindex = gensym("lastindex");
};

const Syms &syms()
{
    // Built on the first call, not during static initialisation, so the gensym calls run when the
    // first notification or gather needs a name. Names can then be compared as pointers.
    static const Syms s;
    return s;
}

using Items = std::vector<t_param_object *>;

// Tests for 2 and 3 only. A parameter whose bogus is 1 survives prune, though it gets no table
// position, since param_hub_is_automatable asks for 0.
bool is_placeholder(const t_param_object *p) { return p->bogus == 2 || p->bogus == 3; }

// Order number first, then the bytes of the long name. Order 1 "Z" comes before order 2 "A", and
// with equal orders "B" comes before "a", because strcmp compares bytes and not letters.
inline bool before(const t_param_object *a, const t_param_object *b)
{
    if (a->order != b->order)
        return a->order < b->order;
    return std::strcmp(a->longname->name, b->longname->name) < 0;
}

// Copies the pointers out, so a caller can attach, detach or change the list while it loops over
// the copy. A null list gives an empty result, and the final size is the number linklist_makearray
// reports.
Items items_of(t_linklist *list)
{
    long n = list ? linklist_getsize(list) : 0;
    Items out((size_t)std::max(n, 0L));
    if (n > 0)
        out.resize((size_t)linklist_makearray(list, (void **)out.data(), n));
    return out;
}

// A list of the objects, which it does not own until the hub holder goes.
t_linklist *list_of(const Items &items)
{
    t_linklist *list = linklist_new();
    // Only the hub's thread touches its lists: they take no lock.
    linklist_readonly(list, 1);
    for (t_param_object *p : items)
        linklist_append(list, p);
    return list;
}

// Sorts a copy and builds a new list from it, dropping the old list without its objects. Only the
// list changes: the table and each parameter's index keep their positions until the next swap, so
// the host's numbering does not move under it.
void sort_list(t_param_hub_data *d)
{
    if (!d->list)
        return;
    Items items = items_of(d->list);
    std::stable_sort(items.begin(), items.end(), before);
    linklist_chuck(d->list);
    d->list = list_of(items);
}

// The items in a list for a record: the hub's spare list when it has one
// with no more nodes than items, its nodes taken over in place, since a
// gather of a large tree would otherwise free and allocate a node per
// parameter every time. Nodes are written directly only in a list that no
// walk is visiting and that has no removal waiting.
t_linklist *gathered_list(t_param_hub *x, const Items &items)
{
    // The spare leaves the hub before it is looked at, so it has one holder whichever way this
    // goes: returned as the record's list, or dropped below.
    t_linklist *list = x->spare_list;
    x->spare_list = nullptr;
    // The node count must not exceed the item count, because the loop below indexes items once per
    // node and never removes a node. With 3 nodes and 5 items, three nodes are overwritten and two
    // are appended; with 6 nodes the list is dropped and a new one built.
    if (list &&
        (list->count > (int64_t)items.size() || list->pending || linklist_isiterating(list))) {
        linklist_chuck(list);
        list = nullptr;
    }
    if (!list)
        return list_of(items);
    linklist_readonly(list, 1);
    size_t i = 0;
    for (t_linklistelem *n = list->head; n; n = n->next, i++) {
        n->object = items[i];
        n->flags = 0;
    }
    for (; i < items.size(); i++)
        linklist_append(list, items[i]);
    return list;
}

// The registry's entries (key, object) in one walk of its slots.
using Entries = std::vector<std::pair<symbol *, t_param_object *>>;

// Callback for hashtab_funall, which hands it the vector as the extra argument. Entries without a
// value are skipped, so every pair collected has an object.
void collect_entry(t_hashtab_entry *e, Entries *out)
{
    if (e && e->value)
        out->emplace_back(e->key, (t_param_object *)e->value);
}

Entries registry_entries(t_hashtab *registry)
{
    Entries out;
    out.reserve((size_t)hashtab_getsize(registry));
    hashtab_funall(registry, as_method(collect_entry), &out);
    return out;
}

// A registry object with what sorting and counting read of it, copied once
// so that the sort compares neighbouring records instead of scattered
// parameter objects.
struct SortRecord {
    long order;
    const char *name;
    t_param_object *p;
    bool counted;   // automatable, with an owner
    bool unplaced;  // no table position yet
};

// The comparison here must give the same order as before(). sort_list uses that one on the current
// list, and if the two differed, a gather would shuffle parameters that nobody had reordered.
std::vector<SortRecord> sorted_records(const Entries &entries)
{
    std::vector<SortRecord> records;
    records.reserve(entries.size());
    for (const auto &e : entries) {
        t_param_object *p = e.second;
        records.push_back({p->order, p->longname->name, p, p->owner && param_hub_is_automatable(p),
                           p->index == -1});
    }
    std::sort(records.begin(), records.end(), [](const SortRecord &a, const SortRecord &b) {
        if (a.order != b.order)
            return a.order < b.order;
        return std::strcmp(a.name, b.name) < 0;
    });
    return records;
}

// The registry's objects, sorted.
Items registry_items(t_hashtab *registry)
{
    Items items;
    for (const SortRecord &r : sorted_records(registry_entries(registry)))
        items.push_back(r.p);
    return items;
}

t_linklist *registry_list(t_hashtab *registry) { return list_of(registry_items(registry)); }

// The hub keeps two records, a and b, and this picks the one that is not current. A gather fills
// it while the current one is still being read, and a swap makes it current and empties the other.
// Before the first swap or add, current is null and the answer is a.
t_param_hub_data *target_of(t_param_hub *x) { return x->current == &x->a ? &x->b : &x->a; }

// Null gives false. Used on stored pointers before they are sent anything, since table and remote
// slots are set to null when their object is freed.
bool valid(void *o) { return o && ((object *)o)->magic == OBJECT_MAGIC; }

// Used by the first swap, when there is no old record to compare with. Each remote is also told
// its slot number through "index". An invalid slot is skipped but still counts, so the numbers
// sent always match the positions in remotes.
void attach_data(t_param_hub *x, t_param_hub_data *d)
{
    for (t_param_object *p : items_of(d->list))
        object_attach_byptr(x, p);
    for (long i = 0; i < d->remote_count && d->remotes; i++) {
        if (!valid(d->remotes[i]))
            continue;
        object_attach_byptr(x, d->remotes[i]);
        object_method(d->remotes[i], syms().index, (void *)(intptr_t)i);
    }
    d->attached = 1;
}

// The counterpart of attach_data, called for both records when the hub is freed. It must run
// before free_data, which takes away the lists it walks.
void detach_data(t_param_hub *x, t_param_hub_data *d)
{
    for (t_param_object *p : items_of(d->list))
        if (valid(p))
            object_detach_byptr(x, p);
    for (long i = 0; i < d->remote_count && d->remotes; i++)
        if (valid(d->remotes[i]))
            object_detach_byptr(x, d->remotes[i]);
    d->attached = 0;
}

// Detaches from the old record's objects and attaches to the new one's
// (`after`, the items of its list). Most objects stand in both: attaching
// and detaching each costs a registry lookup, so those keep their one
// attachment.
void move_attachment(t_param_hub *x, t_param_hub_data *old, t_param_hub_data *neu,
                     const Items &after)
{
    // Compares the two lists as sequences. If the old one holds A, B, C and the new one B, C, D,
    // only A is detached and only D attached. If only the order differs, both sets are built but
    // nothing is attached or detached.
    Items before = items_of(old->list);
    // Usually nothing came or went, and only the remotes change hands.
    if (before != after) {
        std::unordered_set<t_param_object *> kept(after.begin(), after.end());
        for (t_param_object *p : before)
            if (!kept.count(p) && valid(p))
                object_detach_byptr(x, p);
        std::unordered_set<t_param_object *> had(before.begin(), before.end());
        for (t_param_object *p : after)
            if (!had.count(p))
                object_attach_byptr(x, p);
    }
    // All the old remotes are detached before any new one is attached. A remote often stands in
    // both records, and in the opposite order it would end up detached. The second loop also sends
    // every remote its number again, since its slot may have changed.
    for (long i = 0; i < old->remote_count && old->remotes; i++)
        if (valid(old->remotes[i]))
            object_detach_byptr(x, old->remotes[i]);
    for (long i = 0; i < neu->remote_count && neu->remotes; i++) {
        if (!valid(neu->remotes[i]))
            continue;
        object_attach_byptr(x, neu->remotes[i]);
        object_method(neu->remotes[i], syms().index, (void *)(intptr_t)i);
    }
    old->attached = 0;
    neu->attached = 1;
}

// Empties a record for reuse. What happens to the list depends on the hub: when the holder has
// gone, its objects are freed with it; otherwise the list is kept as the spare for the next
// gather, or dropped without its objects if a spare is already waiting.
void free_data(t_param_hub *x, t_param_hub_data *d)
{
    if (d->list) {
        if (x->owner_gone)
            linklist_free(d->list);
        else if (!x->spare_list)
            x->spare_list = d->list;
        else
            linklist_chuck(d->list);
    }
    if (d->table)
        sysmem_freeptr(d->table);
    if (d->remotes)
        sysmem_freeptr(d->remotes);
    if (d->file_hash)
        hashtab_chuck(d->file_hash);
    if (d->file_list)
        linklist_chuck(d->file_list);
    // Sets the pointers to null and the counts to -1, so a record can be passed here twice and
    // reads as not gathered afterwards.
    param_hub_initialize_data(d);
}

// Takes p out of a record's list and table (it is being freed).
void forget_in(t_param_hub_data *d, t_param_object *p)
{
    if (d->list) {
        long i = linklist_objptr2index(d->list, p);
        if (i >= 0)
            linklist_chuckindex(d->list, i);
    }
    // The slot is set to null and not closed up, because the other parameters' index values are
    // positions in this table. Readers such as param_hub_entry therefore have to expect null
    // slots.
    for (long i = 0; i < d->count && d->table; i++)
        if (d->table[i] == p)
            d->table[i] = nullptr;
    if (d->file_list) {
        long i = linklist_objptr2index(d->file_list, p);
        if (i >= 0)
            linklist_chuckindex(d->file_list, i);
    }
    if (d->file_hash && p->longname)
        hashtab_chuckkey(d->file_hash, p->longname);
}

// ---- remotes ----

object *remote_hash(t_param_hub *x)
{
    object *h = nullptr;
    if (x->owner)
        object_obex_lookup(x->owner, S("_remote_hash"), &h);
    return h;
}

// True only when the box lies directly in the owner's patcher. An object in a sub-patcher has that
// sub-patcher as its "#P" and gives false.
bool stands_in_holder(t_param_hub *x, object *o)
{
    object *patcher = nullptr;
    object_obex_lookup(o, syms().pound_P, &patcher);
    return patcher == x->owner;
}

// The position after sorting becomes the remote's slot. The sort is stable, so remotes with the
// same lastindex keep the order they were collected in. With no remotes, or when the allocation
// fails, remotes stays null and the count is 0.
void remotelist_to_table(t_param_hub_data *d, std::vector<object *> &remotes)
{
    std::stable_sort(remotes.begin(), remotes.end(), [](object *a, object *b) {
        return object_attr_getlong(a, syms().lastindex) < object_attr_getlong(b, syms().lastindex);
    });
    d->remote_count = (long)remotes.size();
    if (remotes.empty())
        return;
    d->remotes = (object **)sysmem_newptr(sizeof(object *) * remotes.size());
    if (!d->remotes) {
        d->remote_count = 0;
        return;
    }
    std::copy(remotes.begin(), remotes.end(), d->remotes);
}

void gather_remote(t_param_hub *x, t_param_hub_data *target, long incremental)
{
    target->remote_count = 0;
    auto *hash = (t_hashtab *)remote_hash(x);
    if (!hash)
        return;
    std::vector<object *> all;
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(hash, &count, &keys);
    for (long i = 0; i < count; i++) {
        object *o = nullptr;
        if (hashtab_lookup(hash, keys[i], &o) == 0 && valid(o))
            all.push_back(o);
    }
    if (keys)
        sysmem_freeptr(keys);
    std::vector<object *> remotes;
    t_param_hub_data *cur = x->current;
    // An incremental gather keeps the holder's own remotes as the current record has them, so one
    // newly added directly to the holder waits for a full gather. Remotes in sub-patchers are read
    // afresh from the hash. Without any current remotes, everything in the hash is taken.
    if (incremental && cur && cur->remotes && cur->remote_count > 0) {
        for (long i = 0; i < cur->remote_count; i++)
            if (valid(cur->remotes[i]) && stands_in_holder(x, cur->remotes[i]))
                remotes.push_back(cur->remotes[i]);
        for (object *o : all)
            if (!stands_in_holder(x, o))
                remotes.push_back(o);
    } else {
        remotes = all;
    }
    remotelist_to_table(target, remotes);
}

// Collects the file parameters that are neither placeholders nor otherwise bogus. With none, the
// hash and the list stay null and the count is 0.
void gather_fileref(t_param_hub_data *target, const Items &items)
{
    target->file_count = 0;
    Items files;
    for (t_param_object *p : items)
        if (p->type == PARAM_TYPE_FILE && p->bogus == 0)
            files.push_back(p);
    if (files.empty())
        return;
    target->file_hash = hashtab_new(0);
    hashtab_flags(target->file_hash, CONTAINER_FLAG_REFERENCE);
    for (t_param_object *p : files)
        hashtab_store(target->file_hash, p->longname, &p->ob);
    // The list is filled from the hash and not from files, so it holds one object per long name
    // and follows the order of the hash's keys, not the sorted order of the parameters.
    target->file_list = linklist_new();
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(target->file_hash, &count, &keys);
    for (long i = 0; i < count; i++) {
        object *o = nullptr;
        if (hashtab_lookup(target->file_hash, keys[i], &o) == 0 && o)
            linklist_append(target->file_list, o);
    }
    if (keys)
        sysmem_freeptr(keys);
    target->file_count = linklist_getsize(target->file_list);
}

// ---- pruning and the sub-hub cleanup ----

// Takes the placeholders among the registry's entries out of the current
// record and the registry (which frees them); the rest stay in entries.
void prune(t_param_hub *x, t_hashtab *registry, Entries &entries)
{
    // Keys are only collected in the loop and deleted at the end. By then no placeholder is left
    // in entries or in the current record, so nothing there points to an object the registry has
    // freed.
    std::vector<symbol *> gone;
    auto keep = entries.begin();
    for (auto &e : entries) {
        t_param_object *p = e.second;
        // The kept entries are moved forward over the removed ones. From P1, a placeholder and P2,
        // the loop leaves P1 and P2 in the first two places, and the erase below cuts off the
        // rest.
        if (!is_placeholder(p)) {
            *keep++ = e;
            continue;
        }
        if (t_param_hub_data *cur = x->current) {
            if (cur->list) {
                long at = linklist_objptr2index(cur->list, p);
                if (at >= 0)
                    linklist_chuckindex(cur->list, at);
            }
            // The index alone is not enough, since the slot may meanwhile hold another parameter.
            // The slot is cleared only if it still contains p.
            if (cur->table && p->index >= 0 && p->index < cur->count && cur->table[p->index] == p)
                cur->table[p->index] = nullptr;
        }
        // The reverse table keeps no entry for a placeholder's successor;
        // the placeholder's own goes with it.
        if (t_hashtab *reverse = (t_hashtab *)p->registry_name->thing)
            hashtab_chuckkey(reverse, (symbol *)(void *)p);
        p->registry_name = _sym_nothing;
        gone.push_back(e.first);
    }
    entries.erase(keep, entries.end());
    for (symbol *key : gone)
        hashtab_delete(registry, key);
}

// The name and the registry are fetched first, while the owner still has its "_parameter_hash"
// entry. The owner must be set, so the caller clears x->owner only after this returns.
void delete_hash(t_param_hub *x)
{
    symbol *name = param_object_patcher_to_hashtab_name(x->owner);
    t_hashtab *registry = param_hub_registry(x->owner);
    object_obex_chuck(x->owner, S("_parameter_hash"));
    if (!registry)
        return;
    object_detach_byptr(x, registry);
    object_unregister(registry);
    if (name->thing) {
        hashtab_chuck((t_hashtab *)name->thing);
        name->thing = nullptr;
    }
    // Its parameter objects belong to their owners, or to the records.
    hashtab_chuck(registry);
}

bool loading_now();

// The parameters registered with a sub-patcher's hub stay with their owners
// when it goes: they leave its registry and the host index it gave them, and
// register again with the tree's holder (queued, or at "loadbang_parameter"
// while the tree is being read).
void release_sub_parameters(object *patcher)
{
    t_hashtab *registry = param_hub_registry(patcher);
    long n = 0;
    symbol **keys = nullptr;
    if (!registry || hashtab_getkeys(registry, &n, &keys) != 0)
        return;
    // The objects are copied out first because unregistering takes each one out of the registry
    // being read.
    std::vector<t_param_object *> params;
    for (long i = 0; i < n; i++) {
        object *o = nullptr;
        if (hashtab_lookup(registry, keys[i], &o) == 0 && o)
            params.push_back((t_param_object *)o);
    }
    if (keys)
        sysmem_freeptr(keys);
    bool loading = loading_now();
    for (t_param_object *p : params) {
        param_object_unregister(p);
        p->index = -1;
        // load_queued keeps a parameter from being queued twice. A parameter without an owner or a
        // queue element is only unregistered.
        if (p->owner && p->load_qelem && !p->load_queued && !loading) {
            p->load_queued = 1;
            qelem_set(p->load_qelem);
        }
    }
}

// Called for each patcher that the traversal from the hub's owner reaches. The owner itself, and
// any patcher that is its own hub holder, keep their hubs.
long delete_sub_hub(object *patcher, void *data)
{
    auto *x = (t_param_hub *)data;
    if (patcher == x->owner || jpatcher_get_hubholder(patcher) == patcher)
        return 0;
    t_param_hub *sub = parameter_get_hub_for_patcher(patcher, 0);
    if (!sub)
        return 0;
    // The order matters: the parameters are read from the registry that delete_hash then drops,
    // and delete_hash needs the sub-hub's owner, so the sub-hub is freed last.
    release_sub_parameters(patcher);
    delete_hash(sub);
    object_obex_chuck(patcher, S("_parameter_hub"));
    object_free(sub);
    return 0;
}

void do_delete_sub_hubs(t_param_hub *x)
{
    // Cleared before the owner test, so the flag is reset even when nothing is cleaned up, and a
    // later "loadbang_start" does the cleanup directly.
    x->deferred_cleanup = 0;
    if (!x->owner || jpatcher_get_hubholder(x->owner) != x->owner)
        return;
    long result = 0;
    object_method(x->owner, _sym_traverse, as_method(delete_sub_hub), x, &result);
}

void highlander(t_param_hub *x, symbol *, short, atom *) { do_delete_sub_hubs(x); }

// Walks outwards through the nested event contexts, so a load counts even when other events were
// started inside it.
bool loading_now()
{
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_CLASS_LOADING)
            return true;
    return false;
}

// ---- adding and notifications ----

void add_parameter(t_param_hub *x, t_param_object *p)
{
    // A parameter can arrive before the first gather. Record a then becomes current with its count
    // still at -1, so param_hub_has_gathered goes on answering no.
    if (!x->current)
        x->current = &x->a;
    t_param_hub_data *d = x->current;
    if (!d->list)
        d->list = linklist_new();
    t_param_object *same = nullptr;
    for (t_param_object *q : items_of(d->list))
        if (q->longname == p->longname) {
            same = q;
            break;
        }
    if (same) {
        // The same object registered again is only attached again. Clients get no second
        // "param_add" for it.
        if (same->bogus < 2 && same == p) {
            object_attach_byptr(x, p);
            return;
        }
        if (same->bogus < 2)
            error("attempting to replace a non-bogus object in param_hub_add_parameter!");
        linklist_substitute(d->list, same, p);
        object_attach_byptr(x, p);
        // The newcomer inherits the table slot, so the host finds it under the number the
        // placeholder had.
        for (long i = 0; i < d->count && d->table; i++)
            if (d->table[i] == same) {
                d->table[i] = p;
                p->index = i;
                break;
            }
    } else {
        Items items = items_of(d->list);
        // Goes in front of the first item whose order is not smaller. With orders 1, 2, 2, 5, a
        // new 2 is placed second, before the other two. Names are not compared here; the next
        // gather sorts ties by name.
        auto at = std::find_if(items.begin(), items.end(),
                               [p](t_param_object *q) { return q->order >= p->order; });
        if (at == items.end())
            linklist_append(d->list, p);
        else
            linklist_insertbeforeobjptr(d->list, p, *at);
        object_attach_byptr(x, p);
    }
    object_notify(x, syms().param_add, p);
}

// Tells parameters that are stored but not automated. param_hub_notify uses it to decide whether a
// changed value has to be reported to the plug device as "blob_changed".
bool stored_only(t_param_object *p)
{
    if (p->type == PARAM_TYPE_BLOB)
        return true;
    if (p->type == PARAM_TYPE_FILE)
        return !object_parameter_is_in_Tarsk(p->owner);
    return p->invisible == PARAM_VISIBLE_STORED;
}

void blob_changed(object *device, symbol *, short, atom *)
{
    object_method(device, S("blob_changed"));
}

// The plug device's automation state of every current parameter.
void gather_automation_states(t_param_hub *x, symbol *, short, atom *)
{
    if (x->current)
        for (t_param_object *p : items_of(x->current->list))
            param_object_get_automation_state(p);
}

bool is_param(t_param_hub *x, void *sender)
{
    (void)x;
    return sender && object_classname(sender) == syms().param_object;
}

}  // namespace

// ---- the records ----

void param_hub_initialize_data(t_param_hub_data *d)
{
    *d = t_param_hub_data{};
    // A count of -1 means not gathered yet, as opposed to 0, gathered and empty.
    // param_hub_has_gathered depends on the difference.
    d->count = d->remote_count = d->file_count = -1;
}

// Decides which parameters get a table position. The type must lie in the range from
// PARAM_TYPE_FLOAT to PARAM_TYPE_ENUM, so blobs and files fall outside it, and the parameter must
// be neither bogus nor hidden from automation.
long param_hub_is_automatable(const t_param_object *p)
{
    return p->type <= PARAM_TYPE_ENUM && p->type >= PARAM_TYPE_FLOAT && p->bogus == 0 &&
           p->invisible == PARAM_VISIBLE_AUTOMATED;
}

// Derives a three-way result from before() by asking in both directions: -1, 1, or 0 when order
// and name are both equal.
long param_hub_param_sort_byorder(void *a, void *b)
{
    auto *p = (t_param_object *)a, *q = (t_param_object *)b;
    return before(p, q) ? -1 : before(q, p) ? 1 : 0;
}

long param_hub_gather(t_param_hub *x, long incremental)
{
    t_param_hub_data *target = target_of(x);
    // A second gather without a swap in between throws away the first one's result here, and its
    // list may serve again as the spare. The current record's lists are left alone, apart from the
    // placeholders that prune removes.
    free_data(x, target);
    t_hashtab *registry = param_hub_registry(x->owner);
    Entries entries = registry ? registry_entries(registry) : Entries();
    if (registry)
        prune(x, registry, entries);
    std::vector<SortRecord> records = sorted_records(entries);
    Items items;
    items.reserve(records.size());
    long count = 0;
    for (const SortRecord &r : records) {
        items.push_back(r.p);
        if (!r.counted)
            continue;
        // In an incremental gather, a parameter placed directly in the holder that has no index
        // yet is not counted. It still goes into the list. The count sets how many table slots the
        // next swap makes.
        if (incremental && r.unplaced && stands_in_holder(x, r.p->owner))
            continue;
        count++;
    }
    target->list = gathered_list(x, items);
    target->count = count;
    gather_remote(x, target, incremental);
    gather_fileref(target, items);
    return 0;
}

long param_hub_swap_data(t_param_hub *x)
{
    t_param_hub_data *target = target_of(x);
    // Also allows a swap without a gather before it: the record then becomes current with an empty
    // list and no table.
    if (!target->list)
        target->list = linklist_new();
    if (target->count < 0)
        target->count = 0;
    if (target->table)
        sysmem_freeptr(target->table);
    target->table = target->count > 0 ? (t_param_object **)sysmem_newptrclear(
                                            sizeof(t_param_object *) * (size_t)target->count)
                                      : nullptr;
    long at = 0;
    const Items items = items_of(target->list);
    // Positions follow the sorted list. With A automatable, B stored only, C automatable and a
    // count of 2, A gets 0, B gets -1 and C gets 1. If the table could not be allocated, every
    // index becomes -1.
    for (t_param_object *p : items) {
        if (at < target->count && param_hub_is_automatable(p) && p->owner && target->table) {
            target->table[at] = p;
            p->index = at++;
        } else {
            p->index = -1;
        }
    }
    // Lowered to the slots really filled. If 3 were counted but one parameter has lost its owner
    // since, at ends at 2 and the unused last slot is never read.
    target->count = at;
    t_param_hub_data *old = x->current;
    // Has to come before free_data, because it compares the old record's list with the new one.
    // The old record is emptied only after current points to the new one.
    if (old)
        move_attachment(x, old, target, items);
    else
        attach_data(x, target);
    x->current = target;
    if (old)
        free_data(x, old);
    if (x->plug_device)
        defer_low(x, as_method(gather_automation_states), nullptr, 0, nullptr);
    return 0;
}

long param_hub_has_gathered(t_param_hub *x) { return x->current && x->current->count >= 0; }

// Accepts indexes from 0 to count - 1. A null hub, a missing table, an index out of range and a
// slot whose parameter was freed all give null.
t_param_object *param_hub_entry(t_param_hub *x, long index)
{
    t_param_hub_data *d = x ? x->current : nullptr;
    if (!d || !d->table || index < 0 || index >= d->count)
        return nullptr;
    t_param_object *p = d->table[index];
    return valid(p) ? p : nullptr;
}

// Searches only the table, so it finds parameters with an automation position.
// param_hub_find_byname searches the whole list and also finds stored-only ones.
t_param_object *param_hub_entry_byname(t_param_hub *x, symbol *name)
{
    t_param_hub_data *d = x ? x->current : nullptr;
    for (long i = 0; d && d->table && i < d->count; i++)
        if (valid(d->table[i]) && d->table[i]->longname == name)
            return d->table[i];
    return nullptr;
}

t_param_object *param_hub_find_byname(t_param_hub *x, symbol *name)
{
    t_param_hub_data *d = x ? x->current : nullptr;
    if (!d)
        return nullptr;
    for (t_param_object *p : items_of(d->list))
        if (p->longname == name)
            return p;
    return nullptr;
}

// The list is rebuilt from the registry, so it shows what is registered at this moment. In the
// table, neu takes the slot of old and all other positions stay as they are.
long param_hub_substitute_curdata(t_param_hub *x, t_param_object *old, t_param_object *neu)
{
    t_param_hub_data *d = x->current;
    if (!d)
        return 0;
    t_hashtab *registry = param_hub_registry(x->owner);
    if (registry && d->list) {
        linklist_chuck(d->list);
        d->list = registry_list(registry);
    }
    for (long i = 0; i < d->count && d->table; i++)
        if (d->table[i] == old) {
            d->table[i] = neu;
            break;
        }
    return 0;
}

long param_hub_notify(t_param_hub *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_attr_modified && is_param(x, sender)) {
        auto *p = (t_param_object *)sender;
        symbol *attr = data ? (symbol *)object_method(data, _sym_getname) : nullptr;
        // Only the list is sorted again here; table positions wait for the next swap.
        if (attr == syms().parameter_order && x->current)
            sort_list(x->current);
        else if (attr == syms().parameter_lval && p->output_busy.load() == 0)
            param_hub_create_param_automation(x, p);
        else if (attr == syms().parameter_bogus && x->focused == p)
            x->focused = nullptr;
        // Left out while the hub restores state or sets a blob itself. The report to the device is
        // deferred, so it is sent after this notification has returned.
        if ((attr == syms().parameter_lval || attr == syms().valueof) && stored_only(p) &&
            !x->restore_state && p->blob_change && !x->blob_setting) {
            object *device = nullptr;
            object_parameter_getplugdevice(&p->ob, &device);
            if (device)
                defer_low(device, as_method(blob_changed), nullptr, 0, nullptr);
        }
        object_notify(x, syms().param_modify, p);
        return 0;
    }
    if (msg == _sym_hashtab_entry_new || msg == _sym_hashtab_entry_free) {
        object *o = nullptr;
        auto *registry = (t_hashtab *)sender;
        // The message carries the key, not the object, so the entry must still be in the registry
        // when a removal is announced. If it cannot be found, nothing is done.
        if (!registry || hashtab_lookup(registry, (symbol *)data, &o) != 0 || !o)
            return 0;
        if (msg == _sym_hashtab_entry_new) {
            add_parameter(x, (t_param_object *)o);
        } else if (((t_param_object *)o)->longname == (symbol *)data) {
            object_detach_byptr(x, o);
            object_notify(x, syms().param_remove, o);
        }
        // A parameter that goes by another name already is being registered
        // again under it: it stays, and its clients keep its place for it.
        return 0;
    }
    if (sender && sender == x->owner) {
        // With a plug device the gathered record stays waiting, and the host goes on reading the
        // current one until it sends "swap". Without one, the swap follows at once.
        if (msg == syms().pupdate) {
            param_hub_gather(x, 1);
            if (!x->plug_device)
                param_hub_swap_data(x);
        } else if (msg == syms().loadbang_start) {
            // If the cleanup is already queued, it is left to the queue. Otherwise, as for a hub
            // made while loading, the sub-hubs are removed now that the tree has been read.
            if (!x->deferred_cleanup)
                do_delete_sub_hubs(x);
        } else if (msg == _sym_free && !data) {
            // (A patcher also tells its clients "free" with each box it
            // loses; only its own has no data.)
            if (jpatcher_get_hubholder(x->owner) == x->owner)
                x->owner_gone = 1;
            object_detach_byptr(x, x->owner);
            delete_hash(x);
            x->owner = nullptr;
        }
        return 0;
    }
    if (msg != _sym_free || !sender)
        return 0;
    if (sender == x->window) {
        object_detach_byptr(x, x->window);
        x->window = nullptr;
    } else if (is_param(x, sender)) {
        auto *p = (t_param_object *)sender;
        object_detach_byptr(x, p);
        // A freed parameter must not stay behind in either record.
        forget_in(&x->a, p);
        forget_in(&x->b, p);
        object_notify(x, syms().param_remove, p);
        if (x->focused == p)
            x->focused = nullptr;
    } else if (object_classname(sender) == syms().tarsk_remote_tilde) {
        object_detach_byptr(x, sender);
        t_param_hub_data *d = x->current;
        // The slot becomes null and keeps its place, so the other remotes keep the numbers they
        // were sent.
        for (long i = 0; d && d->remotes && i < d->remote_count; i++)
            if (d->remotes[i] == sender)
                d->remotes[i] = nullptr;
    }
    return 0;
}

// Writes one entry per parameter into "parameters": the box path as key, then long name, short
// name and order. Parameters without an owner, a valueof object or a path are left out. With an
// empty registry, no "parameters" entry is written at all.
long param_hub_appendtodictionary(t_param_hub *x, t_dictionary *patcher_dict)
{
    t_hashtab *registry = param_hub_registry(x->owner);
    if (!registry || !patcher_dict || hashtab_getsize(registry) < 1)
        return 0;
    t_dictionary *d = dictionary_new();
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(registry, &count, &keys);
    // Registry keys in byte order, so that the same patcher saves the same
    // bytes every time.
    std::sort(keys, keys + count,
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    for (long i = 0; i < count; i++) {
        object *o = nullptr;
        if (hashtab_lookup(registry, keys[i], &o) != 0 || !o)
            continue;
        auto *p = (t_param_object *)o;
        object *valueof = p->owner ? object_attr_get(p->owner, syms().valueof) : nullptr;
        if (!valueof)
            continue;
        symbol *path = object_attr_getsym(valueof, S("parameter_path"));
        if (!path || path == _sym_nothing)
            continue;
        atom v[3];
        atom_setsym(v, p->longname);
        atom_setsym(v + 1, p->shortname);
        atom_setlong(v + 2, p->order);
        dictionary_appendatoms(d, path, 3, v);
        // Only parameters with a table position have their dirty mark cleared; for the others it
        // stays as it was.
        if (p->index >= 0)
            p->dirty = 0;
    }
    if (keys)
        sysmem_freeptr(keys);
    dictionary_appenddictionary(patcher_dict, S("parameters"), &d->ob);
    // A full gather, so parameters newly placed in the holder are counted too. With a plug device
    // the table is left alone, because the host decides when positions change.
    if (!x->plug_device) {
        param_hub_gather(x, 0);
        param_hub_swap_data(x);
    }
    return 0;
}

// Keeps its own clone, which param_hub_get_names_for_boxpath uses up entry by entry. A second call
// replaces what is left of the first, and null simply clears it.
long param_hub_restorefromdictionary(t_param_hub *x, t_dictionary *d)
{
    if (x->cached_params)
        object_free(x->cached_params);
    x->cached_params = d ? dictionary_clone(d) : nullptr;
    return 0;
}

// Answers from the restored dictionary first, and each entry there can be fetched once, as it is
// deleted after reading. Failing that, it looks for a placeholder saved under the path, which
// stays in place and can be asked again.
t_atomarray *param_hub_get_names_for_boxpath(t_param_hub *x, symbol *path)
{
    if (!path)
        return nullptr;
    if (x->cached_params && dictionary_hasentry(x->cached_params, path)) {
        long n = 0;
        atom *av = nullptr;
        t_atomarray *answer = nullptr;
        if (dictionary_getatoms(x->cached_params, path, &n, &av) == 0 && av) {
            // The entry may be a single atom holding an atom array, or the plain atoms. The array
            // is cloned because the dictionary entry it belongs to is deleted just below.
            if (n == 1 && atom_gettype(av) == ATOM_OBJ &&
                object_classname(atom_getobj(av)) == _sym_atomarray)
                answer = atomarray_clone((t_atomarray *)atom_getobj(av));
            else
                answer = atomarray_new(n, av);
        }
        dictionary_deleteentry(x->cached_params, path);
        return answer;
    }
    if (!x->current)
        return nullptr;
    for (t_param_object *p : items_of(x->current->list)) {
        if (!is_placeholder(p) || p->saved_boxpath != path)
            continue;
        atom v[4];
        atom_setsym(v, p->longname);
        atom_setsym(v + 1, p->shortname);
        atom_setlong(v + 2, p->order);
        // Long name, short name and order, plus a fourth atom with the saved values when there are
        // any. The values go in as one array object, so the answer has 3 or 4 atoms however many
        // values were saved.
        long n = 3;
        if (p->saved_value && p->saved_count > 0) {
            atom_setobj(v + 3, atomarray_new(p->saved_count, p->saved_value));
            n = 4;
        }
        return atomarray_new(n, v);
    }
    return nullptr;
}

object *param_hub_owner_get(t_param_hub *x) { return x->owner; }

void *param_hub_getscheduler(t_param_hub *x)
{
    return x->owner ? scheduler_fromobject(x->owner) : nullptr;
}

// ---- the class ----

std::atomic<uint64_t> g_param_hub_generation{1};

// Attaches to the owner and to an existing registry, whose new and freed entries then reach
// param_hub_notify. No record is current yet. The plug device is looked up only if the owner's
// plug interface reports a plugcontext of 1.
t_param_hub *param_hub_new(object *owner)
{
    if (!g_class)
        return nullptr;
    g_param_hub_generation.fetch_add(1, std::memory_order_acq_rel);
    auto *x = (t_param_hub *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    if (owner)
        object_attach_byptr_register(x, owner, _sym_nobox);
    param_hub_initialize_data(&x->a);
    param_hub_initialize_data(&x->b);
    object *iface = nullptr;
    if (owner && object_obex_lookup(owner, S("##pluginterface##"), &iface) == 0 && iface &&
        object_attr_getlong(iface, S("plugcontext")) == 1) {
        x->plug_interface = iface;
        object_obex_lookup(owner, S("##plugdevice##"), &x->plug_device);
    }
    if (t_hashtab *registry = param_hub_registry(owner))
        object_attach_byptr(x, registry);
    // While a patcher is loading, no cleanup is queued. The owner's "loadbang_start" triggers it
    // later, when the sub-patchers are there.
    if (loading_now())
        return x;
    x->deferred_cleanup = 1;
    defer_low(x, as_method(highlander), nullptr, 0, nullptr);
    return x;
}

void param_hub_free(t_param_hub *x)
{
    // Before anything goes: no parameter trusts its kept pointer from here on.
    g_param_hub_generation.fetch_add(1, std::memory_order_acq_rel);
    // Detached before it is freed, so the window's own "free" message does not come back to a hub
    // that is being taken down.
    if (x->window) {
        object_detach_byptr(x, x->window);
        object_free(x->window);
        x->window = nullptr;
    }
    if (x->owner)
        object_detach_byptr(x, x->owner);
    // Both records may list the same objects: only the current one frees
    // them when the holder went.
    t_param_hub_data *cur = x->current ? x->current : &x->a;
    t_param_hub_data *other = cur == &x->a ? &x->b : &x->a;
    detach_data(x, other);
    // With the flag cleared, free_data frees no objects of the other record; its list may become
    // the spare, which is dropped at the end without touching what it points to. The current
    // record's objects must still exist when detach_data visits them, so they are freed last.
    char gone = x->owner_gone;
    x->owner_gone = 0;
    free_data(x, other);
    x->owner_gone = gone;
    detach_data(x, cur);
    free_data(x, cur);
    if (x->restore_table)
        hashtab_chuck(x->restore_table);
    if (x->inrestore_table)
        hashtab_chuck(x->inrestore_table);
    if (x->last_blob)
        sysmem_freeptr(x->last_blob);
    if (x->restore_blob)
        sysmem_freeptr(x->restore_blob);
    if (x->cached_params)
        object_free(x->cached_params);
    if (x->touched)
        linklist_free(x->touched);
    if (x->spare_list)
        linklist_chuck(x->spare_list);
}

// The messages registered here are the way in for the host and the patcher: "gather" prepares a
// record, "swap" makes it current, and "notify" receives what the attached objects send.
void param_hub_init(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("param_hub", as_method(param_hub_new), as_method(param_hub_free),
                            sizeof(t_param_hub), nullptr, ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_gather), "gather", ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_swap_data), "swap", ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_substitute_curdata), "substitute_curdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_restorefromdictionary), "restorefromdictionary",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_get_names_for_boxpath), "getcachedvalsforboxpath",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_has_gathered), "has_gathered", ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_owner_get), "getowner", ATOM_CANT, 0);
    class_addmethod(c, as_method(param_hub_getscheduler), "getscheduler", ATOM_CANT, 0);
    param_host_addmethods(c);
    param_window_addmethods(c);
    class_register(_sym_nobox, c);
    g_class = c;
}
