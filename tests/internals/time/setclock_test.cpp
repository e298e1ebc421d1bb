// User clocks: kernel clocks scheduled on a setclock fire when its own time
// reaches their due time, in the order they were set; later boxes of a name
// follow the first and take over when it goes; a setclock chained to one
// that is freed goes back to the scheduler instead of using freed memory.

#include "internals/ctl_harness.h"
#include "kiv/clock.h"
#include "kiv/setclock.h"
#include "kiv/method.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

// Clocks whose task records the setclock's time as it fires.
struct Fired {
    // Copied from the Timer, so a record stays readable after its timer has been deleted.
    std::string tag;
    // The setclock's time read while the task runs. It can be earlier than the value that
    // triggered the firing: a jump to 150 runs a task due at 100 with 100 here.
    double seen;
};
// Firings in the order they happened. It is shared by the whole file, so SetUp empties it before
// each test.
std::vector<Fired> g_fired;
// Read by timer_task without a null check, so a test whose timers can fire sets it first. The
// double-click test leaves it null because its setclock is in pass mode and is sent no value, so
// nothing comes due.
t_setclock *g_watched;

// The object a clock hands to timer_task. Its address must not change while the clock exists.
struct Timer {
    std::string tag;
    t_clock *clock;
};
void timer_task(Timer *t) { g_fired.push_back({t->tag, setclock_fgettime(g_watched)}); }

// Owns the timers of one test. It holds pointers, so growth of the vector never moves a Timer that
// a clock refers to. Tests declare it after their setclock box, so the clocks are freed while that
// box still exists.
struct Timers {
    std::vector<Timer *> all;
    Timer *make(const std::string &tag)
    {
        // The timer exists before its clock because clock_new needs its address, hence the null
        // that the next line replaces.
        Timer *t = new Timer{tag, nullptr};
        t->clock = clock_new(t, ctltest::fn(timer_task));
        all.push_back(t);
        return t;
    }
    ~Timers()
    {
        for (Timer *t : all) {
            // The clock goes first, as it still refers to the timer deleted next.
            clock_free(t->clock);
            delete t;
        }
    }
};

// Polls the global scheduler at a time far ahead of real time, so the timer
// thread never gets there first; the scheduler's time is moved there first,
// before anything of the test waits on it.
struct GlobalTime {
    // The scheduler time reached so far, in milliseconds. run_to continues from here.
    double base;
    GlobalTime()
    {
        base = clock_gettime_ms() + 1e6;
        sched_takepoll(1, &base);
    }
    // Advances by ms from base rather than to an absolute time: run_to(180) followed by run_to(40)
    // ends 220 ms on. Time moves in steps of 5 ms, both ends included, and the callers pass
    // multiples of 5 so that the last poll reaches the new base.
    void run_to(double ms)
    {
        for (double t = base; t <= base + ms; t += 5.0) {
            // The poll takes a pointer, so it gets a copy and the loop's own count stays
            // independent of it.
            double at = t;
            sched_takepoll(1, &at);
        }
        base += ms;
    }
};

class Setclock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_fired.clear();
        g_watched = nullptr;
    }
    // The number keeps names apart within a test. It starts again at 1 for each test, since every
    // test gets a new fixture, so the stems differ from test to test.
    std::string name(const char *stem) { return std::string(stem) + std::to_string(++serial_); }
    int serial_ = 0;
};

TEST_F(Setclock, PassModeFiresOnArrivingValuesInSetOrder)
{
    std::string n = name("pass");
    Box sc("setclock", n + " pass");
    ASSERT_TRUE(sc);
    g_watched = (t_setclock *)sc.x;
    Timers timers;
    setclock_fdelay(g_watched, timers.make("a")->clock, 100);
    setclock_fdelay(g_watched, timers.make("b")->clock, 100);
    // Set last but due first, which shows that due time decides before the order of setting does.
    setclock_delay(g_watched, timers.make("early")->clock, 40);

    send(sc.x, "50");
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].tag, "early");
    EXPECT_EQ(g_fired[0].seen, 40.0) << "a task sees its own due time";
    // Just short of 100, so neither a nor b may fire yet.
    send(sc.x, "99.5");
    EXPECT_EQ(g_fired.size(), 1u);
    // Jumps past 100. Both tasks still see 100, and only afterwards does the time stand at 150.
    send(sc.x, "150");
    ASSERT_EQ(g_fired.size(), 3u);
    EXPECT_EQ(g_fired[1].tag, "a");
    EXPECT_EQ(g_fired[2].tag, "b");
    EXPECT_EQ(g_fired[2].seen, 100.0);
    EXPECT_EQ(setclock_fgettime(g_watched), 150.0);
    EXPECT_EQ(setclock_gettime(g_watched), 150);

    // Unset from the setclock's queue, by either call.
    Timer *t = timers.make("unset");
    // The time is 150, so each of these is due at 160 and the later 1000 would fire any that was
    // left in the queue.
    setclock_fdelay(g_watched, t->clock, 10);
    setclock_unset(g_watched, t->clock);
    setclock_fdelay(g_watched, t->clock, 10);
    clock_unset(t->clock);
    send(sc.x, "1000");
    EXPECT_EQ(g_fired.size(), 3u);

    Capture cap;
    cap.watch(sc.x);
    // An empty message makes the box send out its current time.
    send(sc.x, "");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"float 1000"});
}

TEST_F(Setclock, AddModeAddsAndSetPlacesTheTime)
{
    Box sc("setclock", name("add") + " add");
    ASSERT_TRUE(sc);
    Capture cap;
    cap.watch(sc.x);
    send(sc.x, "10");
    send(sc.x, "5");
    send(sc.x, "");
    // Replaces the sum of 15; adding would have given 17.
    send(sc.x, "set 2");
    send(sc.x, "");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"float 15", "float 2"}));
}

TEST_F(Setclock, ShadowsFollowTheFirstBoxAndTakeOverWhenItGoes)
{
    std::string n = name("shared");
    // On the heap so that it can be freed mid-test while its shadows live on.
    Box *first = new Box("setclock", n);
    Box second("setclock", n + " pass");
    Box third("setclock", n + " add");
    ASSERT_TRUE(*first && second && third);
    EXPECT_EQ(gensym(n.c_str())->thing, first->x);

    Capture cap;
    cap.watch(second.x, 0, "second");
    cap.watch(third.x, 0, "third");
    send(second.x, "30");  // handled by the first box
    send(second.x, "");
    send(third.x, "");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"second: float 30", "third: float 30"}));

    delete first;
    // The newest shadow becomes the master, set up from its own mode.
    EXPECT_EQ(gensym(n.c_str())->thing, third.x);
    // Two fours giving 8 show the add mode of the third box, as pass would give 4. They also show
    // a start from zero, as the old time of 30 would give 38.
    send(second.x, "4");
    send(second.x, "4");
    send(second.x, "");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"second: float 8"});
}

TEST_F(Setclock, CreationErrorsAreReported)
{
    std::string taken = name("taken");
    Box other("setclock", name("owner"));
    Box plain("int", "");
    gensym(taken.c_str())->thing = plain.x;  // bound to something else
    {
        kivtest::ConsoleCapture console;
        // A number in place of a name is the one case here where no box is made. The later errors
        // still leave a usable box.
        Box none("setclock", "5");
        EXPECT_FALSE(none);
        Box bogus("setclock", name("m") + " bogus");
        EXPECT_TRUE(bogus);
        Capture cap;
        cap.watch(bogus.x);
        send(bogus.x, "");
        EXPECT_TRUE(cap.take().empty()) << "no mode: nothing to report";
        Box used("setclock", taken);
        EXPECT_TRUE(used);
        send(other.x, "clock nosuchsetclock");
        EXPECT_EQ(console.texts(CONSOLE_ERROR),
                  (std::vector<std::string>{"setclock: bad arguments", "setclock: no mode bogus",
                                            taken + " in use", "nosuchsetclock not a setclock"}));
    }
    // The symbol outlives the test but plain does not, so the binding is removed before plain is
    // freed.
    gensym(taken.c_str())->thing = nullptr;
}

TEST_F(Setclock, ExternalModeStaysAtZero)
{
    Box sc("setclock", name("ext") + " ext");
    ASSERT_TRUE(sc);
    // Made after the box here, so even the large first jump of the scheduler passes while the box
    // exists and must leave it at zero.
    GlobalTime g;
    g.run_to(50);
    Capture cap;
    cap.watch(sc.x);
    send(sc.x, "12");
    send(sc.x, "");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"float 0"});
}

TEST_F(Setclock, MulModeWithFactorTwoRunsAtHalfSpeed)
{
    // Comes before the box, so the jump is not counted as time that passed for the setclock.
    GlobalTime g;
    Box sc("setclock", name("mul") + " mul 2");
    ASSERT_TRUE(sc);
    g_watched = (t_setclock *)sc.x;
    Timers timers;
    setclock_fdelay(g_watched, timers.make("later")->clock, 100);
    g.run_to(180);
    EXPECT_TRUE(g_fired.empty()) << "180 ms of the scheduler are 90 of the setclock";
    // 220 ms in total are 110 of the setclock, past the 100 the timer waits for.
    g.run_to(40);
    ASSERT_EQ(g_fired.size(), 1u);
}

TEST_F(Setclock, FreeingAChainTargetSendsItsFollowersBackToTheScheduler)
{
    GlobalTime g;
    std::string target = name("target");
    Box *chain = new Box("setclock", target + " pass");
    Box follower("setclock", name("follower") + " mul 1");
    ASSERT_TRUE(*chain && follower);
    // Once chained, the follower takes its time from a pass box that is sent no value, so the
    // first report is of a time standing still.
    send(follower.x, "clock " + target);
    Capture cap;
    cap.watch(follower.x);
    send(follower.x, "");
    delete chain;
    g.run_to(100);  // the follower's update clock must not use the freed box
    send(follower.x, "");
    std::vector<std::string> seen = cap.take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], seen[1]) << "its time moves with the scheduler again";
}

TEST_F(Setclock, InterpModeMovesTowardTheNextValueAndStopsShortOfIt)
{
    GlobalTime g;
    Box sc("setclock", name("interp") + " interp");
    ASSERT_TRUE(sc);
    g_watched = (t_setclock *)sc.x;
    Capture cap;
    cap.watch(sc.x);
    // Returns the last reported time, or -1 if nothing came out. The 6 skips the characters of
    // "float ".
    auto now = [&] {
        send(sc.x, "");
        std::vector<std::string> seen = cap.take();
        return seen.empty() ? -1.0 : std::stod(seen.back().substr(6));
    };
    send(sc.x, "100");
    g.run_to(100);
    // The second value arrives 100 ms after the first and settles the rate. The time stands at 100
    // and heads for 200.
    send(sc.x, "100");  // steps of 100 every 100 ms from here on
    EXPECT_EQ(now(), 100.0);
    Timers timers;
    setclock_fdelay(g_watched, timers.make("mid")->clock, 50);
    g.run_to(50);
    double halfway = now();
    EXPECT_GT(halfway, 130.0);
    EXPECT_LT(halfway, 170.0);
    EXPECT_EQ(g_fired.size(), 1u) << "due at 150";
    // 200 ms have now passed since the last value. At the same rate the time would be 300, but it
    // waits at 199 until the next value completes the step to 200.
    g.run_to(150);
    EXPECT_EQ(now(), 199.0) << "one unit short of the step until the next value";
    send(sc.x, "100");
    EXPECT_EQ(now(), 200.0);
}

TEST_F(Setclock, DoubleClickPostsTheQueue)
{
    std::string n = name("listed");
    Box sc("setclock", n + " pass");
    ASSERT_TRUE(sc);
    Timers timers;
    setclock_fdelay((t_setclock *)sc.x, timers.make("a")->clock, 12.5);
    kivtest::ConsoleCapture console;
    object_method(sc.x, gensym("dblclick"));
    std::vector<std::string> lines = console.texts(CONSOLE_POST);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "setclock " + n + " at 0.0000:");
    // Compares only the start of the line, since what follows "fun" is not fixed by the test.
    EXPECT_EQ(lines[1].rfind(" 0 time 12.5000 fun ", 0), 0u) << lines[1];
}

}  // namespace
