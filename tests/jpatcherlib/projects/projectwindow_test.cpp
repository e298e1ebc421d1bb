// The project window (the test runs itself again under Xvfb): File > Save
// there writes the project's document and asks for no patcher's name (an
// answer waiting for a save dialog stays unused); Save As is off there. A
// new patcher added from a header's menu is made in the folder chosen, is
// an item, and opens at once, unlocked.

#include "kiv/attribute_access.h"
#include "kiv/docloader.h"
#include "kiv/jcommand.h"
#include "kiv/jdialog.h"
#include "kiv/jwind.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Walks the open windows from index 0 and returns the first whose owner has a "title" attribute
// equal to the given text. A null window, a window without an owner and an owner without that
// attribute are passed over; with no match the result is null, so the tests use it to ask whether
// a window is open at all.
t_jwind *window_titled(const char *title)
{
    for (long i = 0; i < jwind_getcount(); ++i)
        if (t_jwind *w = jwind_getat(i))
            if (object *owner = (object *)object_method(w, gensym("getowner")))
                if (symbol *t = object_attr_getsym(owner, gensym("title"));
                    t && std::string(t->name) == title)
                    return w;
    return nullptr;
}

// Runs a menu command by name: the name is looked up, turned into its id and processed for the
// given window. "open" is sent with a null window, "save" with the project's.
long menu(const char *command, void *window)
{
    return jmenu_process(jcommand_getid(jcommand_lookup(gensym(command))), window);
}

std::string text_of(const std::filesystem::path &p)
{
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ProjectWindow, SaveWritesTheProjectAndNeverAPatcher)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    dropload_flushqueue();
    {
        // The inner block ends the tree's life before kivapplication_free, so the folder goes away
        // while the application is still up.
        kivtest::TempTree tree;
        const auto document = tree.file("Song/Song.kivproj", "{\"name\":\"Song\"}");
        const short song = tree.id("Song");
        const t_fourcc json = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
        // The answer has to be waiting before the command runs, since Open takes its file from it.
        jdialog_answerprobe(0, "Song.kivproj", song, json);
        menu("open", nullptr);
        kivtest::run_for(200);
        t_jwind *window = window_titled("Song.kivproj");
        ASSERT_NE(window, nullptr);

        object *target = (object *)object_method(window, gensym("getassoc"));
        long handled = 0;
        EXPECT_EQ((long)(intptr_t)object_method(target, gensym("updatecommand"), gensym("saveas"),
                                                &handled),
                  0);

        // With the document gone from the disk, text found in it later can only come from Save.
        std::filesystem::remove(document);
        // This answer is bait: had Save asked for a file name, Untitled.kivpat would have been
        // written into Song.
        jdialog_answerprobe(0, "Untitled.kivpat", song, json);
        menu("save", window);
        kivtest::run_for(100);
        // The spaces around the colon tell the saved form from the text the test put there, which
        // had none.
        EXPECT_NE(text_of(document).find("\"name\" : \"Song\""), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(tree.root / "Song" / "Untitled.kivpat"));
        project_shutdown();
        kivtest::run_for(100);
    }
    kivapplication_free();
}

TEST(ProjectWindow, ANewPatcherFromTheHeaderMenuOpensUnlocked)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    dropload_flushqueue();
    {
        kivtest::TempTree tree;
        tree.file("Song/Song.kivproj", "{\"name\":\"Song\"}");
        const short song = tree.id("Song");
        const t_fourcc json = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
        jdialog_answerprobe(0, "Song.kivproj", song, json);
        menu("open", nullptr);
        kivtest::run_for(200);
        t_linklist *open = project_getopenprojects();
        ASSERT_TRUE(open && linklist_getsize(open) == 1);
        object *project = (object *)linklist_getindex(open, 0);

        // The header menu's second entry, "Add New File...", for Patchers.
        auto *patchers =
            (symbol *)object_method(project, gensym("getcategoryreference"), (void *)0);
        jdialog_answerprobe(0, "Tune.kivpat", song, json);
        // The entry index counts from 0, so 1 is the second entry. The file name it asks for is
        // the answer left just before.
        object_method(project, gensym("headercontextualmenuresult"), patchers, (void *)1);
        kivtest::run_for(200);
        EXPECT_TRUE(std::filesystem::exists(tree.root / "Song" / "Tune.kivpat"));
        EXPECT_NE(window_titled("Tune.kivpat"), nullptr);
        object *doc = project_openpatcheritem(project, "Tune.kivpat", 0);
        ASSERT_NE(doc, nullptr);
        object *view = jpatcher_get_firstview(doc);
        ASSERT_NE(view, nullptr);
        // A new patcher is there to be edited, so its first view has to report 0 for locked.
        EXPECT_EQ(object_attr_getlong(view, gensym("locked")), 0);
        project_shutdown();
        kivtest::run_for(100);
    }
    kivapplication_free();
}
