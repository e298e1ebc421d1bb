/*
 * Checks the lines that the posting functions send to the console: kind, text, formatting and
 * length, and the error count kept beside them. Each test makes a ConsoleCapture before it posts
 * and then reads what was gathered, in the order of the calls.
 */
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>

using kivtest::ConsoleCapture;

TEST(Console, EachPostingFunctionPostsOneLineOfItsKind)
{
    ConsoleCapture console;
    post("a %d", 1);
    error("b %s", "x");
    warn("c");
    bug("d");
    auto lines = console.lines();
    ASSERT_EQ(lines.size(), 4u);
    struct Case { long kind; const char *text; } expected[] = {
        {CONSOLE_POST, "a 1"}, {CONSOLE_ERROR, "b x"}, {CONSOLE_WARNING, "c"}, {CONSOLE_BUG, "d"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].kind, expected[i].kind) << i;
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
        EXPECT_EQ(lines[i].x, nullptr) << i;
    }
}

TEST(Console, FormattedTextIsNeverFormattedAgain)
{
    ConsoleCapture console;
    // The percent signs in the argument must come through as they are; a second pass of formatting
    // would read them as conversions with no arguments.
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

TEST(Console, ErrorsAreCounted)
{
    ConsoleCapture console;
    // The test starts the count from a known value.
    errorcount_set(0);
    error("one");
    object_error(nullptr, "two");
    post("not an error");
    warn("nor this");
    EXPECT_EQ(errorcount_get(), 2);
    errorcount_set(7);
    EXPECT_EQ(errorcount_get(), 7);
}

TEST(Console, TrailingLineFeedIsDropped)
{
    ConsoleCapture console;
    post("line\n");
    EXPECT_EQ(console.texts(), std::vector<std::string>{"line"});
}
