// Named send and receive: delivery within one scheduler is synchronous and
// depth first; across two unchained schedulers the message is copied and
// delivered on the receiver's thread; value boxes share one message; names
// bound to other objects are refused; the last holder unbinds the name.

#include "internals/ctl_harness.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/through.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

std::string unique(const char *suffix)
{
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->name()) + "." + suffix;
}

TEST(Send, SameSchedulerIsSynchronousAndInOrder)
{
    std::string name = unique("n");
    Box s("send", name), r1("receive", name), r2("r", name);
    ASSERT_TRUE(s && r1 && r2);
    EXPECT_EQ(inlet_count(r1.x), 0);  // a named receive has no inlet
    Capture cap;
    cap.watch(r1.x, 0, "r1");
    cap.watch(r2.x, 0, "r2");
    // Both have it before the send returns, in the order in which the
    // outlet calls its connections (the kernel's: newest first).
    send(s.x, "7");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"r2: int 7", "r1: int 7"}));
    send(s.x, "foo 1 2");
    send(s.x, "1 2");
    send(s.x, "bang");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"r2: foo 1 2", "r1: foo 1 2", "r2: list 1 2",
                                                    "r1: list 1 2", "r2: bang", "r1: bang"}));
}

TEST(Send, DepthFirstThroughAChain)
{
    // send a -> receive a -> trigger b b -> (right) send b ; the receive of b
    // answers before the left outlet of the trigger fires.
    std::string a = unique("a"), b = unique("b");
    Box sa("s", a), ra("r", a), t("t", "b b"), sb("s", b), rb("r", b);
    outlet_add(outlet_nth(ra.x, 0), t.x);
    outlet_add(outlet_nth(t.x, 1), sb.x);
    Capture cap;
    cap.watch(rb.x, 0, "rb");
    cap.watch(t.x, 0, "left");
    send(sa.x, "bang");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"rb: bang", "left: bang"}));
    outlet_rm(outlet_nth(ra.x, 0), t.x);
    outlet_rm(outlet_nth(t.x, 1), sb.x);
}

TEST(Send, NameBoundToAnotherObjectIsRefused)
{
    std::string name = unique("n");
    Box other("+", "0");
    gensym(name.c_str())->thing = other.x;
    kivtest::ConsoleCapture console;
    Box s("s", name), r("r", name), v("v", name);
    gensym(name.c_str())->thing = nullptr;
    EXPECT_FALSE(s);
    EXPECT_FALSE(r);
    EXPECT_FALSE(v);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>(3, name + ": already exists"));
}

TEST(Send, LastHolderUnbindsTheName)
{
    symbol *name = gensym(unique("n").c_str());
    {
        Box s("s", name->name), r("r", name->name), v("v", name->name);
        EXPECT_NE(name->thing, nullptr);
    }
    EXPECT_EQ(name->thing, nullptr);
}

TEST(Receive, SetChangesTheNameOnTheMainThread)
{
    std::string name = unique("n");
    Box s("s", name), r("receive", "");
    ASSERT_TRUE(r);
    EXPECT_EQ(inlet_count(r.x), 1);
    Capture cap;
    cap.watch(r.x);
    send(s.x, "1");
    send(r.x, "set " + name);  // on the main thread defer calls at once
    send(s.x, "2");
    send(r.x, "set");
    send(s.x, "3");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"int 2"});
}

TEST(Value, BoxesShareOneMessage)
{
    std::string name = unique("n");
    Box v1("value", name);
    {
        Capture first;
        first.watch(v1.x);
        send(v1.x, "bang");  // never set: nothing
        send(v1.x, "5");
        send(v1.x, "bang");
        EXPECT_EQ(first.take(), std::vector<std::string>{"int 5"});
    }
    Box v2("v", name + " 8 9");  // arguments overwrite the shared value
    Capture cap;
    cap.watch(v1.x, 0, "v1");
    cap.watch(v2.x, 0, "v2");
    send(v1.x, "bang");
    send(v2.x, "symbol hi");
    send(v1.x, "bang");
    send(v2.x, "set 3");
    send(v2.x, "bang");
    send(v2.x, "2.5");
    send(v1.x, "bang");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"v1: list 8 9", "v1: symbol hi", "v2: set 3",
                                                    "v1: float 2.5"}));
}

TEST(Value, NeedsANameFirst)
{
    kivtest::ConsoleCapture console;
    Box v("value", "3");
    EXPECT_FALSE(v);
    EXPECT_TRUE(console.contains("value: new: missing or bad arguments"));
}

TEST(Through, IntWithoutAtomsSendsZeroAndCompletionRunsOnce)
{
    symbol *name = gensym(unique("n").c_str());
    Box r("r", name->name);
    Capture cap;
    cap.watch(r.x);
    t_through *t = through_new(name);
    int done = 0;
    auto count = [](void *p) { ++*(int *)p; };
    through_scheduler_sendit_extended(t, nullptr, nullptr, 0, gensym("int"), 0, nullptr,
                                      ctltest::fn((void (*)(void *))count), &done);
    through_detach(t);
    EXPECT_EQ(cap.take(), std::vector<std::string>{"int 0"});
    EXPECT_EQ(done, 1);
}

// A receiver that records the thread it was called on.
struct ThreadLog {
    std::mutex m;
    std::vector<std::pair<std::thread::id, int64_t>> got;
};
struct Recorder {
    object ob;
    ThreadLog *log;
};
void recorder_int(Recorder *r, int64_t n)
{
    std::lock_guard<std::mutex> g(r->log->m);
    r->log->got.emplace_back(std::this_thread::get_id(), n);
}
kivclass *recorder_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("through_test.recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(recorder_int), "int", ATOM_LONG, 0);
        return k;
    }();
    return c;
}

TEST(Send, AcrossSchedulersIsCopiedAndDeliveredOnTheReceiversThread)
{
    std::string name = unique("n");
    t_scheduler *sa = scheduler_new(), *sb = scheduler_new();
    ASSERT_TRUE(sa && sb);

    t_scheduler *previous = scheduler_set(sb);
    Box r("r", name);
    scheduler_set(sa);
    Box s("s", name);
    scheduler_set(previous);
    ASSERT_TRUE(r && s);

    ThreadLog log;
    Recorder *rec = (Recorder *)object_alloc(recorder_class());
    rec->log = &log;
    outlet_add(outlet_nth(r.x, 0), rec);

    // The receiving scheduler's time follows the sender's clock (the system
    // timer), which has run since the process started.
    double start = 0;
    scheduler_gettime(sa, &start);
    std::atomic<bool> stop{false};
    std::thread::id b_id;
    std::thread b([&] {
        b_id = std::this_thread::get_id();
        scheduler_set(sb);
        double t = start;
        while (!stop.load()) {
            scheduler_run(sb, t += 1.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread::id a_id;
    std::thread a([&] {
        a_id = std::this_thread::get_id();
        scheduler_set(sa);
        for (int k = 1; k <= 3; k++) {
            atom n;
            atom_setlong(&n, k);
            typedmess(s.x, gensym("int"), 1, &n);
        }
        // Nothing was delivered on the sending thread.
        std::lock_guard<std::mutex> g(log.m);
        for (auto &got : log.got)
            EXPECT_NE(got.first, std::this_thread::get_id());
    });
    a.join();
    for (int k = 0; k < 2000; k++) {
        {
            std::lock_guard<std::mutex> g(log.m);
            if (log.got.size() >= 3)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    b.join();
    std::lock_guard<std::mutex> g(log.m);
    ASSERT_EQ(log.got.size(), 3u);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(log.got[k].first, b_id);
        EXPECT_EQ(log.got[k].second, k + 1);
    }
    outlet_rm(outlet_nth(r.x, 0), rec);
    object_free(rec);
}

}  // namespace

namespace {

// One thread resizes the shared value while another bangs it: every output
// is one whole stored message.
struct Lengths {
    object ob;
    std::atomic<long> *bad;
};
void lengths_list(Lengths *l, symbol *, long argc, atom *argv)
{
    for (long k = 0; k < argc; k++)
        if (atom_getlong(argv + k) != argc)
            l->bad->fetch_add(1);
}

TEST(Value, SetAndBangFromTwoThreads)
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("through_test.lengths", nullptr, nullptr, sizeof(Lengths), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(lengths_list), "list", ATOM_GIMME, 0);
        return k;
    }();
    std::string name = "Value.SetAndBangFromTwoThreads";
    Box setter("v", name), banger("v", name + " 2 2");
    std::atomic<long> bad{0};
    Lengths *l = (Lengths *)object_alloc(c);
    l->bad = &bad;
    outlet_add(outlet_nth(banger.x, 0), l);
    std::thread a([&] {
        for (long k = 0; k < 2000; k++) {
            long n = 2 + k % 7;
            std::vector<atom> v((size_t)n);
            for (atom &x : v)
                atom_setlong(&x, n);
            typedmess(setter.x, gensym("list"), (short)n, v.data());
        }
    });
    for (int k = 0; k < 2000; k++)
        typedmess(banger.x, gensym("bang"), 0, nullptr);
    a.join();
    EXPECT_EQ(bad.load(), 0);
    outlet_rm(outlet_nth(banger.x, 0), l);
    object_free(l);
}

}  // namespace
