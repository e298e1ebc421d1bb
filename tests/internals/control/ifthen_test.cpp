// The "if" box: branches to the left and right outlets and to named
// receivers, inlets made from the condition and the branches, the slot
// rules with their type-conflict text, and the creation errors.

#include "internals/ctl_harness.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

// One row holds the box's argument text, the outlet and inlet counts it must end up with, messages
// paired with their inlet, and the lines expected out. A row's messages all go to one box in
// order, so a slot filled by an earlier message still holds for later ones.
struct Case {
    const char *args;
    long outlets;
    long inlets;
    std::vector<std::pair<long, const char *>> in;
    std::vector<std::string> out;
};

TEST(If, WorkedCases)
{
    // In the second row 4 into inlet 1 is only stored; 4 into inlet 0 makes 4 == 4 true, and out2
    // sends it from outlet 1, counted from zero. Then 3 == 4 is false, so else sends $i2, still 4,
    // from outlet 0.
    const Case cases[] = {
        {"$i1 > 5 then bang", 1, 1, {{0, "7"}, {0, "3"}, {0, "6.9"}}, {"0: bang", "0: bang"}},
        {"$i1 == $i2 then out2 $i1 else $i2",
         2,
         2,
         {{1, "4"}, {0, "4"}, {0, "3"}},
         {"1: int 4", "0: int 4"}},
        {"$i1 then $s2", 1, 2, {{1, "symbol hello"}, {0, "1"}, {0, "0"}}, {"0: hello"}},
        {"$f1 > 0.5 then big $f1 else small",
         1,
         1,
         {{0, "0.75"}, {0, "0"}},
         {"0: big 0.75", "0: small"}},
        {"$i1 then 1 2 3", 1, 1, {{0, "set 1 2 3"}, {0, "bang"}}, {"0: list 1 2 3"}},
        {"$i1 + $i3 > 2 then ok", 1, 3, {{2, "2"}, {0, "1"}}, {"0: ok"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        Box b("if", c.args);
        ASSERT_TRUE(b);
        EXPECT_EQ(outlet_count(b.x), c.outlets);
        EXPECT_EQ(inlet_count(b.x), c.inlets);
        Capture cap;
        for (long n = 0; n < outlet_count(b.x); n++)
            cap.watch(b.x, n, std::to_string(n));
        for (auto &[n, msg] : c.in)
            send(b.x, msg, n);
        EXPECT_EQ(cap.take(), c.out);
    }
}

TEST(If, SendBranchReachesTheNamedReceiver)
{
    Box b("if", "$f1 > 0.5 then send If.dest $f1");
    ASSERT_TRUE(b);
    EXPECT_EQ(outlet_count(b.x), 0);
    Box target("t", "l");
    gensym("If.dest")->thing = target.x;
    {
        Capture cap;
        cap.watch(target.x);
        send(b.x, "0.75");
        // 0.25 fails the condition and there is no else, so nothing arrives.
        send(b.x, "0.25");
        EXPECT_EQ(cap.take(), std::vector<std::string>{"float 0.75"});
    }
    // The symbol outlives target, so its pointer is cleared before target goes out of scope.
    gensym("If.dest")->thing = nullptr;
}

TEST(If, TypeConflictLeavesTheSlot)
{
    Box b("if", "$i1 > 0 then $i1");
    Capture cap;
    cap.watch(b.x);
    kivtest::ConsoleCapture console;
    send(b.x, "2.9");
    // The int slot holds 2, cut from 2.9. The refused foo leaves it there, so the bang finds 2 > 0
    // and sends 2 again.
    send(b.x, "set foo");
    send(b.x, "bang");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"int 2", "int 2"}));
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"type conflict, 0, if 1, in 3"});
}

TEST(If, CreationErrors)
{
    for (const char *args : {"$i1 > 2", "then 1"}) {
        kivtest::ConsoleCapture console;
        Box b("if", args);
        EXPECT_FALSE(b) << args;
        EXPECT_TRUE(console.contains("if: missing then")) << args;
    }
    kivtest::ConsoleCapture console;
    // The plus lacks its right operand; the error quotes the condition up to then, trailing space
    // included.
    Box b("if", "$i1 + then 1");
    EXPECT_FALSE(b);
    EXPECT_TRUE(console.contains("bad expression $i1 + "));
}

}  // namespace
