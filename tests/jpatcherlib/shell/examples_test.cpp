// The Examples menu: which files and folders it lists, and the tree of
// submenus it builds from the program's own examples and the Examples folder
// of the shared user-data folder.

#include "kiv/fileops.h"
#include "kiv/interface.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/symbol.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// The names the program's own examples show under: the patchers of the
// source's examples folder, which the build copies beside the program.
std::set<std::string> programExamples()
{
    // A set drops the order in which the directory is read, which the standard library leaves
    // open, so the result can be compared whole with the names taken from a menu.
    std::set<std::string> out;
    // The iterator does not go into subfolders, and it throws when the folder is missing, so a
    // wrong path cannot pass for a folder without examples.
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(KIV_TEST_DATA) + "/../../examples"))
        if (entry.path().extension() == ".kivpat")
            out.insert(entry.path().stem().string());
    return out;
}

TEST(Examples, FilterKeepsPatchersAndLeavesOutLibFolders)
{
    const t_fourcc folder = FOUR_CHAR_CODE('f', 'o', 'l', 'd');
    const t_fourcc json = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
    struct Case {
        t_fourcc type;
        const char *name;
        // 1 leaves the entry out and 0 keeps it. A folder is refused by its whole name, so
        // "library" stays although it starts with "lib"; a file needs a real extension, so a bare
        // "kivpat" is refused.
        long refused;
    } cases[] = {
        {folder, "lib", 1},     {folder, "Synthesis", 0}, {folder, "library", 0},
        {json, "a.kivpat", 0},  {json, "b.kivhelp", 0},   {json, "c.akvd", 0},
        {json, "notes.txt", 1}, {json, "kivpat", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(examples_filter(c.type, c.name), c.refused) << c.name;
}

TEST(Examples, MenuMirrorsTheFolderWithoutExtensionsOrLib)
{
    // The folders must be on disk before the first examples_enumerate of the process, hence a
    // process of its own in which no other test has listed the examples.
    kivtest::in_fresh_process([] {
        std::filesystem::path examples =
            std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Orvane" / "Kiv 7" / "Examples";
        std::filesystem::create_directories(examples / "lib");
        std::filesystem::create_directories(examples / "Sub");
        std::ofstream(examples / "a.kivpat") << "{}";
        std::ofstream(examples / "notes.txt") << "text";
        // Were "lib" listed after all, it would turn up in top, and "helper" in inside.
        std::ofstream(examples / "lib" / "helper.kivpat") << "{}";
        std::ofstream(examples / "Sub" / "b.kivhelp") << "{}";

        t_jcommand *command = jcommand_lookup(gensym("example"));
        t_jmenu *help = jmenu_lookup(gensym("help"));
        ASSERT_NE(command, nullptr);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(examples_enumerate(help, command), 0);
        long slot = 0;
        t_jmenuitem **items = nullptr;
        // The call gives the number of items and points items at them. The loop below passes a
        // separate pointer for submenus, so this array stays in reach while they are read.
        long n = jmenu_getenumslot(help, 0, &slot, &items);
        std::set<std::string> top, inside;
        for (long i = 0; i < n; ++i) {
            top.insert(jmenuitem_gettext(items[i])->name);
            if (t_jmenu *sub = jmenuitem_getsubmenu(items[i])) {
                t_jmenuitem **subitems = nullptr;
                long m = jmenu_getenumslot(sub, 0, &slot, &subitems);
                for (long k = 0; k < m; ++k)
                    inside.insert(jmenuitem_gettext(subitems[k])->name);
            }
        }
        std::set<std::string> expected = programExamples();
        // With no examples of the program's own, the comparison below would show nothing about
        // mixing the two sources.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.count("quit"), 0u) << "the quitting patcher is no example";
        expected.insert({"a", "Sub"});
        EXPECT_EQ(top, expected);
        // The names come from every submenu together, so this also shows that no other submenu
        // added an entry.
        EXPECT_EQ(inside, std::set<std::string>{"b"});
        EXPECT_EQ(examples_openbyname("no-such.kivpat"), -1);

        // Enumerating again rebuilds the same entries, nothing twice.
        EXPECT_EQ(examples_enumerate(help, command), 0);
        // The count is compared because a set would hide a repeated name: entries appended by the
        // second call would give twice expected.size().
        EXPECT_EQ(jmenu_getenumslot(help, 0, &slot, &items), (long)expected.size());
    });
}

// The user's folder is looked up once: one made later shows at the next start.
TEST(Examples, WithoutTheUserFolderOnlyTheProgramsOwnAreListed)
{
    kivtest::in_fresh_process([] {
        t_jcommand *command = jcommand_lookup(gensym("example"));
        t_jmenu *help = jmenu_lookup(gensym("help"));
        ASSERT_NE(command, nullptr);
        // This first listing settles that there is no user folder, so it has to come before the
        // folder is made.
        EXPECT_EQ(examples_enumerate(help, command), 0);
        std::filesystem::create_directories(std::filesystem::path(std::getenv("XDG_DATA_HOME")) /
                                            "Orvane" / "Kiv 7" / "Examples");
        std::ofstream(std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Orvane" / "Kiv 7" /
                      "Examples" / "a.kivpat")
            << "{}";
        // Now a.kivpat exists, and a second lookup would raise the count below by one.
        EXPECT_EQ(examples_enumerate(help, command), 0);
        long slot = 0;
        t_jmenuitem **items = nullptr;
        EXPECT_EQ(jmenu_getenumslot(help, 0, &slot, &items), (long)programExamples().size());
    });
}

}  // namespace
