// The dialogs the shell draws itself. With no one to answer (suppressed, or
// no display) each is cancelled at once and writes nothing. With a display
// (the test runs itself again under Xvfb) the name-and-password dialog is
// answered with the toolkit's own key events: the password is masked in its
// picture, a long name comes back cut at a character boundary.

#include "kiv/atom.h"
#include "kiv/clock.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jdialog.h"
#include "kiv/jpatcher.h"
#include "kiv/docloader.h"
#include "kiv/path.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void suppress(long on)
{
    atom a;
    atom_setlong(&a, on);
    object_method_typed(gensym("kiv")->thing, gensym("testing_dialogsuppress"), 1, &a, nullptr);
}

TEST(ShellDialogs, WithNoOneToAnswerEveryDialogIsCancelledAndWritesNothing)
{
    for (bool suppressed : {true, false}) {
        if (!suppressed && std::getenv("DISPLAY"))
            continue;  // with a display the dialogs would be shown
        SCOPED_TRACE(suppressed ? "suppressed" : "no display");
        kivtest::ConsoleCapture console;
        suppress(suppressed ? 1 : 0);
        char name[512] = "alice", password[512] = "secret";
        long remember = 7;
        EXPECT_EQ(jdialog_getnameandpassword(name, password, &remember), 0);
        EXPECT_STREQ(name, "alice");
        EXPECT_STREQ(password, "secret");
        EXPECT_EQ(remember, 7);
        t_linklist *list = (t_linklist *)1;
        EXPECT_EQ(jdialog_getfilelist(&list, nullptr, 0, 0, 1, "Open several"), 1);
        EXPECT_EQ(list, nullptr);
        char *out = nullptr;
        EXPECT_EQ(jdialog_boxeditorwindow(nullptr, nullptr, "Send", "text", 0, &out), -1);
        EXPECT_EQ(out, nullptr);
        if (!suppressed) {
            EXPECT_TRUE(console.contains("dialog: name and password cancelled (no one to answer)"));
        }
        for (const std::string &line : console.texts())
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        suppress(0);
    }
}

TEST(ShellDialogs, TheNameAndPasswordDialogIsFoundByName)
{
    EXPECT_NE(gensym("name+password")->thing, nullptr);
    EXPECT_EQ((void *)gensym("name+password+remember")->thing, (void *)&jdialog_getnameandpassword);
}

struct Script {
    bool photograph;
};

void type_and_confirm(Script *s)
{
    if (s->photograph) {
        const char *tmp = std::getenv("TMPDIR");
        jwind_modal_writeimage((std::string(tmp ? tmp : "/tmp") + "/name_password.png").c_str());
        if (const char *keep = std::getenv("KIV_SCREENSHOTS"))
            jwind_modal_writeimage((std::string(keep) + "/name_password.png").c_str());
    }
    EXPECT_EQ(jwind_modal_keypress("return", 0), 0);
}

long answer(Script &script, char *name, char *password, long *remember)
{
    t_clock *c = clock_new(&script, kivtest::as_method(type_and_confirm));
    clock_fdelay(c, 100);
    long result = jdialog_getnameandpassword(name, password, remember);
    object_free(c);
    return result;
}

TEST(ShellDialogs, NameAndPasswordAreAnsweredMaskedAndCutAtACharacter)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    {
        char name[512] = "bob", password[512] = "pw";
        long remember = 1;
        Script typed = {true};
        EXPECT_EQ(answer(typed, name, password, &remember), 1);
        EXPECT_STREQ(name, "bob");
        EXPECT_STREQ(password, "pw");
        EXPECT_EQ(remember, 1);
    }
    {
        // 300 two-byte characters: 511 bytes would end inside one.
        std::string longname;
        for (int i = 0; i < 300; ++i)
            longname += "\xc3\xa9";
        char name[1024], password[512] = "";
        std::strcpy(name, longname.c_str());
        Script none = {false};
        EXPECT_EQ(answer(none, name, password, nullptr), 1);
        EXPECT_EQ(std::strlen(name), 510u);
        EXPECT_EQ(std::string(name), longname.substr(0, 510));
    }
    for (const std::string &line : console.texts())
        EXPECT_EQ(line.find("pw"), std::string::npos) << line;
    kivapplication_free();
}

// The keys a person types into the box editor once it is up, and what the
// editing gives.
struct EditorScript {
    std::vector<const char *> keys;
    const char *picture;  // taken before the last key, or null
};

void type_into_editor(EditorScript *s)
{
    for (size_t i = 0; i < s->keys.size(); ++i) {
        if (s->picture && i + 1 == s->keys.size()) {
            const char *tmp = std::getenv("TMPDIR");
            jwind_modal_writeimage((std::string(tmp ? tmp : "/tmp") + "/" + s->picture).c_str());
            if (const char *keep = std::getenv("KIV_SCREENSHOTS"))
                jwind_modal_writeimage((std::string(keep) + "/" + s->picture).c_str());
        }
        EXPECT_EQ(jwind_modal_keypress(s->keys[i], 0), 0) << s->keys[i];
    }
}

// The box editor opens beside a box of a patcher window; what is typed there
// with the toolkit's keys comes back when confirmed and becomes the box's
// text; Escape, or Return that only starts a new line, gives nothing back.
TEST(ShellDialogs, TheBoxEditorEditsTheTextOfABoxInAPatcherWindow)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    const std::string file =
        (std::filesystem::path(KIV_TEST_DATA) / ".." / ".." / "examples" / "arithmetic.kivpat")
            .string();
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
    object *patcher = fileload(name, folder);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    kivtest::run_for(300);
    object *box = jpatcher_getboxfromid_ex(patcher, gensym("obj-3"), nullptr);
    ASSERT_NE(box, nullptr);
    t_textfield *tf = (t_textfield *)jbox_get_textfield(box);
    ASSERT_NE(tf, nullptr);
    ASSERT_STREQ(textfield_getptr(tf), "6");

    struct Case {
        EditorScript script;
        long flags;
        long result;
        const char *edited;  // null: nothing given back
    } cases[] = {
        {{{"4", "2", " ", "return"}, "box_editor.png"}, 1, 0, "42 6"},
        {{{"9", "escape"}, nullptr}, 1, -1, nullptr},
        {{{"return", "escape"}, nullptr}, 0, -1, nullptr},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.script.keys.size());
        t_clock *clock = clock_new(&c.script, kivtest::as_method(type_into_editor));
        clock_fdelay(clock, 100);
        char *out = nullptr;
        long result = jdialog_boxeditorwindow(box, nullptr, "Edit the message",
                                              textfield_getptr(tf), c.flags, &out);
        object_free(clock);
        EXPECT_EQ(result, c.result);
        if (!c.edited) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.edited);
        EXPECT_EQ(textfield_settext(tf, out), 0);
        sysmem_freeptr(out);
    }
    EXPECT_STREQ(textfield_getptr(tf), "42 6");
    object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
    kivapplication_free();
}

}  // namespace
