// Closing a window whose document has unsaved changes, with a display (the
// test runs itself again under Xvfb): the save question is an alert window,
// answered here with the toolkit's own key events. Cancel keeps the window
// and the changes, Don't Save closes and leaves the file on disk as it was,
// Save writes it; a question no one answers is a Cancel. The open panel
// offers "Show Package Contents" for device documents. The answerer drives the alert from the main thread's queue,
// which the alert's modal loop serves.

#include "kiv/attribute_access.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jcommand.h"
#include "kiv/jdialog.h"
#include "kiv/jmenu.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"
#include "kiv/atom.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string tmpfolder()
{
    const char *tmp = std::getenv("TMPDIR");
    return tmp ? tmp : "/tmp";
}

std::string read_file(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What the answerer types, and where it keeps the alert's picture.
struct Answer {
    const char *key;
    long command;
    std::string image;
    bool answered = false;
};
Answer g_answer;

void answer_alert(void *, symbol *, short, atom *)
{
    if (jwind_modal_keypress(g_answer.key, g_answer.command) != 0) {
        // The alert is not up yet: try again at the next service.
        defer_low(nullptr, kivtest::as_method(answer_alert), nullptr, 0, nullptr);
        return;
    }
    g_answer.answered = true;
}

void answer_alert_with_picture(void *, symbol *s, short argc, atom *argv)
{
    if (!g_answer.image.empty() && jwind_modal_writeimage(g_answer.image.c_str()) != 0) {
        defer_low(nullptr, kivtest::as_method(answer_alert_with_picture), nullptr, 0, nullptr);
        return;
    }
    answer_alert(nullptr, s, argc, argv);
}

object *open_document(const std::string &file)
{
    short folder = 0;
    char name[KIV_PATH_MAX] = "";
    if (path_frompathname(file.c_str(), &folder, name) != 0)
        return nullptr;
    jdialog_answerprobe(0, name, folder, FOUR_CHAR_CODE('J', 'S', 'O', 'N'));
    jmenu_process(jcommand_getid(jcommand_lookup(gensym("open"))), nullptr);
    if (jwind_getcount() != 1)
        return nullptr;
    return (object *)object_method(jwind_getat(0), gensym("getowner"));
}

TEST(CloseQuestion, CancelKeepsDontSaveLeavesTheFileSaveWritesIt)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    dropload_flushqueue();
    const std::string file = tmpfolder() + "/closing.kivpat";
    const std::string original = R"({ "patcher": { "boxes": [], "lines": [] } })";
    const char *keep = std::getenv("KIV_SCREENSHOTS");

    struct Case {
        const char *what;
        const char *key;
        long command;
        long result;   // of the close
        bool stays;    // the window and its changes are kept
        bool written;  // the file on disk no longer holds the original text
    } cases[] = {
        {"Cancel (Escape)", "escape", 0, -1, true, false},
        {"Don't Save (Ctrl+D)", "d", 1, 0, false, false},
        {"Save (Return)", "return", 0, 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file) << original;
        kivtest::run_for(100);
        ASSERT_EQ(jwind_getcount(), 0);
        object *patcher = open_document(file);
        ASSERT_NE(patcher, nullptr);
        object_attr_setchar(patcher, gensym("dirty"), 1);

        g_answer = {c.key, c.command, ""};
        if (keep && c.stays)
            g_answer.image = std::string(keep) + "/close_question.png";
        defer_low(nullptr, kivtest::as_method(answer_alert_with_picture), nullptr, 0, nullptr);
        EXPECT_EQ(jwind_close(jwind_getat(0)), c.result);
        EXPECT_TRUE(g_answer.answered);
        kivtest::run_for(100);  // a closed window goes once the loop has run
        EXPECT_EQ(jwind_getcount(), c.stays ? 1 : 0);
        if (c.stays) {
            EXPECT_EQ(object_attr_getchar(patcher, gensym("dirty")), 1);
            object_attr_setchar(patcher, gensym("dirty"), 0);
            EXPECT_EQ(jwind_close(jwind_getat(0)), 0);
        }
        EXPECT_EQ(read_file(file) != original, c.written) << read_file(file);
    }
    kivapplication_free();
}

// A save question that no person answers (dialogs suppressed, or no alert
// window to ask in) is a Cancel: neither closing the window nor quitting
// discards the changes or writes the file.
TEST(CloseQuestion, UnansweredKeepsTheWindowAndItsChanges)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    dropload_flushqueue();
    const std::string file = tmpfolder() + "/unanswered.kivpat";
    const std::string original = R"({ "patcher": { "boxes": [], "lines": [] } })";
    std::ofstream(file) << original;
    object *patcher = open_document(file);
    ASSERT_NE(patcher, nullptr);
    object_attr_setchar(patcher, gensym("dirty"), 1);
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);

    const auto kept = [&] {
        EXPECT_EQ(jwind_close(jwind_getat(0)), -1);
        object_method_typed(kiv, gensym("quit"), 0, nullptr, nullptr);
        kivtest::run_for(100);
        ASSERT_EQ(jwind_getcount(), 1);
        EXPECT_EQ(object_attr_getchar(patcher, gensym("dirty")), 1);
        EXPECT_EQ(read_file(file), original);
    };
    {
        SCOPED_TRACE("dialogs suppressed");
        atom on;
        atom_setlong(&on, 1);
        object_method_typed(kiv, gensym("testing_dialogsuppress"), 1, &on, nullptr);
        kept();
        atom_setlong(&on, 0);
        object_method_typed(kiv, gensym("testing_dialogsuppress"), 1, &on, nullptr);
    }
    {
        SCOPED_TRACE("no one to ask");
        sysalert_setanswerer(nullptr, nullptr);
        kept();
    }
    object_attr_setchar(patcher, gensym("dirty"), 0);
    EXPECT_EQ(jwind_close(jwind_getat(0)), 0);
    kivapplication_free();
}

// With nothing queued, File > Open shows the program's own file chooser,
// which Escape cancels: nothing opens.
TEST(OpenPanel, FileOpenShowsTheFileChooserAndEscapeCancelsIt)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    dropload_flushqueue();
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    g_answer = {"escape", 0, keep ? std::string(keep) + "/open_panel.png" : ""};
    defer_low(nullptr, kivtest::as_method(answer_alert_with_picture), nullptr, 0, nullptr);
    jmenu_process(jcommand_getid(jcommand_lookup(gensym("open"))), nullptr);
    EXPECT_TRUE(g_answer.answered);
    kivtest::run_for(100);
    EXPECT_EQ(jwind_getcount(), 0);
    kivapplication_free();
}

// The open panel for device documents has "Show Package Contents" beside
// its list; other open panels do not.
struct PackageLook {
    long clicked = -2;
    std::string image;
};
PackageLook g_look;

void look_for_package_box(void *, symbol *, short, atom *)
{
    if (jwind_modal_writeimage(g_look.image.c_str()) != 0) {
        defer_low(nullptr, kivtest::as_method(look_for_package_box), nullptr, 0, nullptr);
        return;
    }
    g_look.clicked = jwind_modal_probe_clickbutton("Show Package Contents");
    if (g_look.clicked == 0)
        jwind_modal_writeimage(g_look.image.c_str());  // ticked
    jwind_modal_keypress("escape", 0);
}

TEST(OpenPanel, DeviceDocumentsOfferToShowPackageContents)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    dropload_flushqueue();
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    struct Case {
        const char *what;
        t_fourcc type;
        long clicked;
        const char *picture;
    } cases[] = {
        {"device documents", FOUR_CHAR_CODE('a', 'k', 'v', 'd'), 0, "open_panel_packages.png"},
        {"text files", FOUR_CHAR_CODE('T', 'E', 'X', 'T'), -1, "open_panel_text.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_look = {-2, keep ? std::string(keep) + "/" + c.picture : tmpfolder() + "/" + c.picture};
        defer_low(nullptr, kivtest::as_method(look_for_package_box), nullptr, 0, nullptr);
        char name[KIV_PATH_MAX] = "";
        short path = 0;
        t_fourcc type = 0;
        EXPECT_NE(jdialog_getfile(name, &path, &type, &c.type, 1, 0, nullptr, nullptr), 0);
        EXPECT_EQ(g_look.clicked, c.clicked);
    }
    kivapplication_free();
}

}  // namespace
