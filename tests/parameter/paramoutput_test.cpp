// A parameter's value on its way to the owner and back: the combination of
// automation and modulation, ramps, the update limit on a scheduler only the
// test runs, the defer path to the main thread, the setting-state guards,
// the exported value functions, the blob values of stored kinds, and values
// set on two threads at once.

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace {

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// An owner that holds one number and records every value it is told, with
// whether it was told on the main thread.
struct Owner {
    object ob;
    void *obex;
    double value;
    std::mutex *lock;
    std::vector<double> *told;
    std::vector<bool> *on_main;
    // Run inside the owner's "setvalueof": what the owner does on being told.
    void (*reaction)(Owner *);
};

long owner_getvalueof(Owner *x, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    std::lock_guard<std::mutex> g(*x->lock);
    atom_setfloat(*argv, x->value);
    *argc = 1;
    return 0;
}

long owner_setvalueof(Owner *x, long argc, atom *argv)
{
    if (argc < 1)
        return -1;
    {
        std::lock_guard<std::mutex> g(*x->lock);
        x->value = atom_getfloat(argv);
        x->told->push_back(x->value);
        x->on_main->push_back(systhread_ismainthread() != 0);
    }
    if (x->reaction)
        x->reaction(x);
    return 0;
}

kivclass *owner_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("paramout_owner", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0);
        class_obexoffset_set(k, (long)offsetof(Owner, obex));
        class_addmethod(k, as_method(owner_getvalueof), "getvalueof", ATOM_CANT, 0);
        class_addmethod(k, as_method(owner_setvalueof), "setvalueof", ATOM_CANT, 0);
        class_parameter_init(k);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

constexpr double kBase = 1000;

class ParamOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sched = scheduler_new();
        ASSERT_TRUE(sched);
        // Its time moves only when the test moves it.
        scheduler_uselogicaltime(sched);
        scheduler_settime(sched, kBase);
        x = (Owner *)object_alloc(owner_class());
        ASSERT_TRUE(x);
        x->lock = &lock;
        x->told = &told;
        x->on_main = &on_main;
        object_obex_store(x, S("#S"), (object *)sched);
        object_attr_setlong(x, S("parameter_enable"), 1);
        object_obex_lookup(x, S("_parameter"), &p);
        ASSERT_TRUE(p);
        object_attr_setlong(p, S("parameter_type"), 0);
        param_object_fieldprobe(p, "initialized", 1);
        param_object_outputprobe(p, "clock", 0, 0);
    }
    void TearDown() override
    {
        object_free(x);
        object_free(sched);
    }

    double field(const char *name) { return param_object_field(p, name, 0, 0); }
    void set_field(const char *name, double v) { param_object_field(p, name, 1, v); }
    long tick(bool force, double now)
    {
        return (long)param_object_outputprobe(p, "tick", force, now);
    }
    // Runs the owner's scheduler up to t on a thread of its own, as a
    // separate scheduler runs, and waits for it.
    void run_to(double t)
    {
        std::thread runner([&] { scheduler_run(sched, t); });
        runner.join();
    }
    // An update limit of ms, and a change at kBase that goes out at once.
    void first_output_with_limit(double ms)
    {
        object_attr_setfloat(p, S("parameter_speedlim"), ms);
        set_field("last_output_time", kBase - 100);
        set_field("automation_value", 1);
        tick(true, kBase);
        EXPECT_EQ(take(), std::vector<double>{1});
    }
    std::vector<double> take()
    {
        std::vector<double> out;
        out.swap(told);
        on_main.clear();
        return out;
    }

    t_scheduler *sched = nullptr;
    Owner *x = nullptr;
    object *p = nullptr;
    std::mutex lock;
    std::vector<double> told;
    std::vector<bool> on_main;
};

TEST_F(ParamOutput, ModulationCombinesByMode)
{
    struct Case {
        long mode;
        double lo, hi, a, m, out;
    } cases[] = {
        {0, 0, 127, 40, 0.7, 40},  {1, 0, 127, 40, 1, 40},   {1, 10, 127, 40, -1, 10},
        {1, 10, 127, 40, 0, 25},   {2, 0, 100, 20, 0.5, 30}, {2, 0, 100, 80, 0.5, 90},
        {2, 0, 100, 20, -2, 0},    {3, 0, 100, 50, 0.5, 75}, {3, 0, 100, 50, 4, 100},
        {4, 0, 127, 120, 20, 127}, {4, 0, 127, 10, -20, 0},  {4, 0, 127, 10, 5, 15},
        {1, 0, 127, 100, 3, 200},  // Unipolar is not clipped
    };
    for (const Case &c : cases) {
        set_field("modmode", c.mode);
        set_field("lmin", c.lo);
        set_field("lmax", c.hi);
        set_field("automation_value", c.a);
        set_field("modulation_value", c.m);
        EXPECT_DOUBLE_EQ(param_object_outputprobe(p, "combined", 0, 0), c.out)
            << "mode " << c.mode << " a " << c.a << " m " << c.m;
    }
}

// 0.1 per ms with 100 ms left, 30 ms later: +3 and 70 left; a forced tick at
// the same moment still moves by one rate and leaves the time alone.
TEST_F(ParamOutput, RampsAdvanceByElapsedTime)
{
    set_field("automation_value", 10);
    set_field("auto_ramp_rate", 0.1);
    set_field("auto_ramp_time", kBase);
    set_field("auto_ramp_remaining", 100);
    tick(false, kBase + 30);
    EXPECT_NEAR(field("automation_value"), 13, 1e-9);
    EXPECT_NEAR(field("auto_ramp_remaining"), 70, 1e-9);
    tick(true, kBase + 30);
    EXPECT_NEAR(field("automation_value"), 13.1, 1e-9);
    EXPECT_NEAR(field("auto_ramp_remaining"), 70, 1e-9);
    // The rest of the ramp ends it: the rate drops to 0.
    tick(false, kBase + 200);
    EXPECT_NEAR(field("automation_value"), 20.1, 1e-9);
    EXPECT_EQ(field("auto_ramp_rate"), 0);
    EXPECT_NEAR(take().back(), 20.1, 1e-9);
}

// A 50 ms limit: the change at 0 ms goes out at once, the one at 10 ms
// waits for the clock at 50 ms, and a change at 20 ms re-arms the clock for
// the same moment, so 50 ms carries the latest value, once.
TEST_F(ParamOutput, UpdateLimitDelaysToOneOutputCarryingTheLatestValue)
{
    first_output_with_limit(50);
    for (double t : {10.0, 20.0}) {
        scheduler_settime(sched, kBase + t);
        set_field("automation_value", t);
        tick(true, kBase + t);
    }
    EXPECT_TRUE(take().empty());
    run_to(kBase + 49);
    EXPECT_TRUE(take().empty());
    run_to(kBase + 50);
    EXPECT_EQ(take(), std::vector<double>{20});
    EXPECT_EQ(field("last_output_time"), kBase + 50);
    run_to(kBase + 200);
    EXPECT_TRUE(take().empty());
}

// While the limit's clock waits, a change only waits with it, but a ramp
// still moves at every tick: the clock then carries the ramped value.
TEST_F(ParamOutput, RampsKeepMovingWhileTheLimitsClockWaits)
{
    first_output_with_limit(50);
    scheduler_settime(sched, kBase + 10);
    set_field("automation_value", 10);
    tick(true, kBase + 10);
    // One unit a millisecond for 100 ms.
    set_field("auto_ramp_rate", 1);
    set_field("auto_ramp_time", kBase + 10);
    set_field("auto_ramp_remaining", 100);
    scheduler_settime(sched, kBase + 20);
    tick(false, kBase + 20);
    EXPECT_EQ(field("automation_value"), 20);
    EXPECT_TRUE(take().empty());
    run_to(kBase + 50);
    EXPECT_EQ(take(), std::vector<double>{20});
}

// With defer on, changes made off the main thread reach the owner through
// one queue element on the main thread; a second change meanwhile neither
// queues again nor counts a second pending output.
TEST_F(ParamOutput, DeferredOutputsWaitForTheMainThreadOneAtATime)
{
    object_attr_setfloat(p, S("parameter_speedlim"), 0);
    set_field("defer", 1);
    for (double v : {5.0, 6.0}) {
        std::thread scheduler_thread([&] {
            set_field("automation_value", v);
            tick(true, kBase + v);
        });
        scheduler_thread.join();
        EXPECT_EQ(field("defer_pending"), 1);
    }
    EXPECT_TRUE(take().empty());
    // The main queue may hold other tests' elements before this one.
    for (int i = 0; i < 100 && field("defer_pending") != 0; i++)
        sched_dequeue();
    EXPECT_EQ(field("defer_pending"), 0);
    ASSERT_EQ(on_main.size(), 1u);
    EXPECT_TRUE(on_main[0]);
    EXPECT_EQ(take(), std::vector<double>{6});
    // On the main thread itself the output is not deferred.
    set_field("automation_value", 7);
    tick(true, kBase + 10);
    EXPECT_EQ(take(), std::vector<double>{7});
    EXPECT_EQ(field("defer_pending"), 0);
}

// "Immediate" values skip the limit and do not tell the owner.
TEST_F(ParamOutput, ImmediateOutputStoresWithoutTellingTheOwner)
{
    object_attr_setfloat(p, S("parameter_speedlim"), 1000);
    set_field("immediate", 1);
    set_field("automation_value", 33);
    tick(true, kBase);
    set_field("immediate", 0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(field("lval"), 33);
    EXPECT_EQ(field("last_real_value"), 33);
}

// The owner told its value reacts by setting "valueof" again (state 3) and
// by asking for conversions: the echo starts nothing and a conversion there
// answers -1 with the converted value.
std::vector<long> g_states;
double g_converted = 0;
long g_conversion = 0;

void react(Owner *x)
{
    object *p = nullptr;
    object_obex_lookup(x, S("_parameter"), &p);
    g_states.push_back((long)param_object_outputprobe(p, "state", 0, 0));
    object_attr_setfloat(x, S("valueof"), x->value + 1);
    double norm = 0.5;
    g_conversion = object_parameter_value_set(&x->ob, 0, &norm, &g_converted, 0);
}

TEST_F(ParamOutput, TheOwnersReactionWhileBeingToldIsNoNewCycle)
{
    object_attr_setfloat(p, S("parameter_exponent"), 2);
    object_attr_setfloat(p, S("parameter_mmax"), 100);
    object_attr_setlong(p, S("parameter_type"), 0);
    x->reaction = react;
    g_states.clear();
    set_field("automation_value", 50);
    tick(true, kBase);
    x->reaction = nullptr;
    EXPECT_EQ(take(), std::vector<double>{25});
    EXPECT_EQ(g_states, std::vector<long>{3});
    EXPECT_EQ(g_conversion, -1);
    EXPECT_DOUBLE_EQ(g_converted, 25);
    EXPECT_EQ(param_object_outputprobe(p, "state", 0, 0), 0) << "every state is closed again";
}

// What the owner sees of its thread's event contexts while it is told: the
// objects of the contexts above the outermost, and the outermost.
struct SeenContexts {
    std::vector<object *> above;
    t_eventcontext *outermost;
};
std::vector<SeenContexts> g_seen;

void look_at_contexts(Owner *)
{
    SeenContexts seen{{}, nullptr};
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous) {
        if (!c->previous)
            seen.outermost = c;
        else
            seen.above.push_back(c->object);
    }
    g_seen.push_back(seen);
}

TEST_F(ParamOutput, TheSettingStateSitsOnTheThreadsContextsAndLeavesThemAsTheyWere)
{
    object_attr_setfloat(p, S("parameter_speedlim"), 0);
    t_eventcontext *outer = eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, 0, &x->ob);
    ASSERT_TRUE(outer);
    x->reaction = look_at_contexts;
    g_seen.clear();
    for (int i = 1; i <= 3; i++) {
        set_field("automation_value", 10 * i);
        tick(true, kBase + i);
    }
    x->reaction = nullptr;
    EXPECT_EQ(take(), (std::vector<double>{10, 20, 30}));
    ASSERT_EQ(g_seen.size(), 3u);
    for (const SeenContexts &c : g_seen) {
        EXPECT_EQ(c.outermost, outer);
        ASSERT_FALSE(c.above.empty());
        for (object *o : c.above)
            EXPECT_EQ(o, p) << "the owner is told on the parameter's behalf";
    }
    EXPECT_EQ(eventcontext_get(), outer) << "every state is closed again";
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
}

TEST_F(ParamOutput, ValueGetReadsBySourceAndRepresentation)
{
    object_attr_setfloat(p, S("parameter_mmax"), 200);
    object_attr_setfloat(p, S("parameter_exponent"), 2);
    set_field("lval", 50);
    set_field("automation_value", 100);
    struct Case {
        long which, representation;
        double out;
    } cases[] = {
        {0, 0, 0.25}, {0, 1, 50}, {0, 2, 12.5}, {1, 0, 0.5}, {1, 1, 100}, {2, 0, -7},
    };
    for (const Case &c : cases) {
        double out = -7;
        EXPECT_EQ(object_parameter_value_get(&x->ob, c.which, c.representation, &out), 0);
        EXPECT_DOUBLE_EQ(out, c.out) << c.which << " " << c.representation;
    }
    // Without a parameter the answer is 0.
    double out = -7;
    object *plain = (object *)object_alloc(owner_class());
    object_parameter_value_get(plain, 0, 1, &out);
    EXPECT_EQ(out, 0);
    object_free(plain);
}

TEST_F(ParamOutput, BlobAndFileTakeNoNormalisedPosition)
{
    for (long type : {3L, 4L}) {
        object_attr_setlong(p, S("parameter_type"), type);
        for (long kind : {0L, 3L}) {
            double norm = 0.5, real = 9;
            EXPECT_EQ(object_parameter_value_set(&x->ob, kind, &norm, &real, 0), -1);
            EXPECT_EQ(real, 9) << "nothing changes";
        }
        double norm = 0.5, real = 0;
        x->value = 12;
        EXPECT_EQ(object_parameter_value_set(&x->ob, 2, &norm, &real, 0), 0);
        EXPECT_EQ(norm, 0);
        EXPECT_EQ(field("immediate"), 0) << "flags are cleared at every return";
    }
    double norm = 0, real = 0;
    EXPECT_EQ(object_parameter_value_set(&x->ob, 9, &norm, &real, 0), 0) << "unknown kind";
}

// Only stored kinds keep their last value atoms: value types when "Stored
// Only", Blob unless hidden, File outside the host unless hidden.
TEST_F(ParamOutput, OnlyStoredKindsKeepABlobValue)
{
    struct Case {
        long type, invisible;
        bool stored;
    } cases[] = {
        {0, 0, false}, {0, 1, true},  {0, 2, false}, {1, 1, true},  {2, 1, true},
        {3, 1, true},  {3, 2, false}, {4, 1, true},  {4, 2, false},
    };
    for (const Case &c : cases) {
        object_attr_setlong(p, S("parameter_type"), c.type);
        set_field("invisible", c.invisible);
        EXPECT_EQ(param_object_outputprobe(p, "stored", 0, 0) != 0, c.stored)
            << c.type << " " << c.invisible;
    }
    // A Stored Only value set by the owner is kept; an automated one is not.
    object_attr_setlong(p, S("parameter_type"), 0);
    for (long invisible : {1L, 0L}) {
        object_attr_setlong(p, S("parameter_invisible"), invisible);
        double before = param_object_outputprobe(p, "blobsize", 0, 0);
        object_attr_setfloat(x, S("valueof"), 42);
        EXPECT_EQ(param_object_outputprobe(p, "blobsize", 0, 0), invisible ? 1 : before);
    }
}

// Int and Enum values read through "valueof" are whole numbers.
TEST_F(ParamOutput, ValueofReadsTheOwnersValue)
{
    x->value = 12.7;
    struct Case {
        long type;
        double out;
    } cases[] = {{0, 12.7}, {1, 12}, {2, 1}};
    atom items[2];
    atom_setsym(items, S("a"));
    atom_setsym(items + 1, S("b"));
    for (const Case &c : cases) {
        object_attr_setlong(p, S("parameter_type"), c.type);
        if (c.type == 2) {
            object_attr_setvalueof(p, S("parameter_enum"), 2, items);
            x->value = 1.6;
        }
        EXPECT_DOUBLE_EQ(object_attr_getfloat(x, S("valueof")), c.out) << c.type;
    }
}

// Values set on two threads at once: each one reaches the owner exactly
// once, none is lost and none is output in another's place.
TEST(ParamThreads, ValuesSetOnTwoThreadsAtOnceReachTheOwnerOnceEach)
{
    std::mutex lock;
    std::vector<double> told;
    std::vector<bool> on_main;
    t_scheduler *sched = scheduler_new();
    scheduler_uselogicaltime(sched);
    scheduler_settime(sched, kBase);
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [0.0, 0.0, 100.0, 100.0], "boxes": [], "lines": []}})");
    ASSERT_TRUE(patcher);
    auto *x = (Owner *)object_alloc(owner_class());
    x->lock = &lock;
    x->told = &told;
    x->on_main = &on_main;
    object_obex_store(x, S("#S"), (object *)sched);
    object_obex_store(x, S("#P"), patcher);
    object_attr_setlong(x, S("parameter_enable"), 1);
    object *p = nullptr;
    object_obex_lookup(x, S("_parameter"), &p);
    ASSERT_TRUE(p);
    object_attr_setlong(p, S("parameter_type"), 0);
    object_attr_setfloat(p, S("parameter_mmax"), 10000);
    object_attr_setfloat(p, S("parameter_speedlim"), 0);
    // Registration runs from the main queue.
    for (int i = 0; i < 100 && !object_parameter_is_initialized(&x->ob); i++)
        sched_dequeue();
    ASSERT_TRUE(object_parameter_is_initialized(&x->ob));
    param_object_fieldprobe(p, "index", -1);
    told.clear();

    constexpr int kEach = 300;
    auto setter = [&](int first) {
        for (int i = 0; i < kEach; i++) {
            atom v;
            atom_setfloat(&v, first + i);
            object_parameter_value_setvalueof(&x->ob, 1, &v, 0);
        }
    };
    std::thread a(setter, 1), b(setter, 1 + kEach);
    a.join();
    b.join();
    std::vector<double> expected;
    for (int i = 1; i <= 2 * kEach; i++)
        expected.push_back(i);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, expected);
    object_free(x);
    // The hub goes before its patcher, outside the patcher's own table, whose
    // release would otherwise free it under that table's lock.
    object *hub = nullptr;
    if (object_obex_lookup(patcher, S("_parameter_hub"), &hub) == 0 && hub) {
        object_obex_chuck(patcher, S("_parameter_hub"));
        object_free(hub);
    }
    object_free(patcher);
    object_free(sched);
}

}  // namespace
