// The queue of objects waiting for "loadbang". See internals/loadbang.h.

#include "internals/loadbang.h"
#include "core/objects/layerhooks.h"

#include "kiv/mess.h"
#include "kiv/symbol.h"

#include <vector>

namespace {

bool g_hold = false;
std::vector<object *> g_queue;

}  // namespace

bool loadbang_held() { return g_hold; }
// Only flips the flag: objects already queued stay until loadbang_dequeue or loadbang_clearqueue
// takes them.
void loadbang_sethold(bool on) { g_hold = on; }

bool loadbang_enqueue(object *x)
{
    if (!g_hold || !x)
        return false;
    g_queue.push_back(x);
    return true;
}

void loadbang_clearqueue() { g_queue.clear(); }

void loadbang_dequeue()
{
    static symbol *const s_loadbang = gensym("loadbang");
    static symbol *const s_clean = gensym("clean");
    std::vector<object *> queue;
    // Emptying g_queue before any method runs keeps this loop valid if a handler enqueues an
    // object; that one waits for the next dequeue.
    queue.swap(g_queue);
    for (object *x : queue) {
        // An object gets both messages, where it has methods for them, before the next object gets
        // either.
        if (zgetfn(x, s_loadbang))
            typedmess(x, s_loadbang, 0, nullptr);
        if (zgetfn(x, s_clean))
            typedmess(x, s_clean, 0, nullptr);
    }
}

// A document's load holds the queue through the kernel's hook table.
namespace {
// The initializer runs for its side effect, filling the table during static initialization.
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.loadbang_held = loadbang_held;
    g_layer_hooks.loadbang_sethold = loadbang_sethold;
    g_layer_hooks.loadbang_clearqueue = loadbang_clearqueue;
    g_layer_hooks.loadbang_dequeue = loadbang_dequeue;
    return true;
}();
}  // namespace
