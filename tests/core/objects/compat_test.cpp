// The entry points kept for older externals: what each reports and answers,
// the key state without a display, the unique tick count and the string
// resources.

#include "kiv/compat.h"
#include "kiv/console.h"
#include "kiv/filedb.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Codes 1 to 10 each report one name, in the order of the expected list, so code n matches entry n
// - 1. Codes 0 and 11 lie just outside the range and must stay silent, which is checked before the
// loop fills the console.
TEST(Compat, CursorCallsReportTheirNames)
{
    kivtest::ConsoleCapture console;
    wind_setcursor(0);
    wind_setcursor(11);
    EXPECT_TRUE(console.texts().empty());
    for (long n = 1; n <= 10; n++)
        wind_setcursor(n);
    std::vector<std::string> expected = {
        "arrowcursor: not supported",   "waitcursor: not supported",
        "editcursor: not supported",    "handcursor: not supported",
        "crosscursor: not supported",   "pencilcursor: not supported",
        "blankcursor: not supported",   "fourgrowcursor: not supported",
        "twogrowcursor: not supported", "diaggrowcursor: not supported"};
    EXPECT_EQ(console.texts(), expected);
    // Emptied so that the second comparison sees only the three calls that follow.
    console.clear();
    nocursor();
    drawstr("x");
    plug_setloopfun(nullptr);
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"nocursor: not supported", "drawstr: no longer supported",
                                        "plug_setloopfun: no longer supported in kiv 5."}));
}

// Each call prints its own name even when given null arguments. The failure values differ by call:
// -1 for most, null for qti_extra_new.
TEST(Compat, OldImageCallsReportAndFail)
{
    kivtest::ConsoleCapture console;
    EXPECT_EQ(qtimage_open("a.png", 0, nullptr, nullptr), -1);
    EXPECT_EQ(qti_extra_new(), nullptr);
    // This one answers 0 rather than -1, so the console line is the only sign that it did nothing.
    EXPECT_EQ(qti_extra_flags_set(nullptr, 3), 0);
    EXPECT_EQ(qti_extra_time_set(nullptr, 1.5), -1);
    EXPECT_EQ(qti_extra_matrix_get(nullptr, nullptr), -1);
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"qtimage_open: unsupported in this version",
                                        "qti_extra_new: unsupported in this version",
                                        "qti_extra_flags_set: unsupported in this version",
                                        "qti_extra_time_set: unsupported in this version",
                                        "qti_extra_matrix_get: unsupported in this version"}));
}

// Unlike the calls above, these must print nothing; the capture is there to prove it at the end.
TEST(Compat, FileDatabaseAndHooksAnswerQuietly)
{
    kivtest::ConsoleCapture console;
    EXPECT_EQ(kivdb_search(nullptr, nullptr), -1);
    EXPECT_EQ(kivdb_search_sprintf("name %s", "x"), -1);
    EXPECT_EQ(kivdb_getstate(), -1);
    EXPECT_EQ(kivdb_getrefpath(), nullptr);
    // A file in no folder is not recorded.
    EXPECT_EQ(kivdb_addfile("a", 0), -1);
    EXPECT_EQ(pathcache_addfolder(0, 1), 0);
    EXPECT_EQ(rescopy(0, 0), -1);
    EXPECT_EQ(kivupdatechecker_new(), nullptr);
    EXPECT_EQ(patcherview_deselecthook(nullptr), -1);
    EXPECT_EQ(patchercomponent_mousehook(nullptr, nullptr), -1);
    EXPECT_TRUE(console.texts().empty());
}

TEST(Compat, NothingIsHeldWithoutADisplay)
{
    for (long code : {55L, 56L, 57L, 58L, 59L, 47L, 0L})
        EXPECT_EQ(IsKeyDown(code), 0) << code;
    EXPECT_EQ(CurrentOptionKeysDown(), 0);
    EXPECT_EQ(CmdPeriodDown(), 0);
    EXPECT_EQ(AnyKeyDown(), 0);
    EXPECT_EQ(IsLeftMouseButtonDown(), 0);
    // The argument packs two numbers, 100 above the low 16 bits and 50 within them, which makes
    // 6553650.
    movecursor(100 * 65536 + 50);  // no pointer to move, and no harm done
}

// The comparison is strict, and calls this close together can fall within one clock tick, so a
// bare clock reading would not pass.
TEST(Compat, TickCountGrowsWithEveryCall)
{
    unsigned long previous = UniqueTickCount();
    for (int i = 0; i < 1000; i++) {
        unsigned long next = UniqueTickCount();
        EXPECT_GT(next, previous);
        previous = next;
    }
}

TEST(Compat, StringResources)
{
    // Filled with "x" first, so the empty string afterwards shows that a failed lookup still
    // writes to the buffer.
    char text[256] = "x";
    EXPECT_EQ(sysres_getstring(128, 1, text), -1);  // nothing stores lists
    EXPECT_STREQ(text, "");
    // Two strings: "One" and "Two words".
    static const unsigned char list[] = {2,   0,   3,   'O', 'n', 'e', 9,   'T',
                                         'w', 'o', ' ', 'w', 'o', 'r', 'd', 's'};
    // No size is passed, so the bytes must describe themselves: the count 2, low byte first, then
    // each string behind its length, 3 for "One" and 9 for "Two words".
    sysres_addstring(list, 200);
    // Indexes start at 1. Anything lower, such as 0 or -4, gives the first string, while 3 is past
    // the count of 2 and fails with an empty text. That case comes last, right after "One" was
    // written, so the buffer must really have been cleared.
    struct Case {
        short index;
        long result;
        const char *text;
    } cases[] = {{1, 0, "One"}, {2, 0, "Two words"}, {0, 0, "One"}, {-4, 0, "One"}, {3, -1, ""}};
    for (const Case &c : cases) {
        EXPECT_EQ(sysres_getstring(200, c.index, text), c.result) << c.index;
        EXPECT_STREQ(text, c.text) << c.index;
    }
    // A list that was never added fails even with a null buffer, which must not be written to.
    EXPECT_EQ(sysres_getstring(201, 1, nullptr), -1);
}

}  // namespace
