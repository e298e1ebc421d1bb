// Attributes of class attributes kept as their text until first read (see
// attrdefer.h). Each attribute's list keeps the order of the calls that made
// it, so a later value of one name replaces an earlier one as it would have.
// One recursive lock: making an attribute's list reads the same table again.

#include "core/objects/attrdefer.h"
#include "core/objects/attr.h"
#include "core/objects/attrtable.h"
#include "core/internal/callcast.h"

#include "kiv/atomcalls.h"
#include "kiv/atomtext.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Kept {
    std::string name;
    symbol *type;
    long flags;
    bool parsed;  // the value is `text`, else `atoms`
    std::string text;
    std::vector<atom> atoms;
};

std::recursive_mutex g_lock;
// Each attribute's own list. A table's shared entries, made before them, hang
// from the attribute's record instead (t_attr::reserved): class set-up keeps
// them for thousands of attributes. Never destroyed: at exit its lists are
// freed by the process ending, not one by one (a tenth of a headless run's
// exit).
std::unordered_map<object *, std::vector<Kept>> &g_kept =
    *new std::unordered_map<object *, std::vector<Kept>>;
// Class set-up keeps lists for about a thousand attributes: room for them at
// once rather than a rehash every time the table doubles.
constexpr size_t kKeptRoom = 2048;
// How many lists and shared entries wait; checked before the lock.
std::atomic<long> g_count{0};

bool keepable(object *attr, symbol *type)
{
    symbol *t = type && *type->name ? type : _sym_atom;
    return attr_isattribute(attr) && attr_type_kind(t, false) != AttrType::Unknown;
}

void keep(object *attr, Kept k)
{
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (g_kept.bucket_count() < kKeptRoom)
        g_kept.reserve(kKeptRoom);
    auto [it, made] = g_kept.try_emplace(attr);
    if (made)
        g_count.fetch_add(1, std::memory_order_release);
    it->second.push_back(std::move(k));
}

// The shared entries waiting on an attribute; the caller holds the lock.
using Shared = std::span<const attrdefer_entry>;
const Shared *shared_of(object *attr)
{
    return static_cast<const Shared *>(((t_attr *)attr)->reserved);
}
void shared_set(object *attr, const Shared *shared)
{
    ((t_attr *)attr)->reserved = const_cast<void *>(static_cast<const void *>(shared));
}

void make_entry(void *x, const attrdefer_entry &e)
{
    // The table's atoms stay as they are whatever the setter does.
    std::vector<atom> copy(e.atoms, e.atoms + e.count);
    t_attr *made = attribute_new_atoms(e.name->name, e.type, e.flags, e.count, copy.data());
    if (made && attrtable_add_quiet(x, (object *)made) != 0)
        object_free(made);
}

// The attribute whose kept list this thread's lookup leaves unmade.
thread_local void *t_unmade = nullptr;

// Whether anything waiting on the attribute is named `name`; false when
// nothing waits. The caller holds the lock.
bool kept_named(object *attr, symbol *name, bool *waits)
{
    *waits = false;
    if (const Shared *shared = shared_of(attr)) {
        *waits = true;
        for (const attrdefer_entry &e : *shared)
            if (e.name == name)
                return true;
    }
    auto it = g_kept.find(attr);
    if (it == g_kept.end())
        return false;
    *waits = true;
    for (const Kept &k : it->second)
        if (k.name == name->name)
            return true;
    return false;
}

}  // namespace

bool attrdefer_keep(object *attr, const char *name, symbol *type, long flags, const char *text)
{
    if (!name || !keepable(attr, type))
        return false;
    keep(attr, {name, type, flags, true, text ? text : "", {}});
    return true;
}

bool attrdefer_keep_atoms(object *attr, const char *name, symbol *type, long flags, long count,
                          const atom *atoms)
{
    if (!name || !keepable(attr, type) || count < 0 || (count > 0 && !atoms))
        return false;
    // An object named now may be gone by the time the table is read. A
    // pointer is stored as it is, never followed, made now or later.
    if (type != _sym_pointer)
        for (long i = 0; i < count; i++)
            if (atoms[i].type == ATOM_OBJ)
                return false;
    keep(attr, {name, type, flags, false, {}, std::vector<atom>(atoms, atoms + count)});
    return true;
}

bool attrdefer_keep_shared(object *attr, const std::span<const attrdefer_entry> *entries)
{
    if (!entries || !attr_isattribute(attr))
        return false;
    for (const attrdefer_entry &e : *entries)
        if (!e.name || !keepable(attr, e.type) || e.count < 0 || (e.count > 0 && !e.atoms))
            return false;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (shared_of(attr) || g_kept.count(attr))
        return false;
    shared_set(attr, entries);
    g_count.fetch_add(1, std::memory_order_release);
    return true;
}

object *attrdefer_lookup(void *x, symbol *name, object *(*find)(void *, symbol *))
{
    bool unmade = false;
    if (name && g_count.load(std::memory_order_acquire) != 0 && attr_isattribute((object *)x)) {
        std::lock_guard<std::recursive_mutex> hold(g_lock);
        bool waits = false;
        unmade = !kept_named((object *)x, name, &waits) && waits;
    }
    if (!unmade)
        return find(x, name);
    void *outer = t_unmade;
    t_unmade = x;
    object *found = find(x, name);
    t_unmade = outer;
    return found;
}

bool attrdefer_getvalue(void *x, symbol *name, long *count, atom **atoms, long *result)
{
    if (!name || g_count.load(std::memory_order_acquire) == 0 || !attr_isattribute((object *)x))
        return false;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    // The last record of the name is the attribute the table would hold: a
    // later one replaces an earlier one as it is made.
    t_attr *made = nullptr;
    bool found = false;
    if (auto it = g_kept.find((object *)x); it != g_kept.end()) {
        for (auto k = it->second.rbegin(); k != it->second.rend() && !found; ++k) {
            if (k->name != name->name)
                continue;
            found = true;
            made = k->parsed
                       ? attribute_new_parse(k->name.c_str(), k->type, k->flags, k->text.c_str())
                       : attribute_new_atoms(k->name.c_str(), k->type, k->flags,
                                             (long)k->atoms.size(), k->atoms.data());
        }
    }
    if (const Shared *shared = found ? nullptr : shared_of((object *)x)) {
        for (auto e = shared->rbegin(); e != shared->rend() && !found; ++e) {
            if (e->name != name)
                continue;
            found = true;
            std::vector<atom> copy(e->atoms, e->atoms + e->count);
            made = attribute_new_atoms(e->name->name, e->type, e->flags, e->count, copy.data());
        }
    }
    if (!made)
        return false;
    method getter = attr_record_method((object *)made, _sym_get);
    *result = getter ? as_fn<long (*)(void *, t_attr *, long *, atom **)>(getter)(
                           object_attr_gettarget(x, name), made, count, atoms)
                     : -1;
    object_free(made);
    return true;
}

void attrdefer_make(void *x)
{
    if (g_count.load(std::memory_order_acquire) == 0 || x == t_unmade ||
        !attr_isattribute((object *)x))
        return;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    // Taken out first: storing reads the table again. Counted down only once
    // the table is whole, so no reader skips the lock while it is made.
    const Shared *shared = shared_of((object *)x);
    shared_set((object *)x, nullptr);
    std::vector<Kept> list;
    long taken = shared ? 1 : 0;
    if (auto it = g_kept.find((object *)x); it != g_kept.end()) {
        list = std::move(it->second);
        g_kept.erase(it);
        taken++;
    }
    if (!taken)
        return;
    if (shared)
        for (const attrdefer_entry &e : *shared)
            make_entry(x, e);
    for (Kept &k : list) {
        t_attr *made = k.parsed
                           ? attribute_new_parse(k.name.c_str(), k.type, k.flags, k.text.c_str())
                           : attribute_new_atoms(k.name.c_str(), k.type, k.flags,
                                                 (long)k.atoms.size(), k.atoms.data());
        if (made && attrtable_add_quiet(x, (object *)made) != 0)
            object_free(made);
    }
    g_count.fetch_sub(taken, std::memory_order_release);
}

void attrdefer_drop(object *attr)
{
    if (g_count.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    long dropped = (long)g_kept.erase(attr);
    if (attr_isattribute(attr) && shared_of(attr)) {
        shared_set(attr, nullptr);
        dropped++;
    }
    if (dropped)
        g_count.fetch_sub(dropped, std::memory_order_release);
}
