// The program's own file chooser, with a display (the test runs itself again
// under Xvfb): its window is titled with the prompt, or with what it does
// when no prompt is given; Return on a typed path to a file chooses the file
// at once, while a typed folder is entered and the chooser stays up. Keys go
// to the chooser as typed keys do, one at a time.

#include "kiv/defer.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jdialog.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/path.h"

#include "jpatcherlib/display_support.h"
#include "support/test_classes.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the answerer types into the chooser: each entry's keys and then
// Return; and what it saw.
struct Typing {
    std::vector<std::string> entries;
    std::string title;
    size_t next = 0;
    int waits = 0;
    bool looked = false, titled = false, stayed_open = false;
};
Typing g_typing;

// The toolkit handles a Return in a text box, and the OK it may lead to,
// within a few services of the queue: the answerer lets that many pass
// after each entry before it types the next or sees whether the chooser is
// still up.
constexpr int kSettle = 20;

// True when the window with the keyboard focus has the title.
bool focused_window_titled(const std::string &title)
{
    const std::string command =
        "test \"$(xdotool getwindowfocus getwindowname)\" = '" + title + "'";
    return std::system(command.c_str()) == 0;
}

void type_entry(void *, symbol *, short, atom *)
{
    Typing &t = g_typing;
    const auto again = [] {
        defer_low(nullptr, kivtest::as_method(type_entry), nullptr, 0, nullptr);
    };
    if (!t.looked) {
        // The chooser is up once it has the keyboard.
        t.titled = focused_window_titled(t.title);
        t.looked = t.titled || ++t.waits == 1000;
        if (!t.looked) {
            again();
            return;
        }
        t.waits = kSettle;
    }
    if (t.waits++ < kSettle) {
        again();
        return;
    }
    t.waits = 0;
    if (t.next == t.entries.size()) {
        // Every entry is typed: a chooser still up stayed open on the last
        // Return, and Escape ends it.
        t.stayed_open = jwind_modal_keypress("escape", 0) == 0;
        return;
    }
    for (char c : t.entries[t.next])
        jwind_modal_keypress(std::string(1, c).c_str(), 0);
    jwind_modal_keypress("return", 0);
    ++t.next;
    again();
}

TEST(FilePanel, TitledByItsPromptAndReturnOnATypedFileChoosesIt)
{
    if (std::system("command -v xdotool > /dev/null") != 0)
        GTEST_FAIL() << "xdotool is missing";
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    dropload_flushqueue();
    const char *tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp ? tmp : "/tmp") / "chooser";
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "there.txt") << "kiv;\n";
    const std::string sub = (dir / "sub").string();
    short sub_id = 0;
    char ignored[KIV_PATH_MAX] = "";
    ASSERT_EQ(path_frompathname((sub + "/there.txt").c_str(), &sub_id, ignored), 0);

    struct Case {
        const char *what;
        long kind;
        const char *prompt, *title;
        std::vector<std::string> entries;
        const char *chosen;
    } cases[] = {
        {"save, a typed path", JDIALOG_SAVE, nullptr, "Save As", {sub + "/new.txt"}, "new.txt"},
        {"open, a typed path", JDIALOG_OPEN, nullptr, "Open", {sub + "/there.txt"}, "there.txt"},
        {"save with a prompt, a typed folder, then a name",
         JDIALOG_SAVE,
         "Export as file...",
         "Export as file...",
         {sub, "named.txt"},
         "named.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_typing = {c.entries, c.title};
        defer_low(nullptr, kivtest::as_method(type_entry), nullptr, 0, nullptr);
        char name[KIV_PATH_MAX] = "untitled.txt";
        short path = 0;
        t_fourcc type = 0;
        const t_fourcc text = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
        const long result =
            c.kind == JDIALOG_SAVE
                ? jdialog_savefile(name, &path, &type, &text, 1, 0, name, c.prompt, nullptr, 0)
                : jdialog_getfile(name, &path, &type, &text, 1, 0, nullptr, c.prompt);
        EXPECT_TRUE(g_typing.titled) << "no window titled \"" << c.title << "\"";
        EXPECT_FALSE(g_typing.stayed_open);
        ASSERT_EQ(result, 0);
        EXPECT_STREQ(name, c.chosen);
        EXPECT_EQ(path, sub_id);
    }
    kivapplication_free();
}

}  // namespace
