// The small control boxes: each box's worked cases as one table of
// (class, arguments, messages into inlets, outlet lines tagged by number).

#include "internals/ctl_harness.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

using Case = ctltest::BoxCase;

// Each row builds one box and plays its messages in order, so a row can set state through a right
// inlet or a set message and then read it back with a bang.
TEST(SmallControls, WorkedCases)
{
    // Some results need working out. The most negative int has no positive counterpart, so abs
    // returns it unchanged. An int accum rounds its product: 3 * 1.5 = 4.5 gives 5, and -2 * 1.25
    // = -2.5 gives -3. In gate and switch a negative choice counts by its size and one too large
    // means the last: switch 3 takes -2 as 2 and 5 as 3. A bag without dup keeps one 5 of two, and
    // cut takes out the oldest value.
    const Case cases[] = {
        {"abs",
         "",
         {{0, "-5"}, {0, "-3.7"}, {0, "-9223372036854775808"}},
         {"0: int 5", "0: int 3", "0: int -9223372036854775808"}},
        {"abs", "0.", {{0, "-2.5"}, {0, "-4"}}, {"0: float 2.5", "0: float 4"}},
        {"accum", "1", {{1, "2"}, {0, "bang"}, {2, "1.5"}, {0, "bang"}}, {"0: int 3", "0: int 5"}},
        {"accum", "1.0", {{1, "2"}, {2, "1.5"}, {0, "bang"}}, {"0: float 4.5"}},
        {"accum",
         "0",
         {{0, "-2"}, {2, "1.25"}, {0, "bang"}, {0, "set 7"}, {0, "bang"}},
         {"0: int -2", "0: int -3", "0: int 7"}},
        {"active", "", {{0, "5"}, {0, "0"}}, {"0: int 1", "0: int 0"}},
        {"bag",
         "",
         {{1, "1"}, {0, "5"}, {0, "5"}, {0, "6"}, {0, "bang"}, {0, "length"}},
         {"0: int 6", "0: int 5", "0: int 2"}},
        {"bag",
         "dup",
         {{1, "1"}, {0, "5"}, {0, "5"}, {1, "0"}, {0, "5"}, {0, "length"}},
         {"0: int 1"}},
        {"bag",
         "",
         {{0, "4 1"}, {0, "7 1"}, {0, "cut"}, {0, "bang"}, {0, "clear"}, {0, "length"}},
         {"0: int 4", "0: int 7", "0: int 0"}},
        {"bangbang", "3", {{0, "foo"}}, {"2: bang", "1: bang", "0: bang"}},
        {"b", "0", {{0, "1"}}, {"1: bang", "0: bang"}},
        {"change",
         "",
         {{0, "1"}, {0, "1"}, {0, "2"}, {0, "0"}},
         {"1: int 1", "0: int 1", "0: int 2", "2: int 1", "0: int 0"}},
        {"change", "0 +", {{0, "3"}, {0, "2"}, {0, "4"}}, {"1: int 1", "0: int 1", "0: int 1"}},
        {"change", "5 -", {{0, "3"}, {0, "4"}}, {"0: int -1"}},
        {"change", "", {{0, "set 4"}, {0, "4"}, {0, "2.9"}}, {"0: int 2"}},
        {"change", "0.", {{0, "0.5"}}, {"1: int 1", "0: float 0.5"}},
        {"gate",
         "2",
         {{0, "3"}, {1, "9"}, {0, "-1"}, {1, "8"}, {0, "bang"}, {0, "0"}, {1, "7"}},
         {"1: int 9", "0: int 8", "0: int 1"}},
        {"gate", "2 2", {{1, "foo 1"}}, {"1: foo 1"}},
        {"int",
         "4",
         {{0, "bang"}, {1, "6"}, {0, "bang"}, {0, "2.9"}, {0, "set 1"}, {0, "bang"}},
         {"0: int 4", "0: int 6", "0: int 2", "0: int 1"}},
        {"i", "", {{0, "bang"}}, {"0: int 0"}},
        {"stripnote",
         "",
         {{1, "0"}, {0, "60"}, {1, "100"}, {0, "62"}},
         {"1: int 100", "0: int 62"}},
        {"swap", "2.5", {{0, "3"}}, {"1: int 3", "0: float 2.5"}},
        {"fswap", "2.5", {{0, "3"}}, {"1: float 3", "0: float 2.5"}},
        {"swap",
         "",
         {{1, "7"}, {0, "2.9"}, {0, "bang"}},
         {"1: int 2", "0: int 7", "1: int 2", "0: int 7"}},
        {"switch",
         "3",
         {{0, "-2"}, {2, "5"}, {1, "4"}, {0, "5"}, {3, "foo"}, {0, "bang"}},
         {"0: int 5", "0: foo", "0: int 3"}},
        {"switch", "2 1", {{1, "8"}, {0, "0"}, {1, "9"}, {0, "bang"}}, {"0: int 8", "0: int 0"}},
    };
    for (const Case &c : cases)
        ctltest::run_case(c);
}

TEST(SmallControls, ArgumentLimitsAndErrors)
{
    {
        // An outlet count above the limit is lowered to 40, and the box is still made.
        Box b("bangbang", "100");
        EXPECT_EQ(outlet_count(b.x), 40);
    }
    {
        kivtest::ConsoleCapture console;
        Box b("accum", "foo");
        EXPECT_FALSE(b);
        EXPECT_TRUE(console.contains("accum: bad input arg"));
    }
    {
        kivtest::ConsoleCapture console;
        // Unlike the bad accum argument above, a surplus argument is reported but does not stop
        // the box from being made.
        Box b("swap", "1 2");
        EXPECT_TRUE(b);
        EXPECT_TRUE(console.contains("swap: too many arguments"));
    }
    {
        kivtest::ConsoleCapture console;
        // The int gets no name and the bag gets a number in place of one. Both must give the same
        // error, once each.
        Box i("int", ""), g("bag", "");
        send(i.x, "send");
        send(g.x, "send 3");
        EXPECT_EQ(console.texts(CONSOLE_ERROR),
                  std::vector<std::string>(2, "missing or incorrect arguments to send"));
    }
}

TEST(SmallControls, IntAndBagSendByName)
{
    // Adding 0 makes target repeat each int it receives, so its outlet shows just what was sent by
    // name.
    Box i("int", "3"), g("bag", ""), target("+", "0");
    Capture cap;
    cap.watch(target.x);
    symbol *name = gensym("SmallControls.IntAndBagSendByName");
    name->thing = target.x;
    // The 9 after the name is what goes out, not the stored 3.
    send(i.x, std::string("send ") + name->name + " 9");
    send(g.x, "1 1");
    send(g.x, "2 1");
    // The bag sends its values newest first, 2 then 1, and keeps them, so the length asked for
    // next is still 2.
    send(g.x, std::string("send ") + name->name);
    send(g.x, std::string("send ") + name->name + " length");
    // Unbind the name while target still exists, since the symbol would otherwise keep pointing at
    // it after the test ends.
    name->thing = nullptr;
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"int 9", "int 2", "int 1", "int 2"}));
}

}  // namespace
