// The list and routing boxes: the worked cases per box as tables of
// (class, arguments, messages into inlets, what reaches the outlets, each
// line tagged with its outlet number), so right-to-left order shows.

#include "internals/ctl_harness.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

using Case = ctltest::BoxCase;

using ctltest::run_case;

TEST(Pack, WorkedCases)
{
    const Case cases[] = {
        {"pack", "0 0", {{1, "5"}, {0, "3"}}, {"0: list 3 5"}},
        {"pack", "0 0 0", {{2, "5"}, {1, "6"}, {0, "bang"}}, {"0: list 0 6 5"}},
        {"pack", "f 0", {{1, "4"}, {0, "2"}, {1, "1.5"}}, {"0: list 2 4"}},
        {"pack", "0 0", {{0, "set 7 8"}, {0, "bang"}}, {"0: list 7 8"}},
        {"pack", "", {{0, "4"}}, {"0: list 4 0"}},
        {"pack", "foo 1", {{0, "2"}}, {"0:  1"}},
        {"pack", "foo 1", {{0, "symbol bar"}}, {"0: bar 1"}},
        {"pack", "1 2 3", {{0, "nth 2"}, {0, "nth 0"}, {0, "nth 4"}}, {"0: int 2"}},
        {"pack",
         "i f s",
         {{0, "2.7"}, {1, "3"}, {2, "9"}, {0, "bang"}},
         {"0: list 2 0 s", "0: list 2 3 "}},
        {"pack", "0 0 0", {{1, "list 5 6 7 8"}, {0, "bang"}}, {"0: list 0 5 6"}},
        {"pack", "0 sym 0", {{0, "hello 4 5"}}, {"0: list 0  5"}},
        {"pack", "0 0", {{1, "bang"}, {0, "list"}}, {"0: list 0 0"}},
        {"list", "1 2", {{0, "bang"}}, {"0: list 1 2"}},
    };
    for (const Case &c : cases)
        run_case(c);
}

TEST(Pack, SendNeedsAName)
{
    Box b("pack", "1 2");
    kivtest::ConsoleCapture console;
    send(b.x, "send");
    send(b.x, "send 3");
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              (std::vector<std::string>{"missing or incorrect arguments to send",
                                        "missing or incorrect arguments to send"}));
}

TEST(Pack, SendReachesTheBoundObject)
{
    Box b("pack", "0 0"), target("t", "l");
    Capture cap;
    cap.watch(target.x);
    symbol *name = gensym("Pack.SendReachesTheBoundObject");
    name->thing = target.x;
    send(b.x, "4", 1);
    send(b.x, std::string("send ") + name->name);
    Box sym_first("pack", "go 1");
    send(sym_first.x, std::string("send ") + name->name);
    name->thing = nullptr;
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"list 0 4", "go 1"}));
}

TEST(Unpack, WorkedCases)
{
    const Case cases[] = {
        {"unpack", "0 0", {{0, "1 2 3"}}, {"1: int 2", "0: int 1"}},
        {"unpack", "foo 0", {{0, "5 6"}}, {"1: int 6"}},
        {"unpack", "foo 0", {{0, "5 6"}, {0, "bar 7"}}, {"1: int 6", "1: int 7", "0: bar"}},
        {"unpack", "f i", {{0, "2"}, {0, "bang"}}, {"0: float 2", "1: int 0", "0: float 2"}},
        {"unpack", "", {{0, "1.9 2.9"}}, {"1: int 2", "0: int 1"}},
        {"unpack",
         "0 0 0",
         {{0, "1 2 3"}, {0, "4 5"}, {0, "list 6"}, {0, "bang"}},
         {"2: int 3", "1: int 2", "0: int 1", "1: int 5", "0: int 4", "0: int 6", "2: int 3",
          "1: int 5", "0: int 6"}},
        {"unpack", "0 0 0 0", {{0, "1 2 3 4"}}, {"3: int 4", "2: int 3", "1: int 2", "0: int 1"}},
    };
    for (const Case &c : cases)
        run_case(c);
}

// A receiver that runs a step of the test when an int reaches it, so a test
// can change cords while a send is under way.
struct Hook {
    object ob;
    std::function<void()> *step;
};
void hook_int(Hook *h, int64_t) { (*h->step)(); }
kivclass *hook_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("liststest.hook", nullptr, nullptr, sizeof(Hook), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(hook_int), "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// An unpack of ints reached through a cord hands each element on right to
// left into whatever its cords lead to as they stand at that moment: a
// pack's right inlet, several cords (newest first), a cord moved by an
// earlier element's receiver, and a loop back into itself, which the stack
// guard stops. Atoms that are not ints are read as ints, and a bang sends
// the atoms last given.
TEST(Unpack, IntsBehindACordFollowTheCordsAsTheyChange)
{
    Box u("unpack", "0 0"), p("pack", "0 0");
    Capture cap;
    outlet_add(outlet_nth(u.x, 1), inlet_nth(p.x, 1));
    outlet_add(outlet_nth(u.x, 0), p.x);
    cap.watch(p.x, 0, "p");
    send(u.x, "3 4");
    send(u.x, "5.7 x 9");
    send(u.x, "8");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"p: list 3 4", "p: list 5 0", "p: list 8 0"}));

    cap.watch(u.x, 1, "1");
    send(u.x, "6 7");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"1: int 7", "p: list 6 7"}));

    // The right element's receiver moves the left outlet's cord from the
    // pack to a sink of its own before the left element goes.
    std::function<void()> move = [&] {
        outlet_rm(outlet_nth(u.x, 0), p.x);
        cap.watch(u.x, 0, "0");
    };
    Hook *h = (Hook *)object_alloc(hook_class());
    h->step = &move;
    outlet_add(outlet_nth(u.x, 1), h);
    send(u.x, "1 2");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"1: int 2", "0: int 1"}));
    outlet_rm(outlet_nth(u.x, 1), h);
    object_free(h);
    send(u.x, "bang");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"1: int 2", "0: int 1"}));

    outlet_add(outlet_nth(u.x, 0), u.x);
    {
        kivtest::ConsoleCapture console;
        send(u.x, "4 5");
    }
    outlet_rm(outlet_nth(u.x, 0), u.x);
    outlet_resume();
    // The loop (the newest cord) runs until the guard stops every send, so
    // the older cord of the left outlet gets nothing.
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"1: int 5"}));
    send(u.x, "2 3");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"1: int 3", "0: int 2"}));
}

TEST(Trigger, WorkedCases)
{
    const Case cases[] = {
        {"trigger", "b i", {{0, "4.7"}}, {"1: int 4", "0: bang"}},
        {"t", "0 l", {{0, "1 2"}}, {"1: list 1 2", "0: int 0"}},
        {"t", "s", {{0, "foo 1"}}, {"0: foo 1"}},
        {"t", "i", {{0, "bang"}}, {"0: int 0"}},
        {"t", "f s l", {{0, "3"}}, {"2: int 3", "1: ", "0: float 3"}},
        {"t", "2.5 hello", {{0, "bang"}}, {"1: hello", "0: float 2.5"}},
        {"t", "s l #1", {{0, "foo 2"}}, {"2: foo 2", "1: foo 2", "0: foo 2"}},
        {"t", "#1 s", {{0, "list a 2"}}, {"1:  a 2", "0:  a 2"}},
        {"t", "#1", {{0, "list 5 6"}}, {"0: int 5"}},
        {"t", "i", {{0, "list"}}, {}},
        {"t", "", {{0, "7"}}, {"1: int 7", "0: int 7"}},
        // Bangs only: whatever comes in, right to left.
        {"t",
         "b b b",
         {{0, "5"}, {0, "foo 1"}, {0, "1 2"}},
         {"2: bang", "1: bang", "0: bang", "2: bang", "1: bang", "0: bang", "2: bang", "1: bang",
          "0: bang"}},
        {"t", "b b", {{0, "bang"}, {0, "2.5"}}, {"1: bang", "0: bang", "1: bang", "0: bang"}},
        {"t", "b", {{0, "bang"}, {0, "list"}}, {"0: bang"}},
        {"t", "b b b b", {{0, "bang"}}, {"3: bang", "2: bang", "1: bang", "0: bang"}},
        // More outlets than the object holds in itself.
        {"t",
         "b i b f 9",
         {{0, "2"}},
         {"4: int 9", "3: float 2", "2: bang", "1: int 2", "0: bang"}},
    };
    for (const Case &c : cases)
        run_case(c);
}

// A trigger of bangs reached through a cord (so a send runs beneath it)
// serves its outlets right to left as their cords change: an outlet with no
// cord, one cord, several (newest first), a cord removed. A loop back into
// the trigger is stopped by the stack guard.
TEST(Trigger, BangsBehindACordFollowTheCordsAsTheyChange)
{
    Box front("t", "b"), t("t", "b b b");
    Capture cap;
    outlet_add(outlet_nth(front.x, 0), t.x);
    cap.watch(t.x, 2, "2");
    cap.watch(t.x, 0, "0");
    send(front.x, "bang");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"2: bang", "0: bang"}));
    cap.watch(t.x, 0, "0b");
    cap.watch(t.x, 1, "1");
    send(front.x, "bang");
    send(front.x, "bang");
    const std::vector<std::string> all = {"2: bang", "1: bang", "0b: bang", "0: bang"};
    EXPECT_EQ(cap.take(), (std::vector<std::string>{all[0], all[1], all[2], all[3], all[0], all[1],
                                                    all[2], all[3]}));
    // The cord into "2" goes: its outlet has none left.
    outlet_rm(cap.sinks[0].first, cap.sinks[0].second);
    object_free(cap.sinks[0].second);
    cap.sinks.erase(cap.sinks.begin());
    send(front.x, "bang");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"1: bang", "0b: bang", "0: bang"}));

    Box loop("t", "b b");
    outlet_add(outlet_nth(front.x, 0), loop.x);
    outlet_add(outlet_nth(loop.x, 0), loop.x);
    {
        kivtest::ConsoleCapture console;
        send(front.x, "bang");
    }
    outlet_rm(outlet_nth(loop.x, 0), loop.x);
    outlet_rm(outlet_nth(front.x, 0), loop.x);
    outlet_resume();
    cap.take();
    send(front.x, "bang");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"1: bang", "0b: bang", "0: bang"}));
}

TEST(Route, WorkedCases)
{
    const Case cases[] = {
        {"route", "1 2", {{0, "1"}}, {"0: bang"}},
        {"routepass", "1 2", {{0, "1"}}, {"0: int 1"}},
        {"route", "1 1", {{0, "1"}}, {"0: bang", "1: bang"}},
        {"route", "1", {{0, "1.0"}}, {"1: float 1"}},
        {"route",
         "foo",
         {{0, "foo 1"}, {0, "foo bar 2"}, {0, "foo"}},
         {"0: int 1", "0: bar 2", "0: bang"}},
        {"route", "foo", {{0, "foo 1 2"}}, {"0: list 1 2"}},
        {"route", "list", {{0, "1 2"}}, {"0: list 1 2"}},
        {"route",
         "1",
         {{0, "1. 5"}, {0, "1 5 6"}, {0, "1 x 6"}},
         {"0: int 5", "0: list 5 6", "0: x 6"}},
        {"route", "int float", {{0, "3"}, {0, "2.5"}}, {"0: int 3", "1: float 2.5"}},
        {"route", "bang", {{0, "bang"}}, {"0: bang"}},
        {"route",
         "foo",
         {{0, "bar 1"}, {0, "bang"}, {0, "1 2"}},
         {"1: bar 1", "1: bang", "1: list 1 2"}},
        {"route", "1", {{1, "7"}, {0, "1"}, {0, "7"}}, {"1: int 1", "0: bang"}},
        {"route", "1", {{1, "go"}, {0, "go 3"}}, {"0: int 3"}},
        {"routepass", "foo", {{0, "foo 1"}}, {"0: foo 1"}},
    };
    for (const Case &c : cases)
        run_case(c);
}

TEST(Messfilt, MatchesEverySlotLastToFirst)
{
    const Case cases[] = {
        {"messfilt",
         "bang int foo int",
         {{0, "bang"}, {0, "4"}},
         {"0: bang", "3: int 4", "1: int 4"}},
        {"messfilt",
         "foo",
         {{0, "foo 1 2"}, {0, "foo"}, {0, "bar 1"}},
         {"0: list 1 2", "0: bang", "1: bar 1"}},
        {"messfilt", "list", {{0, "1 2"}, {0, "2.5"}}, {"0: list 1 2", "1: float 2.5"}},
    };
    for (const Case &c : cases)
        run_case(c);
}

TEST(Select, WorkedCases)
{
    const Case cases[] = {
        {"select", "1 2", {{0, "2"}, {0, "1.5"}, {0, "3"}}, {"1: bang", "0: bang", "2: int 3"}},
        {"sel", "", {{0, "0.5"}}, {"0: bang"}},
        {"sel", "foo", {{0, "bang"}, {0, "symbol foo"}}, {"1: symbol bang", "0: bang"}},
        {"sel", "foo", {{0, "bar 1"}, {0, "foo 1"}}, {"1: bar 1", "0: bang"}},
        {"sel", "1.5", {{0, "1"}, {0, "1.5"}}, {"1: int 1", "0: bang"}},
        {"sel", "1.5", {{1, "2"}, {0, "2"}}, {"0: bang"}},
        {"sel", "1 2", {{2, "9"}, {0, "9"}}, {"1: bang"}},
        {"sel", "", {{0, "3 4"}, {0, "4"}}, {"1: int 3", "0: bang"}},
        {"sel", "foo", {{0, "list"}}, {"1: symbol "}},
        {"sel", "x", {{1, "bang"}, {0, "bang"}}, {"0: bang"}},
    };
    for (const Case &c : cases)
        run_case(c);
}

}  // namespace
