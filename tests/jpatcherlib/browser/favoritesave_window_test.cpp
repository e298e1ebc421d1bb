// The snippet save strip of a real patcher window (the tests run themselves
// again under Xvfb): two boxes of three selected and saved under the typed
// name make a snippet file holding them and the cord between them; the
// proposal counts up; Escape cancels and writes nothing; a save started
// within a second of a dismissal makes nothing; the strip sits right of its
// command's toolbar item and inside the frame. With KIV_SCREENSHOTS set, the
// saved strip's picture is written there as favoritesave.png (committed
// beside this file).

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jcommand.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 640.0, 400.0],
  "boxes": [
    {"box": {"id": "obj-1", "kivclass": "message", "text": "hello", "numinlets": 2,
             "numoutlets": 1, "patching_rect": [40.0, 40.0, 50.0, 22.0]}},
    {"box": {"id": "obj-2", "kivclass": "newobj", "text": "print", "numinlets": 1,
             "numoutlets": 0, "patching_rect": [40.0, 100.0, 40.0, 22.0]}},
    {"box": {"id": "obj-3", "kivclass": "newobj", "text": "print other", "numinlets": 1,
             "numoutlets": 0, "patching_rect": [160.0, 100.0, 80.0, 22.0]}}],
  "lines": [
    {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
    {"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}}]}})";

fs::path user_snippets()
{
    snippets_createfolder();
    char native[2048] = "";
    short folder = 0;
    path_getpath(path_userkivfolder(), "Snippets", &folder);
    path_tonativefolder(folder, native, sizeof native);
    return native;
}

// What the strip shows.
struct Strip {
    bool visible = false;
    double x = 0, y = 0, width = 0, height = 0;
    bool link = false, field = false, serving = false;
    double framewidth = 0, frameheight = 0;
};

std::string text_of(object *view, const char *which)
{
    char text[256] = "";
    favoritesave_textprobe(view, which, text, sizeof text);
    return text;
}

// An unlocked patcher window of the three boxes, "hello" and "print" selected.
class SnippetStrip : public ::testing::Test
{
protected:
    void open()
    {
        kivapplication_init();
        auto file = dir.dir("patch") / "strip.kivpat";
        std::ofstream(file) << kPatch;
        char name[KIV_PATH_MAX] = "";
        short folder = 0;
        ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
        patcher = fileload(name, folder);
        ASSERT_NE(patcher, nullptr);
        object_method(patcher, gensym("vis"));
        kivtest::run_for(600);
        view = jpatcher_get_firstview(patcher);
        ASSERT_NE(view, nullptr);
        patcherview_set_locked(view, 0);
        // The message box and the first print, in the document's order.
        first = jpatcher_get_firstobject(patcher);
        ASSERT_NE(first, nullptr);
        atom chosen[2];
        atom_setobj(chosen, first);
        atom_setobj(chosen + 1, jbox_get_nextobject(first));
        object_attr_setvalueof(view, gensym("selectedboxes"), 2, chosen);
    }
    void TearDown() override
    {
        if (!patcher)
            return;
        object_method(patcher, gensym("wclose"));
        kivtest::run_for(200);
        fs::remove(user_snippets() / "Two Boxes.kivsnip");
    }
    // The view's patcher frame, as the menu command hands it on.
    void *frame() const { return favoritesave_frameprobe(view); }
    // A save as the menu command starts it, anchored to the named command.
    object *start(const char *command, long count = 2)
    {
        atom box;
        atom_setobj(&box, first);
        t_jcommand *c = jcommand_lookup(gensym(command));
        return (object *)object_new(gensym("nobox"), gensym("favoritesave"), view, frame(),
                                    c ? jcommand_getid(c) : 0L, count, &box);
    }
    Strip strip() const
    {
        double v[10] = {};
        Strip st;
        if (favoritesave_probe(view, "strip", v, 10) != 10)
            return st;
        st = {v[0] != 0, v[1], v[2], v[3], v[4], v[5] != 0, v[6] != 0, v[7] != 0, v[8], v[9]};
        return st;
    }
    std::string title() const { return text_of(view, "title"); }
    void type(const char *text)
    {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s", text);
        favoritesave_textprobe(view, "type", buffer, sizeof buffer);
    }
    // The field tells its listeners of the key through the message loop.
    void press(const char *key)
    {
        favoritesave_probe(view, key, nullptr, 0);
        kivtest::run_for(100);
    }
    // Lets the strip's timer run out and waits for the fade.
    void let_go()
    {
        favoritesave_probe(view, "timer", nullptr, 0);
        kivtest::run_for(100);
    }

    kivtest::TempTree dir;
    object *patcher = nullptr, *view = nullptr, *first = nullptr;
};

std::string proposal(object *save)
{
    const char *text = nullptr;
    object_method(save, gensym("gettext"), &text);
    return text ? text : "";
}

}  // namespace

TEST_F(SnippetStrip, SavesTheSelectedBoxesAndTheirCordUnderTheTypedName)
{
    if (!kivtest::with_display())
        return;
    ASSERT_NO_FATAL_FAILURE(open());
    object *save = start("savesnippet");
    ASSERT_NE(save, nullptr);
    kivtest::run_for(200);
    EXPECT_TRUE(strip().visible);
    EXPECT_TRUE(strip().serving);
    EXPECT_EQ(title(), "Save Snippet");
    const std::string proposed = proposal(save);
    ASSERT_EQ(proposed.rfind("snippet-message", 0), 0u) << proposed;
    EXPECT_EQ(text_of(view, "field"), proposed);
    EXPECT_EQ(proposed.size(), std::string("snippet-message001").size());
    const int counter = std::stoi(proposed.substr(15));

    type("Two Boxes");
    press("return");
    EXPECT_EQ(title(), "Snippet saved!");
    EXPECT_TRUE(strip().link) << "a count of 2 offers the link";
    EXPECT_FALSE(strip().field);
    EXPECT_EQ(favoritesave_imageprobe(view, kivtest::shot("favoritesave.png").c_str()), 0);

    t_dictionary *d = nullptr;
    short folder = 0;
    ASSERT_EQ(path_fromnativefolder(user_snippets().c_str(), &folder), 0);
    ASSERT_EQ(dictionary_read("Two Boxes.kivsnip", folder, &d), 0);
    object *P = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), &P), 0);
    long nboxes = 0, nlines = 0;
    atom *boxes = nullptr, *lines = nullptr;
    dictionary_getatoms((t_dictionary *)P, gensym("boxes"), &nboxes, &boxes);
    dictionary_getatoms((t_dictionary *)P, gensym("lines"), &nlines, &lines);
    EXPECT_EQ(nboxes, 2);
    EXPECT_EQ(nlines, 1) << "only the cord between the two saved boxes";
    object *info = nullptr;
    ASSERT_EQ(dictionary_getdictionary((t_dictionary *)P, gensym("snippetinfo"), &info), 0);
    const char *text = nullptr;
    dictionary_getstring((t_dictionary *)info, gensym("name"), &text);
    EXPECT_STREQ(text, "Two Boxes");
    dictionary_getstring((t_dictionary *)info, gensym("objects"), &text);
    EXPECT_STREQ(text, "message, print");
    object_free(d);

    // The next save proposes the next number; it waits a second after this one.
    let_go();
    EXPECT_FALSE(strip().serving) << "closing frees the save";
    EXPECT_EQ(start("savesnippet"), nullptr) << "within a second of the dismissal";
    kivtest::run_for(1100);
    object *next = start("savesnippet");
    ASSERT_NE(next, nullptr);
    char expected[64];
    std::snprintf(expected, sizeof expected, "snippet-message%.3d", counter + 1);
    EXPECT_EQ(proposal(next), expected);
    // The window closes with the strip still editing: the save goes with it.
}

TEST_F(SnippetStrip, EscapeCancelsWritesNothingAndShowsNoLink)
{
    if (!kivtest::with_display())
        return;
    ASSERT_NO_FATAL_FAILURE(open());
    kivtest::run_for(1100);  // past any earlier dismissal
    ASSERT_NE(start("savesnippet"), nullptr);
    kivtest::run_for(100);
    type("Two Boxes");
    press("escape");
    EXPECT_EQ(title(), "Save cancelled");
    EXPECT_FALSE(strip().link);
    EXPECT_FALSE(fs::exists(user_snippets() / "Two Boxes.kivsnip"));
    let_go();
    EXPECT_FALSE(strip().visible);
    EXPECT_FALSE(strip().serving);

    // Saved with a count of 1: no link either.
    kivtest::run_for(1100);
    ASSERT_NE(start("savesnippet", 1), nullptr);
    kivtest::run_for(100);
    type("Two Boxes");
    press("return");
    EXPECT_EQ(title(), "Snippet saved!");
    EXPECT_FALSE(strip().link);
    EXPECT_TRUE(fs::exists(user_snippets() / "Two Boxes.kivsnip"));
}

// Beside the toolbar item of its command, the bottom on the frame's; kept
// inside a narrow frame; where it was for a command without an item.
TEST_F(SnippetStrip, SitsRightOfItsCommandsToolbarItemInsideTheFrame)
{
    if (!kivtest::with_display())
        return;
    ASSERT_NO_FATAL_FAILURE(open());
    kivtest::run_for(1100);
    double item[4] = {};
    ASSERT_EQ(favoritesave_itemprobe(view, "dup", item, 4), 4);
    ASSERT_NE(start("dup"), nullptr);
    kivtest::run_for(100);
    Strip st = strip();
    EXPECT_EQ(st.x, item[0] + item[2]);
    EXPECT_EQ(st.width, 310);
    EXPECT_EQ(st.height, item[3]);
    EXPECT_EQ(st.y + st.height, st.frameheight);

    // A narrow frame: the strip's 310 pixels end at its right edge.
    double width = item[0] + item[2] + 100;
    favoritesave_probe(view, "width", &width, 1);
    kivtest::run_for(200);
    st = strip();
    EXPECT_EQ(st.x + st.width, st.framewidth);
    press("escape");
    let_go();

    kivtest::run_for(1100);
    const Strip before = strip();
    ASSERT_NE(start("savesnippet"), nullptr);
    st = strip();
    EXPECT_EQ(st.x, before.x) << "no toolbar item: the strip stays";
    EXPECT_EQ(st.y, before.y);
    press("escape");
    let_go();
}
