// Event contexts (a pool of 32 shared by all threads and the heap beyond it,
// nesting per thread, hiding the chain and putting it back, freed objects
// forgotten) and the event reporter's message.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::unique_name;

namespace {

// Checks how event contexts nest, where their records are stored and how queued tasks get them,
// then what the event reporter sends about the current one. eventcontext_begin puts a record on
// the calling thread's chain, eventcontext_get shows the newest and eventcontext_end removes it,
// so ends must match begins on the same thread. An inuse of 1 marks a pool record, 0 one from the
// heap. Pool and chain outlive a test, so a context left open would disturb the tests that follow.
bool all_zero(const t_eventcontext *c)
{
    return c->kind == 0 && c->variant == 0 && c->detail == 0 && !c->object && !c->previous &&
           c->inuse == 0;
}

TEST(EventContext, PoolServesThirtyTwoThenTheHeapAndSlotsAreReusedAtOnce)
{
    ASSERT_EQ(eventcontext_get(), nullptr);
    std::vector<t_eventcontext *> open;
    for (int i = 0; i < 32; ++i) {
        t_eventcontext *c = eventcontext_begin(EVENTCONTEXT_CLASS_UI, 512, i, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->inuse, 1);
        EXPECT_EQ(c->previous, open.empty() ? nullptr : open.back());
        open.push_back(c);
    }
    // The 32 pool records are one block; the 33rd comes from elsewhere.
    auto [lo, hi] = std::minmax_element(open.begin(), open.end());
    // Thirty-two adjacent records lie 31 apart from lowest to highest. Taking the extremes avoids
    // assuming the order in which slots are handed out.
    EXPECT_EQ(*hi - *lo, 31);
    t_eventcontext *heap = eventcontext_begin(EVENTCONTEXT_CLASS_MIDI, 0, 99, nullptr);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->inuse, 0);
    EXPECT_TRUE(heap < *lo || heap > *hi);
    EXPECT_EQ(heap->detail, 99);
    EXPECT_EQ(eventcontext_get(), heap);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), open.back());
    // Ending the heap record must leave the pool records untouched.
    for (t_eventcontext *c : open)
        EXPECT_EQ(c->inuse, 1);

    // Ending a pool record clears it whole; another thread's begin can take
    // that very slot.
    t_eventcontext *last = open.back();
    eventcontext_end();
    open.pop_back();
    // A pool slot stays in place after its end and can still be read; the same look at a heap
    // record would not be allowed.
    EXPECT_TRUE(all_zero(last));
    t_eventcontext *taken = nullptr;
    // This thread still holds 31 slots, so the one just cleared is the only pool slot the other
    // thread can get. Joining at once makes it valid to read taken afterwards.
    std::thread([&] {
        taken = eventcontext_begin(EVENTCONTEXT_CLASS_SCHEDULER, 0, 0, nullptr);
        EXPECT_EQ(taken->previous, nullptr);  // that thread had no context
        eventcontext_end();
        EXPECT_EQ(eventcontext_get(), nullptr);
    }).join();
    EXPECT_EQ(taken, last);

    while (!open.empty()) {
        EXPECT_EQ(eventcontext_get(), open.back());
        eventcontext_end();
        open.pop_back();
    }
    EXPECT_EQ(eventcontext_get(), nullptr);
    eventcontext_end();  // with no context: nothing happens
    EXPECT_EQ(eventcontext_get(), nullptr);
}

// Threads that between them hold the whole pool push the next begin to the
// heap; once they have ended, the pool serves 32 again. Threads beginning and
// ending at once never share a record.
TEST(EventContext, PoolIsSharedByThreadsAndRefilledWhenTheyEnd)
{
    constexpr int kThreads = 4, kEach = 8;
    // Four threads with eight contexts each fill the pool of 32. Both barriers also count the main
    // thread: holding opens once the pool is full, and release keeps the threads from ending their
    // contexts until the main thread has begun its own.
    std::barrier holding(kThreads + 1), release(kThreads + 1);
    std::atomic<int> pooled{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                t_eventcontext *c = eventcontext_begin(EVENTCONTEXT_CLASS_MIDI, t, i, nullptr);
                // Other threads may be trying this slot's flag right now.
                pooled += c && std::atomic_ref<int32_t>(c->inuse).load() == 1;
            }
            holding.arrive_and_wait();
            release.arrive_and_wait();
            // Walks back from the newest, since a thread sees its own contexts in reverse order of
            // their begins.
            for (int i = kEach - 1; i >= 0; --i) {
                EXPECT_EQ(eventcontext_get()->detail, i);
                eventcontext_end();
            }
            EXPECT_EQ(eventcontext_get(), nullptr);
        });
    holding.arrive_and_wait();
    EXPECT_EQ(pooled.load(), kThreads * kEach);
    t_eventcontext *heap = eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, 0, nullptr);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->inuse, 0);
    release.arrive_and_wait();
    for (std::thread &t : threads)
        t.join();
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);

    // Refilled: 32 pool records again, then the heap.
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, i, nullptr)->inuse, i < 32 ? 1 : 0)
            << i;
    for (int i = 0; i < 33; ++i)
        eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);

    // Churn: 8 threads, up to 6 contexts deep each (more than the pool
    // holds), checking that every open record still holds what its thread
    // put there.
    std::atomic<long> mixups{0};
    threads.clear();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<t_eventcontext *> open;
            for (int round = 0; round < 2000; ++round) {
                // Depths run from 1 to 6 and are shifted by thread, so the threads do not move in
                // step: in round 0, thread 5 opens 6 contexts and thread 6 opens 1.
                int depth = 1 + (round + t) % 6;
                // The detail round * 8 + d is different for each record of a thread, because d
                // stays below 8. With the thread number as variant, a record handed to two threads
                // at once shows up as a mismatch.
                for (int d = 0; d < depth; ++d)
                    open.push_back(
                        eventcontext_begin(EVENTCONTEXT_CLASS_QUEUE, t, round * 8 + d, nullptr));
                for (int d = depth - 1; d >= 0; --d) {
                    t_eventcontext *c = open.back();
                    // Removed before the check, so that open.back() is then the record expected in
                    // previous, or the list is empty for the outermost one.
                    open.pop_back();
                    if (c != eventcontext_get() || c->variant != t || c->detail != round * 8 + d ||
                        c->previous != (open.empty() ? nullptr : open.back()))
                        mixups++;
                    eventcontext_end();
                }
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mixups.load(), 0);
    // A slot lost during the churn would push one of these 32 begins to the heap and show an inuse
    // of 0.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, i, nullptr)->inuse, 1) << i;
    for (int i = 0; i < 32; ++i)
        eventcontext_end();
}

TEST(EventContext, SettingNullHidesTheChainUntilItIsPutBack)
{
    t_eventcontext *outer = eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 1024, 0, nullptr);
    t_eventcontext *inner = eventcontext_begin(EVENTCONTEXT_CLASS_QUEUE, 0, 0, nullptr);
    ASSERT_EQ(inner->previous, outer);
    // Returns the chain it replaces. The caller has to keep that pointer, here inner, because
    // putting it back is what makes the chain visible again.
    EXPECT_EQ(eventcontext_set(nullptr), inner);
    EXPECT_EQ(eventcontext_get(), nullptr);
    // A context begun while the chain is hidden starts a chain of its own; it is ended before
    // inner is put back.
    t_eventcontext *aside = eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, 0, nullptr);
    EXPECT_EQ(aside->previous, nullptr);
    eventcontext_end();
    EXPECT_EQ(eventcontext_set(inner), nullptr);
    EXPECT_EQ(eventcontext_get(), inner);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), outer);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
}

// The defaults, -1 and null, stand for a task that saw no context.
struct Seen {
    int64_t kind = -1;
    object *x = nullptr;
};
Seen g_seen;

// Copies the fields out, because the context no longer stands once the task has run. It ignores
// its arguments, so the queue element and the deferred call can share it.
void note_context(void *, ...)
{
    t_eventcontext *c = eventcontext_get();
    g_seen = c ? Seen{c->kind, c->object} : Seen{};
}

TEST(EventContext, QueueServiceRunsEachTaskInAQueueContextOfItsTarget)
{
    kivclass *c =
        class_new(unique_name("target").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    object *target = object_alloc(c);
    t_qelem *q = qelem_new(target, as_method(note_context));
    qelem_set(q);
    // Runs the pending task before returning, so g_seen can be read straight away.
    sched_dequeue();
    EXPECT_EQ(g_seen.kind, EVENTCONTEXT_CLASS_QUEUE);
    EXPECT_EQ(g_seen.x, target);
    // Reset so that the second check cannot pass on values left by the first task.
    g_seen = {};
    defer_low(target, as_method(note_context), nullptr, 0, nullptr);
    sched_dequeue();
    EXPECT_EQ(g_seen.kind, EVENTCONTEXT_CLASS_QUEUE);
    EXPECT_EQ(g_seen.x, target);  // the call's object, not the record carrying it
    EXPECT_EQ(eventcontext_get(), nullptr);
    qelem_free(q);
    object_free(target);
}

// ---- The reporter ----

struct heard {
    object ob;
    // Points to the fixture's log, which lets a test read what the listener received.
    std::vector<std::string> *log;
};

// Joins the message name and its arguments with spaces. An atom that is not a long is read as a
// symbol, so a message with other types would need a further case.
void heard_anything(heard *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) {
        line += " ";
        if (atom_gettype(argv + i) == ATOM_LONG)
            line += std::to_string(atom_getlong(argv + i));
        else
            line += atom_getsym(argv + i)->name;
    }
    x->log->push_back(line);
}

class EventReporter : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before object_new, which asks for the eventreporter class by name.
        eventreporter_init();
        kivclass *c =
            class_new(unique_name("heard").c_str(), nullptr, nullptr, sizeof(heard), nullptr, 0);
        class_addmethod(c, as_method(heard_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), c);
        listener = (heard *)object_alloc(c);
        listener->log = &log;
        reporter = (object *)object_new(gensym("box"), gensym("eventreporter"), gensym("x"), 0);
        ASSERT_NE(reporter, nullptr);
        outlet_add((outlet *)reporter->outlets, listener);
    }
    void TearDown() override
    {
        // A reporter that was added to a patcher is freed along with it, so just one of the two
        // may be freed here. The listener goes last, as the reporter's outlet still refers to it.
        if (patcher)
            object_free(patcher);
        else
            object_free(reporter);
        object_free(listener);
    }

    std::vector<std::string> log;
    heard *listener = nullptr;
    object *reporter = nullptr;
    object *patcher = nullptr;
};

TEST_F(EventReporter, ReportsTheCurrentContextAndItsObjectsPatcher)
{
    patcher = vpatcher_new(0, 0, 100, 100);
    ASSERT_EQ(jpatcher_addbox(patcher, reporter), 0);

    struct Case {
        int64_t kind, variant;
        intptr_t detail;
        bool with_object;
        const char *expected;
    };
    const Case cases[] = {
        {2, 512, 0, true, "event class_ui variant_mouse 0 eventreporter patcher_untitled <none>"},
        {10, 2305, 7, false, "event class_other variant_other 7 <none> <none> <none>"},
        {8, 1025, 0, false, "event class_loading variant_loadbang 0 <none> <none> <none>"},
        {-1, 771, 0, true,
         "event class_other variant_window 0 eventreporter patcher_untitled <none>"},
    };
    for (const Case &c : cases) {
        log.clear();
        eventcontext_begin(c.kind, c.variant, c.detail, c.with_object ? reporter : nullptr);
        // A message name without special meaning makes the same report as bang, which is why the
        // expected line appears twice.
        typedmess(reporter, gensym("whatever"), 0, nullptr);
        typedmess(reporter, gensym("bang"), 0, nullptr);
        eventcontext_end();
        EXPECT_EQ(log, (std::vector<std::string>{c.expected, c.expected}));
    }
}

TEST_F(EventReporter, WithoutAContextPostsAndSendsNone)
{
    ConsoleCapture console;
    typedmess(reporter, gensym("bang"), 0, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"event <none> <none> 0 <none> <none> <none>"});
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].text, "no event context");
    EXPECT_EQ(console.lines()[0].x, reporter);
}

TEST_F(EventReporter, AFreedObjectIsNoLongerNamed)
{
    object *doomed = (object *)object_new(gensym("box"), gensym("eventreporter"), 0);
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, 0, doomed);
    // A second context for the same object, so that the free has to clear the outer record as well
    // as the current one.
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, 256, 0, doomed);
    object_free(doomed);
    EXPECT_EQ(eventcontext_get()->object, nullptr);
    EXPECT_EQ(eventcontext_get()->previous->object, nullptr);
    typedmess(reporter, gensym("bang"), 0, nullptr);
    EXPECT_EQ(log,
              std::vector<std::string>{"event class_ui variant_command 0 <none> <none> <none>"});
    eventcontext_end();
    eventcontext_end();
}

}  // namespace
