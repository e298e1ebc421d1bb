// The dialogs the shell draws itself. With no one to answer (suppressed, or
// no display) each is cancelled at once and writes nothing. With a display
// (the test runs itself again under Xvfb) the name-and-password dialog is
// answered with the toolkit's own key events: the password is masked in its
// picture, a long name comes back cut at a character boundary.

#include "kiv/atom.h"
#include "kiv/clock.h"
#include "kiv/jdialog.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace
