// The pvar box against a small patcher that keeps a scripting-name table and
// reports name events to its pvars: forwarding follows the name, outlets
// repeat the target's, renaming and loadbang, the creation arguments, and
// freeing in either order never touching a freed target.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/internals.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/pvar.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using kivtest::as_method;

// Targets and sinks both append here, so the order of entries is the order of the calls. World's
// constructor empties it, so each test that makes a World starts with no entries.
std::vector<std::string> g_log;

// Builds the selector followed by each atom after a space: "list" with 1 and x gives "list 1 x".
// Whatever is neither symbol nor float is read as a long.
std::string describe(symbol *s, long argc, atom *argv)
{
    std::string text = s->name;
    for (long i = 0; i < argc; i++) {
        text += " ";
        if (atom_gettype(argv + i) == ATOM_SYM)
            text += atom_getsym(argv + i)->name;
        else if (atom_gettype(argv + i) == ATOM_FLOAT)
            text += std::to_string(atom_getfloat(argv + i));
        else
            text += std::to_string(atom_getlong(argv + i));
    }
    return text;
}

// The patcher: boxes by scripting name, and the pvars that told it about
// themselves.
struct Patcher {
    object ob;
    // Held by pointer because object_alloc knows only the class's size and runs no C++
    // constructors; World creates both containers and patcher_free deletes them.
    std::map<symbol *, object *> *names;
    std::vector<object *> *pvars;
};

// Uses find rather than operator[], so asking for an unknown name returns null without adding an
// entry to the table.
void *patcher_getnamedbox(Patcher *p, symbol *name)
{
    auto found = p->names->find(name);
    return found == p->names->end() ? nullptr : found->second;
}
void patcher_addpvar(Patcher *p, object *pvar) { p->pvars->push_back(pvar); }
void patcher_deletepvar(Patcher *p, object *pvar)
{
    p->pvars->erase(std::remove(p->pvars->begin(), p->pvars->end(), pvar), p->pvars->end());
}
// Deletes the containers only, not the boxes they point to. A pvar reports "deletepvar" when it is
// freed, which uses the list, so pvars have to be freed before the patcher.
void patcher_free(Patcher *p)
{
    delete p->names;
    delete p->pvars;
}

// A target that logs what it is sent and answers "int" n with n * 10 from
// its left outlet.
struct Target {
    object ob;
    long tag;
};

// Logs before it sends, so the target's line comes ahead of whatever its output causes: 5 logs
// "target1 int 5", then a linked sink logs "out0 50". A target without outlets only logs.
void target_int(Target *t, int64_t n)
{
    g_log.push_back("target" + std::to_string(t->tag) + " int " + std::to_string(n));
    if (outlet *left = outlet_nth(t, 0))
        outlet_int(left, n * 10);
}
// Takes each message other than int, since the class has no further methods; list, bang and
// made-up selectors all end up here with their atoms.
void target_anything(Target *t, symbol *s, long argc, atom *argv)
{
    g_log.push_back("target" + std::to_string(t->tag) + " " + describe(s, argc, argv));
}

// Receives what leaves a pvar outlet.
struct Sink {
    object ob;
    long tag;
};
void sink_int(Sink *k, int64_t n)
{
    g_log.push_back("out" + std::to_string(k->tag) + " " + std::to_string(n));
}

// Sets up one patcher and the classes a test needs. Boxes made through it belong to the test,
// which frees them before the World goes out of scope.
struct World {
    kivclass *patcher_class, *target_class, *sink_class;
    Patcher *patcher;

    World()
    {
        pvar_initclass();
        patcher_class = class_new("pvar_test_patcher", nullptr, as_method(patcher_free),
                                  sizeof(Patcher), nullptr, 0);
        class_addmethod(patcher_class, as_method(patcher_getnamedbox), "getnamedbox", ATOM_CANT, 0);
        class_addmethod(patcher_class, as_method(patcher_addpvar), "addpvar", ATOM_CANT, 0);
        class_addmethod(patcher_class, as_method(patcher_deletepvar), "deletepvar", ATOM_CANT, 0);
        class_register(gensym("nobox"), patcher_class);
        target_class = class_new("pvar_test_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_addmethod(target_class, as_method(target_int), "int", ATOM_LONG, 0);
        class_addmethod(target_class, as_method(target_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), target_class);
        sink_class = class_new("pvar_test_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(sink_class, as_method(sink_int), "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), sink_class);
        // Both containers must exist before the first pvar is made, because its creation calls
        // patcher_addpvar, which pushes onto the list.
        patcher = (Patcher *)object_alloc(patcher_class);
        patcher->names = new std::map<symbol *, object *>;
        patcher->pvars = new std::vector<object *>;
        g_log.clear();
    }
    ~World() { object_free(patcher); }

    object *pvar(std::vector<atom> args)
    {
        // The new pvar finds its patcher through this symbol, so it is bound just for the creation
        // call and cleared afterwards, leaving nothing for later objects to pick up.
        gensym("#P")->thing = (object *)patcher;
        object *x = (object *)object_new_typed(gensym("box"), gensym("pvar"), (long)args.size(),
                                               args.data());
        gensym("#P")->thing = nullptr;
        return x;
    }
    Target *target(long tag, int outlets)
    {
        Target *t = (Target *)object_alloc(target_class);
        t->tag = tag;
        for (int i = 0; i < outlets; i++)
            outlet_new(t, nullptr);
        return t;
    }
    // Connects a new sink to one outlet of the pvar; the tag is just the number in its "outN" log
    // lines. Tests free the pvar before the sink, so no cord is left pointing at a freed sink.
    Sink *sink(object *pvar, long index, long tag)
    {
        Sink *k = (Sink *)object_alloc(sink_class);
        k->tag = tag;
        outlet_add(outlet_nth(pvar, index), k);
        return k;
    }
    // What the document model does when a box's scripting name is set or
    // removed.
    void name_box(object *box, const char *name)
    {
        (*patcher->names)[gensym(name)] = box;
        // The table is updated before this loop, so a pvar that looks the name up on hearing the
        // event finds the new box. The event goes to each pvar, whatever name it wants; ignoring
        // foreign names is the pvar's job.
        for (object *p : *patcher->pvars)
            pvar_connectsym(p, gensym(name));
    }
    void unname_box(const char *name)
    {
        // Erased before the events go out, so a lookup made during one of them no longer finds the
        // box.
        patcher->names->erase(gensym(name));
        for (object *p : *patcher->pvars)
            pvar_disconnectsym(p, gensym(name));
    }
};

atom A(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
// Callers write 0L for zero: a plain 0 converts equally well to long and to a null const char *,
// which makes the call ambiguous.
atom A(long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

// Kind 1 asks about the inlet and kind 2 about an outlet. The index counts from 0, while the text
// counts outputs from 1.
std::string assist(object *pvar, long kind, long index)
{
    char text[512] = "";
    object_method(pvar, gensym("assist"), nullptr, (void *)kind, (void *)index, text);
    return text;
}

void send_int(object *x, long n)
{
    atom a = A(n);
    typedmess(x, gensym("int"), 1, &a);
}

TEST(Pvar, ForwardsToTheBoxThatHoldsTheNameAndRepeatsItsOutlets)
{
    World w;
    object *p = w.pvar({A("foo"), A(2L)});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w.patcher->pvars->size(), 1u);  // "addpvar" reached the patcher
    EXPECT_EQ(outlet_count(p), 2);
    Sink *out = w.sink(p, 0, 0);
    send_int(p, 5);
    EXPECT_TRUE(g_log.empty());  // nobody is named foo yet
    EXPECT_EQ(assist(p, 1, 0), "Messages for Object foo (Disconnected)");

    Target *t = w.target(1, 1);
    w.name_box((object *)t, "foo");  // connects without a loadbang
    // The 5 goes through the pvar to the target, whose answer of 50 leaves the pvar's own left
    // outlet and reaches the sink.
    send_int(p, 5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"target1 int 5", "out0 50"}));

    g_log.clear();
    // One array serves all four messages, and the count passed decides how much is seen: "preset"
    // with count 1 arrives without the x.
    std::vector<atom> args = {A(1L), A("x")};
    typedmess(p, gensym("list"), 2, args.data());
    typedmess(p, gensym("preset"), 1, args.data());
    typedmess(p, gensym("color"), 2, args.data());
    typedmess(p, gensym("bang"), 1, args.data());  // its atoms are dropped
    EXPECT_EQ(g_log, (std::vector<std::string>{"target1 list 1 x", "target1 preset 1",
                                               "target1 color 1 x", "target1 bang"}));
    object_free(p);
    EXPECT_TRUE(w.patcher->pvars->empty());  // "deletepvar" too
    object_free(t);
    object_free(out);
}

TEST(Pvar, OutletsBeyondTheTargetsStayUnused)
{
    World w;
    Target *t = w.target(1, 1);
    w.name_box((object *)t, "foo");
    // The name is already in the table, so the pvar links while it is being created, with no name
    // event afterwards.
    object *p = w.pvar({A("foo"), A(3L)});
    EXPECT_EQ(assist(p, 1, 0), "Messages for Object foo (Connected)");
    EXPECT_EQ(assist(p, 2, 0), "Object foo (Connected) output 1 (In Use)");
    // The target has one outlet and the pvar three, so just the first of them has something to
    // repeat.
    EXPECT_EQ(assist(p, 2, 1), "Object foo (Connected) output 2 (Not In Use)");
    EXPECT_EQ(assist(p, 2, 2), "Object foo (Connected) output 3 (Not In Use)");
    object_free(p);
    object_free(t);
}

TEST(Pvar, RenamingMovesTheLink)
{
    World w;
    Target *foo = w.target(1, 1), *bar = w.target(2, 1);
    w.name_box((object *)foo, "foo");
    w.name_box((object *)bar, "bar");
    object *p = w.pvar({A("foo")});
    Sink *out = w.sink(p, 0, 0);
    atom name = A("bar");
    typedmess(p, gensym("setname"), 1, &name);
    // Called directly, past the pvar, to test the outlet link alone: foo still logs its 1, but the
    // 10 it sends must not show up as "out0 10".
    target_int(foo, 1);  // foo's output no longer leaves the pvar
    send_int(p, 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"target1 int 1", "target2 int 2", "out0 20"}));

    g_log.clear();
    // Without an argument the name becomes empty and the link ends both ways: the 3 is not
    // forwarded, and bar's 40 does not reach the sink. The empty name is why the assist text below
    // has two spaces.
    typedmess(p, gensym("setname"), 0, nullptr);
    send_int(p, 3);
    target_int(bar, 4);
    EXPECT_EQ(g_log, (std::vector<std::string>{"target2 int 4"}));
    EXPECT_EQ(assist(p, 1, 0), "Messages for Object  (Disconnected)");
    object_free(p);
    object_free(foo);
    object_free(bar);
    object_free(out);
}

TEST(Pvar, APendingNameConnectsAtLoadbang)
{
    World w;
    object *p = w.pvar({A("foo")});
    Sink *out = w.sink(p, 0, 0);
    Target *t = w.target(1, 1);
    (*w.patcher->names)[gensym("foo")] = (object *)t;  // loaded, no name event
    target_int(t, 1);
    // Before this the target's 10 went nowhere, although the table already held the name; loadbang
    // makes the pvar look again, so 2 now comes out as 20.
    typedmess(p, gensym("loadbang"), 0, nullptr);
    target_int(t, 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"target1 int 1", "target1 int 2", "out0 20"}));
    object_free(p);
    object_free(t);
    object_free(out);
}

TEST(Pvar, CreationArguments)
{
    World w;
    Target *t = w.target(1, 1);
    w.name_box((object *)t, "foo");
    // A leading symbol is the name and a number is the outlet count. A count that is not a number
    // falls back to one outlet silently, whereas -2 gives none and reports an error.
    struct Case {
        std::vector<atom> args;
        long outlets;
        bool named;
        bool error;
    } cases[] = {
        {{A(3L)}, 3, false, false},
        {{A("foo"), A(0L)}, 0, true, false},
        {{A("foo"), A("x")}, 1, true, false},
        {{A(-2L)}, 0, false, true},
        {{}, 1, false, false},
    };
    for (Case &c : cases) {
        // A fresh capture for each case, so the error from the -2 row cannot be counted against
        // the row after it.
        kivtest::ConsoleCapture console;
        g_log.clear();
        object *p = w.pvar(c.args);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(outlet_count(p), c.outlets);
        EXPECT_EQ(console.contains("pvar: bad outlet count argument"), c.error);
        send_int(p, 7);
        // One entry at most, as no sink is attached and the target's answer of 70 is not logged.
        EXPECT_EQ(g_log.size(), c.named ? 1u : 0u);  // forwarded even without outlets
        object_free(p);
    }
    object_free(t);
}

TEST(Pvar, AFreedTargetIsNeverTouched)
{
    World w;
    // Both rounds free the target before the pvar; in the second, the name events also arrive
    // after the target is gone.
    for (bool late_report : {false, true}) {
        Target *t = w.target(1, 2);
        w.name_box((object *)t, "foo");
        object *p = w.pvar({A("foo"), A(2L)});
        EXPECT_EQ(assist(p, 2, 1), "Object foo (Connected) output 2 (In Use)");
        // The box is deleted: its object goes first, the name event comes
        // later from the low-priority queue, or never.
        w.patcher->names->erase(gensym("foo"));
        object_free(t);
        // No name event has been sent since the target was freed, yet the pvar must already count
        // itself as disconnected.
        EXPECT_EQ(assist(p, 2, 0), "Object foo (Disconnected) output 1 (Not In Use)");
        if (late_report) {
            for (object *x : *w.patcher->pvars) {
                pvar_disconnectsym(x, gensym("foo"));
                pvar_clearconnectsym(x, gensym("foo"));
            }
        }
        send_int(p, 1);
        object_free(p);  // touches nothing of the freed target
    }
    EXPECT_TRUE(g_log.empty());
}

TEST(Pvar, ForwardingThatComesBackToItselfEnds)
{
    World w;
    // A pvar whose own box holds the name it talks to.
    object *self = w.pvar({A("me")});
    // The event offers the pvar its own box as target. It must not link to itself, so the send
    // below returns and the state stays Disconnected.
    w.name_box(self, "me");
    send_int(self, 1);
    EXPECT_EQ(assist(self, 1, 0), "Messages for Object me (Disconnected)");
    // Two pvars naming each other, and one that reaches a real target.
    object *a = w.pvar({A("b")});
    object *b = w.pvar({A("a")});
    w.name_box(a, "a");
    w.name_box(b, "b");
    // Has to return instead of bouncing between a and b for ever; no real target is reached, so
    // the 2 leaves no trace in the log.
    send_int(a, 2);
    Target *t = w.target(1, 1);
    w.name_box((object *)t, "foo");
    object *p = w.pvar({A("foo")});
    send_int(p, 3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"target1 int 3"}));
    // a goes before b, which names it, so freeing b must also cope with a partner that no longer
    // exists.
    for (object *x : {self, a, b, p})
        object_free(x);
    object_free(t);
}

TEST(Pvar, NameEventsForOtherNamesAreIgnored)
{
    World w;
    Target *t = w.target(1, 1);
    object *p = w.pvar({A("foo")});
    Sink *out = w.sink(p, 0, 0);
    w.name_box((object *)t, "other");
    target_int(t, 1);
    // The target now holds both names in the table, so removing "other" below must be told apart
    // from removing "foo" by the symbol, not by the box.
    w.name_box((object *)t, "foo");
    w.unname_box("other");  // the link to foo stays
    target_int(t, 2);
    w.unname_box("foo");
    target_int(t, 3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"target1 int 1", "target1 int 2", "out0 20",
                                               "target1 int 3"}));
    object_free(p);
    object_free(t);
    object_free(out);
}

}  // namespace

namespace {

TEST(Internals, StartUpRegistersTheBuiltInClassesOnce)
{
    kivclass *c = class_findbyname(gensym("box"), gensym("pvar"));
    ASSERT_NE(c, nullptr) << "registered by the kernel start-up";
    // Start-up has already done this once. Comparing the pointer found before with the one found
    // after shows that a second call does not replace the registered class.
    internals_initclass();
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("pvar")), c);
}

}  // namespace
