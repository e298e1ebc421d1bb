// Inlet records and proxies: translation by typed inlets, the reports for
// messages an inlet does not take, the spreading of lists over inlets, the
// order and count of inlets, source records, incoming connections removed
// with the inlet, and proxies telling their owner which inlet a message came
// through.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/mess.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::unique_name;

namespace {

// An owner with numbered methods for its typed inlets, logging every call
// with the inlet number its proxies report.
struct owner_t {
    // Stands first so that a pointer to an owner_t can be used as a pointer to its object header.
    object ob;
    // The proxies are given this field's address. It holds the inlet number while a message is
    // being delivered and is 0 again afterwards.
    long inlet_word;
    // Indexed by inlet number. Slot 0 stays unused, since the leftmost inlet is the object itself.
    void *proxies[3];
    outlet *out;
};

std::vector<std::string> g_calls;

// Logs the inlet number from two sources, the proxy_getinlet() call and then the word in the
// owner. "int 3 @1/1" means that both said inlet 1; differing numbers would show that the two had
// come apart.
void record(owner_t *x, const std::string &what)
{
    g_calls.push_back(what + " @" + std::to_string(proxy_getinlet(&x->ob)) + "/" +
                      std::to_string(x->inlet_word));
}

void owner_int(owner_t *x, int64_t n) { record(x, "int " + std::to_string(n)); }
// std::to_string prints six decimals, so 7 is logged as "ft1 7.000000" or "float 7.000000". The
// ".000000" proves that an integer really arrived as a double.
void owner_float(owner_t *x, double f) { record(x, "float " + std::to_string(f)); }
// intin(x, 2) delivers here and floatin(x, 1) delivers to owner_ft1: the number in the method name
// is the inlet number.
void owner_in2(owner_t *x, int64_t n) { record(x, "in2 " + std::to_string(n)); }
void owner_ft1(owner_t *x, double f) { record(x, "ft1 " + std::to_string(f)); }
// Serves both "set" and "list", so it logs the selector's own name.
void owner_set(owner_t *x, symbol *s, long count, atom *)
{
    record(x, std::string(s->name) + " " + std::to_string(count));
}

// With with_list false the class has no "list" method, and lists get the default handling that
// spreads them over the inlets.
kivclass *make_owner_class(const char *suffix, bool with_list)
{
    kivclass *c =
        class_new(unique_name(suffix).c_str(), nullptr, nullptr, sizeof(owner_t), nullptr, 0);
    class_addmethod(c, as_method(owner_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(owner_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(owner_in2), "in2", ATOM_LONG, 0);
    class_addmethod(c, as_method(owner_ft1), "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(owner_set), "set", ATOM_GIMME, 0);
    if (with_list)
        class_addmethod(c, as_method(owner_set), "list", ATOM_GIMME, 0);
    return c;
}

owner_t *make_owner(kivclass *c)
{
    owner_t *x = (owner_t *)object_alloc(c);
    // A null type makes the outlet untyped, so the same sender can send ints, floats and lists.
    x->out = (outlet *)outlet_new(x, nullptr);
    return x;
}

// Tests create owners, send through inlets, outlets or proxies, and compare g_calls with the
// expected lines. The log is global, so it is emptied before each test, and again inside a test
// wherever a new step begins.
class InletTest : public testing::Test
{
protected:
    void SetUp() override { g_calls.clear(); }
};

TEST_F(InletTest, TypedInletsTranslate)
{
    struct Case {
        const char *name;
        std::function<inlet *(owner_t *)> make;
        std::function<void(inlet *)> send;
        std::vector<std::string> calls;
        std::vector<std::string> errors;
    };
    // Converting to an int cuts towards zero: 2.9 arrives as 2 and -2.9 as -2, where rounding down
    // would give -3. A message the inlet cannot take is reported and does not reach the owner, so
    // those cases expect an empty call list and one error.
    const Case cases[] = {
        {"int into a float inlet",
         [](owner_t *x) { return c_inlet_new(x, x, gensym("float"), gensym("ft1")); },
         [](inlet *i) { inlet_int(i, 7); },
         {"ft1 7.000000 @0/0"},
         {}},
        {"float into an int inlet",
         [](owner_t *x) { return intin(x, 2); },
         [](inlet *i) { inlet_float(i, 2.9); },
         {"in2 2 @0/0"},
         {}},
        {"negative float into an int inlet",
         [](owner_t *x) { return intin(x, 2); },
         [](inlet *i) { inlet_float(i, -2.9); },
         {"in2 -2 @0/0"},
         {}},
        {"float into floatin",
         [](owner_t *x) { return floatin(x, 1); },
         [](inlet *i) { inlet_float(i, 0.25); },
         {"ft1 0.250000 @0/0"},
         {}},
        {"set into an int inlet",
         [](owner_t *x) { return intin(x, 2); },
         [](inlet *i) { inlet_anything(i, gensym("set"), 0, nullptr); },
         {},
         {"inlet: wrong message or type"}},
        {"bang into an int inlet",
         [](owner_t *x) { return intin(x, 2); },
         [](inlet *i) { inlet_bang(i); },
         {},
         {"inlet: bang: wrong message int"}},
        {"list into an int inlet",
         [](owner_t *x) { return intin(x, 2); },
         [](inlet *i) { inlet_list(i, gensym("list"), 0, nullptr); },
         {},
         {"inlet: list: wrong message or type"}},
        {"set into a set inlet",
         [](owner_t *x) { return inlet_new(x, "set"); },
         [](inlet *i) {
             atom a;
             atom_setlong(&a, 1);
             inlet_anything(i, gensym("set"), 1, &a);
         },
         {"set 1 @0/0"},
         {}},
        {"untyped passes unchanged",
         [](owner_t *x) { return inlet_new(x, nullptr); },
         [](inlet *i) { inlet_float(i, 1.5); },
         {"float 1.500000 @0/0"},
         {}},
    };
    kivclass *c = make_owner_class("owner", false);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        g_calls.clear();
        // A new owner per case keeps the inlets of earlier cases out of the way.
        owner_t *x = make_owner(c);
        inlet *i = k.make(x);
        ASSERT_NE(i, nullptr);
        // Starts after the inlet is made, so just the send can add to the compared errors.
        ConsoleCapture console;
        k.send(i);
        EXPECT_EQ(g_calls, k.calls);
        EXPECT_EQ(console.texts(CONSOLE_ERROR), k.errors);
        object_free(x);
    }
}

TEST_F(InletTest, NumberedInletsOutOfRange)
{
    owner_t *x = make_owner(make_owner_class("owner", false));
    ConsoleCapture console;
    // The numbers 10 and 0 lie on either side of the accepted range. Each refusal writes two
    // lines, a heading and the reason, hence four texts below.
    EXPECT_EQ(intin(x, 10), nullptr);
    EXPECT_EQ(floatin(x, 0), nullptr);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              (std::vector<std::string>{"- external object error:", "inlet 10 out of range",
                                        "- external object error:", "inlet 0 out of range"}));
    object_free(x);
}

TEST_F(InletTest, StdlistSpreadsOverInletsThenTheLeftmost)
{
    kivclass *c = make_owner_class("owner", false);
    owner_t *x = make_owner(c);
    // Each new inlet goes in front of the earlier ones, so the one made first ends up furthest
    // right.
    c_inlet_new(x, x, gensym("int"), gensym("in2"));    // inlet 2
    c_inlet_new(x, x, gensym("float"), gensym("ft1"));  // inlet 1
    atom list[3];
    atom_setlong(&list[0], 1);
    atom_setlong(&list[1], 2);
    atom_setlong(&list[2], 3);
    // The default handling is the same called directly, sent by name to a
    // class without a "list" method, and arriving through a cord.
    owner_t *sender = make_owner(c);
    ASSERT_EQ(outlet_add(sender->out, x), 0);
    const std::function<void()> ways[] = {
        [&] { stdlist(x, gensym("list"), 3, list); },
        [&] { typedmess(&x->ob, gensym("list"), 3, list); },
        [&] { outlet_list(sender->out, nullptr, 3, list); },
    };
    for (const auto &way : ways) {
        g_calls.clear();
        ConsoleCapture console;
        way();
        // The list 1 2 3 gives its first value to the object itself, 2 to inlet 1 and 3 to inlet
        // 2. The leftmost value is delivered last, so the other values are already in place when
        // it arrives. The float inlet turns 2 into 2.000000.
        EXPECT_EQ(g_calls,
                  (std::vector<std::string>{"ft1 2.000000 @0/0", "in2 3 @0/0", "int 1 @0/0"}));
        EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty())
            << ::testing::PrintToString(console.texts());
    }

    g_calls.clear();
    atom symbols[2];
    atom_setsym(&symbols[0], gensym("a"));
    atom_setsym(&symbols[1], gensym("b"));
    stdlist(x, gensym("list"), 2, symbols);
    // Neither symbol leads to a call, on the typed inlet or on the owner itself.
    EXPECT_TRUE(g_calls.empty());

    // A class with its own "list" method gets the list whole.
    owner_t *y = make_owner(make_owner_class("listowner", true));
    stdlist(y, gensym("list"), 3, list);
    EXPECT_EQ(g_calls, std::vector<std::string>{"list 3 @0/0"});

    // A cord that has carried lists to x finds the "list" method its class
    // gets later.
    class_addmethod(c, as_method(owner_set), "list", ATOM_GIMME, 0);
    // The cord has already delivered a list by spreading it. If it kept to that earlier choice,
    // three calls would be logged here instead of one.
    g_calls.clear();
    outlet_list(sender->out, nullptr, 3, list);
    EXPECT_EQ(g_calls, std::vector<std::string>{"list 3 @0/0"});
    object_free(sender);
    object_free(x);
    object_free(y);
}

TEST_F(InletTest, InletOrderAndCount)
{
    kivclass *c = make_owner_class("owner", false);
    owner_t *x = make_owner(c);
    inlet *made_c = c_inlet_new(x, x, nullptr, nullptr);
    inlet *made_b = c_inlet_new(x, x, nullptr, nullptr);
    inlet *made_a = c_inlet_new(x, x, nullptr, nullptr);
    // Index 0 is the object itself; the inlet records start at 1, the newest first.
    EXPECT_EQ(inlet_nth(x, 0), (void *)x);
    EXPECT_EQ(inlet_nth(x, 1), made_a);
    EXPECT_EQ(inlet_nth(x, 2), made_b);
    EXPECT_EQ(inlet_nth(x, 3), made_c);
    EXPECT_EQ(inlet_nth(x, 4), nullptr);
    // The object's own inlet plus three records.
    EXPECT_EQ(inlet_count(x), 4);
    // Ordinals count from 0 among the records alone, so made_b has ordinal 1 although inlet_nth()
    // finds it at 2.
    EXPECT_EQ(inlet_ordinal(made_b), 1);
    inlet *appended = inlet_append(x, x, nullptr, nullptr);
    EXPECT_EQ(inlet_nth(x, 4), appended);
    // The flag takes the object's own inlet out of the count: four records remain of the five
    // inlets. It sits on the class, so it is put back before the next object of that class is
    // tested.
    c->noinlet = 1;
    EXPECT_EQ(inlet_count(x), 4);
    c->noinlet = 0;
    object_free(x);

    // An object whose inlet list holds only its extension container has no
    // inlets here (patch cords still reach a box object's automatic first
    // inlet: the box layer counts it).
    owner_t *bare = make_owner(c);
    // Storing a value creates the extension while the object has no inlet. The container shares
    // the inlet list and must not be counted as an inlet.
    object_obex_storelong(bare, gensym("k"), 1);
    EXPECT_EQ(inlet_count(bare), 0);
    for (long n : {0, 1, 2})
        EXPECT_EQ(inlet_nth(bare, n), nullptr) << n;
    c->noinlet = 1;
    // The count stays at 0 and does not drop to -1 when there is no inlet to leave out.
    EXPECT_EQ(inlet_count(bare), 0);
    c->noinlet = 0;
    // A real first inlet takes the extension over.
    c_inlet_new(bare, bare, nullptr, nullptr);
    // The value stored before the inlet existed must still be found, and the count becomes 2: the
    // object and the new record.
    long value = 0;
    EXPECT_EQ(object_obex_lookuplong(bare, gensym("k"), &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(inlet_count(bare), 2);
    object_free(bare);
}

TEST_F(InletTest, DeletingTheFirstInletKeepsTheExtension)
{
    kivclass *c = make_owner_class("owner", false);
    // With two records one inlet is left after the deletion; with one record none is left. The
    // stored value has to survive both ways.
    for (int records : {2, 1}) {
        SCOPED_TRACE(records);
        owner_t *x = make_owner(c);
        for (int r = 0; r < records; r++)
            c_inlet_new(x, x, nullptr, nullptr);
        object_obex_storelong(x, gensym("k"), 5);
        // Index 1 is the first record, as index 0 would be the object itself.
        inlet_delete((inlet *)inlet_nth(x, 1));
        long value = 0;
        EXPECT_EQ(object_obex_lookuplong(x, gensym("k"), &value), 0);
        EXPECT_EQ(value, 5);
        object_free(x);
    }
}

TEST_F(InletTest, SourcesFollowConnections)
{
    kivclass *c = make_owner_class("owner", false);
    owner_t *sender = make_owner(c), *x = make_owner(c);
    inlet *i = intin(x, 2);
    ASSERT_EQ(outlet_add(sender->out, i), 0);
    ASSERT_NE(i->sources, nullptr);
    // The question is asked about the owner, although the cord goes to one of its inlets.
    EXPECT_EQ(outlet_connected(sender->out, x), 1);
    ConsoleCapture console;
    EXPECT_EQ(outlet_add(sender->out, i), 0);  // a second connection from the same outlet
    // The repeated connection is reported but still made: the int sent below arrives twice.
    EXPECT_EQ(console.texts(CONSOLE_BUG),
              std::vector<std::string>{"inlet_notify: already in table"});
    outlet_int(sender->out, 4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"in2 4 @0/0", "in2 4 @0/0"}));
    // One removal per connection. After both, the inlet has no source table left.
    outlet_rm(sender->out, i);
    outlet_rm(sender->out, i);
    EXPECT_EQ(i->sources, nullptr);

    // Freeing the receiving object takes its incoming connections with it.
    outlet_add(sender->out, i);
    // The cord is still attached here, and the sender must not keep a pointer to the freed inlet.
    object_free(x);
    EXPECT_EQ(outlet_get(sender->out), nullptr);
    g_calls.clear();
    // Sending with nothing connected still returns 1 and calls nobody.
    EXPECT_EQ(outlet_int(sender->out, 5), (void *)1);
    EXPECT_TRUE(g_calls.empty());
    object_free(sender);
}

TEST_F(InletTest, ProxiesReportTheirInletNumber)
{
    kivclass *c = make_owner_class("owner", false);
    owner_t *x = make_owner(c), *sender = make_owner(c);
    // Inlet 2 is made before inlet 1 because each new proxy inlet goes in front. The other order
    // would leave the proxies' numbers at odds with inlet_nth().
    x->proxies[2] = proxy_new(x, 2, &x->inlet_word);
    x->proxies[1] = proxy_new(x, 1, &x->inlet_word);
    ASSERT_NE(x->proxies[1], nullptr);
    EXPECT_EQ(inlet_nth(x, 1), proxy_getinletptr(x->proxies[1]));
    EXPECT_EQ(inlet_nth(x, 2), proxy_getinletptr(x->proxies[2]));

    for (long n : {0L, 1L, 2L}) {
        SCOPED_TRACE(n);
        g_calls.clear();
        // For n 0 this connects to the object itself, with no proxy between, so the number
        // reported is 0.
        outlet_add(sender->out, inlet_nth(x, n));
        outlet_int(sender->out, 3);
        outlet_float(sender->out, 0.5);
        outlet_rm(sender->out, inlet_nth(x, n));
        std::string at = " @" + std::to_string(n) + "/" + std::to_string(n);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"int 3" + at, "float 0.500000" + at}));
        // The number lasts just for the delivery. If it stayed, a later message straight to the
        // object would seem to come through a proxy.
        EXPECT_EQ(x->inlet_word, 0);
        EXPECT_EQ(proxy_getinlet(&x->ob), 0);
    }
    // The proxies are freed while their owner still exists, as they refer to it and to its
    // inlet_word.
    for (void *p : {x->proxies[1], x->proxies[2]})
        object_free(p);
    object_free(x);
    object_free(sender);
}

// A typed outlet into an inlet record reaches what the inlet hands the
// message to, the same on every send (the first fills the outlet's cache,
// the next are served from it), converting where the inlet converts, and
// follows the inlet when its destination changes.
TEST_F(InletTest, TypedOutletsReachWhatTheInletPassesOn)
{
    kivclass *c = make_owner_class("passon", false);
    struct Case {
        const char *name;
        const char *type;
        std::function<inlet *(owner_t *)> make;
        std::function<void(outlet *)> send;
        std::string call;
    };
    const Case cases[] = {
        {"int into intin", "int", [](owner_t *x) { return intin(x, 2); },
         [](outlet *o) { outlet_int(o, 3); }, "in2 3 @0/0"},
        {"float into floatin", "float", [](owner_t *x) { return floatin(x, 1); },
         [](outlet *o) { outlet_float(o, 0.5); }, "ft1 0.500000 @0/0"},
        {"int into a float inlet", "int",
         [](owner_t *x) { return c_inlet_new(x, x, gensym("float"), gensym("ft1")); },
         [](outlet *o) { outlet_int(o, 7); }, "ft1 7.000000 @0/0"},
        {"int into a proxy", "int",
         [](owner_t *x) {
             // Kept in the owner so that the test can later redirect the inlet and free the proxy.
             x->proxies[1] = proxy_new(x, 1, &x->inlet_word);
             return proxy_getinletptr(x->proxies[1]);
         },
         [](outlet *o) { outlet_int(o, 3); }, "int 3 @1/1"},
        {"float into a proxy", "float",
         [](owner_t *x) {
             x->proxies[1] = proxy_new(x, 1, &x->inlet_word);
             return proxy_getinletptr(x->proxies[1]);
         },
         [](outlet *o) { outlet_float(o, 0.5); }, "float 0.500000 @1/1"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        g_calls.clear();
        // y is a second possible destination, used just in the proxy cases.
        owner_t *x = make_owner(c), *y = make_owner(c);
        // Built by hand instead of with make_owner(), because this outlet needs the type of the
        // case.
        owner_t *sender = (owner_t *)object_alloc(c);
        sender->out = (outlet *)outlet_new(sender, k.type);
        inlet *i = k.make(x);
        ASSERT_NE(i, nullptr);
        outlet_add(sender->out, i);
        k.send(sender->out);
        // The same message again, now served from the outlet's cache; it must give the same line
        // as the first.
        k.send(sender->out);
        EXPECT_EQ(g_calls, (std::vector<std::string>{k.call, k.call}));
        // The cases without a proxy need null here, so the test relies on object_alloc leaving
        // this field cleared.
        if (x->proxies[1]) {
            // The proxy's inlet now passes its messages to y itself.
            g_calls.clear();
            inlet_to(i, y);
            // The cord itself has not changed. A cached target would still deliver through the
            // proxy, and the log would end in "@1/1".
            k.send(sender->out);
            // Keeps the message and replaces the numbers: "int 3 @1/1" becomes "int 3 @0/0", since
            // y is reached without a proxy.
            std::string call = k.call.substr(0, k.call.find(" @")) + " @0/0";
            EXPECT_EQ(g_calls, std::vector<std::string>{call});
            // Puts the proxy back as the inlet's destination before the proxy is freed below.
            inlet_to(i, x->proxies[1]);
        }
        outlet_rm(sender->out, i);
        if (x->proxies[1])
            object_free(x->proxies[1]);
        for (owner_t *o : {sender, x, y})
            object_free(o);
    }
}

TEST_F(InletTest, ProxiesAppendedAdoptedAndMoved)
{
    kivclass *c = make_owner_class("grower", false);
    owner_t *x = make_owner(c), *sender = make_owner(c);
    // Appended proxies stand after the inlets already there.
    x->proxies[1] = proxy_new(x, 1, &x->inlet_word);
    // Appending keeps inlet 1 where it is. proxy_new here would put the new inlet in front of it.
    x->proxies[2] = proxy_append(x, 2, &x->inlet_word);
    ASSERT_NE(x->proxies[2], nullptr);
    EXPECT_EQ(inlet_nth(x, 1), proxy_getinletptr(x->proxies[1]));
    EXPECT_EQ(inlet_nth(x, 2), proxy_getinletptr(x->proxies[2]));

    // An inlet the owner already has sends to a proxy made for it.
    inlet *plain = inlet_append(x, x, nullptr, nullptr);
    // No inlet is added this time; the proxy takes over the one passed in and reports number 3 for
    // it.
    void *adopted = proxy_new_forinlet(x, 3, &x->inlet_word, plain);
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(proxy_getinletptr(adopted), plain);

    struct Case {
        inlet *through;
        std::string call;
    };
    // Connects, sends 4, disconnects again and returns the first logged call, or an empty string
    // if nothing arrived. Removing the cord each time keeps one check from feeding the next.
    auto send = [&](inlet *i) {
        g_calls.clear();
        outlet_add(sender->out, i);
        outlet_int(sender->out, 4);
        outlet_rm(sender->out, i);
        return g_calls.empty() ? std::string() : g_calls[0];
    };
    EXPECT_EQ(send(plain), "int 4 @3/3");
    EXPECT_EQ(send((inlet *)inlet_nth(x, 2)), "int 4 @2/2");

    // Moving the proxy to another inlet gives the old one back to the owner.
    inlet *other = inlet_append(x, x, nullptr, nullptr);
    // Returns the inlet the proxy had before. The number 3 belongs to the proxy and moves with it,
    // as the sends below show, while the old inlet reports 0 again.
    EXPECT_EQ(proxy_setinletptr(adopted, other), plain);
    EXPECT_EQ(proxy_getinletptr(adopted), other);
    EXPECT_EQ(send(other), "int 4 @3/3");
    EXPECT_EQ(send(plain), "int 4 @0/0");
    // Null takes the proxy off its inlet without giving it another. The inlet stays and delivers
    // straight to the owner.
    EXPECT_EQ(proxy_setinletptr(adopted, nullptr), other);
    EXPECT_EQ(send(other), "int 4 @0/0");
    EXPECT_EQ(proxy_setinletptr(x, plain), nullptr);  // not a proxy
    EXPECT_EQ(proxy_append(nullptr, 1, nullptr), nullptr);

    // The adopted proxy is freed here too, although it no longer has an inlet.
    for (void *p : {x->proxies[1], x->proxies[2], adopted})
        object_free(p);
    object_free(x);
    object_free(sender);
}

}  // namespace
