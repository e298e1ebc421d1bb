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
#include <functional>
#include <memory>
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

// ---- A send's receivers changed by what they receive ----

// A receiver that logs what it gets under its tag and then runs its action,
// which may free or make receives, move cords or send again.
struct Actor {
    object ob;
    std::vector<std::string> *log;
    std::string *tag;
    std::function<void()> *act;
};
void actor_log(Actor *a, const std::string &what)
{
    a->log->push_back(*a->tag + ": " + what);
    if (*a->act)
        (*a->act)();
}
void actor_int(Actor *a, int64_t n) { actor_log(a, "int " + std::to_string(n)); }
void actor_float(Actor *a, double f)
{
    char buf[32];
    snprintf(buf, sizeof buf, "float %g", f);
    actor_log(a, buf);
}
void actor_bang(Actor *a) { actor_log(a, "bang"); }
void actor_anything(Actor *a, symbol *s, long argc, atom *argv)
{
    actor_log(a, ctltest::describe(s->name, argc, argv));
}
void actor_free(Actor *a)
{
    delete a->tag;
    delete a->act;
}
kivclass *actor_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("through_test.actor", nullptr, ctltest::fn(actor_free),
                                sizeof(Actor), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(actor_int), "int", ATOM_LONG, 0);
        class_addmethod(k, ctltest::fn(actor_float), "float", ATOM_FLOAT, 0);
        class_addmethod(k, ctltest::fn(actor_bang), "bang", 0);
        class_addmethod(k, ctltest::fn(actor_anything), "list", ATOM_GIMME, 0);
        class_addmethod(k, ctltest::fn(actor_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

// Receives of one name, each feeding an actor tagged with its number; made
// with a scheduler of their own current (as a patcher's boxes are, so they
// are served by the name's peer for it) or with none. Receives are freed
// before their actors.
struct Receives {
    std::string name;
    t_scheduler *scheduler;
    std::vector<std::string> log;
    std::vector<object *> actors;
    std::vector<std::unique_ptr<Box>> boxes;

    Receives(std::string n, t_scheduler *s) : name(std::move(n)), scheduler(s) {}
    ~Receives()
    {
        boxes.clear();
        for (object *a : actors)
            object_free(a);
    }
    Actor *actor(const std::string &tag)
    {
        Actor *a = (Actor *)object_alloc(actor_class());
        a->log = &log;
        a->tag = new std::string(tag);
        a->act = new std::function<void()>();
        actors.push_back((object *)a);
        return a;
    }
    // A new receive whose outlet feeds a new actor; its number is its tag.
    Actor *add()
    {
        t_scheduler *previous = scheduler ? scheduler_set(scheduler) : nullptr;
        boxes.push_back(std::make_unique<Box>("r", name));
        if (scheduler)
            scheduler_set(previous);
        Actor *a = actor("r" + std::to_string(boxes.size()));
        outlet_add(outlet_nth(boxes.back()->x, 0), a);
        return a;
    }
    // n receives, which two sends through s have reached (so each send
    // after them finds their outlets' receivers known).
    std::vector<Actor *> warmed(object *s, int n)
    {
        std::vector<Actor *> made;
        for (int k = 0; k < n; k++)
            made.push_back(add());
        for (const char *m : {"1", "2"})
            send(s, m);
        log.clear();
        return made;
    }
    void remove(size_t k)  // receive k, from 1
    {
        boxes[k - 1].reset();
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

// Each case runs with receives the name serves itself and with receives a
// peer serves, from the main thread.
class SendFanOut : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            own = scheduler_new();
    }
    void TearDown() override
    {
        if (own)
            object_free(own);
    }
    std::string name(const char *suffix) const
    {
        return unique(suffix) + (GetParam() ? ".peer" : ".main");
    }
    t_scheduler *own = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Served, SendFanOut, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &i) {
                             return i.param ? "ByAPeer" : "ByTheName";
                         });

// A receive freed before its turn gets nothing; one freed after its turn,
// or freeing itself, takes nothing from the others; one made during the
// send gets the next message, not this one. Sends before and after the
// changes reach everyone newest first.
TEST_P(SendFanOut, ReceivesFreedOrMadeByAMessageTheyReceive)
{
    Receives rs(name("n"), own);
    Box s("s", rs.name);
    std::vector<Actor *> actors = rs.warmed(s.x, 6);
    // r5 frees r6 (done) and r2 (to come) and makes r7; r3 frees itself.
    bool armed = true;
    *actors[4]->act = [&] {
        if (!armed)
            return;
        rs.remove(6);
        rs.remove(2);
        rs.add();
    };
    *actors[2]->act = [&] {
        if (armed)
            rs.remove(3);
    };
    send(s.x, "3");
    armed = false;
    EXPECT_EQ(rs.take(), (std::vector<std::string>{"r6: int 3", "r5: int 3", "r4: int 3",
                                                   "r3: int 3", "r1: int 3"}));
    send(s.x, "4.5");
    send(s.x, "bang");
    EXPECT_EQ(rs.take(), (std::vector<std::string>{"r7: float 4.5", "r5: float 4.5",
                                                   "r4: float 4.5", "r1: float 4.5", "r7: bang",
                                                   "r5: bang", "r4: bang", "r1: bang"}));
}

// A receive frees itself and every other during the send, of any kind of
// message; the send ends there, and the name can be used again.
TEST_P(SendFanOut, EveryReceiveFreedDuringTheSend)
{
    const std::pair<const char *, const char *> messages[] = {
        {"2", "int 2"}, {"2 3", "list 2 3"}, {"foo 2", "foo 2"}};
    int round = 0;
    for (const auto &[text, got] : messages) {
        SCOPED_TRACE(text);
        Receives rs(name(std::to_string(++round).c_str()), own);
        {
            Box s("s", rs.name);
            std::vector<Actor *> actors = rs.warmed(s.x, 3);
            *actors[1]->act = [&] {
                for (size_t k = 1; k <= 3; k++)
                    rs.remove(k);
            };
            send(s.x, text);
            EXPECT_EQ(rs.take(), (std::vector<std::string>{std::string("r3: ") + got,
                                                           std::string("r2: ") + got}));
            send(s.x, text);
            EXPECT_TRUE(rs.take().empty());
        }
        // The send was the name's last holder: the name is free again.
        EXPECT_EQ(gensym(rs.name.c_str())->thing, nullptr);
        Box s("s", rs.name);
        rs.add();
        send(s.x, "4");
        EXPECT_EQ(rs.take(), std::vector<std::string>{"r4: int 4"});
    }
}

// A receiver moves another receive's cord to a new actor, renames a
// receive, and sends to the name again (depth first): each later delivery
// of the send follows the change.
TEST_P(SendFanOut, CordsMovedNamesChangedAndSendsWithinTheSend)
{
    Receives rs(name("n"), own);
    std::string other = name("other");
    Box s("s", rs.name), s_other("s", other);
    std::vector<Actor *> actors = rs.warmed(s.x, 4);
    Actor *moved = rs.actor("moved");
    int step = 0;
    *actors[2]->act = [&] {  // r3
        if (step == 1) {
            step = 2;
            outlet *o = outlet_nth(rs.boxes[1]->x, 0);  // r2's
            outlet_rm(o, actors[1]);
            outlet_add(o, moved);
            atom a;
            atom_setsym(&a, gensym(other.c_str()));
            typedmess(rs.boxes[0]->x, gensym("set"), 1, &a);
            atom nine;  // straight into the send: a cord's send is not made twice at once
            atom_setlong(&nine, 9);
            typedmess(s.x, gensym("int"), 1, &nine);
        }
    };
    step = 1;
    send(s.x, "5");
    EXPECT_EQ(rs.take(), (std::vector<std::string>{"r4: int 5", "r3: int 5", "r4: int 9",
                                                   "r3: int 9", "moved: int 9", "moved: int 5"}));
    send(s_other.x, "6");
    send(s.x, "7");
    EXPECT_EQ(rs.take(),
              (std::vector<std::string>{"r1: int 6", "r4: int 7", "r3: int 7", "moved: int 7"}));
}

// Many receives, some with no cord and some with two, get every kind of
// message, in turn, as it was sent, newest first.
TEST_P(SendFanOut, ManyReceivesGetEveryKindAsSent)
{
    Receives rs(name("n"), own);
    Box s("s", rs.name);
    const int count = 300;
    for (int k = 1; k <= count; k++) {
        Actor *a = rs.add();
        outlet *o = outlet_nth(rs.boxes.back()->x, 0);
        if (k % 7 == 0)
            outlet_rm(o, a);
        if (k % 11 == 0)
            outlet_add(o, rs.actor("r" + std::to_string(k) + "b"));
    }
    const std::vector<std::pair<std::string, std::string>> messages = {
        {"3", "int 3"},   {"3", "int 3"},      {"2.5", "float 2.5"}, {"bang", "bang"},
        {"4", "int 4"},   {"1 2", "list 1 2"}, {"foo 1", "foo 1"},   {"-1.5", "float -1.5"},
        {"bang", "bang"}, {"5", "int 5"},
    };
    for (const auto &[text, got] : messages) {
        SCOPED_TRACE(text);
        send(s.x, text);
        std::vector<std::string> expected;
        for (int k = count; k >= 1; k--) {
            if (k % 11 == 0)
                expected.push_back("r" + std::to_string(k) + "b: " + got);
            if (k % 7 != 0)
                expected.push_back("r" + std::to_string(k) + ": " + got);
        }
        EXPECT_EQ(rs.take(), expected);
    }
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
