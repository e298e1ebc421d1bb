// The message stack and the debugger: traced chains push and pop their
// nodes, a stopping watchpoint holds execution in the application's nested
// loop before the message crosses its cord, and a scripted loop steps,
// continues, aborts or switches tracing off while it holds. Also the node
// records (atoms kept, sizes, attributes), the queries the patcher asks and
// the profiler's tree.

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/method.h"
#include "kiv/msgstack.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;
using kivtest::unique_name;

namespace {

// ---- a patch of logging receivers ----

struct cell {
    // The header comes first because the tests cast between cell * and object *, and object_alloc
    // and object_free work on the same address.
    object ob;
    const char *name;
    // Null in a cell that ends a chain; cell_int then forwards nothing.
    outlet *out;
    // make() does not set this field, so the null test in cell_int relies on object_alloc handing
    // out zeroed memory. It is a pointer because object_alloc knows nothing of C++ constructors
    // and could not build a std::function in place.
    std::function<void(cell *)> *hook;  // owned by the test
};

// One "name value" entry per int delivered, in order of arrival. It is shared by the whole
// fixture, so SetUp empties it.
std::vector<std::string> g_log;

// Logs first, then runs the hook, then forwards, so the log reads depth first and a hook already
// sees its own cell's entry. Forwarding n + 1 makes the depth visible: 5 sent from src gives "a
// 5", "a2 6", "b 5".
void cell_int(cell *x, int64_t n)
{
    g_log.push_back(std::string(x->name) + " " + std::to_string(n));
    // Both the pointer and the function behind it are tested, since calling an empty std::function
    // throws.
    if (x->hook && *x->hook)
        (*x->hook)(x);
    if (x->out)
        outlet_int(x->out, n + 1);
}

// ---- the application's nested loop, driven by a script ----

// Each hold runs the loop once: it takes one scripted action per turn until
// an action ends the loop (step, continue, abort). A hold the script did not
// expect aborts, so a broken test cannot hang.
std::deque<std::function<void()>> g_script;
// Set by app_quit and cleared at the start of each hold; it is how the debugger tells the loop
// that the hold is over.
bool g_quit = false;
// Counts entries into app_run, not script actions: one hold may take several actions.
int g_holds = 0;

// Stands in for the application's event loop. The debugger enters it to hold a message, and the
// held send resumes when it returns.
void app_run(object *)
{
    g_holds++;
    // The previous hold left the flag true; without this reset the next hold would end before
    // taking any action.
    g_quit = false;
    while (!g_quit) {
        if (g_script.empty()) {
            ADD_FAILURE() << "hold " << g_holds << " was not scripted";
            msg_debug_abort();
            // Leaves the loop whether or not the abort reached app_quit, so an unscripted hold
            // fails the test instead of spinning.
            break;
        }
        // The action is moved out and removed before it runs, so it stays alive while it executes
        // and the queue already points at the next one.
        std::function<void()> action = std::move(g_script.front());
        g_script.pop_front();
        action();
    }
}

// Only raises the flag. The loop looks at it once the current action has returned, so statements
// after a step or continue in an action still run.
void app_quit(object *) { g_quit = true; }

// Equal strings yield the same symbol, which is why the tests compare symbols by pointer.
symbol *sym(const char *s) { return gensym(s); }

class Debugger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        g_script.clear();
        g_holds = 0;
        // The fixture registers its classes anew for each test, so each needs a name not taken
        // before.
        cells = class_new(unique_name("cell").c_str(), nullptr, nullptr, sizeof(cell), nullptr, 0);
        class_addmethod(cells, as_method(cell_int), "int", ATOM_LONG, 0);
        kivclass *apps =
            class_new(unique_name("app").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
        // "run" and "quit" are the two messages through which a hold enters and leaves the
        // scripted loop. ATOM_CANT marks them as called with plain C arguments rather than atoms.
        class_addmethod(apps, as_method(app_run), "run", ATOM_CANT, 0);
        class_addmethod(apps, as_method(app_quit), "quit", ATOM_CANT, 0);
        app = (object *)object_alloc(apps);
        // The debugger finds the application through this symbol, so the binding is what routes
        // holds into app_run.
        sym("kivapplication")->thing = app;
        // src sends to a (served first: connections are served newest first)
        // and b; a sends on to a2.
        src = make("src", true);
        a = make("a", true);
        a2 = make("a2", false);
        b = make("b", false);
        outlet_add(src->out, b);
        outlet_add(src->out, a);
        outlet_add(a->out, a2);
        watcher = make("watcher", false);
    }
    void TearDown() override
    {
        // Tracing is global state; left on, it would carry over into the next test.
        trace_enable(0);
        // Unbound before app is freed, so the symbol never points at a dead object.
        sym("kivapplication")->thing = nullptr;
        for (cell *x : {src, a, a2, b, watcher})
            object_free(x);
        object_free(app);
    }
    // Keeps the name pointer without copying the text, so callers pass string literals. The caller
    // owns the cell; TearDown frees just the five made in SetUp.
    cell *make(const char *name, bool with_outlet)
    {
        cell *x = (cell *)object_alloc(cells);
        x->name = name;
        x->out = with_outlet ? (outlet *)outlet_new(x, "int") : nullptr;
        return x;
    }
    // Puts a stopping watchpoint on the cord between the two cells. The sender must have an
    // outlet. Removing the watchpoint takes the same target, symbol and flag, as the abort test
    // does.
    void stop_at(cell *from, cell *to)
    {
        outlet_addmonitor(from->out, (object *)watcher, to, sym("monitor"), DLL_MONITOR_STOP);
    }
    // What the scripted loop sees at a hold: the number of nodes and the
    // top node's sender, target and message.
    struct Seen {
        long nodes;
        object *sender, *target;
        symbol *message;
        // A copy taken at the hold, so deliveries made after it do not alter what the test
        // compares later.
        std::vector<std::string> log;
    };
    // Reads the top node through its messages and attributes, the way a client would. With an
    // empty stack the three pointers stay null and just the count and the log are filled.
    static Seen look()
    {
        t_msg_stack_node *top = msg_stack_top(msg_stack_current());
        Seen s{msg_stack_objectcount(), nullptr, nullptr, nullptr, g_log};
        if (top) {
            s.sender = (object *)object_method(top, sym("getsrc"));
            s.target = (object *)object_method(top, sym("getdst"));
            s.message = object_attr_getsym(top, sym("messagesym"));
        }
        return s;
    }

    kivclass *cells = nullptr;
    object *app = nullptr;
    cell *src = nullptr, *a = nullptr, *a2 = nullptr, *b = nullptr, *watcher = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(Debugger, TracedChainPushesAndPopsWithoutHolding)
{
    // Sampled inside the receivers, while their nodes are still on the stack. a sees 1, a2 sees 2
    // (src to a, a to a2), and b sees 1 again because a's node was popped before b was served.
    std::vector<long> depths;
    std::function<void(cell *)> record = [&](cell *) {
        depths.push_back(msg_stack_objectcount());
        EXPECT_EQ(msg_debug_canpause(), 1);
    };
    a->hook = a2->hook = b->hook = &record;
    trace_enable(1);
    // Tracing alone is not enough to pause: a chain has to be running, as the hook's check of 1
    // and the later check of 0 show.
    EXPECT_EQ(msg_debug_canpause(), 0);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_log, (Log{"a 5", "a2 6", "b 5"}));
    EXPECT_EQ(depths, (std::vector<long>{1, 2, 1}));
    EXPECT_EQ(msg_stack_objectcount(), 0);
    EXPECT_EQ(msg_debug_canpause(), 0);
    EXPECT_EQ(g_holds, 0);
}

// Sends through an outlet whose cache is filled (a's one cord) are traced
// like any other, each time tracing goes on; while it is off nothing is.
TEST_F(Debugger, TracingSeesSendsThroughFilledCaches)
{
    std::vector<long> depths;
    std::function<void(cell *)> record = [&](cell *) { depths.push_back(msg_stack_objectcount()); };
    a2->hook = &record;
    // Two untraced sends go first, so the traced one meets cords already in use. The second off
    // and on pair shows that neither state sticks. A depth of 2 at a2 counts the nodes for src to
    // a and a to a2.
    for (int on : {0, 0, 1, 0, 1}) {
        trace_enable(on);
        outlet_int(src->out, 5);
    }
    EXPECT_EQ(depths, (std::vector<long>{0, 0, 2, 0, 2}));
    EXPECT_EQ(g_holds, 0);
}

TEST_F(Debugger, WatchpointHoldsThenStepsThroughTheChainAndContinues)
{
    stop_at(src, a);
    // A separate pair outside the held chain, used to try a send during the hold. reached never
    // shows up in the log, which proves that the send was not merely delayed.
    cell *other = make("other", true);
    cell *reached = make("reached", false);
    outlet_add(other->out, reached);
    std::vector<Seen> seen;
    g_script = {
        // Hold 1: before 5 crosses src -> a.
        [&] {
            seen.push_back(look());
            // Stepping is possible only while something is held; the same query gives 0 once the
            // chain has finished.
            EXPECT_EQ(msg_debug_canstep(), 1);
            // While holding, sends on this thread send nothing.
            EXPECT_EQ(outlet_int(other->out, 1), nullptr);
            msg_debug_step();
        },
        // Hold 2: a has run and its 6 is about to cross a -> a2.
        [&] {
            seen.push_back(look());
            msg_debug_step();
        },
        // Hold 3: back in src's send, before 5 crosses src -> b.
        [&] {
            seen.push_back(look());
            msg_debug_continue();
        },
    };
    trace_enable(1);
    // A send that was held and then let go still reports success, unlike the one tried during the
    // hold, which returned null.
    EXPECT_NE(outlet_int(src->out, 5), nullptr);
    EXPECT_EQ(g_holds, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].nodes, 1);
    EXPECT_EQ(seen[0].sender, (object *)src);
    EXPECT_EQ(seen[0].target, (object *)a);
    EXPECT_EQ(seen[0].message, sym("int"));
    EXPECT_TRUE(seen[0].log.empty());
    // The second node is a's own send, stacked on the src to a node that stays open until a
    // returns.
    EXPECT_EQ(seen[1].nodes, 2);
    EXPECT_EQ(seen[1].sender, (object *)a);
    EXPECT_EQ(seen[1].target, (object *)a2);
    EXPECT_EQ(seen[1].log, (Log{"a 5"}));
    // Back to one node: the src to a and a to a2 sends have both been popped, and the new node is
    // for src to b.
    EXPECT_EQ(seen[2].nodes, 1);
    EXPECT_EQ(seen[2].target, (object *)b);
    EXPECT_EQ(seen[2].log, (Log{"a 5", "a2 6"}));
    EXPECT_EQ(g_log, (Log{"a 5", "a2 6", "b 5"}));
    EXPECT_EQ(msg_stack_objectcount(), 0);
    EXPECT_EQ(msg_debug_canstep(), 0);
    // Continuing cleared the step: the next send holds only at its watchpoint.
    g_log.clear();
    g_script = {[] { msg_debug_continue(); }};
    outlet_int(src->out, 7);
    // g_holds was not reset, so 4 means one more hold. A leftover step would have held again at a
    // to a2.
    EXPECT_EQ(g_holds, 4);
    EXPECT_EQ(g_log, (Log{"a 7", "a2 8", "b 7"}));
    // TearDown does not know these two cells, so the test frees them itself.
    object_free(other);
    object_free(reached);
}

TEST_F(Debugger, AbortUnwindsTheChainAndLaterSendsRunAgain)
{
    struct Case {
        const char *name;
        // Counted from 1: the script steps abort_at - 1 times and then aborts. With 2, the first
        // hold steps, a logs "a 5", and the second hold stops before a2.
        int abort_at;  // the hold at which the loop aborts
        Log reached;
    } cases[] = {
        {"at the watchpoint", 1, {}},
        {"one step deeper", 2, {"a 5"}},
    };
    trace_enable(1);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Set again in each round because the round ends by removing it.
        stop_at(src, a);
        g_log.clear();
        g_holds = 0;
        for (int i = 1; i < k.abort_at; i++)
            g_script.push_back([] { msg_debug_step(); });
        g_script.push_back([] { msg_debug_abort(); });
        outlet_int(src->out, 5);
        EXPECT_EQ(g_holds, k.abort_at);
        // b is missing in both cases: an abort drops the remaining cords of src as well as the
        // rest of the branch below a.
        EXPECT_EQ(g_log, k.reached);
        EXPECT_EQ(msg_stack_objectcount(), 0);
        // The abort ended with the chain: without the watchpoint the next
        // send runs through.
        outlet_removemonitor(src->out, a, sym("monitor"), DLL_MONITOR_STOP);
        g_log.clear();
        outlet_int(src->out, 1);
        EXPECT_EQ(g_log, (Log{"a 1", "a2 2", "b 1"}));
        EXPECT_EQ(g_holds, k.abort_at);
    }
}

TEST_F(Debugger, TracingSwitchedOffDuringAHoldLetsTheChainFinish)
{
    stop_at(src, a);
    // This second watchpoint must not hold. Once tracing has been asked to stop, the rest of the
    // chain runs through, so g_holds stays at 1.
    stop_at(src, b);
    // The action neither steps, continues nor aborts, so trace_enable(0) has to end the hold
    // itself. Otherwise the loop would find the script empty and report a failure.
    g_script = {[] {
        trace_enable(0);
        // Still on until the chain has run out.
        EXPECT_EQ(trace_isenabled(), 1);
    }};
    trace_enable(1);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_holds, 1);
    EXPECT_EQ(g_log, (Log{"a 5", "a2 6", "b 5"}));
    EXPECT_EQ(trace_isenabled(), 0);
    EXPECT_EQ(msg_stack_objectcount(), 0);
}

TEST_F(Debugger, ACordRemovedDuringAHoldIsNotServed)
{
    stop_at(src, a);
    g_script = {[&] {
        // The cord disappears while its message is waiting to cross it. After the hold the cord
        // must be looked at again: 5 does not reach a, yet b, next in line, is still served.
        outlet_rm(src->out, a);
        msg_debug_continue();
    }};
    trace_enable(1);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_holds, 1);
    EXPECT_EQ(g_log, (Log{"b 5"}));
    EXPECT_EQ(msg_stack_objectcount(), 0);
}

TEST_F(Debugger, QuittingDuringAHoldTurnsItIntoAnAbort)
{
    // The "kiv" receiver's "quitting" attribute, as set when a quit begins.
    struct receiver {
        // Header first, for the same casts as in cell. quitting is 64 bits wide to match the
        // "long" attribute that reads it by offset.
        object ob;
        int64_t quitting;
    };
    kivclass *c =
        class_new(unique_name("kiv").c_str(), nullptr, nullptr, sizeof(receiver), nullptr, 0);
    class_addattr(c, (object *)attr_offset_new("quitting", gensym("long"), 0, nullptr, nullptr,
                                               offsetof(receiver, quitting)));
    receiver *kiv = (receiver *)object_alloc(c);
    object *real = sym("kiv")->thing;
    sym("kiv")->thing = (object *)kiv;
    stop_at(src, a);
    g_script = {[&] {
        // Set only after the hold has begun, so a check made on entering the hold would miss it.
        // The step that follows then counts as an abort: the log stays empty because neither a nor
        // b is reached.
        kiv->quitting = 1;
        msg_debug_step();
    }};
    trace_enable(1);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_holds, 1);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(msg_stack_objectcount(), 0);
    sym("kiv")->thing = real;
    object_free(kiv);
}

TEST_F(Debugger, PauseHoldsAtTheNextConnection)
{
    // The hook runs in a before a forwards its value, so the next connection is a to a2. No
    // watchpoint is set, so the hold comes from the pause alone.
    std::function<void(cell *)> pause = [](cell *) { msg_debug_pause(); };
    a->hook = &pause;
    std::vector<Seen> seen;
    g_script = {[&] {
        seen.push_back(look());
        msg_debug_continue();
    }};
    trace_enable(1);
    outlet_int(src->out, 5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, (object *)a2);
    EXPECT_EQ(g_log, (Log{"a 5", "a2 6", "b 5"}));
}

TEST_F(Debugger, WithoutTracingNothingIsRecorded)
{
    // With tracing off the watchpoint is inert and the send runs straight through.
    stop_at(src, a);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_holds, 0);
    EXPECT_EQ(g_log, (Log{"a 5", "a2 6", "b 5"}));
    // A pause request without tracing must not be remembered as a possible hold either.
    msg_debug_pause();
    EXPECT_EQ(msg_debug_canpause(), 0);
}

// The overdrive flag as the scheduler messages see it: the receiver's
// attribute when it has one, else the scheduler's own.
long overdrive()
{
    object *kiv = gensym("kiv")->thing;
    // The attribute lookup serves as the test for whether the receiver has the attribute at all.
    if (kiv && object_attr_get(kiv, gensym("overdrive")))
        return object_attr_getchar(kiv, gensym("overdrive")) ? 1 : 0;
    return sched_getoverdrive();
}

// Switches overdrive by message and checks that the change took. Pass 0 or 1, because overdrive()
// reports nothing else. A failed ASSERT leaves this helper, not the test that called it.
void set_overdrive(long on)
{
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    atom a;
    atom_setlong(&a, on);
    object_method_typed(kiv, gensym("preempt"), 1, &a, nullptr);
    ASSERT_EQ(overdrive(), on);
}

TEST_F(Debugger, TracingKeepsOverdriveOffAndGivesBackItsOneLock)
{
    // Starting from off shows a lock left open: the last unlock of an
    // unbalanced pair switches overdrive on instead of restoring it.
    for (long before : {0L, 1L}) {
        SCOPED_TRACE(before);
        set_overdrive(before);
        trace_enable(1);
        EXPECT_EQ(overdrive(), 0);
        // Enabling twice must not take a second lock, since the single trace_enable(0) below has
        // to restore the earlier state.
        trace_enable(1);
        EXPECT_EQ(overdrive(), 0);
        trace_enable(0);
        EXPECT_EQ(overdrive(), before);
    }
    // Switched off during a hold, tracing (and its lock) lasts until the
    // chain has run out.
    set_overdrive(1);
    stop_at(src, a);
    // Not a value overdrive() can return, so it shows up if b's hook never ran.
    long during = -1;
    std::function<void(cell *)> record = [&](cell *) { during = overdrive(); };
    // b is served after the hold at a has ended, so this samples the stretch where tracing was
    // asked to stop but the chain is still running.
    b->hook = &record;
    g_script = {[] { trace_enable(0); }};
    trace_enable(1);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_holds, 1);
    EXPECT_EQ(during, 0);
    EXPECT_EQ(trace_isenabled(), 0);
    EXPECT_EQ(overdrive(), 1);
    // Overdrive is global; switch it off again for the tests that follow.
    set_overdrive(0);
}

// ---- a patcher around the cord src -> a, with a watchpoint on it ----

struct cord {
    object ob;
    // Read by offset through the "wiretap" attribute, which is how the watchpoint on this cord is
    // found.
    object *wiretap;
    // Borrowed from the test, so the record outlives the cord.
    std::vector<long> *pulses;
};

struct fake_patcher {
    object ob;
    symbol *name;
    // Handed back for any query; the arguments are recorded in asked instead of being used for a
    // search.
    object *line;
    std::vector<std::vector<long>> *asked;
};

struct watchpoint {
    object ob;
    int64_t id;
};

// Records each switch, so a full hold leaves 1 followed by 0.
void cord_pulsate(cord *x, long on) { x->pulses->push_back(on); }

object *patcher_linefromobjects(fake_patcher *x, object *sender, object *target, long outlet,
                                long inlet)
{
    // Stores whether each object was given rather than its address, so the expected entry can be
    // written as {1, 1, 0, 0}.
    x->asked->push_back({(long)(sender != nullptr), (long)(target != nullptr), outlet, inlet});
    return x->line;
}

TEST_F(Debugger, AHoldHighlightsTheCordAndNamesItsWatchpoint)
{
    kivclass *wc =
        class_new(unique_name("wiretap").c_str(), nullptr, nullptr, sizeof(watchpoint), nullptr, 0);
    // The debugger reads the watchpoint's number through this attribute; it ends up in the node's
    // "breakpoint".
    class_addattr(wc, (object *)attr_offset_new("id", gensym("long"), 0, nullptr, nullptr,
                                                offsetof(watchpoint, id)));
    kivclass *cc =
        class_new(unique_name("cord").c_str(), nullptr, nullptr, sizeof(cord), nullptr, 0);
    class_addmethod(cc, as_method(cord_pulsate), "pulsate", ATOM_CANT, 0);
    class_addattr(cc, (object *)attr_offset_new("wiretap", gensym("object"), 0, nullptr, nullptr,
                                                offsetof(cord, wiretap)));
    kivclass *pc = class_new(unique_name("patcher").c_str(), nullptr, nullptr, sizeof(fake_patcher),
                             nullptr, 0);
    // Called with C arguments in the order of patcher_linefromobjects, so the two signatures must
    // agree.
    class_addmethod(pc, as_method(patcher_linefromobjects), "linefromobjects", ATOM_CANT, 0);
    class_addattr(pc, (object *)attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr,
                                                offsetof(fake_patcher, name)));
    watchpoint *tap = (watchpoint *)object_alloc(wc);
    tap->id = 7;
    std::vector<long> pulses;
    cord *line = (cord *)object_alloc(cc);
    line->wiretap = (object *)tap;
    line->pulses = &pulses;
    std::vector<std::vector<long>> asked;
    fake_patcher *patcher = (fake_patcher *)object_alloc(pc);
    patcher->name = gensym("song.kvp");
    patcher->line = (object *)line;
    patcher->asked = &asked;
    // Storing the patcher under this key places a inside it. Neither src nor a2 gets one, so a
    // hold at src to a finds the patcher through the target.
    object_obex_store(a, gensym("#P"), (object *)patcher);

    stop_at(src, a);
    struct Held {
        long breakpoint;
        symbol *patchername;
        // A copy made during the hold. At the first hold it reads {1}, while the shared vector
        // goes on to {1, 0}.
        std::vector<long> pulses;
    };
    std::vector<Held> held;
    g_script = {[&] {
                    t_msg_stack_node *top = msg_stack_top(msg_stack_current());
                    held.push_back({(long)object_attr_getlong(top, sym("breakpoint")),
                                    object_attr_getsym(top, sym("patchersym")), pulses});
                    msg_debug_step();
                },
                // One step on: a's send to a2, which lives in no patcher.
                [&] {
                    t_msg_stack_node *top = msg_stack_top(msg_stack_current());
                    // The 0 is a filler: at this hold the attribute holds a symbol instead of a
                    // number and is checked separately on the next line.
                    held.push_back({0, object_attr_getsym(top, sym("patchersym")), pulses});
                    EXPECT_EQ(object_attr_getsym(top, sym("breakpoint")), gensym(""));
                    msg_debug_continue();
                }};
    trace_enable(1);
    outlet_int(src->out, 5);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].breakpoint, 7);
    EXPECT_EQ(held[0].patchername, gensym("song.kvp"));
    EXPECT_EQ(held[0].pulses, (std::vector<long>{1}));
    EXPECT_EQ(held[1].patchername, gensym("<none>"));
    // The patcher was asked for the cord from src's outlet 0 to a's inlet 0,
    // and the cord stopped pulsing when the hold ended.
    EXPECT_EQ(asked, (std::vector<std::vector<long>>{{1, 1, 0, 0}}));
    EXPECT_EQ(pulses, (std::vector<long>{1, 0}));
    EXPECT_EQ(g_log, (Log{"a 5", "a2 6", "b 5"}));
    // Take the patcher away from a before freeing it, since a lives on until TearDown.
    object_obex_store(a, gensym("#P"), nullptr);
    for (object *x : {(object *)patcher, (object *)line, (object *)tap})
        object_free(x);
}

TEST_F(Debugger, AutostepStepsByItselfAfterTwoSeconds)
{
    // A chain of one send, so the test waits for one automatic step only.
    cell *from = make("from", true);
    cell *to = make("to", false);
    outlet_add(from->out, to);
    stop_at(from, to);
    using clock = std::chrono::steady_clock;
    clock::duration waited{};
    g_script = {[&] {
        // The nested loop services the system queue, as the application's
        // event loop does, until the poller steps.
        clock::time_point start = clock::now();
        // The six second limit keeps the test finite if the automatic step never comes.
        while (!g_quit && clock::now() - start < std::chrono::seconds(6)) {
            sysqelem_dequeue();
            // The dequeue above may have run the poller and ended the hold, in which case sleeping
            // would only add to the measured time.
            if (!g_quit)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        waited = clock::now() - start;
        // Reached on a timeout: the abort lets the send return, and the checks on the log and the
        // time then fail.
        if (!g_quit)
            msg_debug_abort();
    }};
    msg_debug_setautostep(1);
    trace_enable(1);
    outlet_int(from->out, 5);
    // The setting is global, so it is turned off before any other test can hold.
    msg_debug_setautostep(0);
    EXPECT_EQ(g_holds, 1);
    EXPECT_EQ(g_log, (Log{"to 5"}));
    // Two seconds less 100 ms of slack for timer granularity.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(6));
    // The poller went with the hold: servicing the queue steps nothing now.
    sysqelem_dequeue();
    EXPECT_EQ(msg_debug_canstep(), 0);
    object_free(from);
    object_free(to);
}

TEST_F(Debugger, TheReceiversTraceCommandsAreUnderstoodAndChangeNothing)
{
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    kivtest::ConsoleCapture console;
    for (const char *selector : {"traceenable", "tracedisable", "tracestep", "tracecontinue",
                                 "traceabort", "tracepause", "traceautostep"}) {
        SCOPED_TRACE(selector);
        atom one;
        atom_setlong(&one, 1);
        atom result;
        atom_setlong(&result, -1);
        // Of these commands, just this one is sent with an argument.
        bool takes_int = std::string(selector) == "traceautostep";
        EXPECT_EQ(object_method_typed(kiv, gensym(selector), takes_int ? 1 : 0,
                                      takes_int ? &one : nullptr, &result),
                  0);
        EXPECT_EQ(trace_isenabled(), 0);
    }
    // The streamed text is evaluated only when the check fails, so index 0 exists whenever it is
    // read.
    EXPECT_TRUE(console.texts().empty()) << console.texts()[0];
}

// ---- the stack and its nodes, directly ----

TEST(MessageStack, NodesKeepAtMost256AtomsAndAnswerTheirQueries)
{
    t_msg_stack *stack = msg_stack_current();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(msg_stack_current(), stack);
    // Each atom holds its own index, so the value of the last one kept tells which part survived:
    // 256 atoms kept means the last is 255.
    std::vector<atom> many(300);
    for (long i = 0; i < 300; i++)
        atom_setlong(&many[(size_t)i], i);
    t_msg_stack_node *base = msg_stack_push(stack, nullptr, gensym("list"), 300, many.data());
    ASSERT_NE(base, nullptr);
    long count = 0;
    // Starting from null makes the call allocate the array, which the test then owns and frees.
    atom *atoms = nullptr;
    ASSERT_EQ(object_attr_getvalueof(base, gensym("arguments"), &count, &atoms), 0);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(atom_getlong(atoms + 255), 255);
    sysmem_freeptr(atoms);
    // What a node answers when it was pushed without a target.
    struct Attr {
        const char *name;
        symbol *value;
    } attrs[] = {{"classsym", gensym("<none>")},
                 {"messagesym", gensym("list")},
                 {"patchersym", gensym("<none>")},
                 {"breakpoint", gensym("")}};
    for (const Attr &k : attrs)
        EXPECT_EQ(object_attr_getsym(base, gensym(k.name)), k.value) << k.name;

    t_msg_stack_node *top = msg_stack_push(stack, nullptr, gensym("bang"), 0, nullptr);
    EXPECT_EQ(msg_stack_top(stack), top);
    // object_method returns a pointer, so the count comes back through intptr_t. It runs from the
    // asked node up to the top: 2 for base, 1 for top.
    EXPECT_EQ((long)(intptr_t)object_method(base, gensym("getsize")), 2);
    EXPECT_EQ((long)(intptr_t)object_method(top, gensym("getsize")), 1);
    // Indexes are relative to the node asked, with 0 being the node itself; past the top or below
    // zero gives null.
    EXPECT_EQ(object_method(base, gensym("getindex"), (void *)1), (void *)top);
    EXPECT_EQ(object_method(base, gensym("getindex"), (void *)0), (void *)base);
    EXPECT_EQ(object_method(base, gensym("getindex"), (void *)2), nullptr);
    EXPECT_EQ(object_method(base, gensym("getindex"), (void *)-1), nullptr);
    EXPECT_EQ(object_method(stack, gensym("getstackbase")), (void *)base);
    EXPECT_EQ(object_method(stack, gensym("getstacktop")), (void *)top);
    EXPECT_EQ(msg_stack_objectcount(), 2);
    // The stack is shared by everything on this thread, so nodes left on it would spoil the counts
    // in other tests.
    msg_stack_obliterate(stack);
    EXPECT_EQ(msg_stack_top(stack), nullptr);
    EXPECT_EQ(msg_stack_objectcount(), 0);
}

int g_modified = 0;

// Counts "modified" notices alone; other notifications may arrive and are ignored.
void watcher_notify(object *, symbol *, symbol *message, void *, void *)
{
    if (message == gensym("modified"))
        g_modified++;
}

TEST(MessageStack, WatchingClientsSeeChangesAndFindTheNodesByName)
{
    t_msg_stack *stack = msg_stack_current();
    kivclass *c =
        class_new(unique_name("view").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    class_addmethod(c, as_method(watcher_notify), "notify", ATOM_CANT, 0);
    object *view = (object *)object_alloc(c);
    // Attaching delivers the notices, but it does not count as being a client: the node pushed
    // next is still not registered.
    ASSERT_EQ(object_attach_byptr(view, stack), 0);
    t_msg_stack_node *unseen = msg_stack_push(stack, nullptr, gensym("bang"), 0, nullptr);
    symbol *name_space = nullptr, *name = nullptr;
    // Nonzero means not found. Nodes get a registered name only while the stack has a client.
    EXPECT_NE(object_findregisteredbyptr(&name_space, &name, unseen), 0);
    object_method(stack, gensym("addclient"));
    t_msg_stack_node *seen = msg_stack_push(stack, nullptr, gensym("bang"), 0, nullptr);
    ASSERT_EQ(object_findregisteredbyptr(&name_space, &name, seen), 0);
    EXPECT_EQ(name_space, gensym("stack"));
    EXPECT_EQ(object_findregisteredbyptr(&name_space, &name, stack), 0);
    EXPECT_EQ(name_space, gensym("stack"));
    g_modified = 0;
    message_debug_pop_outlet(stack, nullptr);
    EXPECT_EQ(g_modified, 1);
    // The view is still attached here, so the count staying at 1 shows that notices stop with the
    // last client.
    object_method(stack, gensym("removeclient"));
    message_debug_pop_outlet(stack, nullptr);
    EXPECT_EQ(g_modified, 1);
    EXPECT_EQ(msg_stack_top(stack), nullptr);
    // Detach before freeing, so the stack keeps no reference to a dead view.
    object_detach_byptr(view, stack);
    object_free(view);
}

TEST(MessageStack, ContainsTheBaseSenderAndEveryTargetButNotOtherSenders)
{
    kivclass *c =
        class_new(unique_name("box").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    object *first = (object *)object_alloc(c);
    object *middle = (object *)object_alloc(c);
    object *target = (object *)object_alloc(c);
    outlet *first_out = (outlet *)outlet_new(first, nullptr);
    outlet *middle_out = (outlet *)outlet_new(middle, nullptr);
    t_msg_stack *stack = msg_stack_current();
    // Three nodes: the base sent by first, one sent by middle, and one aimed at target. first
    // counts because it sent the base; middle is the sender of a later node and is not found.
    message_debug_push_outlet(stack, first_out, gensym("bang"), 0, nullptr);
    message_debug_push_outlet(stack, middle_out, gensym("bang"), 0, nullptr);
    msg_stack_push(stack, target, gensym("bang"), 0, nullptr);
    EXPECT_EQ(msg_stack_contains_object(first), 1);
    EXPECT_EQ(msg_stack_contains_object(middle), 0);
    EXPECT_EQ(msg_stack_contains_object(target), 1);
    EXPECT_EQ(object_attr_getsym(msg_stack_top(stack), gensym("classsym")), c->name);
    msg_stack_obliterate(stack);
    EXPECT_EQ(msg_stack_contains_object(first), 0);
    for (object *x : {first, middle, target})
        object_free(x);
}

TEST(MessageStack, ProfilerPostsTheTreeWhenItsRootCloses)
{
    // A fixed name instead of a unique one, because it appears in the expected text.
    kivclass *c = class_new("profiled", nullptr, nullptr, sizeof(object), nullptr, 0);
    object *x = (object *)object_alloc(c);
    t_msg_stack *stack = msg_stack_current();
    atom five[5];
    for (long i = 0; i < 5; i++)
        atom_setlong(five + i, i + 1);
    kivtest::ConsoleCapture console;
    // Five arguments are one more than gets printed, which brings out the "..." after the fourth.
    ASSERT_NE(msg_stack_stats_push(stack, x, gensym("list"), 5, five), nullptr);
    ASSERT_NE(msg_stack_stats_push(stack, x, gensym("int"), 1, five), nullptr);
    msg_stack_stats_pop(stack);
    // Closing the inner call posts nothing; the tree waits for its root.
    EXPECT_TRUE(console.texts().empty());
    msg_stack_stats_pop(stack);
    std::vector<std::string> lines = console.texts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "think we're back at top for profiled");
    // rfind from position 0 tests for a prefix, leaving the text after "sender=" unchecked. The
    // "+" on the next line marks one level of nesting.
    EXPECT_EQ(lines[1].rfind("$profiled::list(1 2 3 4, ...) - sender=", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("+$profiled::int(1) - sender=", 0), 0u) << lines[2];
    object_free(x);
}

}  // namespace
