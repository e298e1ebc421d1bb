// The two-way map: two hash tables of plain data, key1 -> key2 and
// key2 -> key1. The tables hash the key pointers themselves, so any
// pointer-sized value can be a key. No locking beyond the tables' own.

#include "kiv/commonsyms.h"
#include "kiv/quickmap.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/symbol.h"

namespace {

// Keeps pairs of pointer-sized values that can be looked up from either side. Adding and dropping
// touch both tables, so each pair is held once per direction, while a lookup reads just the table
// for its side. The class is made on first use by quickmap_new, unless quickmap_initclass ran
// earlier.
kivclass *g_quickmap_class = nullptr;

t_hashtab *data_table()
{
    t_hashtab *t = hashtab_new(0);
    // The stored values are bare keys cast to object pointers, so the table has to treat them as
    // data and not as objects.
    if (t)
        hashtab_flags(t, CONTAINER_FLAG_DATA);
    return t;
}

}  // namespace

KIV_EXPORT void quickmap_initclass(void)
{
    // A repeated call does nothing, so start-up code and quickmap_new can both call this.
    if (g_quickmap_class)
        return;
    kivclass *c = class_new("quickmap", as_method(quickmap_new), as_method(quickmap_free),
                            sizeof(t_quickmap), nullptr, 0);
    class_addmethod(c, as_method(quickmap_add), "add", ATOM_CANT, 0);
    class_addmethod(c, as_method(quickmap_drop), "drop", ATOM_CANT, 0);
    class_addmethod(c, as_method(quickmap_lookup_key1), "lookup_key1", ATOM_CANT, 0);
    class_addmethod(c, as_method(quickmap_lookup_key2), "lookup_key2", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_quickmap_class = c;
}

KIV_EXPORT t_quickmap *quickmap_new(void)
{
    if (!g_quickmap_class)
        quickmap_initclass();
    auto *x = (t_quickmap *)object_alloc(g_quickmap_class);
    if (!x)
        return nullptr;
    x->by_key1 = data_table();
    x->by_key2 = data_table();
    return x;
}

// Releases the two tables but not x itself; the keys stay with whoever owns them.
KIV_EXPORT void quickmap_free(t_quickmap *x)
{
    if (!x)
        return;
    if (x->by_key1)
        object_free(x->by_key1);
    if (x->by_key2)
        object_free(x->by_key2);
    // Cleared so that no pointer to a freed table stays behind.
    x->by_key1 = x->by_key2 = nullptr;
}

KIV_EXPORT long quickmap_add(t_quickmap *x, void *key1, void *key2)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    hashtab_store(x->by_key1, (symbol *)key1, (object *)key2);
    // The pair (A, B) is stored as A -> B above and as B -> A here; the result reports this second
    // store only.
    return hashtab_store(x->by_key2, (symbol *)key2, (object *)key1);
}

// Needs both halves of the pair, since each table is cleared by its own key; passing A with
// another pair's B would remove halves of two pairs.
KIV_EXPORT long quickmap_drop(t_quickmap *x, void *key1, void *key2)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    hashtab_chuckkey(x->by_key1, (symbol *)key1);
    return hashtab_chuckkey(x->by_key2, (symbol *)key2);
}

KIV_EXPORT long quickmap_lookup_key1(t_quickmap *x, void *key1, void **key2)
{
    // Cleared before the checks, so the caller reads null even when the map is null.
    if (key2)
        *key2 = nullptr;
    if (!x || !key2)
        return KIV_ERR_INVALID_PTR;
    return hashtab_lookup(x->by_key1, (symbol *)key1, (object **)key2);
}

KIV_EXPORT long quickmap_lookup_key2(t_quickmap *x, void *key2, void **key1)
{
    if (key1)
        *key1 = nullptr;
    if (!x || !key1)
        return KIV_ERR_INVALID_PTR;
    // Mirror of quickmap_lookup_key1: the key is searched in by_key2 and the answer is the key1
    // stored with it.
    return hashtab_lookup(x->by_key2, (symbol *)key2, (object **)key1);
}

KIV_EXPORT void quickmap_readonly(t_quickmap *x, long readonly)
{
    if (!x)
        return;
    if (x->by_key1)
        hashtab_readonly(x->by_key1, readonly);
    if (x->by_key2)
        hashtab_readonly(x->by_key2, readonly);
}
