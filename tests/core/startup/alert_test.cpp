// Alerts and quit checks against a scripted answerer: the texts and buttons
// of each alert, alerts raised on other threads reaching the main thread one
// at a time, and the quit that asks the windows to close and can be
// cancelled.

#include "kiv/alert.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/jwind.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"
#include "support/console_capture.h"
#include "support/test_classes.h"
#include "support/fresh_process.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

using kivtest::as_method;

struct Shown {
    std::string text, explanation;
    std::vector<std::string> buttons;
    std::vector<int> enabled;
    bool window;
    bool main;
};

// Records every alert and answers from a script (button 1 when it runs out).
struct Answerer {
    std::vector<Shown> shown;
    std::vector<long> script;

    Answerer() { sysalert_setanswerer(&Answerer::answer, this); }
    ~Answerer() { sysalert_setanswerer(nullptr, nullptr); }

    static long answer(void *ctx, const t_sysalert *a)
    {
        auto *self = (Answerer *)ctx;
        Shown s{a->text, a->explanation, {}, {}, a->window != nullptr, a->mainthread != 0};
        for (int i = 0; i < 3; i++) {
            s.buttons.push_back(a->buttons[i] ? a->buttons[i] : "");
            s.enabled.push_back(a->enabled[i]);
        }
        self->shown.push_back(s);
        if (self->script.empty())
            return 1;
        long next = self->script.front();
        self->script.erase(self->script.begin());
        return next;
    }
};

void drain()
{
    for (int i = 0; i < 50; i++)
        sched_dequeue();
}

TEST(Alert, ButtonsAndTextsOfEachKind)
{
    Answerer answers;
    answers.script = {2, 3, 1};
    EXPECT_EQ(advise("Replace %s?", "x"), 2);
    EXPECT_EQ(wind_advise(nullptr, "Save changes to %s?", "a"), 2);  // Don't Save
    EXPECT_EQ(advise_explain("Text", "More", "A", "B", nullptr), 1);
    EXPECT_EQ(advise_explain(nullptr, "More", "A", "B", "C"), 0);
    ASSERT_EQ(answers.shown.size(), 3u);
    EXPECT_EQ(answers.shown[0].text, "Replace x?");
    EXPECT_EQ(answers.shown[0].buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    EXPECT_EQ(answers.shown[1].text, "Save changes to a?");
    EXPECT_EQ(answers.shown[1].buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
    EXPECT_EQ(answers.shown[1].enabled, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(answers.shown[2].explanation, "More");
    EXPECT_EQ(answers.shown[2].enabled, (std::vector<int>{1, 1, 0}));  // no third button

    memloadouch("song.kvp");
    memwriteouch("song.kvp");
    memouch();
    ASSERT_EQ(answers.shown.size(), 6u);
    EXPECT_EQ(answers.shown[3].text, "Not enough memory to open song.kvp");
    EXPECT_EQ(answers.shown[4].text, "Not enough memory to write song.kvp");
    EXPECT_EQ(answers.shown[5].text, "Out of memory");
    EXPECT_EQ(answers.shown[5].buttons, (std::vector<std::string>{"OK", "", ""}));
}

TEST(Alert, LongTextsAreCut)
{
    Answerer answers;
    std::string long_text(3000, 'x');
    ouchstring("%s", long_text.c_str());
    advise("%s", long_text.c_str());
    wind_advise(nullptr, "%s", long_text.c_str());
    ASSERT_EQ(answers.shown.size(), 3u);
    EXPECT_EQ(answers.shown[0].text.size(), 255u);
    EXPECT_EQ(answers.shown[1].text.size(), 255u);
    EXPECT_EQ(answers.shown[2].text.size(), 2047u);
}

TEST(Alert, DisabledSaveLastsUntilTheCloseCodeClearsIt)
{
    Answerer answers;
    wind_advise_disablesave();
    answers.script = {2};
    EXPECT_EQ(wind_advise(nullptr, "Save?"), 3);  // Cancel
    wind_advise(nullptr, "Save?");
    jwind_close(nullptr);
    wind_advise(nullptr, "Save?");
    ASSERT_EQ(answers.shown.size(), 3u);
    EXPECT_EQ(answers.shown[0].enabled, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(answers.shown[1].enabled, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(answers.shown[2].enabled, (std::vector<int>{1, 1, 1}));
}

// The window questions number their buttons 1, 3, 2 from the left, as
// externals written against them read the answer; the other alerts count
// from the left.
TEST(Alert, WindowQuestionsAnswerOneForTheFirstThreeForTheSecondTwoForTheThird)
{
    struct Case {
        const char *what;
        const char *third;
        long place;  // the button chosen, from the left; 0 none
        long expected;
    };
    const Case cases[] = {
        {"first", "C", 1, 1},
        {"second", "C", 2, 3},
        {"third", "C", 3, 2},
        {"third without a title", "", 3, 3},
        {"ended without a button", "C", 0, 3},
    };
    Answerer answers;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        answers.script = {c.place};
        EXPECT_EQ(wind_advise_explain(nullptr, "Q?", "", "A", "B", c.third), c.expected);
        answers.script = {c.place};
        EXPECT_EQ(advise_explain("Q?", "", "A", "B", c.third), c.place);
    }
    EXPECT_EQ(wind_advise_explain(nullptr, nullptr, "", "A", "B", "C"), 0);
    EXPECT_EQ(answers.shown.size(), 10u);
}

TEST(Alert, NoCancelLeavesCancelOutOnlyWhileSaveIsThere)
{
    Answerer answers;
    wind_nocancel();
    answers.script = {3};
    EXPECT_EQ(wind_advise(nullptr, "Save?"), 2);
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].buttons, (std::vector<std::string>{"Save", "", "Don't Save"}));
    // Without Save, Cancel stays: some button must keep the work.
    wind_advise_disablesave();
    wind_advise(nullptr, "Save?");
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[1].buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
    EXPECT_EQ(answers.shown[1].enabled, (std::vector<int>{0, 1, 1}));
    // A window's close, however it ends, clears both requests.
    jwind_close(nullptr);
    wind_advise(nullptr, "Save?");
    ASSERT_EQ(answers.shown.size(), 3u);
    EXPECT_EQ(answers.shown[2].buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
    EXPECT_EQ(answers.shown[2].enabled, (std::vector<int>{1, 1, 1}));
}

TEST(Alert, WithNoOneToAnswerTheCancelButtonAnswersAndTheConsoleSaysSo)
{
    // Never "Save", "Yes" or "Replace" on the user's behalf.
    struct Case {
        const char *buttons[3];
        long enabled[3];
        long expected;
    };
    const Case cases[] = {
        {{"Save", "Cancel", "Don't Save"}, {1, 1, 1}, 2},
        {{"Yes", "No", "Cancel"}, {1, 1, 1}, 3},
        {{"Cancel", "Replace", nullptr}, {1, 1, 0}, 1},
        {{"Don't Allow", "Allow", nullptr}, {1, 1, 0}, 1},
        {{"OK", nullptr, nullptr}, {1, 0, 0}, 1},
        {{"Save", "Don't Save", nullptr}, {0, 1, 0}, 2},  // a disabled first button
        {{nullptr, nullptr, nullptr}, {0, 0, 0}, 0},
    };
    kivtest::ConsoleCapture console;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buttons[0] ? c.buttons[0] : "none");
        EXPECT_EQ(sysalert_advise(nullptr, "Q?", "", c.buttons[0], c.buttons[1], c.buttons[2],
                                  c.enabled[0], c.enabled[1], c.enabled[2]),
                  c.expected);
    }
    EXPECT_EQ(wind_advise(nullptr, "Save changes to %s before closing?", "a.kvp"), 3);
    EXPECT_TRUE(console.contains("alert: Save changes to a.kvp before closing? (no one to answer: "
                                 "Cancel)"));
}

TEST(Alert, AQueuedAnswerComesBeforeTheAnswerer)
{
    Answerer answers;
    answers.script = {1, 1};
    sysalert_answerprobe(3);
    sysalert_answerprobe(3);
    EXPECT_EQ(wind_advise(nullptr, "Save?"), 2);  // the third button, Don't Save
    sysalert_answerprobe(0);                      // drops the second
    EXPECT_EQ(wind_advise(nullptr, "Save?"), 1);
    EXPECT_EQ(answers.shown.size(), 1u);
}

TEST(Alert, OffTheMainThreadOnlyTheFirstWaitingAlertIsShownOnTheMainThread)
{
    Answerer answers;
    std::thread([] {
        ouchstring("first %d", 1);
        ouchstring("second");
    }).join();
    EXPECT_TRUE(answers.shown.empty());  // nothing is drawn on the other thread
    drain();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].text, "first 1");
    EXPECT_TRUE(answers.shown[0].main);
    // Once shown, the slot is free again.
    std::thread([] { ouchstring("third"); }).join();
    drain();
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[1].text, "third");
}

TEST(Alert, ManyThreadsRacingForTheSlotShowOneAlert)
{
    Answerer answers;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++)
        threads.emplace_back([i] {
            for (int k = 0; k < 50; k++)
                ouchstring("thread %d alert %d", i, k);
        });
    for (auto &t : threads)
        t.join();
    drain();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].text.rfind("thread ", 0), 0u);
    EXPECT_TRUE(answers.shown[0].main);
}

TEST(Alert, StackOverflowAlertOffTheMainThreadIsShownOnTheMainThread)
{
    Answerer answers;
    std::thread([] {
        stackouch();
        stackouch();
    }).join();
    EXPECT_TRUE(answers.shown.empty());
    drain();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].text, "Stack overflow. Choose Resume to restart the scheduler");
    EXPECT_TRUE(answers.shown[0].main);
}

// Two objects joined in a loop: a send runs until the outlets' guard stops it.
struct Looper {
    object ob;
    outlet *out;
};

void looper_int(Looper *x, int64_t n) { outlet_int(x->out, n); }

TEST(Alert, StackOverflowNamesTheObjectInvolvedOnTheMainThread)
{
    kivclass *c = class_new("alert_test_looper", nullptr, nullptr, sizeof(Looper), nullptr, 0);
    class_addmethod(c, as_method(looper_int), "int", ATOM_LONG, 0);
    class_register(gensym("nobox"), c);
    Looper *a = (Looper *)object_alloc(c), *b = (Looper *)object_alloc(c);
    a->out = (outlet *)outlet_new(a, nullptr);
    b->out = (outlet *)outlet_new(b, nullptr);
    outlet_add(a->out, b);
    outlet_add(b->out, a);

    Answerer answers;
    kivtest::ConsoleCapture console;
    // The runaway send stops; its alert is raised on another thread, as on
    // the scheduler's.
    outlet_int(a->out, 1);
    std::thread([] { stackouch(); }).join();
    EXPECT_TRUE(answers.shown.empty());
    drain();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].text, "Stack overflow.");
    EXPECT_EQ(answers.shown[0].explanation,
              "Objects are probably connected in a loop. Choose Resume to restart the scheduler.");
    EXPECT_TRUE(answers.shown[0].main);
    EXPECT_TRUE(console.contains("this object was involved in a stack overflow"));

    // The state was cleared: outlets send again, and with no overflow
    // recorded the plain alert is shown.
    stackouch();
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[1].text, "Stack overflow. Choose Resume to restart the scheduler");
    outlet_rm(a->out, b);
    outlet_rm(b->out, a);
    object_free(a);
    object_free(b);
}

TEST(Alert, ReadErrorIsAConsoleError)
{
    kivtest::ConsoleCapture console;
    readerror("notes.txt");
    EXPECT_TRUE(console.contains("notes.txt: read failed"));
}

// ---- quitting ------------------------------------------------------------------

// A window class "jwind" whose "closeall" answers from a script, a "kiv"
// receiver with the "quitting" attribute and an application that records
// "quit".
struct QuitWorld {
    struct Receiver {
        object ob;
        int64_t quitting;
    };
    static inline std::vector<std::string> log;
    static inline long closeall_answer = 0;
    static inline bool quit_inside_closeall = false;
    static inline Receiver *kiv = nullptr;

    object *saved_kiv, *saved_app;
    Receiver *application;

    static void *closeall(void *)
    {
        log.push_back("closeall quitting=" + std::to_string(kiv->quitting));
        if (quit_inside_closeall)
            wind_quit();  // a close question that asks to quit again
        return (void *)closeall_answer;
    }
    static void app_quit(object *, void *flag)
    {
        log.push_back("quit " + std::to_string((intptr_t)flag));
    }

    QuitWorld()
    {
        static kivclass *window = [] {
            kivclass *c = class_new("jwind", nullptr, nullptr, sizeof(object), nullptr, 0);
            class_addmethod(c, as_method(&QuitWorld::closeall), "closeall", ATOM_CANT, 0);
            class_register(gensym("nobox"), c);
            return c;
        }();
        static kivclass *receiver = [] {
            kivclass *c =
                class_new("alert_test_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
            class_addattr(c, (object *)attr_offset_new("quitting", gensym("long"), 0, nullptr,
                                                       nullptr, offsetof(Receiver, quitting)));
            class_addmethod(c, as_method(&QuitWorld::app_quit), "quit", ATOM_CANT, 0);
            class_register(gensym("nobox"), c);
            return c;
        }();
        (void)window;
        kiv = (Receiver *)object_alloc(receiver);
        application = (Receiver *)object_alloc(receiver);
        saved_kiv = gensym("kiv")->thing;
        saved_app = gensym("kivapplication")->thing;
        gensym("kiv")->thing = (object *)kiv;
        gensym("kivapplication")->thing = (object *)application;
        log.clear();
    }
    ~QuitWorld()
    {
        gensym("kiv")->thing = saved_kiv;
        gensym("kivapplication")->thing = saved_app;
        object_free(kiv);
        object_free(application);
    }
};

// Runs in a fresh process: it needs a program that has not quit and has no
// windows, which earlier tests leave behind.
TEST(Quit, CancelledCloseKeepsRunningAndCanBeAskedAgain)
{
    kivtest::in_fresh_process([&] {
        QuitWorld world;
        QuitWorld::closeall_answer = 1;  // the user cancelled a save question
        wind_quit();
        EXPECT_EQ(QuitWorld::log, (std::vector<std::string>{"closeall quitting=1"}));
        EXPECT_EQ(QuitWorld::kiv->quitting, 0);

        QuitWorld::closeall_answer = 0;
        wind_quit();
        EXPECT_EQ(QuitWorld::log, (std::vector<std::string>{"closeall quitting=1",
                                                            "closeall quitting=1", "quit 1"}));
        EXPECT_EQ(QuitWorld::kiv->quitting, 1);
    });
}

// Runs in a fresh process: it needs a program that has not quit and has no
// windows, which earlier tests leave behind.
TEST(Quit, AQuitRequestDuringAQuitReturnsAtOnce)
{
    kivtest::in_fresh_process([&] {
        QuitWorld world;
        QuitWorld::closeall_answer = 0;
        QuitWorld::quit_inside_closeall = true;
        wind_quit();
        QuitWorld::quit_inside_closeall = false;
        EXPECT_EQ(QuitWorld::log, (std::vector<std::string>{"closeall quitting=1", "quit 1"}));
    });
}

// ---- cleaning ------------------------------------------------------------------

struct Doc {
    object ob;
    object *patcher;
    int64_t dirty;
};

std::vector<Doc *> g_windows;

void *iterate_windows(method fn, void *arg)
{
    for (Doc *w : g_windows)
        ((void *(*)(object *, void *))(void (*)(void))fn)((object *)w, arg);
    return (void *)7;
}

// Runs in a fresh process: it needs a program that has not quit and has no
// windows, which earlier tests leave behind.
TEST(Clean, EveryWindowsPatcherBecomesClean)
{
    kivtest::in_fresh_process([&] {
        EXPECT_EQ(wind_allclean(), nullptr);  // no window class yet
        kivclass *docs = class_new("alert_test_doc", nullptr, nullptr, sizeof(Doc), nullptr, 0);
        class_addattr(docs, (object *)attr_offset_new("patcher", gensym("object"), 0, nullptr,
                                                      nullptr, offsetof(Doc, patcher)));
        class_addattr(docs, (object *)attr_offset_new("dirty", gensym("long"), 0, nullptr, nullptr,
                                                      offsetof(Doc, dirty)));
        class_register(gensym("nobox"), docs);
        kivclass *window = class_new("jwind", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(window, as_method(iterate_windows), "iterate", ATOM_CANT, 0);
        class_register(gensym("nobox"), window);

        Doc *patchers[2], *windows[2];
        for (int i = 0; i < 2; i++) {
            patchers[i] = (Doc *)object_alloc(docs);
            patchers[i]->dirty = 1;
            windows[i] = (Doc *)object_alloc(docs);
            windows[i]->patcher = (object *)patchers[i];
            g_windows.push_back(windows[i]);
        }
        wind_clean(nullptr);  // nothing happens
        EXPECT_EQ(wind_allclean(), (void *)7);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(patchers[i]->dirty, 0);
            object_free(windows[i]);
            object_free(patchers[i]);
        }
        g_windows.clear();
    });
}

}  // namespace
