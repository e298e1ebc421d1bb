// A device patcher driven by the fake host: a top-level patcher whose
// extension holds the fake plug interface and plug device (when the test
// asks for a host), parameters made on test boxes or on real sliders, and
// the patcher's hub, reached only through its message table.

#pragma once

#include "jpatcherlib/patcher_support.h"
#include "parameter/fakehost.h"
#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/clock.h"
#include "kiv/eventcontext.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/registry.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace hosttest {

inline atom F(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}
inline atom L(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
inline atom Y(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Attribute changes inside count as made while loading: a new long name
// queues no registration of its own.
struct Loading {
    Loading() { eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, 0, nullptr); }
    ~Loading() { eventcontext_end(); }
};

// One parameter's settings, applied to its parameter object in this order.
struct Settings {
    const char *name;
    long type = 0;        // 0 Float, 1 Int, 2 Enum, 3 Blob, 4 File
    long visibility = 0;  // 0 automated and stored, 1 stored only, 2 hidden
    std::vector<atom> range = {};
    long order = 0;
};

class DeviceTest : public ::testing::Test
{
protected:
    // A patcher of that host kind ("kitf_device", "kivtilde_plugdevice"), or
    // without host for null; a buffer of that capacity.
    void open_device(const char *kind, long capacity = 64, bool with_audio = true,
                     double schedtime = 0)
    {
        kivtest::register_test_boxes();
        fakehost::atombox_register();
        patcher = jpatcher_new_fromdictionary(nullptr);
        ASSERT_NE(patcher, nullptr);
        // The tree's scheduler is the test's: its time moves only when the
        // test moves it, and it outlives the patcher's parameters.
        sched = scheduler_new();
        scheduler_uselogicaltime(sched);
        scheduler_settime(sched, kNow);
        object_obex_storeflags(patcher, S("#S"), (object *)sched, CONTAINER_FLAG_REFERENCE);
        if (kind) {
            pi = fakehost::plug_interface_new(capacity, with_audio, schedtime);
            device = fakehost::plug_device_new(kind);
            fakehost::install(patcher, pi, device);
        }
    }
    void SetUp() override { open_device("kitf_device"); }
    void TearDown() override
    {
        // The hub frees the registered parameters with their holder.
        if (patcher)
            object_free(patcher);
        if (pi)
            object_free(pi);
        if (device)
            object_free(device);
        if (sched)
            object_free(sched);
        patcher = hub = nullptr;
        pi = nullptr;
        device = nullptr;
        sched = nullptr;
        params.clear();
        owners.clear();
    }

    // Moves the tree's scheduler time to t.
    void at(double t) { scheduler_settime(sched, t); }

    // A parameter on a new test box; registered by register_params.
    object *add(const Settings &s)
    {
        object *box = kivtest::make_box(
            patcher, R"({"box":{"kivclass":"kivtest.node","patching_rect":[10,10,20,20]}})");
        EXPECT_NE(box, nullptr);
        object *o = jbox_get_object(box);
        auto *p = (object *)object_new(S("nobox"), S("param_object"), o);
        EXPECT_NE(p, nullptr);
        object_obex_storeflags(o, S("_parameter"), p, CONTAINER_FLAG_DATA);
        Loading loading;
        object_attr_setsym(p, S("parameter_longname"), S(s.name));
        object_attr_setlong(p, S("parameter_type"), s.type);
        if (!s.range.empty()) {
            std::vector<atom> r = s.range;
            object_attr_setvalueof(p, S("parameter_range"), (long)r.size(), r.data());
        }
        object_attr_setlong(p, S("parameter_invisible"), s.visibility);
        object_attr_setlong(p, S("parameter_order"), s.order);
        params.push_back(p);
        return p;
    }

    // A parameter on a new box of a parameter-capable class (a flonum by
    // default): its owner holds and takes a real value.
    object *add_box(const Settings &s, const char *kivclass = "flonum")
    {
        std::string json = std::string(R"({"box":{"kivclass":")") + kivclass +
                           R"(","patching_rect":[10,10,50,20],"parameter_enable":1}})";
        Loading loading;  // as a patcher being read makes it: registered at loadbang
        object *box = kivtest::make_box(patcher, json);
        EXPECT_NE(box, nullptr);
        object *o = box ? jbox_get_object(box) : nullptr;
        object *p = nullptr;
        if (o)
            object_obex_lookup(o, S("_parameter"), &p);
        EXPECT_NE(p, nullptr) << kivclass;
        if (!p)
            return nullptr;
        object_attr_setsym(p, S("parameter_longname"), S(s.name));
        object_attr_setlong(p, S("parameter_type"), s.type);
        if (!s.range.empty()) {
            std::vector<atom> r = s.range;
            object_attr_setvalueof(p, S("parameter_range"), (long)r.size(), r.data());
        }
        object_attr_setlong(p, S("parameter_invisible"), s.visibility);
        object_attr_setlong(p, S("parameter_order"), s.order);
        // Every value reaches the owner at once: the tests do not run the
        // update limit's clock.
        object_attr_setfloat(p, S("parameter_speedlim"), 0.0);
        owners.push_back(o);
        params.push_back(p);
        return p;
    }

    // The owner's "valueof" as atoms.
    std::vector<atom> valueof(object *owner)
    {
        long n = 0;
        atom *av = nullptr;
        object_attr_getvalueof(owner, S("valueof"), &n, &av);
        std::vector<atom> out(av, av + (av ? n : 0));
        if (av)
            sysmem_freeptr(av);
        return out;
    }
    double value(object *owner)
    {
        std::vector<atom> v = valueof(owner);
        return v.empty() ? NAN : atom_getfloat(v.data());
    }
    void set_value(object *owner, std::vector<atom> v)
    {
        object_attr_setvalueof(owner, S("valueof"), (long)v.size(), v.data());
    }

    // Registers every parameter made so far, as a loading patcher does, and
    // answers the hub.
    object *register_params()
    {
        object_notify(patcher, S("loadbang_parameter"), nullptr);
        object *found = nullptr;
        object_obex_lookup(patcher, S("_parameter_hub"), &found);
        EXPECT_NE(found, nullptr);
        hub = found;
        return hub;
    }

    template <typename R = long, typename... A> R call(const char *msg, A... args)
    {
        return fakehost::call<R>(hub, msg, args...);
    }

    long count()
    {
        long n = -1;
        call("getparamcount", &n);
        return n;
    }

    double attrf(object *p, const char *name) { return object_attr_getfloat(p, S(name)); }
    long attrl(object *p, const char *name) { return (long)object_attr_getlong(p, S(name)); }

    static constexpr double kNow = 1000;
    t_scheduler *sched = nullptr;
    object *patcher = nullptr;
    object *hub = nullptr;
    fakehost::PlugInterface *pi = nullptr;
    fakehost::PlugDevice *device = nullptr;
    std::vector<object *> params;
    std::vector<object *> owners;  // of the parameters made by add_box
};

}  // namespace hosttest
