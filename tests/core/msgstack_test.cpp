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
#include "kiv/method.h"
#include "kiv/msgstack.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::unique_name;

namespace {

// ---- a patch of logging receivers ----

struct cell {
    // The header must come first: the fixture casts cell pointers to object pointers and back.
    object ob;
    // Borrowed, not copied: make stores the pointer it is given, so callers pass string literals.
    const char *name;
    outlet *out;
    std::function<void(cell *)> *hook;  // owned by the test
};

// Entries read "name value" in order of arrival. SetUp empties the log, and tests empty it again
// between sends that they check separately.
std::vector<std::string> g_log;

void cell_int(cell *x, int64_t n)
{
    // Logging comes before the hook and before the send, so the log lists a chain depth first: 5
    // into a gives "a 5", then a2 logs "a2 6".
    g_log.push_back(std::string(x->name) + " " + std::to_string(n));
    if (x->hook && *x->hook)
        (*x->hook)(x);
    // A cell made without an outlet ends the chain here. The others send n + 1, so the logged
    // number shows how deep in the chain a cell sits.
    if (x->out)
        outlet_int(x->out, n + 1);
}

// ---- the application's nested loop, driven by a script ----

// Each hold runs the loop once: it takes one scripted action per turn until
// an action ends the loop (step, continue, abort). A hold the script did not
// expect aborts, so a broken test cannot hang.
std::deque<std::function<void()>> g_script;
bool g_quit = false;
// Runs on across several sends within one test unless the test resets it, so expected values can
// include earlier holds.
int g_holds = 0;

// Serves as the application's "run" method. It returns once an action has led to "quit", which
// sets g_quit, or when the script has run out.
void app_run(object *)
{
    g_holds++;
    // Cleared on entry because the quit that ended an earlier hold leaves it true, and the loop
    // would then return without taking an action.
    g_quit = false;
    while (!g_quit) {
        if (g_script.empty()) {
            ADD_FAILURE() << "hold " << g_holds << " was not scripted";
            msg_debug_abort();
            break;
        }
        // The action is moved out and popped before it runs, so the queue already stands at the
        // next action and the function object outlives its slot.
        std::function<void()> action = std::move(g_script.front());
        g_script.pop_front();
        action();
    }
}

void app_quit(object *) { g_quit = true; }

symbol *sym(const char *s) { return gensym(s); }

// Builds a small patch for each test and puts the scripted application behind the symbol
// "kivapplication". Tests fill g_script before sending from src, since a hold runs inside that
// send.
class Debugger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        g_script.clear();
        g_holds = 0;
        cells = class_new(unique_name("cell").c_str(), nullptr, nullptr, sizeof(cell), nullptr, 0);
        class_addmethod(cells, as_method(cell_int), "int", ATOM_LONG, 0);
        kivclass *apps = class_new(unique_name("app").c_str(), nullptr, nullptr, sizeof(object),
                                   nullptr, 0);
        class_addmethod(apps, as_method(app_run), "run", ATOM_CANT, 0);
        class_addmethod(apps, as_method(app_quit), "quit", ATOM_CANT, 0);
        app = (object *)object_alloc(apps);
        // A hold reaches app_run and app_quit through this symbol, so it must be bound before a
        // traced send can stop.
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
        // Has no cord to the other cells; it serves as the monitoring object in stop_at.
        watcher = make("watcher", false);
    }
    void TearDown() override
    {
        // Tracing is global, so it is switched off before the objects go and does not carry over
        // into the next test.
        trace_enable(0);
        // Unbound before app is freed below, so the symbol does not keep a pointer to a dead
        // object.
        sym("kivapplication")->thing = nullptr;
        for (cell *x : {src, a, a2, b, watcher})
            object_free(x);
        object_free(app);
    }
    cell *make(const char *name, bool with_outlet)
    {
        // The hook is not set here: cell_int tests it for null, which relies on object_alloc
        // handing out zeroed memory.
        cell *x = (cell *)object_alloc(cells);
        x->name = name;
        x->out = with_outlet ? (outlet *)outlet_new(x, "int") : nullptr;
        return x;
    }
    // Arms one cord, not the whole outlet. The watchpoint has an effect only while tracing is on.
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
        std::vector<std::string> log;
    };
    static Seen look()
    {
        t_msg_stack_node *top = msg_stack_top(msg_stack_current());
        // The log is copied because it goes on growing after the hold, while the checks run once
        // the send has returned. With an empty stack the three pointers stay null.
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
    std::vector<long> depths;
    std::function<void(cell *)> record = [&](cell *) {
        // Runs inside the receiving cell, when the node of the incoming message is on the stack
        // and the cell has not yet sent on.
        depths.push_back(msg_stack_objectcount());
        EXPECT_EQ(msg_debug_canpause(), 1);
    };
    // The cells keep the address of this local, so it has to live until the last send of the test.
    a->hook = a2->hook = b->hook = &record;
    trace_enable(1);
    EXPECT_EQ(msg_debug_canpause(), 0);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_log, (Log{"a 5", "a2 6", "b 5"}));
    // a runs with one node, a2 runs inside a's send with two, and b runs after a's node has been
    // popped.
    EXPECT_EQ(depths, (std::vector<long>{1, 2, 1}));
    EXPECT_EQ(msg_stack_objectcount(), 0);
    EXPECT_EQ(msg_debug_canpause(), 0);
    EXPECT_EQ(g_holds, 0);
}

TEST_F(Debugger, WatchpointHoldsThenStepsThroughTheChainAndContinues)
{
    // The only watchpoint in the test; holds 2 and 3 come from stepping, which stops at the next
    // cord whether it is watched or not.
    stop_at(src, a);
    // These two cells stand outside the chain, so a "reached" entry in the log could only come
    // from the send tried during hold 1.
    cell *other = make("other", true);
    cell *reached = make("reached", false);
    outlet_add(other->out, reached);
    std::vector<Seen> seen;
    g_script = {
        // Hold 1: before 5 crosses src -> a.
        [&] {
            seen.push_back(look());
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
    // A send that was held and then continued still returns non-null, unlike the one tried while
    // holding.
    EXPECT_NE(outlet_int(src->out, 5), nullptr);
    EXPECT_EQ(g_holds, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].nodes, 1);
    EXPECT_EQ(seen[0].sender, (object *)src);
    EXPECT_EQ(seen[0].target, (object *)a);
    EXPECT_EQ(seen[0].message, sym("int"));
    EXPECT_TRUE(seen[0].log.empty());
    EXPECT_EQ(seen[1].nodes, 2);
    EXPECT_EQ(seen[1].sender, (object *)a);
    EXPECT_EQ(seen[1].target, (object *)a2);
    EXPECT_EQ(seen[1].log, (Log{"a 5"}));
    // Back to one node: a's node went when its branch finished, and the node for src's next cord
    // took its place.
    EXPECT_EQ(seen[2].nodes, 1);
    EXPECT_EQ(seen[2].target, (object *)b);
    EXPECT_EQ(seen[2].log, (Log{"a 5", "a2 6"}));
    EXPECT_EQ(g_log, (Log{"a 5", "a2 6", "b 5"}));
    EXPECT_EQ(msg_stack_objectcount(), 0);
    EXPECT_EQ(msg_debug_canstep(), 0);
    // Continuing cleared the step: the next send holds only at its watchpoint.
    g_log.clear();
    // g_holds was not reset, so one more hold makes 4. Were the step still in force, a -> a2 would
    // hold with an empty script, which app_run reports as a failure.
    g_script = {[] { msg_debug_continue(); }};
    outlet_int(src->out, 7);
    EXPECT_EQ(g_holds, 4);
    EXPECT_EQ(g_log, (Log{"a 7", "a2 8", "b 7"}));
    object_free(other);
    object_free(reached);
}

TEST_F(Debugger, AbortUnwindsTheChainAndLaterSendsRunAgain)
{
    struct Case {
        const char *name;
        int abort_at;  // the hold at which the loop aborts
        Log reached;
    } cases[] = {
        {"at the watchpoint", 1, {}},
        {"one step deeper", 2, {"a 5"}},
    };
    trace_enable(1);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Armed anew in each round, because the round ends by removing it.
        stop_at(src, a);
        g_log.clear();
        g_holds = 0;
        // Queues abort_at - 1 steps and then the abort: for 2, hold 1 steps over src -> a and hold
        // 2 aborts before a -> a2.
        for (int i = 1; i < k.abort_at; i++)
            g_script.push_back([] { msg_debug_step(); });
        g_script.push_back([] { msg_debug_abort(); });
        outlet_int(src->out, 5);
        EXPECT_EQ(g_holds, k.abort_at);
        // b is missing in both rounds: the abort also drops the cords that src had still to serve.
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
    // This cord is reached after tracing was switched off and must not hold. The script has a
    // single action, so a second hold would fail the test.
    stop_at(src, b);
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
        // Removes the very cord the held message is about to cross. a must not be called then, yet
        // the walk over src's connections still has to reach b.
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
        object ob;
        int64_t quitting;
    };
    kivclass *c = class_new(unique_name("kiv").c_str(), nullptr, nullptr, sizeof(receiver),
                            nullptr, 0);
    // The attribute maps onto the struct field by offset, so writing kiv->quitting directly
    // changes what a reader of the attribute gets.
    class_addattr(c, (object *)attr_offset_new("quitting", gensym("long"), 0, nullptr, nullptr,
                                               offsetof(receiver, quitting)));
    receiver *kiv = (receiver *)object_alloc(c);
    sym("kiv")->thing = (object *)kiv;
    stop_at(src, a);
    g_script = {[&] {
        kiv->quitting = 1;
        // An ordinary step would let a run and log "a 5". With the flag set the log stays empty
        // and the stack unwinds.
        msg_debug_step();
    }};
    trace_enable(1);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_holds, 1);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(msg_stack_objectcount(), 0);
    // Cleared before the free, or later tests would find a dead object through the symbol.
    sym("kiv")->thing = nullptr;
    object_free(kiv);
}

TEST_F(Debugger, PauseHoldsAtTheNextConnection)
{
    // The hook fires inside a before a sends, so the next connection is a -> a2, which has no
    // watchpoint.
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
    stop_at(src, a);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_holds, 0);
    EXPECT_EQ(g_log, (Log{"a 5", "a2 6", "b 5"}));
    // A pause asked for outside a chain has nothing to stop, and canpause stays 0.
    msg_debug_pause();
    EXPECT_EQ(msg_debug_canpause(), 0);
}

// ---- the stack and its nodes, directly ----

TEST(MessageStack, NodesKeepAtMost256AtomsAndAnswerTheirQueries)
{
    t_msg_stack *stack = msg_stack_current();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(msg_stack_current(), stack);
    // Each atom holds its own index, so reading 255 at place 255 shows that the first 256 atoms
    // were kept and the tail was cut.
    std::vector<atom> many(300);
    for (long i = 0; i < 300; i++)
        atom_setlong(&many[(size_t)i], i);
    t_msg_stack_node *base = msg_stack_push(stack, nullptr, gensym("list"), 300, many.data());
    ASSERT_NE(base, nullptr);
    // A zero count and a null pointer ask for a newly allocated array, which the caller frees with
    // sysmem_freeptr.
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(object_attr_getvalueof(base, gensym("arguments"), &count, &atoms), 0);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(atom_getlong(atoms + 255), 255);
    sysmem_freeptr(atoms);
    struct Attr {
        const char *name;
        symbol *value;
    } attrs[] = {{"classsym", gensym("<none>")},   {"messagesym", gensym("list")},
                 {"patchersym", gensym("<none>")}, {"breakpoint", gensym("")}};
    for (const Attr &k : attrs)
        EXPECT_EQ(object_attr_getsym(base, gensym(k.name)), k.value) << k.name;

    t_msg_stack_node *top = msg_stack_push(stack, nullptr, gensym("bang"), 0, nullptr);
    EXPECT_EQ(msg_stack_top(stack), top);
    // The size counts from the node asked up to the top, so the base answers 2 and the top 1.
    EXPECT_EQ((long)(intptr_t)object_method(base, gensym("getsize")), 2);
    EXPECT_EQ((long)(intptr_t)object_method(top, gensym("getsize")), 1);
    // The index is relative to the node asked: 0 is the node itself and 1 the next one towards the
    // top. Anything outside the stack, here 2 and -1, gives null.
    EXPECT_EQ(object_method(base, gensym("getindex"), (void *)1), (void *)top);
    EXPECT_EQ(object_method(base, gensym("getindex"), (void *)0), (void *)base);
    EXPECT_EQ(object_method(base, gensym("getindex"), (void *)2), nullptr);
    EXPECT_EQ(object_method(base, gensym("getindex"), (void *)-1), nullptr);
    EXPECT_EQ(object_method(stack, gensym("getstackbase")), (void *)base);
    EXPECT_EQ(object_method(stack, gensym("getstacktop")), (void *)top);
    EXPECT_EQ(msg_stack_objectcount(), 2);
    // Tests on one thread share the current stack, so each has to leave it empty. base and top
    // must not be used after this.
    msg_stack_obliterate(stack);
    EXPECT_EQ(msg_stack_top(stack), nullptr);
    EXPECT_EQ(msg_stack_objectcount(), 0);
}

int g_modified = 0;

void watcher_notify(object *, symbol *, symbol *message, void *, void *)
{
    if (message == gensym("modified"))
        g_modified++;
}

TEST(MessageStack, WatchingClientsSeeChangesAndFindTheNodesByName)
{
    t_msg_stack *stack = msg_stack_current();
    kivclass *c = class_new(unique_name("view").c_str(), nullptr, nullptr, sizeof(object),
                            nullptr, 0);
    class_addmethod(c, as_method(watcher_notify), "notify", ATOM_CANT, 0);
    object *view = (object *)object_alloc(c);
    ASSERT_EQ(object_attach_byptr(view, stack), 0);
    // Pushed before any client was added, so this node gets no registered name, even though view
    // is already attached to the stack.
    t_msg_stack_node *unseen = msg_stack_push(stack, nullptr, gensym("bang"), 0, nullptr);
    symbol *name_space = nullptr, *name = nullptr;
    EXPECT_NE(object_findregisteredbyptr(&name_space, &name, unseen), 0);
    object_method(stack, gensym("addclient"));
    t_msg_stack_node *seen = msg_stack_push(stack, nullptr, gensym("bang"), 0, nullptr);
    ASSERT_EQ(object_findregisteredbyptr(&name_space, &name, seen), 0);
    EXPECT_EQ(name_space, gensym("stack"));
    EXPECT_EQ(object_findregisteredbyptr(&name_space, &name, stack), 0);
    EXPECT_EQ(name_space, gensym("stack"));
    // Reset just before the pop, so that notifications from attaching or pushing are not counted.
    g_modified = 0;
    message_debug_pop_outlet(stack, nullptr);
    EXPECT_EQ(g_modified, 1);
    // view stays attached, but without a client the second pop sends it no "modified".
    object_method(stack, gensym("removeclient"));
    message_debug_pop_outlet(stack, nullptr);
    EXPECT_EQ(g_modified, 1);
    EXPECT_EQ(msg_stack_top(stack), nullptr);
    // Detached before it is freed, because the stack lives on and would otherwise keep a dead
    // listener.
    object_detach_byptr(view, stack);
    object_free(view);
}

TEST(MessageStack, ContainsTheBaseSenderAndEveryTargetButNotOtherSenders)
{
    kivclass *c = class_new(unique_name("box").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    object *first = (object *)object_alloc(c);
    object *middle = (object *)object_alloc(c);
    object *target = (object *)object_alloc(c);
    outlet *first_out = (outlet *)outlet_new(first, nullptr);
    outlet *middle_out = (outlet *)outlet_new(middle, nullptr);
    t_msg_stack *stack = msg_stack_current();
    // The outlets have no cords and nothing is sent; the nodes are pushed by hand to fix who is
    // the base sender and who a later one.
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
    // A fixed name rather than a generated one, because the expected console lines contain it.
    kivclass *c = class_new("profiled", nullptr, nullptr, sizeof(object), nullptr, 0);
    object *x = (object *)object_alloc(c);
    t_msg_stack *stack = msg_stack_current();
    // One atom more than the profiler prints: the list shows as "1 2 3 4, ...".
    atom five[5];
    for (long i = 0; i < 5; i++)
        atom_setlong(five + i, i + 1);
    kivtest::ConsoleCapture console;
    ASSERT_NE(msg_stack_stats_push(stack, x, gensym("list"), 5, five), nullptr);
    ASSERT_NE(msg_stack_stats_push(stack, x, gensym("int"), 1, five), nullptr);
    msg_stack_stats_pop(stack);
    // Closing the inner call posts nothing; the whole tree waits for the root.
    EXPECT_TRUE(console.texts().empty());
    msg_stack_stats_pop(stack);
    std::vector<std::string> lines = console.texts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "think we're back at top for profiled");
    // rfind with position 0 matches only at the start of the line, so what follows "sender=" may
    // vary. The "+" on the next line marks the nested call.
    EXPECT_EQ(lines[1].rfind("$profiled::list(1 2 3 4, ...) - sender=", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("+$profiled::int(1) - sender=", 0), 0u) << lines[2];
    object_free(x);
}

}  // namespace
