// print's console lines and names, random's range and repeatable seeds,
// float, and the error box with its listener list (including a listener
// freed while an error is being passed round, and errors from two threads).

#include "internals/ctl_harness.h"
#include "kiv/attribute_access.h"
#include "kiv/defer.h"
#include "kiv/errorlisten.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

// The source column is the box's argument, kept as text even when it is a number ("5"), and
// "print" when there is none. The text column follows how the message arrives: "2.5" comes as a
// float and prints with six decimals, while a lone "foo" is a selector with no arguments and keeps
// the space after it.
TEST(Print, LinesAndNames)
{
    Box p("print", ""), named("print", "5"), foo("print", "foo");
    kivtest::ConsoleCapture console;
    send(p.x, "");
    send(p.x, "3");
    send(p.x, "2.5");
    send(p.x, "1 two 3");
    send(p.x, "foo");
    send(named.x, "bar 1");
    send(foo.x, "");
    std::vector<std::string> got;
    for (const auto &l : console.lines())
        got.push_back(l.source + "|" + l.text);
    EXPECT_EQ(got,
              (std::vector<std::string>{"print|bang", "print|3", "print|2.500000", "print|1 two 3",
                                        "print|foo ", "5|bar 1", "foo|bang"}));
}

// "popup" comes after the name among the box's arguments, keeps the name,
// and is an ordinary attribute (off by default, switched either way without
// losing a line; a box outside any patcher has no bubble to show).
TEST(Print, PopupAttributeFollowsTheName)
{
    Box plain("print", ""), popped("print", "foo @popup 1");
    ASSERT_TRUE(plain && popped);
    EXPECT_EQ(object_attr_getlong(plain.x, gensym("popup")), 0);
    EXPECT_EQ(object_attr_getlong(popped.x, gensym("popup")), 1);
    kivtest::ConsoleCapture console;
    send(popped.x, "1");
    // The box starts at 1, so these steps turn the attribute off, on, and then on again with no
    // change of value.
    for (long on : {0L, 1L, 1L})
        object_attr_setlong(popped.x, gensym("popup"), on);
    send(popped.x, "2");
    // Runs the scheduler's queue several times, so that anything put off by the steps above
    // happens before the lines are compared.
    for (int i = 0; i < 10; ++i)
        sched_dequeue();
    std::vector<std::string> got;
    for (const auto &l : console.lines())
        got.push_back(l.source + "|" + l.text);
    EXPECT_EQ(got, (std::vector<std::string>{"foo|1", "foo|2"}));
}

TEST(Random, RangeAndSeeds)
{
    // With range 1 the two bounds below leave 0 as the sole legal value.
    for (const char *args : {"1", "2", "100000"}) {
        Box r("random", args);
        Capture cap;
        cap.watch(r.x);
        for (int k = 0; k < 300; k++)
            send(r.x, "");
        std::set<int64_t> seen;
        // Drops the four characters of "int ", so "int 57" is read as 57.
        for (const std::string &line : cap.take())
            seen.insert(std::stoll(line.substr(4)));
        int64_t range = std::stoll(args);
        EXPECT_GE(*seen.begin(), 0) << args;
        EXPECT_LT(*seen.rbegin(), range) << args;
        // Both values must turn up; for a fair draw the chance that 300 draws miss one of them is
        // 2 in 2^300.
        if (range == 2) {
            EXPECT_EQ(seen.size(), 2u);
        }
    }
    Box a("random", "1000 7"), b("random", "1000 7");
    Capture ca, cb;
    ca.watch(a.x);
    cb.watch(b.x);
    // The two boxes are banged in turn, so a generator shared between them would hand each box
    // every other number and the lists would differ.
    for (int k = 0; k < 50; k++) {
        send(a.x, "");
        send(b.x, "");
    }
    EXPECT_EQ(ca.take(), cb.take());
}

// Six messages give four lines: "set 2" and the 0.25 into the right inlet store without sending,
// and the bang after each shows the stored value.
TEST(Float, StoresAndSends)
{
    Box f("float", "1.5");
    Capture cap;
    cap.watch(f.x);
    send(f.x, "");
    send(f.x, "3");
    send(f.x, "set 2");
    send(f.x, "");
    send(f.x, "0.25", 1);
    send(f.x, "");
    EXPECT_EQ(cap.take(),
              (std::vector<std::string>{"float 1.5", "float 3", "float 2", "float 0.25"}));
}

// Argument 1 starts the box listening and the message 0 stops it, so "after" is missing. An error
// posted for an object carries its class name ("+: "), a plain one has no prefix, and a post is
// not passed on.
TEST(ErrorBox, ReceivesEveryErrorWithThePostersName)
{
    Box e("error", "1"), poster("+", "0");
    Capture cap;
    cap.watch(e.x);
    object_error(poster.x, "something bad %d", 3);
    error("plain trouble");
    post("not an error");
    send(e.x, "0");
    error("after");
    EXPECT_EQ(cap.take(),
              (std::vector<std::string>{"error +: something bad 3", "error plain trouble"}));
}

// A listener that frees another listener while the error is passed round.
struct Killer {
    object ob;
    // Points at the test's own variable, so the handler can null it and the test can see that the
    // victim is gone.
    object **victim;
};
void killer_error(Killer *k, symbol *, long, atom *)
{
    if (*k->victim) {
        object_free(*k->victim);
        *k->victim = nullptr;
    }
}

TEST(ErrorBox, ListenerFreedDuringADispatchIsNotCalled)
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("utility_test.killer", nullptr, nullptr, sizeof(Killer), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(killer_error), "error", ATOM_GIMME, 0);
        return k;
    }();
    atom on;
    atom_setlong(&on, 1);
    object *victim = (object *)object_new_typed(gensym("box"), gensym("error"), 1, &on);
    Killer *k = (Killer *)object_alloc(c);
    k->victim = &victim;
    error_subscribe((object *)k);  // newest first: called before the victim
    error("boom");
    EXPECT_EQ(victim, nullptr);
    // The killer leaves the listener list before its memory goes, so the list keeps no pointer to
    // it.
    error_unsubscribe((object *)k);
    object_free(k);
}

struct Counter {
    object ob;
    std::atomic<int> *count;
};
// The add is atomic because the two threads may be in this handler at the same moment.
void counter_error(Counter *c, symbol *, long, atom *) { c->count->fetch_add(1); }

TEST(ErrorBox, ErrorsFromTwoThreads)
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("utility_test.counter", nullptr, nullptr, sizeof(Counter), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(counter_error), "error", ATOM_GIMME, 0);
        return k;
    }();
    std::atomic<int> count{0};
    Counter *listener = (Counter *)object_alloc(c);
    listener->count = &count;
    error_subscribe((object *)listener);
    std::thread a([] {
        for (int k = 0; k < 50; k++)
            error("from a");
    });
    std::thread b([] {
        for (int k = 0; k < 50; k++)
            error("from b");
    });
    // Both threads must end before the listener is unsubscribed and freed, or one could still be
    // inside its handler.
    a.join();
    b.join();
    error_unsubscribe((object *)listener);
    object_free(listener);
    // 2 threads times 50 errors: a lost or doubled delivery would change the sum.
    EXPECT_EQ(count.load(), 100);
}

}  // namespace
