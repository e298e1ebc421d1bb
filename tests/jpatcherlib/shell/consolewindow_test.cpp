// The console window. With a display (the test runs itself again under
// Xvfb): the "kivwindow" message shows it, and the lines objects post reach
// it as rows through the post queue's drain, which the event loop runs.
// Without one, the message says so and the console stays standard output.

#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void kivwindow()
{
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    object_method_typed(kiv, gensym("kivwindow"), 0, nullptr, nullptr);
}

TEST(ConsoleWindow, WithoutADisplayTheMessageSaysWhereTheConsoleIs)
{
    if (std::getenv("DISPLAY"))
        GTEST_SKIP() << "a display is set";
    kivtest::ConsoleCapture console;
    kivwindow();
    EXPECT_TRUE(console.contains("kivwindow: there is no display; the console is standard output"));
    EXPECT_EQ(console_window_isvisible(), 0);
}

TEST(ConsoleWindow, ShowsPostErrorAndWarningRowsWithTheirSource)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    t_dictionary *d = dictionary_new();
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    ASSERT_NE(patcher, nullptr);
    object_post(patcher, "before the console opened");
    kivwindow();
    EXPECT_EQ(console_window_isvisible(), 1);
    object_post(patcher, "hello from the patch");
    object_error(patcher, "something went wrong");
    object_warn(patcher, "careful");
    post("a line of no object");
    kivtest::run_for(500);
    ASSERT_GE(console_rowcount(), 5);
    struct Expected {
        const char *source, *text;
        long kind;
    } expected[] = {
        {"patcher", "hello from the patch", CONSOLE_POST},
        {"patcher", "something went wrong", CONSOLE_ERROR},
        {"patcher", "careful", CONSOLE_WARNING},
        {"", "a line of no object", CONSOLE_POST},
    };
    long n = console_rowcount();
    bool found_early = false;
    t_console_row row;
    for (long i = 0; i < n; ++i)
        if (console_getrow(i, &row) == 0 && std::string(row.text) == "before the console opened")
            found_early = true;
    EXPECT_TRUE(found_early);
    for (size_t k = 0; k < 4; ++k) {
        ASSERT_EQ(console_getrow(n - 4 + (long)k, &row), 0);
        EXPECT_STREQ(row.source, expected[k].source);
        EXPECT_STREQ(row.text, expected[k].text);
        EXPECT_EQ(row.kind, expected[k].kind);
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string png = std::string(tmp ? tmp : "/tmp") + "/console_window.png";
    EXPECT_EQ(console_window_writeimage(png.c_str()), 0);
    if (const char *keep = std::getenv("KIV_SCREENSHOTS"))
        console_window_writeimage((std::string(keep) + "/console_window.png").c_str());
    object_free(patcher);
    kivapplication_free();
}

}  // namespace
