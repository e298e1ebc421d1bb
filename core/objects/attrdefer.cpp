// Attributes of class attributes kept as their text until first read (see
// attrdefer.h). Each attribute's list keeps the order of the calls that made
// it, so a later value of one name replaces an earlier one as it would have.
// One recursive lock: making an attribute's list reads the same table again.

#include "core/objects/attrdefer.h"
#include "core/objects/attr.h"
#include "core/objects/attrtable.h"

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

// What one attribute waits for: a table's shared entries, made first, then
// its own in the order they were kept.
struct KeptList {
    std::span<const attrdefer_entry> shared;
    std::vector<Kept> own;
};

std::recursive_mutex g_lock;
std::unordered_map<object *, KeptList> g_kept;
// Class set-up keeps lists for a few thousand attributes: room for them at
// once rather than a rehash every time the table doubles.
constexpr size_t kKeptRoom = 4096;
// How many attributes have a list; checked before the lock.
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
    it->second.own.push_back(std::move(k));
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

bool kept_named(const KeptList &list, symbol *name)
{
    for (const attrdefer_entry &e : list.shared)
        if (e.name == name)
            return true;
    for (const Kept &k : list.own)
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
    // An object named now may be gone by the time the table is read.
    for (long i = 0; i < count; i++)
        if (atoms[i].type == ATOM_OBJ)
            return false;
    keep(attr, {name, type, flags, false, {}, std::vector<atom>(atoms, atoms + count)});
    return true;
}

bool attrdefer_keep_shared(object *attr, std::span<const attrdefer_entry> entries)
{
    for (const attrdefer_entry &e : entries)
        if (!e.name || !keepable(attr, e.type) || e.count < 0 || (e.count > 0 && !e.atoms))
            return false;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (g_kept.bucket_count() < kKeptRoom)
        g_kept.reserve(kKeptRoom);
    auto [it, made] = g_kept.try_emplace(attr);
    if (!made)
        return false;
    it->second.shared = entries;
    g_count.fetch_add(1, std::memory_order_release);
    return true;
}

object *attrdefer_lookup(void *x, symbol *name, object *(*find)(void *, symbol *))
{
    bool unmade = false;
    if (name && g_count.load(std::memory_order_acquire) != 0 && attr_isattribute((object *)x)) {
        std::lock_guard<std::recursive_mutex> hold(g_lock);
        auto it = g_kept.find((object *)x);
        unmade = it != g_kept.end() && !kept_named(it->second, name);
    }
    if (!unmade)
        return find(x, name);
    void *outer = t_unmade;
    t_unmade = x;
    object *found = find(x, name);
    t_unmade = outer;
    return found;
}

void attrdefer_make(void *x)
{
    if (g_count.load(std::memory_order_acquire) == 0 || x == t_unmade ||
        !attr_isattribute((object *)x))
        return;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    auto it = g_kept.find((object *)x);
    if (it == g_kept.end())
        return;
    // Taken out first: storing reads the table again. Counted down only once
    // the table is whole, so no reader skips the lock while it is made.
    KeptList list = std::move(it->second);
    g_kept.erase(it);
    for (const attrdefer_entry &e : list.shared)
        make_entry(x, e);
    for (Kept &k : list.own) {
        t_attr *made = k.parsed
                           ? attribute_new_parse(k.name.c_str(), k.type, k.flags, k.text.c_str())
                           : attribute_new_atoms(k.name.c_str(), k.type, k.flags,
                                                 (long)k.atoms.size(), k.atoms.data());
        if (made && attrtable_add_quiet(x, (object *)made) != 0)
            object_free(made);
    }
    g_count.fetch_sub(1, std::memory_order_release);
}

void attrdefer_drop(object *attr)
{
    if (g_count.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (g_kept.erase(attr))
        g_count.fetch_sub(1, std::memory_order_release);
}
