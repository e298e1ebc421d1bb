// The operator boxes: the table of worked cases (division by zero, sign of
// the remainder, shift masks, truncation, NaN comparisons, the float form
// chosen by the argument), the list path into the right inlet, the
// integer-only refusal, and the quotient that would trap on x86.

#include "internals/ctl_harness.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

struct Case {
    const char *op;
    const char *arg;
    std::vector<std::pair<long, const char *>> in;  // inlet, message
    std::vector<std::string> out;
};

TEST(Operators, WorkedCases)
{
    const Case cases[] = {
        {"/", "0", {{0, "7"}}, {"int 7"}},
        {"%", "0", {{0, "7"}}, {"int 0"}},
        {"/", "2", {{0, "-7"}}, {"int -3"}},
        {"%", "3", {{0, "-7"}}, {"int -1"}},
        {"%", "-3", {{0, "7"}}, {"int 1"}},
        {">>", "1", {{0, "-8"}}, {"int -4"}},
        {">>", "64", {{0, "5"}}, {"int 5"}},
        {"<<", "65", {{0, "1"}}, {"int 2"}},
        {"+", "1", {{0, "2.9"}, {0, "bang"}}, {"int 3", "int 3"}},
        {"+", "1.0", {{0, "2"}}, {"float 3"}},
        {"/", "0.0", {{0, "1.0"}, {0, "0"}}, {"float inf", "float -nan"}},
        {"/", "4.0", {{0, "1"}}, {"float 0.25"}},
        {"%", "0.0", {{0, "5.5"}}, {"float -nan"}},
        {"%", "2.5", {{0, "-5.5"}}, {"float -0.5"}},
        {"==", "1.0", {{0, "1"}}, {"int 1"}},
        {"!=", "0.0", {{0, "nan"}}, {}},
        {"&", "3", {{0, "6.7"}}, {"int 2"}},
        {"-", "3", {{0, "set 10"}, {0, "bang"}}, {"int 7"}},
        {"*", "0", {{0, "3 4"}, {0, "bang"}}, {"int 12", "int 12"}},
        {"*", "2", {{0, "foo 4"}, {0, "bang"}}, {"int 0"}},
        {"+", "foo", {{0, "5"}}, {"int 5"}},
        {"/", "3", {{1, "0"}, {0, "9"}}, {"int 9"}},
        {"-", "0", {{1, "2.9"}, {0, "5"}}, {"int 3"}},
        {"+", "0.5", {{1, "2"}, {0, "1"}}, {"float 3"}},
        {"/", "0.5", {{1, "4.0"}, {0, "2"}}, {"float 0.5"}},
        {"/", "1", {{0, "3 4.5"}}, {"int 0"}},
        {">", "2", {{0, "3"}, {0, "2"}}, {"int 1", "int 0"}},
        {"<=", "2.0", {{0, "2.0"}}, {"int 1"}},
        {"&&", "2", {{0, "0"}, {0, "5"}}, {"int 0", "int 1"}},
        {"||", "0", {{0, "0"}, {0, "-1"}}, {"int 0", "int 1"}},
        {"|", "5", {{0, "2"}}, {"int 7"}},
        {"+", "9223372036854775807", {{0, "1"}}, {"int -9223372036854775808"}},
        // Each operator's own int, float and bang methods.
        {">=", "2", {{0, "2"}, {0, "1"}}, {"int 1", "int 0"}},
        {"<", "2", {{0, "3"}, {0, "bang"}}, {"int 0", "int 0"}},
        {"==", "3", {{0, "3"}}, {"int 1"}},
        {"!=", "3", {{0, "3"}, {0, "4"}}, {"int 0", "int 1"}},
        {"-", "0.5", {{0, "2"}}, {"float 1.5"}},
        {"*", "1.5", {{0, "2"}, {0, "bang"}}, {"float 3", "float 3"}},
        {">", "1.5", {{0, "2"}, {0, "1.5"}}, {"int 1", "int 0"}},
        {">=", "2.5", {{0, "2.5"}}, {"int 1"}},
        {"<", "0.5", {{0, "0.25"}, {0, "bang"}}, {"int 1", "int 1"}},
        {"!=", "0.5", {{0, "0.5"}}, {"int 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.arg);
        Box b(c.op, c.arg);
        ASSERT_TRUE(b);
        Capture cap;
        cap.watch(b.x);
        for (auto &[n, msg] : c.in)
            send(b.x, msg, n);
        EXPECT_EQ(cap.take(), c.out);
    }
}

TEST(Operators, NaNLeftOperandsCompareAsIEEE)
{
    // A NaN left operand reaches the float form as a float message.
    Box ne("!=", "0.0"), gt(">", "0.0");
    Capture cap;
    cap.watch(ne.x, 0, "!=");
    cap.watch(gt.x, 0, ">");
    atom nan;
    atom_setfloat(&nan, std::nan(""));
    typedmess(ne.x, gensym("float"), 1, &nan);
    typedmess(gt.x, gensym("float"), 1, &nan);
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"!=: int 1", ">: int 0"}));
}

TEST(Operators, IntegerOnlyOperatorsRefuseAFloatArgument)
{
    for (const char *op : {"&&", "&", "||", "|", ">>", "<<"}) {
        kivtest::ConsoleCapture console;
        Box b(op, "1.5");
        EXPECT_FALSE(b) << op;
        EXPECT_TRUE(console.contains("int only")) << op;
    }
}

TEST(Operators, MostNegativeByMinusOneIsDefined)
{
    Box div("/", "-1"), mod("%", "-1");
    Capture cap;
    cap.watch(div.x, 0, "/");
    cap.watch(mod.x, 0, "%");
    send(div.x, "-9223372036854775808");
    send(mod.x, "-9223372036854775808");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"/: int -9223372036854775808", "%: int 0"}));
}

TEST(Operators, FloatIntoIntegerFormOutsideRangeGivesMostNegative)
{
    Box b("+", "0");
    Capture cap;
    cap.watch(b.x);
    atom big;
    atom_setfloat(&big, 1e300);
    typedmess(b.x, gensym("float"), 1, &big);
    EXPECT_EQ(cap.take(), std::vector<std::string>{"int -9223372036854775808"});
}

TEST(Operators, AssistNamesTheInlets)
{
    Box b("+", "1");
    char text[512] = "";
    object_method(b.x, gensym("assist"), nullptr, (void *)1, (void *)0, text);
    EXPECT_STREQ(text, "Set Left Operand, Trigger the Calculation");
    object_method(b.x, gensym("assist"), nullptr, (void *)1, (void *)1, text);
    EXPECT_STREQ(text, "Set Right Operand");
    object_method(b.x, gensym("assist"), nullptr, (void *)2, (void *)0, text);
    EXPECT_STREQ(text, "Result");  // no box holds it
}

// A chain of operators follows its cords as they change: a box passes its
// result to whatever its outlet reaches now (one cord, another, two, a right
// inlet of its own type, a float form's right inlet), never to where it
// went before.
TEST(Operators, ChainsFollowTheirCordsAsTheyChange)
{
    Box a("+", "1"), b("+", "10"), c("+", "100"), f("+", "0.5");
    Capture cap;
    cap.watch(b.x, 0, "b");
    cap.watch(c.x, 0, "c");
    cap.watch(f.x, 0, "f");
    outlet *out = outlet_nth(a.x, 0);
    outlet_add(out, b.x);
    send(a.x, "1");
    send(a.x, "2");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"b: int 12", "b: int 13"}));
    outlet_rm(out, b.x);
    outlet_add(out, c.x);
    send(a.x, "1");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"c: int 102"});
    outlet_add(out, b.x);  // the newest cord is served first
    send(a.x, "1");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"b: int 12", "c: int 102"}));
    outlet_rm(out, b.x);
    outlet_rm(out, c.x);
    outlet_add(out, inlet_nth(c.x, 1));
    send(a.x, "3");
    send(c.x, "1");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"c: int 5"});
    outlet_rm(out, inlet_nth(c.x, 1));
    outlet_add(out, inlet_nth(f.x, 1));
    send(a.x, "3");
    EXPECT_EQ(cap.take(), std::vector<std::string>{});
    send(f.x, "1");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"f: float 5"});
}

// Two operators feeding each other loop until the stack guard stops them:
// the send returns, having gone round many times, and the boxes send again
// once the loop is cut.
TEST(Operators, ALoopOfOperatorsIsStoppedByTheStackGuard)
{
    Box a("+", "1"), b("+", "1");
    outlet_add(outlet_nth(a.x, 0), b.x);
    outlet_add(outlet_nth(b.x, 0), a.x);
    {
        kivtest::ConsoleCapture console;
        send(a.x, "0");
    }
    outlet_rm(outlet_nth(b.x, 0), a.x);
    Capture cap;
    cap.watch(b.x);
    send(a.x, "bang");
    std::vector<std::string> got = cap.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_GT(std::stol(got[0].substr(4)), 100);
}

// Where the end of a chain was reached, and with what.
struct DepthProbe {
    object ob;
};
uintptr_t g_probe_frame;
int64_t g_probe_value;
void depth_probe_int(DepthProbe *, int64_t n)
{
    g_probe_frame = (uintptr_t)__builtin_frame_address(0);
    g_probe_value = n;
}

// A long chain of operators arrives with every hop counted and, once its
// first send has filled each outlet's cache, runs in a few frames, not one
// per box: a send on through a box's copy of its cord is a jump, with a
// call now and then.
TEST(Operators, ALongChainArrivesWholeWithoutAFramePerBox)
{
    static kivclass *probe = [] {
        kivclass *k =
            class_new("optest.depth", nullptr, nullptr, sizeof(DepthProbe), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(depth_probe_int), "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    constexpr int kBoxes = 4000;
    std::vector<std::unique_ptr<Box>> chain;
    for (int i = 0; i < kBoxes; i++) {
        chain.push_back(std::make_unique<Box>("+", "1"));
        if (i > 0)
            outlet_add(outlet_nth(chain[i - 1]->x, 0), chain[i]->x);
    }
    object *end = object_alloc(probe);
    outlet_add(outlet_nth(chain.back()->x, 0), end);
    for (int run = 0; run < 3; run++) {
        g_probe_value = -1;
        uintptr_t here = (uintptr_t)__builtin_frame_address(0);
        send(chain[0]->x, std::to_string(run));
        EXPECT_EQ(g_probe_value, kBoxes + run);
        // A frame per box would take at least 16 bytes each.
        if (run > 0) {
            EXPECT_LT(here - g_probe_frame, (uintptr_t)kBoxes * 4);
        }
    }
    outlet_rm(outlet_nth(chain.back()->x, 0), end);
    object_free(end);
}

// A copy of an operator made by the generic clone sends out of the outlet
// it shares with the original, wherever that outlet's cord leads now.
TEST(Operators, AGenericCopySendsWhereTheSharedOutletLeadsNow)
{
    Box a("+", "1"), b("+", "10"), c("+", "100");
    Capture cap;
    cap.watch(b.x, 0, "b");
    cap.watch(c.x, 0, "c");
    outlet *out = outlet_nth(a.x, 0);
    outlet_add(out, b.x);
    send(a.x, "1");
    object *copy = object_clone_generic(a.x);
    ASSERT_TRUE(copy);
    outlet_rm(out, b.x);
    outlet_add(out, c.x);
    cap.take();
    send(copy, "1");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"c: int 102"});
    object_free(copy);
}

// Boxes made and freed in any order keep records of their own: each of many
// "+ k", made among boxes freed before it, still answers with its own k.
TEST(Operators, BoxesMadeAmongFreedOnesKeepTheirOwnValues)
{
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<long> args;
    long next = 0;
    auto make = [&](int n) {
        for (int i = 0; i < n; i++) {
            boxes.push_back(std::make_unique<Box>("+", std::to_string(next)));
            args.push_back(next++);
        }
    };
    make(2000);
    for (int round = 0; round < 3; round++) {
        for (size_t i = boxes.size(); i-- > 0;)
            if (i % 2) {
                boxes.erase(boxes.begin() + (long)i);
                args.erase(args.begin() + (long)i);
            }
        make(1000);
    }
    for (size_t i = 0; i < boxes.size(); i++) {
        Capture cap;
        cap.watch(boxes[i]->x);
        send(boxes[i]->x, "bang");
        ASSERT_EQ(cap.take(), std::vector<std::string>{"int " + std::to_string(args[i])});
    }
}

}  // namespace
