// Values between the device patcher and its host: host automation values
// clipped, applied at once or ramped over ticks, one touched entry per
// parameter; changes the patch makes written to the host's parameter buffer
// as 40-byte little-endian events; gestures; device state; focus and device
// selection relayed to the host's device.

#include "parameter/host_fixture.h"

#include "kiv/defer.h"
#include "kiv/parameter.h"
#include "kiv/registry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace {

using namespace hosttest;

class Automation : public DeviceTest
{
protected:
    std::vector<fakehost::BufferWrite> &writes() { return *pi->buffer->writes; }
    // Runs the tree's scheduler up to t on a thread of its own, as a separate
    // scheduler runs, and waits for it.
    void run_to(double t)
    {
        std::thread runner([&] { scheduler_run(sched, t); });
        runner.join();
    }
};

using Bytes = std::array<unsigned char, 40>;

// The record for time 1.5, index 2 and value 0.25, spelled out byte by byte.
TEST_F(Automation, APatchChangeReachesTheParameterBufferAsAFortyByteEvent)
{
    pi->audio->schedtime = 1.5;
    add_box({"a", 0, 0, {F(0), F(100)}, 1});
    add_box({"b", 0, 0, {F(0), F(100)}, 2});
    object *c = add_box({"c", 0, 0, {F(0), F(1)}, 3});
    register_params();
    ASSERT_EQ(count(), 3);
    writes().clear();
    set_value(owners[2], {F(0.25)});
    ASSERT_EQ(attrf(c, "parameter_automation_value"), 0.25);
    ASSERT_EQ(writes().size(), 1u);
    const Bytes expected = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // 1.5
                            0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // index 2
                            0x00, 0x00, 0x80, 0x3E,                          // 0.25f
                            0x00, 0x00, 0x00, 0x00,                          // padding
                            0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(writes()[0].bytes, expected);
    EXPECT_EQ(writes()[0].a, 1);
    EXPECT_EQ(writes()[0].b, 1);
}

TEST_F(Automation, WithoutAudioBufferTheEventTimeIsZeroAndAFullBufferLosesTheEvent)
{
    TearDown();
    open_device("kitf_device", 1, false);
    object *a = add_box({"a", 0, 0, {F(0), F(100)}});
    register_params();
    ASSERT_EQ(count(), 1);
    writes().clear();
    set_value(owners[0], {F(40)});
    ASSERT_EQ(writes().size(), 1u);
    fakehost::Event e = fakehost::decode(writes()[0].bytes);
    EXPECT_EQ(e.time, 0);
    EXPECT_EQ(e.index, 0);
    EXPECT_EQ(e.value, 40.0f);
    EXPECT_TRUE(e.padding_and_tail_zero);
    // Full: the event is lost, the value is not.
    at(kNow + 10);
    set_value(owners[0], {F(60)});
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_EQ(attrf(a, "parameter_automation_value"), 60);
}

TEST_F(Automation, GesturesAreEventsOfIndex999999ForTarskDevicesOnly)
{
    struct Case {
        const char *kind;  // null: no host at all
        size_t events;
    };
    for (const Case &c : {Case{"kitf_device", 2}, Case{"tarskowner", 2},
                          Case{"kivtilde_plugdevice", 0}, Case{nullptr, 0}}) {
        SCOPED_TRACE(c.kind ? c.kind : "no host");
        TearDown();
        open_device(c.kind);
        add_box({"a", 0, 0});
        register_params();
        EXPECT_EQ(call("begingesture"), 0);
        EXPECT_EQ(call("endgesture"), 0);
        if (!pi)
            continue;
        ASSERT_EQ(writes().size(), c.events);
        if (c.events) {
            fakehost::Event begin = fakehost::decode(writes()[0].bytes);
            fakehost::Event end = fakehost::decode(writes()[1].bytes);
            EXPECT_EQ(begin.index, 999999);
            EXPECT_EQ(begin.value, 1.0f);
            EXPECT_EQ(end.index, 999999);
            EXPECT_EQ(end.value, 0.0f);
            EXPECT_TRUE(begin.padding_and_tail_zero && end.padding_and_tail_zero);
        }
    }
}

// A value set from outside the parameter's own setting starts the host's
// gesture on the main thread, for Tarsk devices only.
TEST_F(Automation, AValueSetFromOutsideBeginsTheDevicesGesture)
{
    for (const char *kind : {"kitf_device", "kivtilde_plugdevice"}) {
        SCOPED_TRACE(kind);
        TearDown();
        open_device(kind);
        add_box({"a", 0, 0, {F(0), F(100)}});
        register_params();
        ASSERT_EQ(count(), 1);
        double normalised = 0, real = 30;
        object_parameter_value_set(owners[0], 1, &normalised, &real, 0);
        sched_dequeue();
        EXPECT_EQ(fakehost::count(device, "begingesture"),
                  std::string(kind) == "kitf_device" ? 1 : 0);
        EXPECT_EQ(value(owners[0]), 30);
    }
}

TEST_F(Automation, HostValuesAreClippedAndAppliedAtOnceWithoutRamp)
{
    object *a = add_box({"a", 0, 0, {F(0), F(100)}});
    register_params();
    ASSERT_EQ(count(), 1);
    writes().clear();
    EXPECT_EQ(call("setautomationvalue", 0L, 150.0, kNow, 0.0, 0.0), 0);
    EXPECT_EQ(attrf(a, "parameter_automation_value"), 100);
    EXPECT_EQ(value(owners[0]), 100);
    float host = 0;
    EXPECT_EQ(call("getparamvalue", 0L, &host), 0);
    EXPECT_EQ(host, 100.0f);
    // The host's own value goes back to no buffer.
    EXPECT_TRUE(writes().empty());
    at(kNow + 10);
    EXPECT_EQ(call("setautomationvalue", 0L, -20.0, kNow + 10, 0.0, 0.0), 0);
    EXPECT_EQ(value(owners[0]), 0);
    // Out of range indices are ignored.
    at(kNow + 20);
    EXPECT_EQ(call("setautomationvalue", 1L, 50.0, kNow + 20, 0.0, 0.0), 0);
    EXPECT_EQ(call("setautomationvalue", -1L, 50.0, kNow + 20, 0.0, 0.0), 0);
    EXPECT_EQ(value(owners[0]), 0);
}

TEST_F(Automation, ARampIsAppliedOverTheFollowingTicksAndEachParameterIsTouchedOnce)
{
    add_box({"a", 0, 0, {F(0), F(100)}});
    register_params();
    ASSERT_EQ(count(), 1);
    call("setautomationvalue", 0L, 0.0, kNow, 0.0, 0.0);
    ASSERT_EQ(value(owners[0]), 0);
    call("setautomationvalue", 0L, 60.0, kNow, 100.0, 0.0);
    call("setautomationvalue", 0L, 80.0, kNow, 100.0, 0.0);
    EXPECT_EQ(param_hub_hostprobe(hub, "touched"), 1);
    EXPECT_EQ(value(owners[0]), 0);  // nothing yet: the ramp starts at the tick
    at(kNow + 25);
    EXPECT_EQ(call("tick"), 0);
    EXPECT_NEAR(value(owners[0]), 20, 1e-9);
    EXPECT_EQ(param_hub_hostprobe(hub, "touched"), 1);  // still ramping
    at(kNow + 200);
    call("tick");
    EXPECT_NEAR(value(owners[0]), 80, 1e-9);
    EXPECT_EQ(param_hub_hostprobe(hub, "touched"), 0);
}

// A patch's changes within a 50 ms update limit: the first reaches the owner
// at once, the two 10 and 20 ms later wait for the limit's clock, which hands
// the owner the latest of them once, 50 ms after the first; the host's
// buffer takes each change as it comes. A parameter the host does not number
// waits the same way.
TEST_F(Automation, ChangesWithinTheUpdateLimitReachTheOwnerOnceAndTheHostEachTime)
{
    for (bool numbered : {true, false}) {
        SCOPED_TRACE(numbered ? "numbered" : "not numbered");
        TearDown();
        open_device("kitf_device");
        object *a = add_box({"a", 0, 0, {F(0), F(100)}});
        register_params();
        ASSERT_EQ(count(), 1);
        if (!numbered)
            param_object_fieldprobe(a, "index", -1);
        object_attr_setfloat(a, S("parameter_speedlim"), 50);
        fakehost::Listener *heard = fakehost::listen_to(a);
        void *lval = object_attr_get(a, S("parameter_lval"));
        auto outputs = [&] { return std::count(heard->data->begin(), heard->data->end(), lval); };
        writes().clear();
        const double start = kNow + 100;
        for (double t : {0.0, 10.0, 20.0}) {
            at(start + t);
            set_value(owners[0], {F(t + 1)});
            EXPECT_EQ(attrf(a, "parameter_automation_value"), t + 1);
        }
        EXPECT_EQ(value(owners[0]), 1);
        EXPECT_EQ(outputs(), 1);
        EXPECT_EQ(writes().size(), numbered ? 3u : 0u);
        EXPECT_EQ(param_hub_hostprobe(hub, "touched"), numbered ? 1 : 0);
        run_to(start + 49);
        EXPECT_EQ(value(owners[0]), 1);
        run_to(start + 50);
        EXPECT_EQ(value(owners[0]), 21);
        EXPECT_EQ(attrf(a, "parameter_lval"), 21);
        run_to(start + 200);
        EXPECT_EQ(outputs(), 2);
        object_free(heard);
    }
}

TEST_F(Automation, ModulationIsNotClippedBeforeTheOutputCombinesIt)
{
    object *a = add_box({"a", 0, 0, {F(0), F(100)}});
    object_attr_setlong(a, S("parameter_modmode"), 4);  // absolute
    register_params();
    ASSERT_EQ(count(), 1);
    call("setautomationvalue", 0L, 50.0, kNow, 0.0, 0.0);
    at(kNow + 10);
    call("setmodulationvalue", 0L, 500.0, kNow + 10, 0.0, 0.0);
    EXPECT_EQ(attrf(a, "parameter_modulation_value"), 500);
    EXPECT_EQ(value(owners[0]), 100);
    at(kNow + 20);
    call("setmodulationvalue", 0L, -20.0, kNow + 20, 0.0, 0.0);
    EXPECT_EQ(value(owners[0]), 30);
}

TEST_F(Automation, DeviceStateChangesBitsAndAsksTheDevice)
{
    object *a = add_box({"a", 0, 0});
    register_params();
    ASSERT_EQ(count(), 1);
    fakehost::Listener *l = fakehost::listen_to(a);
    EXPECT_EQ(call("devicestate", 0x5L, 1L), 0);
    // Bits already as asked: nobody hears of it.
    EXPECT_EQ(call("devicestate", 0x4L, 1L), 0);
    EXPECT_EQ(call("devicestate", 0x8L, 0L), 0);
    ASSERT_EQ(*l->heard, std::vector<std::string>{"devicestatechanged"});
    EXPECT_EQ((uintptr_t)l->data->front(), 0x5u);
    object_detach_byptr(l, a);
    object_free(l);
    device->devicestate = 0x30;
    EXPECT_EQ(call("getdevicestate"), 0x30);
    EXPECT_EQ(fakehost::count(device, "getdevicestate"), 1);

    TearDown();
    open_device(nullptr);
    add_box({"a", 0, 0});
    register_params();
    call("devicestate", 0x5L, 1L);
    call("devicestate", 0x6L, 1L);
    EXPECT_EQ(call("getdevicestate"), 0x7);
    call("devicestate", 0x3L, 0L);
    EXPECT_EQ(call("getdevicestate"), 0x4);
}

TEST_F(Automation, FocusMovesBetweenParametersAndTheDeviceHearsWhich)
{
    object *a = add_box({"a", 0, 0, {}, 1});
    object *b = add_box({"b", 0, 0, {}, 2});
    object *stored = add_box({"stored", 0, 1, {}, 3});
    register_params();
    ASSERT_EQ(count(), 2);
    device->received->clear();
    call("wantsfocus", b);
    EXPECT_EQ(attrl(b, "parameter_focus"), 1);
    call("wantsfocus", a);
    EXPECT_EQ(attrl(a, "parameter_focus"), 1);
    EXPECT_EQ(attrl(b, "parameter_focus"), 0);
    call("wantsfocus", stored);
    EXPECT_EQ(attrl(a, "parameter_focus"), 0);
    EXPECT_EQ(attrl(stored, "parameter_focus"), 1);
    ASSERT_EQ(fakehost::names(device),
              (std::vector<std::string>{"focus", "focus", "deviceselected"}));
    EXPECT_EQ(atom_getlong(&(*device->received)[0].args[0]), 1);
    EXPECT_EQ(atom_getlong(&(*device->received)[1].args[0]), 0);
    call("unselectdevice");
    EXPECT_EQ(attrl(stored, "parameter_focus"), 0);

    // A click on a box whose object does not take the focus itself, or on
    // nothing, takes it away and selects the device.
    call("wantsfocus", a);
    device->received->clear();
    object *box = kivtest::make_box(
        patcher, R"({"box":{"kivclass":"kivtest.node","patching_rect":[90,10,20,20]}})");
    call("boxclicked", box);
    EXPECT_EQ(attrl(a, "parameter_focus"), 0);
    call("wantsfocus", a);
    call("boxclicked", (object *)nullptr);
    EXPECT_EQ(attrl(a, "parameter_focus"), 0);
    EXPECT_EQ(fakehost::count(device, "deviceselected"), 2);
}

}  // namespace
