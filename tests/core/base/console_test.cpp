/*
 * Posts lines through the console functions and compares what a ConsoleCapture recorded: kind,
 * text, object and source. A SystemLogCapture does the same for text that goes to the system log,
 * either by cpost or by the mirror setting. The capture has to exist before the calls it is to
 * record, so each test or case creates its own first. The error count and the mirror switch are
 * shared state outside the captures, so tests that depend on them set them explicitly.
 */
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::SystemLogCapture;

TEST(Console, EachPostingFunctionPostsOneLineOfItsKind)
{
    ConsoleCapture console;
    post("a %d", 1);
    error("b %s", "x");
    warn("c");
    bug("d");
    auto lines = console.lines();
    ASSERT_EQ(lines.size(), 4u);
    struct Case {
        long kind;
        const char *text;
    } expected[] = {
        {CONSOLE_POST, "a 1"}, {CONSOLE_ERROR, "b x"}, {CONSOLE_WARNING, "c"}, {CONSOLE_BUG, "d"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].kind, expected[i].kind) << i;
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
        EXPECT_EQ(lines[i].x, nullptr) << i;
        EXPECT_EQ(lines[i].source, "") << i;
    }
}

TEST(Console, FormattedTextIsNeverFormattedAgain)
{
    ConsoleCapture console;
    // The argument's own percent signs must arrive as plain text. A second formatting pass would
    // take %d, %s and %n as conversions with no arguments behind them.
    post("100%% of %s", "%d%s%n");
    poststring("%s stays");
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"100% of %d%s%n", "%s stays"}));
}

TEST(Console, LongLinesAreCutTo2047Characters)
{
    ConsoleCapture console;
    std::string longText(3000, 'k');
    post("%s", longText.c_str());
    ASSERT_EQ(console.texts().size(), 1u);
    EXPECT_EQ(console.texts()[0], std::string(2047, 'k'));
}

TEST(Console, ErrorsAreCountedFromEveryThread)
{
    ConsoleCapture console;
    // Other tests in the same process also post errors, so the exact count of 3 below holds only
    // from a known start.
    errorcount_set(0);
    error("one");
    object_error(nullptr, "two");
    object_error_obtrusive(nullptr, "three");  // in no patcher: an ordinary error
    post("not an error");
    warn("nor this");
    bug("nor this");
    EXPECT_EQ(errorcount_get(), 3);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), (std::vector<std::string>{"one", "two", "three"}));

    // Eight threads post 250 errors each, so the count must reach 8 * 250 = 2000. An increment
    // that is not atomic could lose updates and end lower.
    errorcount_set(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i)
                error("from a thread");
        });
    // The count is final only once every thread has been joined.
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(errorcount_get(), 2000);
    errorcount_set(7);
    EXPECT_EQ(errorcount_get(), 7);
}

TEST(Console, TrailingLineFeedIsDropped)
{
    ConsoleCapture console;
    post("line\n");
    EXPECT_EQ(console.texts(), std::vector<std::string>{"line"});
}

TEST(Console, UnformattedHelpersPostTheirTexts)
{
    atom a;
    struct Case {
        const char *what;
        void (*postIt)(atom *);
        // An empty list means that no line at all is posted, while {""} means one line with empty
        // text, as xsetpost gives.
        std::vector<std::string> texts;
        long kind;
    } cases[] = {
        {"postlong", [](atom *) { postlong(-12); }, {"-12"}, CONSOLE_POST},
        {"postatom 5",
         [](atom *x) {
             atom_setlong(x, 5);
             postatom(x);
         },
         {"5 "},
         CONSOLE_POST},
        {"postatom 2.5",
         [](atom *x) {
             // Floats come out with six decimals, and postatom adds a space after the value.
             atom_setfloat(x, 2.5);
             postatom(x);
         },
         {"2.500000 "},
         CONSOLE_POST},
        {"postatom foo",
         [](atom *x) {
             atom_setsym(x, gensym("foo"));
             postatom(x);
         },
         {"foo "},
         CONSOLE_POST},
        {"postatom ;",
         [](atom *x) {
             // Only the type is set; the value part of the shared atom keeps what an earlier case
             // stored. The type alone must be enough for postatom to post nothing.
             x->type = ATOM_SEMI;
             postatom(x);
         },
         {},
         CONSOLE_POST},
        {"postatom ,",
         [](atom *x) {
             x->type = ATOM_COMMA;
             postatom(x);
         },
         {},
         CONSOLE_POST},
        {"postatom gimme",
         [](atom *x) {
             x->type = ATOM_GIMME;
             postatom(x);
         },
         {},
         CONSOLE_POST},
        {"postatom null", [](atom *) { postatom(nullptr); }, {}, CONSOLE_POST},
        {"xsetpost", [](atom *) { xsetpost(); }, {""}, CONSOLE_POST},
        {"post_displayrecent",
         [](atom *) { post_displayrecent(); },
         {"post_displayrecent: deprecated and no longer supported"},
         CONSOLE_BUG},
    };
    for (const auto &c : cases) {
        ConsoleCapture console;
        c.postIt(&a);
        EXPECT_EQ(console.texts(), c.texts) << c.what;
        // For cases that post nothing this loop has no lines to visit, so their kind is not
        // compared.
        for (const auto &line : console.lines())
            EXPECT_EQ(line.kind, c.kind) << c.what;
    }
}

TEST(Console, PostatomOfALongSymbolIsCutToOneLine)
{
    ConsoleCapture console;
    std::string name(5000, 's');
    atom a;
    // With its trailing space the text would be 5001 characters. The cut at 2047 leaves only
    // symbol characters, and the rest does not go on to a second line.
    atom_setsym(&a, gensym(name.c_str()));
    postatom(&a);
    EXPECT_EQ(console.texts(), std::vector<std::string>{std::string(2047, 's')});
}

TEST(Console, MirrorWritesEachLineOnceToTheSystemLog)
{
    ConsoleCapture console;
    {
        SystemLogCapture log;
        post("not mirrored");
        EXPECT_EQ(log.text(), "");
    }
    console_setmirror(1);
    EXPECT_EQ(console_getmirror(), 1);
    // Kept outside the block so the text outlives the log capture and can be compared after the
    // mirror is off again.
    std::string logged;
    {
        SystemLogCapture log;
        post("one %d", 1);
        // The line feed given here is dropped and the mirror ends the line with its own, so the
        // log holds "two\n" with a single line feed.
        error("two\n");
        postatom(nullptr);  // posts nothing, so mirrors nothing
        logged = log.text();
    }
    // Switched off again so that the setting does not carry over into later tests.
    console_setmirror(0);
    EXPECT_EQ(console_getmirror(), 0);
    EXPECT_EQ(logged, "one 1\ntwo\n");
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"not mirrored", "one 1", "two"}));
}

TEST(Console, CpostGoesToTheSystemLogOnly)
{
    ConsoleCapture console;
    SystemLogCapture log;
    std::string longText(3000, 'c');
    cpost("low %s\n", "level");
    // Unlike the mirror, cpost adds no line feed: the expected log ends right after the 2047th
    // character.
    cpost("%s", longText.c_str());
    EXPECT_EQ(log.text(), "low level\n" + std::string(2047, 'c'));
    EXPECT_TRUE(console.lines().empty());
}

namespace {

// The name is handed back through the second argument; the return value is null and carries
// nothing.
void *named_postname(object *, symbol **name)
{
    *name = gensym("shownname");
    return nullptr;
}

// A class made for one test: instances are plain objects of that name.
kivclass *test_class(const char *name, bool with_postname)
{
    kivclass *c = class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0);
    // Without this method the lines show the class name, so the flag selects which of the two
    // sources a test sees.
    if (with_postname)
        class_addmethod(c, (method)named_postname, "postname", ATOM_CANT, 0);
    return c;
}

}  // namespace

TEST(Console, LinesOfAnObjectShowItsPostnameOrClassName)
{
    kivclass *plain = test_class("foo", false);
    kivclass *named = test_class("boxlike", true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(named, nullptr);
    object *x = object_alloc(plain);
    object *y = object_alloc(named);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    object notAnObject{};  // no magic word: never read as an object

    ConsoleCapture console;
    errorcount_set(0);
    object_error(x, "refused %d", 3);
    object_post(y, "hello");
    // The pointer is still recorded with the line, but the source stays empty because no class
    // name can be taken from it.
    object_warn(&notAnObject, "odd");
    // Of the three calls only object_error counts; the post and the warning leave the count alone.
    EXPECT_EQ(errorcount_get(), 1);
    auto lines = console.lines();
    ASSERT_EQ(lines.size(), 3u);
    struct Expected {
        object *x;
        long kind;
        const char *source, *text;
    } expected[] = {
        {x, CONSOLE_ERROR, "foo", "refused 3"},
        {y, CONSOLE_POST, "shownname", "hello"},
        {&notAnObject, CONSOLE_WARNING, "", "odd"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].x, expected[i].x) << i;
        EXPECT_EQ(lines[i].kind, expected[i].kind) << i;
        EXPECT_EQ(lines[i].source, expected[i].source) << i;
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
    }
    object_free(x);
    object_free(y);
}
