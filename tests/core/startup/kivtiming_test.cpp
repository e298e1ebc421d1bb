// The timing messages of the "kiv" receiver: the bounds they keep and the
// overdrive lock.

#include "core/startup/kiv_receiver.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"
#include "support/fresh_process.h"

using namespace kivtest;

// Runs in a fresh process: it needs the scheduler's intervals and throttles at
// their start-up values, which other tests change.
TEST_F(KivReceiver, TimingMessagesKeepTheirBounds)
{
    kivtest::in_fresh_process([&] {
        EXPECT_EQ(ask("getslop"), "float 25");
        EXPECT_EQ(ask("getpollthrottle"), "int 20");
        EXPECT_EQ(ask("getqueuethrottle"), "int 10");
        EXPECT_EQ(ask("geteventinterval"), "int 2");

        struct Case {
            const char *set;
            atom value;
            const char *get;
            const char *after;
        } cases[] = {
            {"setslop", F(0.5), "getslop", "float 25"},
            {"setslop", F(1), "getslop", "float 1"},
            {"setslop", F(40), "getslop", "float 40"},
            {"setslop", F(1e30), "getslop", "float 60000"},
            {"setslop", F(40), "getslop", "float 40"},
            {"setpollthrottle", L(0), "getpollthrottle", "int 20"},
            {"setpollthrottle", L(1), "getpollthrottle", "int 1"},
            {"setqueuethrottle", L(-4), "getqueuethrottle", "int 10"},
            {"setqueuethrottle", L(50), "getqueuethrottle", "int 50"},
            {"setsysqelemthrottle", L(0), "getsysqelemthrottle", nullptr},
            {"seteventinterval", L(-3), "geteventinterval", "int 2"},
            {"seteventinterval", L(7), "geteventinterval", "int 7"},
            {"interval", F(25), "sendinterval", nullptr},
            {"interval", F(20.5), "sendinterval", nullptr},
            {"interval", F(0.5), "sendinterval", nullptr},
            {"interval", F(20), "sendinterval", "float 20"},
            {"interval", F(1), "sendinterval", "float 1"},
            {"refreshrate", F(60), "getrefreshrate", "float 60"},
            {"refreshrate", F(0), "getrefreshrate", "float 60"},
            {"enablerefresh", L(0), "getenablerefresh", "int 0"},
            {"enablerefresh", L(5), "getenablerefresh", "int 1"},
        };
        for (const Case &c : cases) {
            std::string before = ask(c.get);
            send(c.set, {c.value});
            SCOPED_TRACE(std::string(c.set) + " then " + c.get);
            EXPECT_EQ(ask(c.get), c.after ? std::string(c.after) : before);
        }
    });
}

TEST_F(KivReceiver, OverdriveLocksNestAndNeverWrap)
{
    auto lock = [](long v) { object_method(kiv(), gensym("lockoverdrive"), (void *)v); };
    auto unlock = [](long v) { object_method(kiv(), gensym("unlockoverdrive"), (void *)v); };
    send("preempt", {L(0)});
    EXPECT_EQ(ask("checkpreempt"), "int 0");

    // An unlock with no lock open changes nothing, and a later lock and
    // unlock pair still puts the flag back.
    unlock(1);
    EXPECT_EQ(ask("checkpreempt"), "int 0");
    lock(1);
    EXPECT_EQ(ask("checkpreempt"), "int 1");
    unlock(1);
    EXPECT_EQ(ask("checkpreempt"), "int 0");

    // Nested: the inner lock asking for "off" keeps overdrive on; the last
    // unlock restores what the first lock found.
    lock(1);
    lock(0);
    EXPECT_EQ(ask("checkpreempt"), "int 1");
    unlock(0);
    unlock(0);
    EXPECT_EQ(ask("checkpreempt"), "int 0");

    // Far more locks than the count holds: the matching unlocks end at the
    // saved flag rather than wrapping to a count that never returns to 0.
    for (int i = 0; i < 300; i++)
        lock(1);
    for (int i = 0; i < 300; i++)
        unlock(1);
    EXPECT_EQ(ask("checkpreempt"), "int 0");
    send("preempt", {L(0)});
}

// The "refreshrate" message sets the preference of that name (an interval in
// ms), which the preferences file keeps across runs.
TEST_F(KivReceiver, RefreshRateIsThePreference)
{
    auto interval = [] {
        long count = 0;
        atom *value = nullptr;
        double ms = -1;
        if (preferences_getatoms("refreshrate", &count, &value) == 0 && count > 0)
            ms = atom_getfloat(value);
        sysmem_freeptr(value);
        return ms;
    };
    send("refreshrate", {F(50)});
    EXPECT_DOUBLE_EQ(interval(), 20.0);
    atom ms = F(10);
    ASSERT_EQ(preferences_setatoms("refreshrate", 1, &ms), 0);
    EXPECT_EQ(ask("getrefreshrate"), "float 100");
    send("refreshrate", {F(30)});
}
