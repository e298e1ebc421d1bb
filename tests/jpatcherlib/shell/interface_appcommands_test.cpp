// The receiver's application commands that the shell carries out: each
// answers instead of saying it is missing; "exportimage" names what it
// lacks and writes the picture of a named patcher's view (over a picture
// only, never through a link); "snaptogrid" is
// published and checked in the menus; the recent-files menu names its files
// and finds each entry again by its item.

#include "jpatcherlib/patcher_support.h"
#include "support/atoms.h"
#include "support/console_capture.h"
#include "support/file_text.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/filedialog.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/recent.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// The receiver is found through its symbol on each call, so no pointer to it is kept between
// tests.
object *kiv() { return gensym("kiv")->thing; }

void send(const char *selector, std::vector<atom> args)
{
    // The result is dropped, so a test sees the effect of a command in the console, on disk or in
    // the menus. The arguments come by value because the call takes a pointer to atoms that are
    // not const.
    object_method_typed(kiv(), gensym(selector), (long)args.size(), args.data(), nullptr);
}

TEST(AppCommands, AnswerInsteadOfSayingTheyAreMissing)
{
    struct Case {
        const char *selector;
        std::vector<atom> args;
    };
    // The arguments name documents, ids and paths that should not exist, so the commands have
    // nothing to open. Other console lines are allowed; just the one that calls a command
    // unavailable fails the case.
    const Case typed[] = {
        {"refresh", {}},
        {"tinge", {Sy("no-such-document"), Sy("box")}},
        {"showtinge", {Sy("no-such-document"), Sy("box")}},
        {"exportimage", {}},
        {"snaptogrid", {L(0)}},
        {"openastext", {}},
        {"openrecent", {Sy("x"), L(987654), L(0)}},
        {"recentbyname", {Sy("/nowhere/x.kivpat")}},
        {"openrecentproject", {Sy("x"), L(987654), L(0)}},
        {"recentprojectbyname", {Sy("/nowhere/x.kivproj")}},
    };
    // Dialogs answer "cancelled" at once.
    const long suppressed = dialog_getsuppress();
    // Set before the first command, since one that opened a dialog would wait for a user. The old
    // value is put back after the loop, which is reached even when a case fails because the checks
    // inside do not return.
    dialog_setsuppress(1);
    for (const Case &c : typed) {
        SCOPED_TRACE(c.selector);
        // A new capture for each command ties a line to the selector that caused it.
        ConsoleCapture console;
        send(c.selector, c.args);
        for (const std::string &line : console.texts())
            EXPECT_EQ(line.find("not available in this build"), std::string::npos) << line;
    }
    dialog_setsuppress(suppressed);
    t_jmenu *file = jmenu_lookup(gensym("file"));
    t_jcommand *recent = jcommand_lookup(gensym("openrecent"));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(recent, nullptr) << "the File menu's recent files choose \"openrecent\"";
    for (const char *menu :
         {"listrecent", "listrecentprojects", "listcolors", "listfonts", "listskinfiles"}) {
        SCOPED_TRACE(menu);
        ConsoleCapture console;
        object_method(kiv(), gensym(menu), file, recent);
        // Stricter than the loop above: building a menu must print nothing at all.
        EXPECT_EQ(console.texts(), std::vector<std::string>{});
    }
    // The colour menu is 17 untitled items, made afresh each time.
    object_method(kiv(), gensym("listcolors"), file, recent);
    long slot = 0;
    t_jmenuitem **items = nullptr;
    // The loop above has already filled this menu with colours once, so items added to the old
    // ones would give more than 17.
    EXPECT_EQ(jmenu_getenumslot(file, 0, &slot, &items), 17);
    // Fills the File menu with recent files again, since the colours took their place.
    object_method(kiv(), gensym("listrecent"), file, recent);
}

// The template menu is the kernel's: it lists the user's template files.
TEST(AppCommands, TemplateMenuListsTheUsersTemplates)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::path(getenv("XDG_DATA_HOME")) / "Orvane" / "Kiv 7" / "Packages" / "Kiv" / "templates";
    // Remembered so that the clean-up removes the folder only if this test made it, and otherwise
    // just the one file.
    const bool existed = fs::exists(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "appcommands-template.kivpat") << R"({"patcher": {"boxes": []}})";
    t_jmenu *file = jmenu_lookup(gensym("file"));
    t_jcommand *recent = jcommand_lookup(gensym("openrecent"));
    // The number of templates comes back as a pointer-sized result. The file must still be there
    // at this point; it is removed right after.
    const long listed = (long)(intptr_t)object_method(kiv(), gensym("listtemplates"), file, recent);
    fs::remove(folder / "appcommands-template.kivpat");
    if (!existed)
        fs::remove_all(folder);
    // At least one, because the folder may hold other templates too.
    EXPECT_GE(listed, 1);
}

TEST(AppCommands, ExportImageNamesWhatIsMissingAndWritesTheView)
{
    register_test_boxes();
    object *patcher = load_document(node_document({{"obj-1", 20, 20}, {"obj-2", 60, 90}}, {}));
    ASSERT_NE(patcher, nullptr);
    object *notpatcher = (object *)object_new(gensym("nobox"), gensym("dictionary"));
    // exportimage finds its patcher through the object bound to the name. The second name is bound
    // to a dictionary, to show that being bound is not enough.
    gensym("export-doc")->thing = patcher;
    gensym("export-other")->thing = notpatcher;
    struct Case {
        std::vector<atom> args;
        const char *line;
    };
    // The cases go from no argument to a patcher that lacks just a view. The number 3 is not a
    // name, so its message ends after "with ".
    const Case cases[] = {
        {{}, "exportimage: missing arguments"},
        {{Sy("export-unbound")}, "exportimage: no patcher associated with export-unbound"},
        {{Sy("export-other")}, "exportimage: no patcher associated with export-other"},
        {{L(3)}, "exportimage: no patcher associated with "},
        {{Sy("export-doc")}, "exportimage: no patcherview for patcher"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ConsoleCapture console;
        send("exportimage", c.args);
        EXPECT_TRUE(console.contains(c.line));
    }
    // The view is made after the loop, because the last case there needs a patcher without one.
    object *view = (object *)object_method(patcher, gensym("getboxview"));
    ASSERT_NE(view, nullptr);
    TempTree dir;
    const std::string png = dir.dir("out") / "picture.png";
    {
        ConsoleCapture console;
        // The file, a dpi, and a canvas rectangle, each read only when present.
        send("exportimage", {Sy("export-doc"), Sy(png.c_str()), L(72), F(0), F(0), F(200), F(150)});
        EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    }
    ASSERT_TRUE(std::filesystem::exists(png));
    std::ifstream in(png, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A PNG file starts with a byte that is not text, followed by the letters "PNG", hence the
    // skip of one.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // The name comes in a message: a picture replaces only a picture, never
    // through a link.
    const std::string folder = std::filesystem::weakly_canonical(dir.dir("out")).string();
    // The link's target does not exist: if the link were followed, elsewhere.png would appear,
    // which is checked below.
    std::filesystem::create_symlink(folder + "/elsewhere.png", folder + "/link.png");
    // The extension is right and the content is not, so a check of the name alone would let the
    // notes be overwritten.
    std::ofstream(folder + "/notes.png") << "my notes\n";
    const struct {
        const char *name, *line;
    } refused[] = {
        {"link.png", ": not written: the name is a link"},
        {"notes.png", ": not replaced: the file there is not a PNG picture file"},
    };
    for (const auto &r : refused) {
        ConsoleCapture console;
        const std::string name = folder + "/" + r.name;
        send("exportimage", {Sy("export-doc"), Sy(name.c_str())});
        EXPECT_TRUE(console.contains(name + r.line)) << ::testing::PrintToString(console.texts());
    }
    // The message alone is not enough: a refusal must also leave the disk as it was.
    EXPECT_FALSE(std::filesystem::exists(folder + "/elsewhere.png"));
    EXPECT_EQ(kivtest::read_text(folder + "/notes.png"), "my notes\n");
    {
        // The file from the first export is a real picture, so it may be replaced. This call also
        // leaves out the dpi and the rectangle.
        ConsoleCapture console;
        send("exportimage", {Sy("export-doc"), Sy(png.c_str())});
        EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    }
    // The symbols outlive the objects, so they are unbound first; a later lookup by name would
    // otherwise reach freed memory. The view is then freed before the patcher it shows.
    gensym("export-doc")->thing = nullptr;
    gensym("export-other")->thing = nullptr;
    object_free(view);
    object_free(patcher);
    object_free(notpatcher);
}

TEST(AppCommands, SnapToGridIsPublishedAndChecked)
{
    // This symbol holds the address of a plain long and not an object, hence the cast. Reading
    // through the pointer shows the value after each command.
    auto *value = (long *)(void *)gensym("g_kiv_snaptogrid")->thing;
    ASSERT_NE(value, nullptr);
    // The repeated 1 tells setting from toggling: a toggle would turn the second 1 into 0.
    for (long on : {1L, 1L, 0L}) {
        send("snaptogrid", {L(on)});
        EXPECT_EQ(*value, on);
        long state = -1;
        // The menu state is compared only when the call reports success; the published value is
        // checked either way.
        if (jmenu_command_getstate(gensym("snaptogrid"), &state) == 0) {
            EXPECT_EQ(state, on);
        }
    }
}

TEST(AppCommands, RecentFilesMenuNamesEachFileAndFindsItAgainByItsItem)
{
    TempTree dir;
    const std::filesystem::path file = dir.dir("docs") / "recent-one.kivpat";
    std::ofstream(file) << "{ \"patcher\": { \"boxes\": [], \"lines\": [] } }";
    short folder = 0;
    char name[KIV_PATH_MAX] = "";
    // The full path is split into a folder id and a file name, the form in which recent_add takes
    // it and the entry is compared at the end.
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
    ASSERT_EQ(recent_add(name, folder, FOUR_CHAR_CODE('J', 'S', 'O', 'N')), 0);
    t_jmenu *menu = jmenu_lookup(gensym("file"));
    t_jcommand *command = jcommand_lookup(gensym("openrecent"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(command, nullptr);
    // Comes after recent_add, because the menu is filled from the list as it stands at this call.
    object_method(kiv(), gensym("listrecent"), menu, command);
    long slot = 0;
    t_jmenuitem **items = nullptr;
    const long n = jmenu_getenumslot(menu, 0, &slot, &items);
    t_jmenuitem *ours = nullptr;
    for (long i = 0; i < n; i++)
        if (std::string(jmenuitem_gettext(items[i])->name) == "recent-one.kivpat")
            ours = items[i];
    ASSERT_NE(ours, nullptr) << "the item is named by the file name";
    // The way back goes by the item's id and not its text. Name and folder are then both compared,
    // since files in different folders can share a name.
    t_recentitem *entry = recent_fromcmd(jmenuitem_getid(ours));
    ASSERT_NE(entry, nullptr) << "the entry keeps its item's id";
    EXPECT_STREQ(entry->name->name, "recent-one.kivpat");
    EXPECT_EQ(entry->path, folder);
}

}  // namespace
