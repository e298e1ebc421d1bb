// The documentation window: an object's page shown as its title, a list of
// its messages and attributes and escaped details; a row's own details; the
// links it opens ("showdoc" to the "kiv" receiver with a found file's full
// path, nothing but an error for a file that is not there).

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Kiv {
    object ob;
};
std::vector<std::string> g_heard;

void kiv_anything(Kiv *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; i++)
        line += std::string(" ") + atom_getsym(argv + i)->name;
    g_heard.push_back(line);
}

// Stands in for the "kiv" receiver while a test runs.
class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static kivclass *c = [] {
            kivclass *k =
                class_new("refbarwindowtest.kiv", nullptr, nullptr, sizeof(Kiv), nullptr, 0);
            class_addmethod(k, kivtest::as_method(kiv_anything), "anything", ATOM_GIMME, 0);
            class_register(S("nobox"), k);
            return k;
        }();
        kiv = (object *)object_alloc(c);
        saved = S("kiv")->thing;
        S("kiv")->thing = kiv;
        g_heard.clear();
    }
    void TearDown() override
    {
        if (window)
            object_free(window);
        S("kiv")->thing = saved;
        object_free(kiv);
    }
    object *open(const char *name)
    {
        atom a[4];
        atom_setsym(a, S(name));
        atom_setsym(a + 1, _sym_nothing);
        atom_setlong(a + 2, 0);
        atom_setobj(a + 3, nullptr);
        window = (object *)object_new_typed(S("nobox"), S("refbarwindow"), 4, a);
        return window;
    }
    std::string text(const char *which)
    {
        char t[4096] = "";
        refbarwindow_textprobe(window, which, t, sizeof t);
        return t;
    }
    void showdoc(const char *type, const char *name)
    {
        atom a[4];
        atom_setsym(a, S("type"));
        atom_setsym(a + 1, S(type));
        atom_setsym(a + 2, S("name"));
        atom_setsym(a + 3, S(name));
        object_method_typed(window, S("showdoc"), 4, a, nullptr);
    }
    object *kiv = nullptr, *saved = nullptr, *window = nullptr;
};

TEST_F(Window, ShowsTheObjectsPage)
{
    ASSERT_NE(open("print"), nullptr);
    EXPECT_EQ(text("title"), "print");
    const std::string details = text("details");
    EXPECT_EQ(details.rfind("<b>print</b><br />", 0), 0u) << details;
    EXPECT_GT(details.size(), std::string("<b>print</b><br />").size());
}

// Names and page texts reach the markup escaped: a class named "<" shows
// as text, never as a tag.
TEST_F(Window, EscapesNamesAndTexts)
{
    ASSERT_NE(open("<"), nullptr);
    EXPECT_EQ(text("details").rfind("<b>&#0060;</b><br />", 0), 0u) << text("details");
}

// Showing another object replaces the list box in the window's patcher,
// whose "free" of that box must not take the window with it.
TEST_F(Window, ShowsAnotherObjectInTheSameWindow)
{
    ASSERT_NE(open("print"), nullptr);
    for (const char *name : {"pack", "print", "+"}) {
        atom a[2];
        atom_setsym(a, S("object"));
        atom_setsym(a + 1, S(name));
        object_method_typed(window, S("linkaction"), 2, a, nullptr);
        EXPECT_EQ(text("title"), name);
    }
}

TEST_F(Window, ShowdocSendsTheFullPathOfAFoundFile)
{
    ASSERT_NE(open("print"), nullptr);
    showdoc("file", "print.kivref.xml");
    ASSERT_EQ(g_heard.size(), 1u);
    // The full path, in the system's form of a path name.
    EXPECT_EQ(g_heard[0].rfind("showdoc ", 0), 0u) << g_heard[0];
    EXPECT_NE(g_heard[0].find(":/"), std::string::npos) << g_heard[0];
    EXPECT_NE(g_heard[0].find("/share/kiv/reference/print.kivref.xml"), std::string::npos);
}

TEST_F(Window, ShowdocOfAMissingFileOnlyReports)
{
    ASSERT_NE(open("print"), nullptr);
    kivtest::ConsoleCapture console;
    showdoc("tutorial", "nonesuch");
    EXPECT_TRUE(g_heard.empty());
    EXPECT_TRUE(console.contains("showdoc: nonesuch.kivtut.xml not found"));
}

}  // namespace
