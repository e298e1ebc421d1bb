// Outlets and connections: delivery newest first through typed and untyped
// outlets, the connection check and its reports, removal and freeing during a
// send, the stack guard on a feedback loop (tripped, reported once, cleared,
// running again) and per-thread guard state, and chains of receivers that
// hand each message on at once: their order, cords changed inside them, and
// the guard on a loop of them.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/inlet.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::unique_name;

namespace {

// A receiver that logs what reaches it, optionally runs a hook, and may send
// on through its own outlet.
struct node {
    object ob;
    std::string *name;
    outlet *out;
    std::function<void(node *)> *hook;  // owned by the test
    long hops;
    outlet *second;  // made by the tests that send twice
};

std::vector<std::string> g_log;

void log_line(node *x, const std::string &what) { g_log.push_back(*x->name + " " + what); }

void run_hook(node *x)
{
    if (x->hook && *x->hook)
        (*x->hook)(x);
}

void node_int(node *x, int64_t n)
{
    log_line(x, "int " + std::to_string(n));
    run_hook(x);
}

void node_float(node *x, double f)
{
    log_line(x, "float " + std::to_string(f));
    run_hook(x);
}

void node_bang(node *x)
{
    log_line(x, "bang");
    run_hook(x);
}

void node_list(node *x, symbol *s, long count, atom *)
{
    log_line(x, std::string(s->name) + " " + std::to_string(count));
}

void node_anything(node *x, symbol *s, long count, atom *)
{
    log_line(x, "anything " + std::string(s->name) + " " + std::to_string(count));
}

// Receives back through the loop: counts hops and sends on.
void loop_int(node *x, int64_t n)
{
    x->hops++;
    outlet_int(x->out, n + 0);
}

long refuse_checkin(node *, symbol *) { return 1; }

void node_free(node *x) { delete x->name; }

enum Methods { INT = 1, FLOAT = 2, BANG = 4, LIST = 8, ANYTHING = 16, LOOP = 32, CHECKIN = 64 };

kivclass *make_class(const char *suffix, int methods)
{
    kivclass *c = class_new(unique_name(suffix).c_str(), nullptr, as_method(node_free),
                            sizeof(node), nullptr, 0);
    if (methods & INT)
        class_addmethod(c, as_method(node_int), "int", ATOM_LONG, 0);
    if (methods & LOOP)
        class_addmethod(c, as_method(loop_int), "int", ATOM_LONG, 0);
    if (methods & FLOAT)
        class_addmethod(c, as_method(node_float), "float", ATOM_FLOAT, 0);
    if (methods & BANG)
        class_addmethod(c, as_method(node_bang), "bang", 0);
    if (methods & LIST)
        class_addmethod(c, as_method(node_list), "list", ATOM_GIMME, 0);
    if (methods & ANYTHING)
        class_addmethod(c, as_method(node_anything), "anything", ATOM_GIMME, 0);
    if (methods & CHECKIN)
        class_addmethod(c, as_method(refuse_checkin), "checkin", ATOM_CANT, 0);
    return c;
}

// A class of nodes with one method, for the selector (argtype 0: none).
kivclass *one_method_class(const char *stem, method m, const char *selector, long argtype)
{
    kivclass *c = class_new(unique_name(stem).c_str(), nullptr, as_method(node_free), sizeof(node),
                            nullptr, 0);
    if (argtype)
        class_addmethod(c, m, selector, argtype, 0);
    else
        class_addmethod(c, m, selector, 0);
    return c;
}

node *make_node(kivclass *c, const std::string &name, const char *out_type = "int")
{
    node *x = (node *)object_alloc(c);
    x->name = new std::string(name);
    x->out = (outlet *)outlet_new(x, out_type);
    return x;
}

class OutletTest : public testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
    void TearDown() override { outlet_resume(); }
};

TEST_F(OutletTest, DeliversToTheNewestConnectionFirst)
{
    struct Case {
        const char *type;  // outlet type; null for untyped
        std::function<void *(outlet *)> send;
        std::string what;
    };
    const Case cases[] = {
        {"int", [](outlet *o) { return outlet_int(o, 5); }, "int 5"},
        {nullptr, [](outlet *o) { return outlet_int(o, 5); }, "int 5"},
        {"float", [](outlet *o) { return outlet_float(o, 0.5); }, "float 0.500000"},
        {nullptr, [](outlet *o) { return outlet_float(o, 0.5); }, "float 0.500000"},
        {"bang", [](outlet *o) { return outlet_bang(o); }, "bang"},
        {nullptr, [](outlet *o) { return outlet_bang(o); }, "bang"},
        {"list",
         [](outlet *o) {
             atom one;
             atom_setlong(&one, 1);
             return outlet_list(o, gensym("foo"), 1, &one);
         },
         "list 1"},
    };
    kivclass *c = make_class("node", INT | FLOAT | BANG | LIST);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type ? k.type : "untyped");
        g_log.clear();
        node *sender = make_node(c, "S", k.type);
        node *a = make_node(c, "A"), *b = make_node(c, "B"), *cc = make_node(c, "C");
        // A single connection first: later changes must reach a sender that
        // already sent through it.
        ASSERT_EQ(outlet_add(sender->out, a), 0);
        EXPECT_EQ(k.send(sender->out), (void *)1);
        EXPECT_EQ(k.send(sender->out), (void *)1);
        EXPECT_EQ(g_log, (std::vector<std::string>{"A " + k.what, "A " + k.what}));
        g_log.clear();
        for (node *r : {b, cc})
            ASSERT_EQ(outlet_add(sender->out, r), 0);
        EXPECT_EQ(k.send(sender->out), (void *)1);
        EXPECT_EQ(g_log, (std::vector<std::string>{"C " + k.what, "B " + k.what, "A " + k.what}));
        g_log.clear();
        outlet_rm(sender->out, a);
        outlet_rm(sender->out, cc);
        k.send(sender->out);
        k.send(sender->out);
        outlet_rm(sender->out, b);
        EXPECT_EQ(k.send(sender->out), (void *)1);  // walked, with no one to call
        EXPECT_EQ(g_log, (std::vector<std::string>{"B " + k.what, "B " + k.what}));
        for (node *x : {sender, a, b, cc})
            object_free(x);
    }
}

TEST_F(OutletTest, ListAlwaysArrivesAsList)
{
    kivclass *c = make_class("node", LIST);
    node *sender = make_node(c, "S", nullptr), *a = make_node(c, "A");
    outlet_add(sender->out, a);
    atom atoms[2];
    atom_setlong(&atoms[0], 1);
    atom_setlong(&atoms[1], 2);
    outlet_list(sender->out, gensym("foo"), 2, atoms);
    EXPECT_EQ(g_log, std::vector<std::string>{"A list 2"});
    object_free(sender);
    object_free(a);
}

// An untyped outlet with one receiver keeps that receiver's "list" method at
// hand: what it keeps never outlives a change of the connection or of the
// receiver's methods, and the other messages through the outlet still find
// their own.
TEST_F(OutletTest, AListThroughOneConnectionFollowsItsChanges)
{
    kivclass *with_list = make_class("withlist", INT | LIST);
    kivclass *without = make_class("nolist", INT | ANYTHING);
    node *sender = make_node(with_list, "S", nullptr), *a = make_node(with_list, "A"),
         *b = make_node(without, "B");
    atom atoms[2];
    atom_setlong(&atoms[0], 1);
    atom_setlong(&atoms[1], 2);
    outlet_add(sender->out, a);
    outlet_list(sender->out, nullptr, 2, atoms);
    outlet_int(sender->out, 5);
    outlet_list(sender->out, nullptr, 2, atoms);
    outlet_list(sender->out, nullptr, 2, atoms);
    outlet_rm(sender->out, a);
    outlet_add(sender->out, b);
    outlet_list(sender->out, nullptr, 2, atoms);
    class_addmethod(without, as_method(node_list), "list", ATOM_GIMME, 0);
    outlet_list(sender->out, nullptr, 2, atoms);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A list 2", "A int 5", "A list 2", "A list 2",
                                               "B int 1", "B list 2"}));
    for (node *x : {sender, a, b})
        object_free(x);
}

// An untyped outlet with one receiver keeps the method of the last selector
// it sent, and each connection of one with more keeps its last lookup; a
// send of another selector must reach that selector's own method, however
// the sends alternate.
TEST_F(OutletTest, AnUntypedOutletSendsEachSelectorToItsOwnMethod)
{
    kivclass *c = make_class("selectors", INT | FLOAT | BANG | LIST);
    for (int receivers : {1, 2}) {
        SCOPED_TRACE(receivers);
        g_log.clear();
        node *sender = make_node(c, "S", nullptr), *a = make_node(c, "A"), *b = make_node(c, "B");
        outlet_add(sender->out, a);
        if (receivers == 2)
            outlet_add(sender->out, b);
        atom two[2];
        atom_setlong(&two[0], 1);
        atom_setlong(&two[1], 2);
        const std::vector<std::pair<std::function<void()>, std::string>> sends = {
            {[&] { outlet_int(sender->out, 1); }, "int 1"},
            {[&] { outlet_int(sender->out, 2); }, "int 2"},
            {[&] { outlet_float(sender->out, 0.5); }, "float 0.500000"},
            {[&] { outlet_bang(sender->out); }, "bang"},
            {[&] { outlet_bang(sender->out); }, "bang"},
            {[&] { outlet_list(sender->out, nullptr, 2, two); }, "list 2"},
            {[&] { outlet_float(sender->out, 1.5); }, "float 1.500000"},
            {[&] { outlet_int(sender->out, 3); }, "int 3"},
            {[&] { outlet_list(sender->out, nullptr, 2, two); }, "list 2"},
            {[&] { outlet_bang(sender->out); }, "bang"},
        };
        std::vector<std::string> expected;
        for (const auto &send : sends) {
            send.first();
            if (receivers == 2)
                expected.push_back("B " + send.second);
            expected.push_back("A " + send.second);
        }
        EXPECT_EQ(g_log, expected);
        for (node *x : {sender, a, b})
            object_free(x);
    }
}

// A typed outlet with one receiver keeps the receiver's method for its own
// type; a send of another type through it must not be served from that,
// before or after a send of its own type, and a typed and an untyped outlet
// into the same receiver keep apart what each holds.
TEST_F(OutletTest, ATypedOutletServesOnlyItsOwnTypeFromWhatItKeeps)
{
    kivclass *c = make_class("typed_kept", INT | FLOAT | BANG);
    const std::vector<std::pair<std::function<void(outlet *)>, std::string>> sends = {
        {[](outlet *o) { outlet_int(o, 4); }, "int 4"},
        {[](outlet *o) { outlet_float(o, 0.5); }, "float 0.500000"},
        {[](outlet *o) { outlet_bang(o); }, "bang"},
    };
    for (const char *type : {"int", "float", "bang"}) {
        SCOPED_TRACE(type);
        g_log.clear();
        node *typed = make_node(c, "T", type), *untyped = make_node(c, "U", nullptr);
        node *r = make_node(c, "R");
        outlet_add(typed->out, r);
        outlet_add(untyped->out, r);
        std::vector<std::string> expected;
        for (int round = 0; round < 2; ++round)
            for (const auto &send : sends) {
                send.first(typed->out);
                send.first(untyped->out);
                expected.push_back("R " + send.second);
                expected.push_back("R " + send.second);
            }
        EXPECT_EQ(g_log, expected);
        for (node *x : {typed, untyped, r})
            object_free(x);
    }
}

void new_int(node *x, int64_t n) { log_line(x, "new int " + std::to_string(n)); }
void new_float(node *x, double f) { log_line(x, "new float " + std::to_string(f)); }
void new_bang(node *x) { log_line(x, "new bang"); }
void new_list(node *x, symbol *, long count, atom *)
{
    log_line(x, "new list " + std::to_string(count));
}

// What an untyped outlet or its connections keep of a receiver's methods
// never outlives a change of them: once the class's method for a selector is
// replaced, the next send of it reaches the new one.
TEST_F(OutletTest, AnUntypedSendReachesTheMethodItsReceiverHasNow)
{
    struct Case {
        const char *selector;
        method replacement;
        long type;
        std::function<void(outlet *)> send;
        std::string what;
    };
    static atom two[2];
    atom_setlong(&two[0], 1);
    atom_setlong(&two[1], 2);
    const Case cases[] = {
        {"int", as_method(new_int), ATOM_LONG, [](outlet *o) { outlet_int(o, 7); }, "int 7"},
        {"float", as_method(new_float), ATOM_FLOAT, [](outlet *o) { outlet_float(o, 0.5); },
         "float 0.500000"},
        {"bang", as_method(new_bang), 0, [](outlet *o) { outlet_bang(o); }, "bang"},
        {"list", as_method(new_list), ATOM_GIMME,
         [](outlet *o) { outlet_list(o, nullptr, 2, two); }, "list 2"},
    };
    for (const Case &k : cases)
        for (int receivers : {1, 2}) {
            SCOPED_TRACE(std::string(k.selector) + " to " + std::to_string(receivers));
            g_log.clear();
            kivclass *c = make_class("replaced", INT | FLOAT | BANG | LIST);
            node *sender = make_node(c, "S", nullptr), *a = make_node(c, "A"),
                 *b = make_node(c, "B");
            outlet_add(sender->out, a);
            if (receivers == 2)
                outlet_add(sender->out, b);
            k.send(sender->out);
            k.send(sender->out);
            if (k.type)
                class_addmethod(c, k.replacement, k.selector, (int)k.type, 0);
            else
                class_addmethod(c, k.replacement, k.selector, 0);
            k.send(sender->out);
            std::vector<std::string> expected;
            for (const char *age : {"", "", "new "}) {
                if (receivers == 2)
                    expected.push_back(std::string("B ") + age + k.what);
                expected.push_back(std::string("A ") + age + k.what);
            }
            EXPECT_EQ(g_log, expected);
            for (node *x : {sender, a, b})
                object_free(x);
        }
}

TEST_F(OutletTest, ConnectionCheck)
{
    struct Case {
        const char *name;
        const char *outlet_type;
        int receiver_methods;
        long added;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"anything only", "int", ANYTHING, 0, {}},
        {"int outlet to float only", "int", FLOAT, 0, {}},
        {"list outlet to int only", "list", INT, 0, {}},
        {"bang outlet to int only", "bang", INT, 1, {}},
        {"untyped outlet to anything", nullptr, BANG, 0, {}},
        {"checkin refuses",
         "float",
         FLOAT | CHECKIN,
         1,
         {"can't connect (%S) to (%R)", "(doesn't match \"float\")"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        kivclass *sc = make_class("sender", INT);
        kivclass *rc = make_class(k.name, k.receiver_methods);
        node *sender = make_node(sc, "S", k.outlet_type), *r = make_node(rc, "R");
        ConsoleCapture console;
        EXPECT_EQ(outlet_canadd(sender->out, r), k.added == 0 ? 1 : 0);
        EXPECT_EQ(outlet_add(sender->out, r), k.added);
        std::vector<std::string> expected;
        for (std::string line : k.reports) {
            if (auto at = line.find("%S"); at != std::string::npos)
                line.replace(at, 2, object_classname(sender)->name);
            if (auto at = line.find("%R"); at != std::string::npos)
                line.replace(at, 2, object_classname(r)->name);
            expected.push_back(line);
        }
        EXPECT_EQ(console.texts(), expected);
        object_free(sender);
        object_free(r);
    }
}

TEST_F(OutletTest, TypedOutletToReceiverWithoutTheMethodIsSilentUntypedReports)
{
    kivclass *c = make_class("anything", ANYTHING);
    node *typed = make_node(c, "T", "int"), *untyped = make_node(c, "U", nullptr);
    node *r = make_node(c, "R");
    ASSERT_EQ(outlet_add(typed->out, r), 0);
    ASSERT_EQ(outlet_add(untyped->out, r), 0);
    ConsoleCapture console;
    outlet_int(typed->out, 1);
    EXPECT_TRUE(console.texts().empty());
    outlet_int(untyped->out, 1);
    outlet_int(untyped->out, 2);
    EXPECT_EQ(
        console.texts(CONSOLE_ERROR),
        (std::vector<std::string>{"doesn't understand \"int\"", "doesn't understand \"int\""}));
    EXPECT_TRUE(g_log.empty());
    for (node *x : {typed, untyped, r})
        object_free(x);
}

TEST_F(OutletTest, DuplicateConnectionWarnsAndDeliversTwice)
{
    kivclass *c = make_class("node", INT);
    node *sender = make_node(c, "S"), *r = make_node(c, "R");
    ASSERT_EQ(outlet_add(sender->out, r), 0);
    ConsoleCapture console;
    EXPECT_EQ(outlet_add(sender->out, r), 0);
    EXPECT_EQ(console.texts(CONSOLE_WARNING),
              std::vector<std::string>{"outlet_add: already in table"});
    EXPECT_EQ(outlet_canadd(sender->out, r), 0);
    outlet_int(sender->out, 3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"R int 3", "R int 3"}));
    object_free(sender);
    object_free(r);
}

// An outlet with many connections answers the duplicate check from an index
// of its receivers: it must stay in step with every add and removal, duplicates
// included, and with an outlet freed while it holds them.
TEST_F(OutletTest, ManyConnectionsKeepTheDuplicateCheckExact)
{
    kivclass *c = make_class("node", INT);
    node *sender = make_node(c, "S");
    std::vector<node *> rs;
    for (int k = 0; k < 40; ++k) {
        rs.push_back(make_node(c, "R" + std::to_string(k)));
        ASSERT_EQ(outlet_add(sender->out, rs.back()), 0);
    }
    node *extra = make_node(c, "X");
    EXPECT_EQ(outlet_canadd(sender->out, rs[0]), 0);
    EXPECT_EQ(outlet_canadd(sender->out, rs[39]), 0);
    EXPECT_EQ(outlet_canadd(sender->out, extra), 1);
    {
        ConsoleCapture console;
        EXPECT_EQ(outlet_add(sender->out, rs[5]), 0);  // a second cord to R5
        EXPECT_EQ(console.texts(CONSOLE_WARNING),
                  std::vector<std::string>{"outlet_add: already in table"});
    }
    // One of R5's two cords goes: the other still counts.
    outlet_rm(sender->out, rs[5]);
    EXPECT_EQ(outlet_canadd(sender->out, rs[5]), 0);
    outlet_rm(sender->out, rs[5]);
    outlet_rm(sender->out, rs[20]);
    for (node *gone : {rs[5], rs[20]}) {
        EXPECT_EQ(outlet_canadd(sender->out, gone), 1);
        EXPECT_EQ(outlet_connected(sender->out, gone), 0);
    }
    {
        ConsoleCapture console;
        EXPECT_EQ(outlet_add(sender->out, rs[20]), 0);
        EXPECT_TRUE(console.texts(CONSOLE_WARNING).empty());
    }
    outlet_int(sender->out, 1);
    ASSERT_EQ(g_log.size(), 39u);
    EXPECT_EQ(g_log.front(), "R20 int 1");  // newest first
    EXPECT_EQ(g_log.back(), "R0 int 1");
    // A new outlet that happens to reuse the freed one's memory starts clean.
    object_free(sender);
    node *next = make_node(c, "T");
    for (node *r : rs)
        EXPECT_EQ(outlet_canadd(next->out, r), 1);
    object_free(next);
    for (node *r : rs)
        object_free(r);
    object_free(extra);
}

TEST_F(OutletTest, RemovingAMissingConnectionIsAnInternalBug)
{
    kivclass *c = make_class("node", INT);
    node *sender = make_node(c, "S"), *r = make_node(c, "R");
    ConsoleCapture console;
    outlet_rm(sender->out, r);
    outlet_rm((outlet *)r, sender);
    EXPECT_EQ(outlet_add((outlet *)r, sender), 1);
    EXPECT_EQ(console.texts(CONSOLE_BUG),
              (std::vector<std::string>{"outlet_rm: wasn't in table", "chainapply", "chainapply"}));
    object_free(sender);
    object_free(r);
}

// Receivers that change the sending outlet's connections while it walks
// them: every record the walk would still visit must stay valid.
TEST_F(OutletTest, ReceiversMayRemoveConnectionsAndFreeObjectsDuringASend)
{
    struct Case {
        const char *name;
        // Given the sender and receivers A, B, C (B is called second), the
        // hook B runs.
        std::function<void(node *s, node *a, node *b, node *c)> b_does;
        std::vector<std::string> expected;
        bool sender_freed;
    };
    const Case cases[] = {
        {"removes its own connection",
         [](node *s, node *, node *b, node *) { outlet_rm(s->out, b); },
         {"C int 1", "B int 1", "A int 1"},
         false},
        {"removes the next connection",
         [](node *s, node *a, node *, node *) { outlet_rm(s->out, a); },
         {"C int 1", "B int 1"},
         false},
        {"removes its connection and frees itself",
         [](node *s, node *, node *b, node *) {
             outlet_rm(s->out, b);
             object_free(b);
         },
         {"C int 1", "B int 1", "A int 1"},
         false},
        {"frees the next receiver after removing it",
         [](node *s, node *a, node *, node *) {
             outlet_rm(s->out, a);
             object_free(a);
         },
         {"C int 1", "B int 1"},
         false},
        {"frees the sender",
         [](node *s, node *, node *, node *) { object_free(s); },
         {"C int 1", "B int 1"},
         true},
    };
    kivclass *cls = make_class("node", INT);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        g_log.clear();
        node *s = make_node(cls, "S");
        node *a = make_node(cls, "A"), *b = make_node(cls, "B"), *c = make_node(cls, "C");
        for (node *r : {a, b, c})
            outlet_add(s->out, r);
        std::string n = k.name;
        bool b_alive = n.find("frees itself") == std::string::npos;
        bool a_alive = n.find("frees the next") == std::string::npos;
        bool s_alive = !k.sender_freed;
        std::function<void(node *)> hook = [&](node *) { k.b_does(s, a, b, c); };
        b->hook = &hook;
        outlet_int(s->out, 1);
        EXPECT_EQ(g_log, k.expected);
        if (b_alive)
            b->hook = nullptr;
        if (s_alive) {
            g_log.clear();
            outlet_int(s->out, 2);  // the remaining connections still work
            EXPECT_EQ(g_log.empty(), false);
            object_free(s);
        }
        if (a_alive)
            object_free(a);
        if (b_alive)
            object_free(b);
        object_free(c);
    }
}

// A two-object feedback loop in a sub-patcher: the send that finds the stack
// at its limit sends nothing, everything unwinds, the outlets of the top
// patcher stay disabled (objects in another patcher keep working) until its
// error is cleared, and the error is reported once.
TEST_F(OutletTest, FeedbackLoopTripsTheGuardOfItsTopPatcherOnly)
{
    kivclass *lc = make_class("loop", LOOP);
    kivclass *nc = make_class("node", INT);
    object *top = vpatcher_new(0, 0, 100, 100), *sub = vpatcher_new(0, 0, 50, 50);
    object *other = vpatcher_new(0, 0, 100, 100);
    ASSERT_EQ(jpatcher_addbox(top, sub), 0);
    node *a = make_node(lc, "A"), *b = make_node(lc, "B");
    node *elsewhere = make_node(nc, "E"), *target = make_node(nc, "T");
    for (node *x : {a, b})
        ASSERT_EQ(jpatcher_addbox(sub, (object *)x), 0);
    for (node *x : {elsewhere, target})
        ASSERT_EQ(jpatcher_addbox(other, (object *)x), 0);
    outlet_add(a->out, b);
    outlet_add(b->out, a);
    outlet_add(elsewhere->out, target);
    EXPECT_EQ(object_top_patcher(a), top);

    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ConsoleCapture console;
        a->hops = b->hops = 0;
        EXPECT_EQ(outlet_int(a->out, 1), (void *)1);
        EXPECT_GT(a->hops + b->hops, 100);  // it ran deep before the guard tripped
        EXPECT_EQ(object_patcher_outletsdisabled(a), 1);
        EXPECT_EQ(object_patcher_outletsdisabled(top), 1);
        EXPECT_EQ(object_patcher_outletsdisabled(elsewhere), 0);

        long hops = a->hops + b->hops;
        EXPECT_EQ(outlet_int(a->out, 1), nullptr);  // refused while disabled
        EXPECT_EQ(a->hops + b->hops, hops);
        g_log.clear();
        EXPECT_EQ(outlet_int(elsewhere->out, 9), (void *)1);
        EXPECT_EQ(g_log, std::vector<std::string>{"T int 9"});

        sched_dequeue();  // the error is put up on the main thread
        sched_dequeue();
        const std::string text =
            "stack overflow -- outlets are disabled until this message is cleared";
        long shown = 0;
        for (const std::string &line : console.texts())
            shown += line == text;
        EXPECT_EQ(shown, 1);

        // Clearing the error enables the patcher again; the next round's
        // send gets through and loops again.
        outlet_resume();
        EXPECT_EQ(object_patcher_outletsdisabled(a), 0);
    }
    outlet_rm(b->out, a);  // nothing else knows the cords into a leftmost inlet
    object_free(top);
    object_free(other);
}

// The guard state is per thread: a thread with a small stack cuts its own
// runaway loop at its own stack limit, and the main thread's depth is not
// disturbed.
TEST_F(OutletTest, EachThreadGuardsItsOwnStack)
{
    kivclass *lc = make_class("loop", LOOP);
    node *a = make_node(lc, "A"), *b = make_node(lc, "B");
    outlet_add(a->out, b);
    outlet_add(b->out, a);
    struct Run {
        node *a;
        void *result;
    } run{a, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1024 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *p) -> void * {
                      Run *r = (Run *)p;
                      r->result = outlet_int(r->a->out, 1);
                      return nullptr;
                  },
                  &run),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(run.result, (void *)1);
    long on_thread = a->hops + b->hops;
    EXPECT_GT(on_thread, 100);

    // The main thread's stack is larger: it goes deeper before its own guard
    // trips, so it did not inherit the other thread's limit.
    a->hops = b->hops = 0;
    EXPECT_EQ(outlet_int(a->out, 1), (void *)1);
    EXPECT_GT(a->hops + b->hops, on_thread);
    outlet_rm(b->out, a);
    for (node *x : {a, b})
        object_free(x);
}

void loop_bang(node *x)
{
    x->hops++;
    outlet_bang(x->out);
}

void loop_float(node *x, double f)
{
    x->hops++;
    outlet_float(x->out, f);
}

void loop_list(node *x, symbol *, long count, atom *atoms)
{
    x->hops++;
    outlet_list(x->out, nullptr, count, atoms);
}

void loop_anything(node *x, symbol *s, long count, atom *atoms)
{
    x->hops++;
    outlet_anything(x->out, s, count, atoms);
}

// Runs send with frames more stack frames below the caller's.
__attribute__((noinline)) void *from_deeper(int frames, const std::function<void *()> &send)
{
    volatile char pad[256];
    pad[0] = (char)frames;
    void *result = frames ? from_deeper(frames - 1, send) : send();
    return pad[0] == (char)frames ? result : nullptr;
}

// Every way a send can take (a typed or untyped outlet with one cord, a list
// or anything walk, an outlet with two cords): a loop the guard stops lets
// the thread send again once its outermost send has returned, wherever in
// the stack that next send starts.
TEST_F(OutletTest, EverySendKindRecoversFromAnOverflowWhenItsOutermostSendEnds)
{
    atom two[2];
    atom_setlong(two + 0, 1);
    atom_setlong(two + 1, 2);
    symbol *foo = gensym("foo");
    struct Case {
        const char *what;
        method loop;
        const char *selector;
        long argtype;
        const char *out_type;
        bool fan;
        std::function<void *(outlet *)> send;
    };
    const Case cases[] = {
        {"typed int", as_method(loop_int), "int", ATOM_LONG, "int", false,
         [](outlet *o) { return outlet_int(o, 1); }},
        {"untyped int", as_method(loop_int), "int", ATOM_LONG, nullptr, false,
         [](outlet *o) { return outlet_int(o, 1); }},
        {"typed bang", as_method(loop_bang), "bang", 0, "bang", false,
         [](outlet *o) { return outlet_bang(o); }},
        {"untyped bang", as_method(loop_bang), "bang", 0, nullptr, false,
         [](outlet *o) { return outlet_bang(o); }},
        {"untyped float", as_method(loop_float), "float", ATOM_FLOAT, nullptr, false,
         [](outlet *o) { return outlet_float(o, 0.5); }},
        {"list", as_method(loop_list), "list", ATOM_GIMME, nullptr, false,
         [&](outlet *o) { return outlet_list(o, nullptr, 2, two); }},
        {"anything", as_method(loop_anything), "anything", ATOM_GIMME, nullptr, false,
         [&](outlet *o) { return outlet_anything(o, foo, 0, nullptr); }},
        {"int through two cords", as_method(loop_int), "int", ATOM_LONG, "int", true,
         [](outlet *o) { return outlet_int(o, 1); }},
    };
    kivclass *sink_class = make_class("sink", INT);
    node *probe = make_node(sink_class, "P"), *target = make_node(sink_class, "T");
    outlet_add(probe->out, target);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kivclass *k = one_method_class("loopkind", c.loop, c.selector, c.argtype);
        node *a = make_node(k, "A", c.out_type), *b = make_node(k, "B", c.out_type);
        node *spare = make_node(sink_class, "S");
        outlet_add(a->out, b);
        outlet_add(b->out, a);
        if (c.fan)
            outlet_add(a->out, spare);
        for (int frames : {0, 40, 0}) {
            SCOPED_TRACE(frames);
            a->hops = b->hops = 0;
            EXPECT_EQ(from_deeper(frames, [&] { return c.send(a->out); }), (void *)1);
            EXPECT_GT(a->hops + b->hops, 100);
            g_log.clear();
            EXPECT_EQ(outlet_int(probe->out, 7), (void *)1);
            EXPECT_EQ(g_log, std::vector<std::string>{"T int 7"});
        }
        outlet_rm(b->out, a);
        for (node *x : {a, b, spare})
            object_free(x);
    }
    for (node *x : {probe, target})
        object_free(x);
}

#if defined(__x86_64__)
// Receivers that count their hop and hand their message on through their
// outlet with nothing left to do, as an optimised build makes a method whose
// last act is the send: a jump to the send, whatever build these tests are.
extern "C" {
void hand_on_int(node *x, int64_t n);
void hand_on_float(node *x, double f);
void hand_on_bang(node *x);
}
static_assert(offsetof(node, out) == 40 && offsetof(node, hops) == 56, "the receivers' fields");
asm(R"(
    .text
    .globl hand_on_int
    .type hand_on_int, @function
hand_on_int:
    .cfi_startproc
    incq 56(%rdi)
    movq 40(%rdi), %rdi
    jmp outlet_int@PLT
    .cfi_endproc
    .size hand_on_int, .-hand_on_int
    .globl hand_on_float
    .type hand_on_float, @function
hand_on_float:
    .cfi_startproc
    incq 56(%rdi)
    movq 40(%rdi), %rdi
    jmp outlet_float@PLT
    .cfi_endproc
    .size hand_on_float, .-hand_on_float
    .globl hand_on_bang
    .type hand_on_bang, @function
hand_on_bang:
    .cfi_startproc
    incq 56(%rdi)
    movq 40(%rdi), %rdi
    jmp outlet_bang@PLT
    .cfi_endproc
    .size hand_on_bang, .-hand_on_bang
)");

struct HandOnKind {
    const char *what;
    method hand_on;
    const char *selector;
    long argtype;
    const char *out_type;  // the outlets': typed or not
    void *(*send)(outlet *, int n);
    std::string (*arrived)(int n);  // what the end of the chain logs
};

const HandOnKind kHandOnKinds[] = {
    {"typed int", as_method(hand_on_int), "int", ATOM_LONG, "int",
     [](outlet *o, int n) { return outlet_int(o, n); },
     [](int n) { return "E int " + std::to_string(n); }},
    {"untyped int", as_method(hand_on_int), "int", ATOM_LONG, nullptr,
     [](outlet *o, int n) { return outlet_int(o, n); },
     [](int n) { return "E int " + std::to_string(n); }},
    {"typed float", as_method(hand_on_float), "float", ATOM_FLOAT, "float",
     [](outlet *o, int n) { return outlet_float(o, n + 0.5); },
     [](int n) { return "E float " + std::to_string(n + 0.5); }},
    {"untyped bang", as_method(hand_on_bang), "bang", 0, nullptr,
     [](outlet *o, int) { return outlet_bang(o); }, [](int) { return std::string("E bang"); }},
};

kivclass *hand_on_class(const HandOnKind &k)
{
    return one_method_class("handon", k.hand_on, k.selector, k.argtype);
}

// A chain of 500 receivers that hand each message on at once delivers every
// message, in order, to its end, each send answering 1; a loop of two of
// them still meets the stack guard, and the thread sends again afterwards.
TEST_F(OutletTest, ReceiversHandingOnAtOnceRunAChainInOrderAndALoopMeetsTheGuard)
{
    kivclass *end_class = make_class("end", INT | FLOAT | BANG);
    for (const HandOnKind &k : kHandOnKinds) {
        SCOPED_TRACE(k.what);
        g_log.clear();
        kivclass *c = hand_on_class(k);
        std::vector<node *> chain;
        for (int n = 0; n < 500; ++n) {
            chain.push_back(make_node(c, "H" + std::to_string(n), k.out_type));
            if (n > 0)
                outlet_add(chain[n - 1]->out, chain[n]);
        }
        node *end = make_node(end_class, "E");
        outlet_add(chain.back()->out, end);
        node *driver = make_node(end_class, "D", k.out_type);
        outlet_add(driver->out, chain[0]);
        std::vector<std::string> expected;
        for (int n = 0; n < 5; ++n) {
            EXPECT_EQ(k.send(driver->out, n), (void *)1);
            expected.push_back(k.arrived(n));
        }
        EXPECT_EQ(g_log, expected);
        for (node *x : chain)
            EXPECT_EQ(x->hops, 5);

        // A null outlet sends nothing and answers null, also as the last
        // act of a receiver deep inside a run of jumps: the chain ends there.
        EXPECT_EQ(k.send(nullptr, 1), nullptr);
        outlet *kept = chain[300]->out;
        chain[300]->out = nullptr;
        g_log.clear();
        EXPECT_EQ(k.send(driver->out, 7), (void *)1);
        EXPECT_TRUE(g_log.empty());
        EXPECT_EQ(chain[300]->hops, 6);
        EXPECT_EQ(chain[301]->hops, 5);
        chain[300]->out = kept;

        node *a = make_node(c, "A", k.out_type), *b = make_node(c, "B", k.out_type);
        outlet_add(a->out, b);
        outlet_add(b->out, a);
        for (int round = 0; round < 2; ++round) {
            a->hops = b->hops = 0;
            EXPECT_EQ(k.send(a->out, 1), (void *)1);
            EXPECT_GT(a->hops + b->hops, 100);
            g_log.clear();
            EXPECT_EQ(k.send(driver->out, 9), (void *)1);
            EXPECT_EQ(g_log, std::vector<std::string>{k.arrived(9)});
        }
        outlet_rm(b->out, a);
        // Each freed sender takes its cords along, while their receivers live.
        object_free(driver);
        for (node *x : chain)
            object_free(x);
        for (node *x : {end, a, b})
            object_free(x);
    }
}

// Two chains of handing-on receivers, longer than a run of jumps, sent into
// one after the other from the same depth: each message reaches its own
// chain's end through every receiver of that chain. Then a cord deep inside
// the first chain is moved into the middle of the second, and cut again:
// each next send follows the cords as they then are.
TEST_F(OutletTest, ChainsOfHandingOnReceiversTakenInTurnEachReachTheirOwnEnd)
{
    kivclass *end_class = make_class("end", INT | FLOAT | BANG);
    for (const HandOnKind &k : kHandOnKinds) {
        SCOPED_TRACE(k.what);
        kivclass *c = hand_on_class(k);
        constexpr int kLength = 150, kMoved = 100;
        std::vector<node *> chains[2];
        node *ends[2] = {make_node(end_class, "E"), make_node(end_class, "F")};
        node *drivers[2] = {make_node(end_class, "D", k.out_type),
                            make_node(end_class, "D2", k.out_type)};
        for (int which = 0; which < 2; ++which) {
            std::vector<node *> &chain = chains[which];
            for (int n = 0; n < kLength; ++n) {
                chain.push_back(make_node(c, "H", k.out_type));
                if (n > 0)
                    outlet_add(chain[n - 1]->out, chain[n]);
            }
            outlet_add(chain.back()->out, ends[which]);
            outlet_add(drivers[which]->out, chain[0]);
        }
        auto hops = [&](int which) {
            std::vector<long> h;
            for (node *x : chains[which])
                h.push_back(x->hops);
            return h;
        };
        // What reaches the second chain's end, F.
        auto at_f = [&](int n) { return "F" + k.arrived(n).substr(1); };
        auto send_both = [&](int n) {
            g_log.clear();
            EXPECT_EQ(k.send(drivers[0]->out, n), (void *)1);
            EXPECT_EQ(k.send(drivers[1]->out, n), (void *)1);
        };
        for (int n = 0; n < 3; ++n) {
            send_both(n);
            EXPECT_EQ(g_log, (std::vector<std::string>{k.arrived(n), at_f(n)}));
        }
        EXPECT_EQ(hops(0), std::vector<long>(kLength, 3));
        EXPECT_EQ(hops(1), std::vector<long>(kLength, 3));

        // The first chain now runs into the second from its receiver kMoved.
        outlet_rm(chains[0][kMoved - 1]->out, chains[0][kMoved]);
        outlet_add(chains[0][kMoved - 1]->out, chains[1][kMoved]);
        send_both(3);
        EXPECT_EQ(g_log, (std::vector<std::string>{at_f(3), at_f(3)}));
        std::vector<long> first(kLength, 4), second(kLength, 4);
        for (int n = kMoved; n < kLength; ++n) {
            first[n] = 3;
            second[n] = 5;
        }
        EXPECT_EQ(hops(0), first);
        EXPECT_EQ(hops(1), second);

        // Cut there, the first chain's messages end at its receiver kMoved - 1.
        outlet_rm(chains[0][kMoved - 1]->out, chains[1][kMoved]);
        send_both(4);
        EXPECT_EQ(g_log, std::vector<std::string>{at_f(4)});
        EXPECT_EQ(chains[0][kMoved - 1]->hops, 5);
        EXPECT_EQ(chains[1][kMoved]->hops, 6);

        for (node *x : drivers)
            object_free(x);
        for (auto &chain : chains)
            for (node *x : chain)
                object_free(x);
        for (node *x : ends)
            object_free(x);
    }
}

// A receiver that hands its int on and, against the calling convention,
// leaves a value of its own in %rbx as it goes whenever what it returns to
// gives the register back for it: the stub that a chain's receivers return
// through. While g_rbx_leave is clear, the receiver g_rbx_probe notes where
// it returns to instead, which, called from inside a chain, is that stub.
extern "C" {
int64_t g_rbx_left = 0;
bool g_rbx_leave = false;
void *g_rbx_probe = nullptr;
const void *g_rbx_stub = nullptr;
void hand_on_int_leaving_rbx(node *x, int64_t n);
}
asm(R"(
    .text
    .globl hand_on_int_leaving_rbx
    .type hand_on_int_leaving_rbx, @function
hand_on_int_leaving_rbx:
    .cfi_startproc
    incq 56(%rdi)
    movq (%rsp), %rax
    cmpb $0, g_rbx_leave(%rip)
    jne 1f
    cmpq g_rbx_probe(%rip), %rdi
    jne 2f
    movq %rax, g_rbx_stub(%rip)
    jmp 2f
1:
    cmpq g_rbx_stub(%rip), %rax
    jne 2f
    movq g_rbx_left(%rip), %rbx
2:
    movq 40(%rdi), %rdi
    jmp outlet_int@PLT
    .cfi_endproc
    .size hand_on_int_leaving_rbx, .-hand_on_int_leaving_rbx
)");

// Whatever a receiver inside a chain leaves in the register that a run of
// jumps keeps its place in (in range or not, small or huge), the chain
// delivers every int, in order, through every receiver, and the thread's
// sends go on as before: nothing is read or written where the value points.
TEST_F(OutletTest, AReceiverLeavingAnyValueInTheChainsRegisterStillRunsTheChain)
{
    kivclass *end_class = make_class("end", INT);
    kivclass *first_class = hand_on_class(kHandOnKinds[0]);
    kivclass *odd_class =
        one_method_class("leavesrbx", as_method(hand_on_int_leaving_rbx), "int", ATOM_LONG);
    const int64_t left[] = {0, 1, 62, 63, 64, 65, -1, INT64_MIN, 1ll << 40, 0x0b0b0b0b0b0b0b01};
    for (const char *out_type : {"int", (const char *)nullptr}) {
        SCOPED_TRACE(out_type ? "typed" : "untyped");
        // The first receiver is called by the outermost send itself, so it
        // keeps the convention; the others run under a stub.
        node *driver = make_node(end_class, "D", out_type);
        std::vector<node *> chain{make_node(first_class, "H", out_type)};
        outlet_add(driver->out, chain[0]);
        for (int n = 1; n < 200; ++n) {
            chain.push_back(make_node(odd_class, "L", out_type));
            outlet_add(chain[n - 1]->out, chain[n]);
        }
        node *end = make_node(end_class, "E");
        outlet_add(chain.back()->out, end);
        // A first send fills the outlets' caches, calling each receiver; in
        // the second, the probe notes the stub.
        g_rbx_probe = chain[1];
        for (int n = 0; n < 2; ++n)
            EXPECT_EQ(outlet_int(driver->out, -1), (void *)1);
        ASSERT_NE(g_rbx_stub, nullptr);
        g_rbx_leave = true;
        for (int64_t value : left) {
            SCOPED_TRACE(value);
            g_rbx_left = value;
            g_log.clear();
            for (node *x : chain)
                x->hops = 0;
            for (int n = 0; n < 3; ++n)
                EXPECT_EQ(outlet_int(driver->out, n), (void *)1);
            EXPECT_EQ(g_log, (std::vector<std::string>{"E int 0", "E int 1", "E int 2"}));
            for (node *x : chain)
                EXPECT_EQ(x->hops, 3);
        }
        g_rbx_leave = false;
        object_free(driver);
        for (node *x : chain)
            object_free(x);
        object_free(end);
    }
}

// Calls outlet_int with the callee-saved registers set to known values and
// answers whether each came back as it was.
extern "C" bool send_keeps_saved_registers(outlet *x, int64_t n);
asm(R"(
    .text
    .globl send_keeps_saved_registers
    .type send_keeps_saved_registers, @function
send_keeps_saved_registers:
    .cfi_startproc
    pushq %rbx
    .cfi_def_cfa_offset 16
    pushq %rbp
    .cfi_def_cfa_offset 24
    pushq %r12
    .cfi_def_cfa_offset 32
    pushq %r13
    .cfi_def_cfa_offset 40
    pushq %r14
    .cfi_def_cfa_offset 48
    pushq %r15
    .cfi_def_cfa_offset 56
    subq $8, %rsp
    .cfi_def_cfa_offset 64
    movq $0x0b0b0b0b0b0b0b01, %rbx
    movq $0x0b0b0b0b0b0b0b02, %rbp
    movq $0x0b0b0b0b0b0b0b03, %r12
    movq $0x0b0b0b0b0b0b0b04, %r13
    movq $0x0b0b0b0b0b0b0b05, %r14
    movq $0x0b0b0b0b0b0b0b06, %r15
    call outlet_int@PLT
    xorl %eax, %eax
    movq $0x0b0b0b0b0b0b0b01, %rcx
    cmpq %rcx, %rbx
    jne 1f
    movq $0x0b0b0b0b0b0b0b02, %rcx
    cmpq %rcx, %rbp
    jne 1f
    movq $0x0b0b0b0b0b0b0b03, %rcx
    cmpq %rcx, %r12
    jne 1f
    movq $0x0b0b0b0b0b0b0b04, %rcx
    cmpq %rcx, %r13
    jne 1f
    movq $0x0b0b0b0b0b0b0b05, %rcx
    cmpq %rcx, %r14
    jne 1f
    movq $0x0b0b0b0b0b0b0b06, %rcx
    cmpq %rcx, %r15
    jne 1f
    movl $1, %eax
1:
    addq $8, %rsp
    .cfi_def_cfa_offset 56
    popq %r15
    .cfi_def_cfa_offset 48
    popq %r14
    .cfi_def_cfa_offset 40
    popq %r13
    .cfi_def_cfa_offset 32
    popq %r12
    .cfi_def_cfa_offset 24
    popq %rbp
    .cfi_def_cfa_offset 16
    popq %rbx
    .cfi_def_cfa_offset 8
    ret
    .cfi_endproc
    .size send_keeps_saved_registers, .-send_keeps_saved_registers
)");

// Sends the int on through the register check, the way a receiver inside a
// send makes its send; records what the check answered.
bool g_registers_kept = false;
void check_registers_int(node *x, int64_t n)
{
    x->hops++;
    g_registers_kept = send_keeps_saved_registers(x->out, n);
}

// A send that runs a chain of handing-on receivers (runs of jumps, the
// calls between them, a loop stopped by the guard) gives its caller back the
// registers a call must keep, whether it is the outermost send or one made
// inside another.
TEST_F(OutletTest, ASendRunningAChainKeepsItsCallersSavedRegisters)
{
    kivclass *c = hand_on_class(kHandOnKinds[0]);
    kivclass *check = one_method_class("check", as_method(check_registers_int), "int", ATOM_LONG);
    kivclass *end_class = make_class("end", INT);
    node *checker = make_node(check, "C");
    std::vector<node *> chain;
    for (int n = 0; n < 300; ++n) {
        chain.push_back(make_node(c, "H"));
        outlet_add(n > 0 ? chain[n - 1]->out : checker->out, chain[n]);
    }
    node *end = make_node(end_class, "E");
    outlet_add(chain.back()->out, end);
    node *driver = make_node(end_class, "D");
    outlet_add(driver->out, checker);
    for (int n = 0; n < 3; ++n) {
        g_log.clear();
        g_registers_kept = false;
        EXPECT_TRUE(send_keeps_saved_registers(chain[0]->out, n));
        EXPECT_TRUE(send_keeps_saved_registers(driver->out, n));
        EXPECT_TRUE(g_registers_kept);
        EXPECT_EQ(g_log, std::vector<std::string>(2, "E int " + std::to_string(n)));
    }
    node *a = make_node(check, "A"), *b = make_node(c, "B");
    outlet_add(a->out, b);
    outlet_add(b->out, a);
    EXPECT_TRUE(send_keeps_saved_registers(a->out, 1));
    EXPECT_GT(a->hops + b->hops, 100);
    outlet_rm(b->out, a);
    for (node *x : {driver, checker})
        object_free(x);
    for (node *x : chain)
        object_free(x);
    for (node *x : {end, a, b})
        object_free(x);
}

// Logs what reaches it, runs its hook, then sends the int on.
void relay_int(node *x, int64_t n)
{
    log_line(x, "int " + std::to_string(n));
    run_hook(x);
    outlet_int(x->out, n);
}

// In a chain of handing-on receivers H1 -> H2 -> R -> H3 -> E, the relay R
// changes cords, or sends into the chain again, while the receivers before
// it have handed on: the send goes on over the cords as they are when each
// outlet sends, and the next send follows the changed cords.
TEST_F(OutletTest, CordsChangedInsideAChainOfHandingOnReceiversHoldFromTheNextSendOn)
{
    struct Chain {
        node *h1, *h2, *r, *h3, *e, *e2;
    };
    struct Case {
        const char *name;
        std::function<void(Chain &)> r_does;  // once, on the first int
        std::vector<std::string> first, second;
    };
    const Case cases[] = {
        {"cuts the cord into itself",
         [](Chain &c) { outlet_rm(c.h2->out, c.r); },
         {"R int 1", "E int 1"},
         {}},
        {"adds a second cord to the next outlet",
         [](Chain &c) { outlet_add(c.h3->out, c.e2); },
         {"R int 1", "F int 1", "E int 1"},
         {"R int 2", "F int 2", "E int 2"}},
        {"moves the first cord",
         [](Chain &c) {
             outlet_rm(c.h1->out, c.h2);
             outlet_add(c.h1->out, c.e2);
         },
         {"R int 1", "E int 1"},
         {"F int 2"}},
        {"sends into the chain again",
         [](Chain &c) { outlet_int(c.h1->out, 5); },
         {"R int 1", "R int 5", "E int 5", "E int 1"},
         {"R int 2", "E int 2"}},
    };
    kivclass *hand_on = hand_on_class(kHandOnKinds[0]);
    kivclass *relay = one_method_class("relay", as_method(relay_int), "int", ATOM_LONG);
    kivclass *end_class = make_class("end", INT);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Chain c{make_node(hand_on, "H1"), make_node(hand_on, "H2"),  make_node(relay, "R"),
                make_node(hand_on, "H3"), make_node(end_class, "E"), make_node(end_class, "F")};
        outlet_add(c.h1->out, c.h2);
        outlet_add(c.h2->out, c.r);
        outlet_add(c.r->out, c.h3);
        outlet_add(c.h3->out, c.e);
        bool done = false;
        std::function<void(node *)> hook = [&](node *) {
            if (!done) {
                done = true;
                k.r_does(c);
            }
        };
        c.r->hook = &hook;
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE(n);
            g_log.clear();
            EXPECT_EQ(outlet_int(c.h1->out, n), (void *)1);
            EXPECT_EQ(g_log, n == 1 ? k.first : k.second);
        }
        c.r->hook = nullptr;
        for (node *x : {c.h1, c.h2, c.r, c.h3, c.e, c.e2})
            object_free(x);
    }
}

#endif

// Sends on through its own outlet, then once more through a second one.
void loop_then_send(node *x, int64_t n)
{
    x->hops++;
    outlet_int(x->out, n);
    outlet_int(x->second, n);
}

// Once the guard has stopped a loop, every send of the thread is refused
// until the outermost send has returned, however the sends that meet it are
// made: the second sends the unwinding loop makes reach nobody.
TEST_F(OutletTest, SendsAfterAnOverflowAreRefusedUntilTheOutermostSendReturns)
{
    kivclass *k = class_new(unique_name("looptwice").c_str(), nullptr, as_method(node_free),
                            sizeof(node), nullptr, 0);
    class_addmethod(k, as_method(loop_then_send), "int", ATOM_LONG, 0);
    kivclass *sink_class = make_class("sink", INT);
    for (const char *type : {"int", (const char *)nullptr}) {
        SCOPED_TRACE(type ? type : "untyped");
        node *a = make_node(k, "A", type), *b = make_node(k, "B", type);
        node *spare = make_node(sink_class, "S");
        for (node *x : {a, b}) {
            x->second = (outlet *)outlet_new(x, type);
            outlet_add(x->second, spare);
        }
        outlet_add(a->out, b);
        outlet_add(b->out, a);
        for (int round = 0; round < 2; round++) {  // the second runs through filled caches
            g_log.clear();
            EXPECT_EQ(outlet_int(a->out, 1), (void *)1);
            EXPECT_GT(a->hops + b->hops, 100);
            EXPECT_EQ(g_log, std::vector<std::string>{});
            EXPECT_EQ(outlet_int(a->second, 5), (void *)1);
            EXPECT_EQ(g_log, std::vector<std::string>{"S int 5"});
        }
        outlet_rm(b->out, a);
        for (node *x : {a, b, spare})
            object_free(x);
    }
}

// With `ulimit -s unlimited` the main thread's stack bounds are huge; the
// guard still stops a runaway loop before the stack runs out. The stack limit
// applies when a program starts, so the loop runs in a fresh run of this
// program started with the limit lifted; it exits 0 when the send came back.
TEST(OutletGuardDeathTest, AnUnlimitedMainStackStillStopsARunawayLoop)
{
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY)
        GTEST_SKIP() << "the hard stack limit cannot be lifted here";
    rlimit unlimited = saved;
    unlimited.rlim_cur = RLIM_INFINITY;
    ASSERT_EQ(setrlimit(RLIMIT_STACK, &unlimited), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto loop = [] {
        kivclass *lc = make_class("loop", LOOP);
        node *a = make_node(lc, "A");
        node *b = make_node(lc, "B");
        outlet_add(a->out, b);
        outlet_add(b->out, a);
        void *result = outlet_int(a->out, 1);
        _exit(result == (void *)1 && a->hops + b->hops > 100 ? 0 : 1);
    };
    EXPECT_EXIT(loop(), ::testing::ExitedWithCode(0), "");
    setrlimit(RLIMIT_STACK, &saved);
}

void watch(node *x, symbol *selector, long count, atom *atoms)
{
    log_line(x, "saw " + std::string(selector->name) + " " + std::to_string(count) + " " +
                    std::to_string(atom_getlong(atoms)));
}

TEST_F(OutletTest, MonitorsSeeWhatPassesTheirConnection)
{
    kivclass *c = make_class("node", INT);
    kivclass *wc = make_class("watch", 0);
    class_addmethod(wc, as_method(watch), "monitor", ATOM_CANT, 0);
    node *sender = make_node(c, "S"), *r = make_node(c, "R"), *w = make_node(wc, "W");
    outlet_add(sender->out, r);
    outlet_int(sender->out, 1);  // a send before the monitor exists
    EXPECT_EQ(outlet_addmonitor(sender->out, (object *)w, w, gensym("monitor"), DLL_MONITOR_WATCH),
              (long)(intptr_t)w);  // no connection to w
    EXPECT_EQ(outlet_addmonitor(sender->out, (object *)w, r, gensym("monitor"), DLL_MONITOR_WATCH),
              0);
    outlet_int(sender->out, 7);
    outlet_removemonitor(sender->out, r, gensym("monitor"), DLL_MONITOR_WATCH);
    outlet_int(sender->out, 8);
    EXPECT_EQ(g_log, (std::vector<std::string>{"R int 1", "W saw int 1 7", "R int 7", "R int 8"}));
    for (node *x : {sender, r, w})
        object_free(x);
}

// A send into outlets (as a named send reaches its receives) passes on what
// each one's own cord carries, through the relays' caches: newest first, the
// relay's monitor, a method added since, another type through a typed relay,
// a cord removed during the send, and a loop through a relay still stopped
// by the guard.
TEST_F(OutletTest, OutletsFedByAnOutletPassOnWhatTheirOwnCordsCarry)
{
    kivclass *c = make_class("relayed", INT | BANG);
    kivclass *wc = make_class("relaywatch", 0);
    class_addmethod(wc, as_method(watch), "monitor", ATOM_CANT, 0);
    node *from = make_node(c, "F", nullptr), *r1 = make_node(c, "R1", nullptr),
         *r2 = make_node(c, "R2"), *t1 = make_node(c, "T1"), *t2 = make_node(c, "T2"),
         *w = make_node(wc, "W");
    outlet_add(from->out, r1->out);
    outlet_add(from->out, r2->out);
    outlet_add(r1->out, t1);
    outlet_add(r2->out, t2);
    for (int k = 0; k < 2; k++)  // the first send fills the relays' caches
        EXPECT_EQ(outlet_int(from->out, 3), (void *)1);
    outlet_bang(from->out);
    outlet_addmonitor(r1->out, (object *)w, t1, gensym("monitor"), DLL_MONITOR_WATCH);
    outlet_int(from->out, 4);
    outlet_removemonitor(r1->out, t1, gensym("monitor"), DLL_MONITOR_WATCH);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"T2 int 3", "T1 int 3", "T2 int 3", "T1 int 3", "T2 bang",
                                        "T1 bang", "T2 int 4", "W saw int 1 4", "T1 int 4"}));

    g_log.clear();
    {
        ConsoleCapture console;
        // T1 has no float method yet; R2, typed "int", takes the float the
        // untyped way, which must leave its cached int receiver alone.
        outlet_float(from->out, 2.5);
    }
    class_addmethod(c, as_method(node_float), "float", ATOM_FLOAT, 0);
    outlet_float(from->out, 2.5);
    std::function<void(node *)> cut = [r1, t1](node *) { outlet_rm(r1->out, t1); };
    t2->hook = &cut;
    outlet_int(from->out, 5);
    outlet_int(from->out, 6);
    t2->hook = nullptr;
    EXPECT_EQ(g_log, (std::vector<std::string>{"T2 float 2.500000", "T1 float 2.500000", "T2 int 5",
                                               "T2 int 6"}));

    kivclass *lc = make_class("relayloop", LOOP);
    node *a = make_node(lc, "A"), *relay = make_node(c, "L", nullptr);
    outlet_add(a->out, relay->out);
    outlet_add(relay->out, a);
    {
        ConsoleCapture console;
        EXPECT_EQ(outlet_int(a->out, 1), (void *)1);
    }
    EXPECT_GT(a->hops, 100);
    outlet_rm(relay->out, a);
    outlet_resume();
    for (node *x : {from, r1, r2, t1, t2, w, a, relay})
        object_free(x);
}

// A monitor on the cord into a relay sees each message even after the
// relay's cache is filled, and once it is taken away the relay passes
// messages on as before.
TEST_F(OutletTest, AMonitorOnTheCordIntoARelaySeesWhatPasses)
{
    kivclass *c = make_class("relayed2", INT);
    kivclass *wc = make_class("relaywatch2", 0);
    class_addmethod(wc, as_method(watch), "monitor", ATOM_CANT, 0);
    node *from = make_node(c, "F", nullptr), *relay = make_node(c, "R", nullptr),
         *t = make_node(c, "T"), *u = make_node(c, "U"), *w = make_node(wc, "W");
    // Two cords, so the send walks them and forwards into the relay.
    outlet_add(from->out, u);
    outlet_add(from->out, relay->out);
    outlet_add(relay->out, t);
    outlet_int(from->out, 1);
    outlet_int(from->out, 2);
    outlet_addmonitor(from->out, (object *)w, relay->out, gensym("monitor"), DLL_MONITOR_WATCH);
    outlet_int(from->out, 3);
    outlet_removemonitor(from->out, relay->out, gensym("monitor"), DLL_MONITOR_WATCH);
    outlet_int(from->out, 4);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"T int 1", "U int 1", "T int 2", "U int 2", "W saw int 1 3",
                                        "T int 3", "U int 3", "T int 4", "U int 4"}));
    for (node *x : {from, relay, t, u, w})
        object_free(x);
}

// The grab substitution: while the receiver answers, its outlets send where
// the given outlets' cords go; afterwards its own cords are back.
TEST_F(OutletTest, GrabSendsTheReceiversOutputElsewhere)
{
    kivclass *pc = make_class("pass", LOOP);
    kivclass *nc = make_class("node", INT);
    node *sender = make_node(nc, "S"), *pass = make_node(pc, "P");
    node *own = make_node(nc, "own"), *grabbed = make_node(nc, "grabbed"),
         *grab = make_node(nc, "G");
    outlet_add(sender->out, pass);
    outlet_add(pass->out, own);
    outlet_add(grab->out, grabbed);
    atom five;
    atom_setlong(&five, 5);
    EXPECT_EQ(outlet_substmess(sender->out, grab->out, gensym("int"), 1, &five), (void *)1);
    outlet_int(pass->out, 6);
    EXPECT_EQ(g_log, (std::vector<std::string>{"grabbed int 5", "own int 6"}));
    for (node *x : {sender, pass, grab, own, grabbed})  // senders first
        object_free(x);
}

// What a grabbed receiver sends while grabbed leaves its own outlet's cache
// as it was: a later send of another selector reaches its own method.
TEST_F(OutletTest, AGrabLeavesTheReceiversCacheAsItFoundIt)
{
    kivclass *c = make_class("grabcache", INT | BANG);
    node *p = make_node(c, "P", nullptr), *own = make_node(c, "own"),
         *grabbed = make_node(c, "grabbed"), *grab = make_node(c, "G", nullptr);
    outlet_add(p->out, own);
    outlet_add(grab->out, grabbed);
    outlet_int(p->out, 1);  // P's cache: own's int method
    std::function<void(node *)> bang_on = [](node *x) { outlet_bang(x->out); };
    p->hook = &bang_on;
    atom five;
    atom_setlong(&five, 5);
    substmess(p, nullptr, grab->out, gensym("int"), 1, &five);
    p->hook = nullptr;
    outlet_bang(p->out);
    outlet_int(p->out, 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"own int 1", "P int 5", "grabbed bang", "own bang",
                                               "own int 2"}));
    for (node *x : {p, grab, own, grabbed})
        object_free(x);
}

TEST_F(OutletTest, OutletListQueries)
{
    kivclass *c = make_class("node", INT);
    node *x = make_node(c, "X");  // outlet made first
    outlet *second = (outlet *)outlet_new(x, "float");
    outlet *appended = outlet_append(x, nullptr, gensym("bang"));
    EXPECT_EQ(outlet_count(x), 3);
    EXPECT_EQ(outlet_nth(x, 0), second);  // made last with outlet_new
    EXPECT_EQ(outlet_nth(x, 1), x->out);
    EXPECT_EQ(outlet_nth(x, 2), appended);
    EXPECT_EQ(outlet_nth(x, 3), nullptr);
    EXPECT_EQ(outlet_ordinal(appended), 2);
    outlet *inserted = outlet_insert_after(x, nullptr, nullptr, second);
    EXPECT_EQ(outlet_ordinal(inserted), 1);
    object_free(x);
}

}  // namespace
