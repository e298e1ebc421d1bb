// The Extras and preference-editor menus as tables: only patchers, without
// their extension, subfolders as submenus; editors with "..." and without
// the audio status patcher.

#include "kiv/filemenus.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks a menu table through its getter, whose entries count from 1, and leaves out those the
// getter refuses. An entry in a submenu becomes "sub/label", as in "More/Tools", and one at the
// top level is its label alone, so a whole menu compares as one list.
std::vector<std::string> labels(long (*get)(long, symbol **, symbol **, symbol **, short *),
                                long count)
{
    std::vector<std::string> out;
    for (long i = 1; i <= count; i++) {
        symbol *label = nullptr, *sub = nullptr;
        if (get(i, &label, &sub, nullptr, nullptr) == 0)
            out.push_back(*sub->name ? std::string(sub->name) + "/" + label->name : label->name);
    }
    return out;
}

}  // namespace

TEST(FileMenus, ExtrasListPatchersWithoutTheirExtensionAndEditorsEndInDots)
{
    kivtest::TempTree tree;
    tree.file("lib/extras/Overview.kivpat", "{}");
    tree.file("lib/extras/readme.txt");
    tree.file("lib/extras/More/Tools.kivpat", "{}");
    tree.file("lib/preference-editors/Colors.kivpat", "{}");
    tree.file("lib/preference-editors/Audio Status.kivpat", "{}");
    // The menus look for their folders on the search path, so lib has to be added before either
    // table is built.
    path_addpath(tree.id("lib"), 1, 0);

    long count = extras_enumerate(nullptr, nullptr);
    // Two entries from three files: readme.txt is no patcher and is left out.
    EXPECT_EQ(labels(extras_getentry, count), (std::vector<std::string>{"More/Tools", "Overview"}));
    symbol *file = nullptr;
    short path = 0;
    // Entry 2 is "Overview". The label drops the extension, but the file symbol keeps it, since it
    // has to name the file in the returned folder.
    ASSERT_EQ(extras_getentry(2, nullptr, nullptr, &file, &path), 0);
    EXPECT_STREQ(file->name, "Overview.kivpat");
    EXPECT_EQ(path, tree.id("lib/extras"));
    EXPECT_NE(extras_getentry(3, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_NE(extras_fromcmd(0), 0);
    EXPECT_NE(extras_fromname("nothing.kivpat"), 0);

    count = prefeditors_enumerate(nullptr, nullptr);
    EXPECT_EQ(labels(prefeditors_getentry, count), (std::vector<std::string>{"Colors..."}));
}
