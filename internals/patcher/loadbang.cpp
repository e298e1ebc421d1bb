// The queue of objects waiting for "loadbang". A dispatch works on the queue
// it took, so objects queued meanwhile wait for the next one, and an object
// freed during a dispatch is taken out of it before its turn comes. See
// kiv/loadbang.h and internals/patcher/loadbang.h.

#include "internals/patcher/loadbang.h"
#include "kiv/commonsyms.h"
#include "core/internal/layerhooks.h"
#include "jpatcherlib/document/jpatcher_hooks.h"

#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <vector>

namespace {

bool g_hold = false;
std::vector<object *> g_queue;
// The queue being dispatched (innermost dispatch last); freed objects are
// nulled here.
std::vector<std::vector<object *> *> g_dispatching;

}  // namespace

bool loadbang_held() { return g_hold; }
void loadbang_sethold(bool on) { g_hold = on; }

bool loadbang_enqueue(object *x)
{
    if (!g_hold || !x)
        return false;
    g_queue.push_back(x);
    return true;
}

KIV_EXPORT void loadbang_queueobject(object *x)
{
    if (x)
        g_queue.push_back(x);
}

KIV_EXPORT void loadbang_clearqueue(void)
{
    if (g_dispatching.empty())
        g_queue.clear();
}

KIV_EXPORT void loadbang_deleteobject(object *x)
{
    if (!x)
        return;
    g_queue.erase(std::remove(g_queue.begin(), g_queue.end(), x), g_queue.end());
    for (std::vector<object *> *running : g_dispatching)
        std::replace(running->begin(), running->end(), x, (object *)nullptr);
}

KIV_EXPORT void loadbang_dequeue(void)
{
    static symbol *const s_clean = gensym("clean");
    std::vector<object *> queue;
    queue.swap(g_queue);
    g_dispatching.push_back(&queue);
    for (size_t i = 0; i < queue.size(); i++) {
        if (queue[i] && zgetfn(queue[i], _sym_loadbang))
            typedmess(queue[i], _sym_loadbang, 0, nullptr);
        if (queue[i] && zgetfn(queue[i], s_clean))
            typedmess(queue[i], s_clean, 0, nullptr);
    }
    g_dispatching.pop_back();
}

// A document's load holds the queue through the kernel's hook table; a
// loading patcher queues itself through the document model's record.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.loadbang_held = loadbang_held;
    g_layer_hooks.loadbang_sethold = loadbang_sethold;
    g_layer_hooks.loadbang_clearqueue = loadbang_clearqueue;
    g_layer_hooks.loadbang_dequeue = loadbang_dequeue;
    g_jpatcher_hooks.loadbang_queueobject = loadbang_queueobject;
    g_jpatcher_hooks.loadbang_deleteobject = loadbang_deleteobject;
    return true;
}();
}  // namespace
