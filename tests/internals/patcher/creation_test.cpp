// The legacy creation table makes the boxes of the older text form by entry
// name and any other box class through its fallback; "grab" takes the reply
// of the object it sends to; "pcontrol" acts later on the main thread and
// "opened" reports files offered to the application; the retired editor
// calls say so.

#include "internals/ctl_harness.h"
#include "kiv/creation.h"
#include "kiv/defer.h"
#include "kiv/legacy.h"
#include "kiv/opened.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

// Runs the low-priority queue by hand. Four passes leave room for queued work that queues more
// work itself.
void drain()
{
    for (int i = 0; i < 4; i++)
        sched_dequeue();
}

TEST(CreationTable, MakesTheOlderTextFormsBoxes)
{
    // One creation request: the entry name, its arguments as text, and the class name the result
    // must report.
    struct Case {
        const char *entry;
        const char *args;
        const char *cls;  // null: nothing is made
    };
    const Case cases[] = {
        {"f", "1.5", "float"},
        {"float", "", "float"},
        {"unpack", "0 0", "unpack"},
        {"swap", "2.5", "swap"},
        {"fswap", "", "fswap"},
        {"sel", "1 2", "select"},
        {"select", "a", "select"},
        {"stripnote", "", "stripnote"},
        {"setclock", "tabletest", "setclock"},
        {"opened", "TEXT", "opened"},
        {"vpreset", "5", "vpreset"},    // the collector of an older preset box's slots
        {"trigger", "b i", "trigger"},  // no entry: the fallback makes the box class
        {"setclock", "", nullptr},
        {"no.such.thing.anywhere", "", nullptr},
        {"picture", "", nullptr},  // no picture class in this system
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.args);
        // A fresh capture for each case, so that whatever a refused entry posts stays out of the
        // test's output.
        kivtest::ConsoleCapture quiet;
        ctltest::Atoms a(c.args);
        object *made = (object *)newinstance(gensym(c.entry), (short)a.count, a.atoms);
        if (!c.cls) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        // The class name is compared, not the entry: "f" must give a "float" and "sel" a "select".
        EXPECT_STREQ(object_classname(made)->name, c.cls);
        object_free(made);
    }
}

TEST(CreationTable, SymbolShortcutsAndRetiredEditorCalls)
{
    // Has to run before the comparisons, which read the sym_ variables it fills. gensym gives one
    // symbol for one spelling, so comparing pointers is enough.
    symbols_init();
    EXPECT_EQ(sym_int, gensym("int"));
    EXPECT_EQ(sym_dblclick, gensym("dblclick"));
    EXPECT_EQ(sym_nothing, gensym(""));
    EXPECT_EQ(qnew_getclass(), nullptr);
    kivtest::ConsoleCapture console;
    EXPECT_EQ(ed_new(nullptr), nullptr);
    ed_vis(nullptr);
    ed_settext(nullptr, nullptr, 0);
    // The whole list is compared, so each call must post exactly one error, in call order, even
    // when its arguments are null.
    EXPECT_EQ(
        console.texts(CONSOLE_ERROR),
        (std::vector<std::string>{"ed_new: no longer supported", "ed_vis: no longer supported",
                                  "ed_settext: no longer supported"}));
}

// The swap holds 7 on its right side. Sent 3, it gives 3 from its right outlet and then 7 from its
// left, and the grab passes both on through its own outlets in that order.
TEST(Grab, TakesWhatTheConnectedObjectSendsBack)
{
    Box grab("grab", "2");
    Box swap("swap", "7");
    ASSERT_TRUE(grab && swap);
    // Two outlets for replies, as the argument asks, and a last one, index 2, that leads to the
    // object to be asked.
    ASSERT_EQ(outlet_count(grab.x), 3);
    outlet_add(outlet_nth(grab.x, 2), swap.x);
    Capture cap;
    cap.watch(grab.x, 0, "0");
    cap.watch(grab.x, 1, "1");
    cap.watch(swap.x, 0, "swap");
    send(grab.x, "3");
    // No "swap" line appears here: while the grab asks, the swap's own cord to the capture is
    // bypassed.
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"1: int 3", "0: int 7"}));
    send(swap.x, "4");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"swap: int 7"}) << "the swap's cords are back";
    outlet_rm(outlet_nth(grab.x, 2), swap.x);
}

TEST(Grab, ReachesAnObjectByName)
{
    Box grab("grab", "1 grabtest.target");
    Box value("int", "42");
    ASSERT_TRUE(grab && value);
    // With a name as second argument there is no sending outlet, only the one for replies.
    EXPECT_EQ(outlet_count(grab.x), 1);
    // The name is bound by hand to the int box, which the grab finds through the symbol's thing.
    // The box gives out its stored 42 when the empty message reaches it.
    gensym("grabtest.target")->thing = value.x;
    Capture cap;
    cap.watch(grab.x);
    send(grab.x, "");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"int 42"});
    // Nothing is bound to the new name, so the next message has no object to reach and no reply
    // comes.
    send(grab.x, "set grabtest.none");
    send(grab.x, "");
    EXPECT_TRUE(cap.take().empty());
    // The symbol outlives the test while the int box is freed at its end, so the binding must go
    // first or it would point to freed memory.
    gensym("grabtest.target")->thing = nullptr;
}

// The name belongs to a receive box here, so the object that answers is the int box at the far end
// of the receive's cord, not the one the name is bound to.
TEST(Grab, ReachesTheReceiversOfASharedName)
{
    Box receive("receive", "grabtest.shared");
    Box value("int", "9");
    Box grab("grab", "1 grabtest.shared");
    ASSERT_TRUE(receive && value && grab);
    outlet_add(outlet_nth(receive.x, 0), value.x);
    Capture cap;
    cap.watch(grab.x, 0, "grab");
    cap.watch(value.x, 0, "int");
    send(grab.x, "");
    // The int box is watched too, and its missing line shows that its normal output is held back
    // during the grab.
    EXPECT_EQ(cap.take(), std::vector<std::string>{"grab: int 9"});
    outlet_rm(outlet_nth(receive.x, 0), value.x);
}

// A stand-in subpatcher, of the class of the pcontrol's patcher.
std::vector<std::string> g_heard;
struct Sub {
    object ob;
};
void sub_dblclick(Sub *) { g_heard.push_back("dblclick"); }
void sub_wclose(Sub *) { g_heard.push_back("wclose"); }
// Takes two plain longs, since the method is registered as ATOM_CANT and gets native arguments
// instead of atoms. "enable 1" arrives here as 1 and 0.
void sub_setrock(Sub *, long a, long b)
{
    g_heard.push_back("setrock " + std::to_string(a) + " " + std::to_string(b));
}
// Builds the class at the first call and returns the same one afterwards, so that the patcher and
// the subpatcher in the test share it.
kivclass *sub_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("pcontroltest.patcher", nullptr, nullptr, sizeof(Sub), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(sub_dblclick), "dblclick", ATOM_CANT, 0);
        class_addmethod(k, ctltest::fn(sub_wclose), "wclose", ATOM_CANT, 0);
        class_addmethod(k, ctltest::fn(sub_setrock), "setrock", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(Pcontrol, ActsOnConnectedSubpatchersLater)
{
    object *patcher = object_alloc(sub_class());
    object *sub = object_alloc(sub_class());
    // The cord from the pcontrol must end in an inlet that belongs to the subpatcher, so one is
    // made by hand.
    inlet *in = inlet_new(sub, nullptr);
    // "#P" names the patcher only while the box is being made, and is cleared straight afterwards
    // so that later boxes don't pick it up.
    gensym("#P")->thing = patcher;
    Box pc("pcontrol", "");
    gensym("#P")->thing = nullptr;
    ASSERT_TRUE(pc);
    outlet_add(outlet_nth(pc.x, 0), in);
    g_heard.clear();
    send(pc.x, "open");
    send(pc.x, "enable 1");
    send(pc.x, "close");
    send(pc.x, "load");  // without a name: nothing
    EXPECT_TRUE(g_heard.empty()) << "every message is carried out later";
    drain();
    // The deferred messages keep the order they were sent in: "open" becomes dblclick, "enable 1"
    // setrock, and "close" wclose. "load" leaves no trace.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"dblclick", "setrock 1 0", "wclose"}));
    // The cord is removed before the subpatcher that owns its inlet is freed.
    outlet_rm(outlet_nth(pc.x, 0), in);
    object_free(sub);
    object_free(patcher);
}

TEST(Opened, ReportsOfferedFilesThatPassItsFilter)
{
    Box text("opened", "TEXT");
    Box any("opened", "");
    ASSERT_TRUE(text && any);
    Capture cap;
    for (long n = 0; n < 3; n++) {
        cap.watch(text.x, n, "text" + std::to_string(n));
        cap.watch(any.x, n, "any" + std::to_string(n));
    }
    // The type is four characters packed into one number. "Midi" differs from "TEXT", so only the
    // unfiltered box may report the file, and not before the queue runs.
    EXPECT_EQ(opened_load("song.mid", 0, FOUR_CHAR_CODE('M', 'i', 'd', 'i')), 1);
    drain();
    std::vector<std::string> seen = cap.take();
    ASSERT_EQ(seen.size(), 3u) << "only the box without a filter";
    // Outlets fire right to left: the type, then the file name, then the leftmost value, of which
    // only the start is compared.
    EXPECT_EQ(seen[0], "any2: symbol Midi");
    EXPECT_EQ(seen[1], "any1: symbol song.mid");
    EXPECT_EQ(seen[2].rfind("any0: symbol ", 0), 0u);

    EXPECT_EQ(opened_load("notes.txt", 0, FOUR_CHAR_CODE('T', 'E', 'X', 'T')), 1);
    drain();
    // This file passes both boxes, so three outlets each make six lines.
    EXPECT_EQ(cap.take().size(), 6u);
    send(text.x, "");
    // An empty message repeats the last file at once, without the queue. Index 1 is the middle
    // outlet, second in right-to-left order.
    EXPECT_EQ(cap.take()[1], "text1: symbol notes.txt");
}

// The second argument names a file that does not exist. An offered file that passes the filter
// sets off the attempt to open it, and the error is there once the queue has run.
TEST(Opened, ReportsAFileItCannotOpen)
{
    Box x("opened", "TEXT opened.test.missing.kivpat");
    ASSERT_TRUE(x);
    kivtest::ConsoleCapture console;
    opened_load("a.txt", 0, FOUR_CHAR_CODE('T', 'E', 'X', 'T'));
    drain();
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"can't open opened.test.missing.kivpat"});
}

}  // namespace
