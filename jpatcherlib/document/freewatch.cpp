// Being told when an object goes (freewatch.h): one watcher object attaches
// to every watched object and hears its "willfree"; the functions watching
// it are taken out and called once. Main thread only.

#include "jpatcherlib/document/freewatch.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Carries no watch state of its own: which functions watch which object is kept in g_watched, and
// obex is there for class_obexoffset_set.
struct t_freewatch {
    object ob;
    void *obex;
};

kivclass *g_class = nullptr;
t_freewatch *g_watcher = nullptr;
// An entry exists only while its list holds at least one function, and the watcher is attached to
// the object for just that time.
std::map<object *, std::vector<freewatch_fn>> g_watched;

void watcher_notify(t_freewatch *x, symbol *, symbol *msg, void *sender, void *)
{
    static symbol *const s_willfree = gensym("willfree"), *const s_free = _sym_free;
    if (msg != s_willfree && msg != s_free)
        return;
    auto found = g_watched.find((object *)sender);
    if (found == g_watched.end())
        return;
    // The list is copied and the entry erased before any function runs, so a function may call
    // freewatch_add or freewatch_remove without upsetting this loop, and a later "free" from the
    // same sender finds nothing to call.
    const std::vector<freewatch_fn> fns = found->second;
    g_watched.erase(found);
    object_detach_byptr(x, sender);
    for (freewatch_fn fn : fns)
        fn((object *)sender);
}

t_freewatch *watcher()
{
    if (g_watcher)
        return g_watcher;
    if (!g_class) {
        g_class = class_new("jfreewatch", nullptr, nullptr, sizeof(t_freewatch), nullptr, 0);
        class_obexoffset_set(g_class, offsetof(t_freewatch, obex));
        class_addmethod(g_class, as_method(watcher_notify), "notify", ATOM_CANT, 0);
        class_register(_sym_nobox, g_class);
    }
    g_watcher = (t_freewatch *)object_alloc(g_class);
    return g_watcher;
}

}  // namespace

void freewatch_add(object *x, freewatch_fn fn)
{
    t_freewatch *w = watcher();
    if (!w || !x || !fn)
        return;
    // Indexing creates the entry, so the null checks must come first. An empty list means a new
    // entry, the one moment to attach; later functions share that attachment.
    auto &fns = g_watched[x];
    if (fns.empty())
        object_attach_byptr_register(w, x, _sym_nobox);
    fns.push_back(fn);
}

void freewatch_remove(object *x, freewatch_fn fn)
{
    auto found = g_watched.find(x);
    if (found == g_watched.end())
        return;
    auto &fns = found->second;
    // A function added twice would be called twice; this drops both.
    fns.erase(std::remove(fns.begin(), fns.end(), fn), fns.end());
    if (fns.empty()) {
        g_watched.erase(found);
        if (g_watcher)
            object_detach_byptr(g_watcher, x);
    }
}
