// Parameters on test boxes in a real patcher, for the hub and registration
// tests: each "kivtest.node" box gets a parameter object as a
// parameter-enabled box would keep it, and "loadbang_parameter" registers
// them as a loading patcher does.

#pragma once

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hubtest {

// Attribute changes made inside this bracket count as made while loading
// (no registration is queued for them).
struct Loading {
    Loading() { eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, 0, nullptr); }
    ~Loading() { eventcontext_end(); }
};

inline object *new_node(object *patcher, const char *varname = nullptr)
{
    std::string json = R"({"kivclass":"kivtest.node","patching_rect":[10,10,20,20])";
    if (varname)
        json += std::string(R"(,"varname":")") + varname + "\"";
    json += "}";
    return kivtest::make_box(patcher, json);
}

// A parameter object for the box's object, kept under "_parameter" (not
// owned by the box: it outlives it as a placeholder).
inline object *attach_param(object *box, const char *name, long order = 0)
{
    object *o = jbox_get_object(box);
    auto *p = (object *)object_new(S("nobox"), S("param_object"), o);
    EXPECT_NE(p, nullptr);
    object_obex_storeflags(o, S("_parameter"), p, CONTAINER_FLAG_DATA);
    Loading loading;
    if (name)
        object_attr_setsym(p, S("parameter_longname"), S(name));
    object_attr_setlong(p, S("parameter_order"), order);
    return p;
}

inline object *new_param(object *patcher, const char *name, long order = 0)
{
    return attach_param(new_node(patcher), name, order);
}

// Registers as loading does, then runs the registrations that renames
// outside loading queued (enabling parameter mode names the parameter).
inline void register_params(object *patcher)
{
    object_notify(patcher, S("loadbang_parameter"), nullptr);
    sched_dequeue();
}

inline std::string longname(object *p)
{
    return object_attr_getsym(p, S("parameter_longname"))->name;
}

inline long state(object *p, const char *field) { return (long)param_object_stateprobe(p, field); }

inline object *hub_of(object *patcher) { return param_hub_probe(patcher, 0); }

// The long names of the hub's current list, or of its table.
inline std::vector<std::string> names(object *hub, const char *which = "list")
{
    std::vector<std::string> out;
    for (long i = 0;; i++) {
        object *p = param_hub_itemprobe(hub, which, i);
        if (!p) {
            if (std::string(which) == "table" && i < param_hub_countprobe(hub, "count")) {
                out.push_back("-");
                continue;
            }
            break;
        }
        out.push_back(longname(p));
    }
    return out;
}

inline void gather_and_swap(object *hub, long incremental = 0)
{
    object_method(hub, S("gather"), (void *)(intptr_t)incremental);
    object_method(hub, S("swap"));
}

// One patcher per test; deferred work (the hub's sub-hub cleanup) runs only
// when a test asks for it with sched_dequeue.
class HubFixture : public kivtest::OnePatcherTest
{
};

}  // namespace hubtest
