// Binding the matrix bridge. The anchor object may appear at any time (the
// framework loads on demand), so an unbound bridge looks again on every call;
// once every function is found the table is fixed for the rest of the run.

#include "core/objects/rvlbridge.h"

#include "core/internal/callcast.h"
#include "core/objects/object.h"
#include "kiv/mess.h"
#include "kiv/symbol.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// The names looked up on the anchor object, in the order of rvl_bridge.
constexpr const char *kBridgeNames[] = {
    "exp_rvl_object_method",
    "exp_rvl_object_getmethod",
    "exp_rvl_object_findregistered",
    "exp_kiv_rvl_obex_rvlob_get",
    "exp_kiv_rvl_method_is_attr",
    "exp_kiv_rvl_method_is_undocumented",
    "exp_kiv_rvl_method_is_groupreference",
    "exp_kiv_rvl_obex_attrlist_get",
    "exp_rvl_mop_ioproc_tosym",
    "exp_kiv_rvl_classex_get",
    "exp_kiv_defer_method",
    "exp_kiv_rvl_usurp_method",
};
constexpr size_t kBridgeCount = sizeof kBridgeNames / sizeof kBridgeNames[0];
static_assert(sizeof(rvl_bridge) == kBridgeCount * sizeof(method), "one slot per name");

rvl_bridge g_bridge{};
// Written once, after the table is complete; readers on other threads see
// either unbound or the whole table.
std::atomic<bool> g_bound{false};
// Matrix objects may be called from the scheduler thread too: binding is
// serialised so two first calls never fill the table at once.
std::mutex g_bind_mutex;

}  // namespace

KIV_EXPORT long obex_rvl_init(void)
{
    if (g_bound.load(std::memory_order_acquire))
        return 1;
    std::lock_guard<std::mutex> lock(g_bind_mutex);
    if (g_bound.load(std::memory_order_acquire))
        return 1;
    object *anchor = gensym("ravlen")->thing;
    // Anything may be bound to the name; only a live object is asked.
    if (!anchor || !object_islive(anchor))
        return 0;
    method found[kBridgeCount];
    for (size_t i = 0; i < kBridgeCount; i++) {
        found[i] = zgetfn(anchor, gensym(kBridgeNames[i]));
        if (!found[i] || found[i] == as_method(nullfn))
            return 0;
    }
    rvl_bridge &b = g_bridge;
    b.object_method = as_fn<decltype(b.object_method)>(found[0]);
    b.object_getmethod = as_fn<decltype(b.object_getmethod)>(found[1]);
    b.object_findregistered = as_fn<decltype(b.object_findregistered)>(found[2]);
    b.obex_rvlob_get = as_fn<decltype(b.obex_rvlob_get)>(found[3]);
    b.method_is_attr = as_fn<decltype(b.method_is_attr)>(found[4]);
    b.method_is_undocumented = as_fn<decltype(b.method_is_undocumented)>(found[5]);
    b.method_is_groupreference = as_fn<decltype(b.method_is_groupreference)>(found[6]);
    b.obex_attrlist_get = as_fn<decltype(b.obex_attrlist_get)>(found[7]);
    b.mop_ioproc_tosym = as_fn<decltype(b.mop_ioproc_tosym)>(found[8]);
    b.classex_get = as_fn<decltype(b.classex_get)>(found[9]);
    b.defer_method = found[10];
    b.usurp_method = found[11];
    g_bound.store(true, std::memory_order_release);
    return 1;
}

const rvl_bridge *rvl_bridge_get(void) { return obex_rvl_init() ? &g_bridge : nullptr; }

const rvl_bridge *rvl_bridge_for(const object *x)
{
    if (!x || !x->messages)
        return nullptr;
    int64_t marker;
    memcpy(&marker, (const char *)x->messages - sizeof marker, sizeof marker);
    return marker == RVL_MESSLIST_MARKER ? rvl_bridge_get() : nullptr;
}
