// The preferences whose accessors act otherwise in Kiv Runtime: each value
// set is the value read back and the value the program uses, and a value of
// the wrong shape changes nothing.

#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_sort.h"
#include "kiv/preferences.h"
#include "kiv/project.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "support/atoms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using kivtest::Fs;

namespace {

std::string text(const char *name)
{
    long n = 0;
    atom *av = nullptr;
    std::string out;
    if (preferences_getatoms(name, &n, &av) == 0)
        for (long i = 0; i < n; i++)
            out +=
                (i ? " " : "") + (av[i].type == ATOM_SYM ? std::string(atom_getsym(av + i)->name)
                                                         : std::to_string(atom_getfloat(av + i)));
    if (av)
        sysmem_freeptr(av);
    return out;
}

}  // namespace

TEST(RunOnlyPreferences, ValuesSetAreReadBackAndUsed)
{
    runonly_prefs_define();
    struct Case {
        const char *name;
        std::vector<atom> value;
        const char *expected;
    } cases[] = {
        {"gridsizedefault", Fs({15, 20}), "15.000000 20.000000"},
        {"gridsizedefault", Fs({7}), "15.000000 20.000000"},  // one number changes nothing
        {"default_fontsize", Fs({10.5}), "10.500000"},
        {"fixwidthratio", Fs({1.5}), "1.500000"},
        {"refreshrate", Fs({20}), "20.000000"},
        {"refreshrate", Fs({0}), "20.000000"},
    };
    for (Case &c : cases) {
        preferences_setatoms(c.name, (long)c.value.size(), c.value.data());
        EXPECT_EQ(text(c.name), c.expected) << c.name;
    }
    double x = 0, y = 0;
    jpatcher_getdefaultgridsize(&x, &y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(jgraphics_getrefreshrate(), 20);

    preferences_setsym("system_fontname", gensym("Lato Bold"));
    EXPECT_EQ(text("system_fontname"), "Lato Bold");
}

namespace {

std::string pathname(short folder)
{
    char full[KIV_PATH_MAX] = "";
    path_topathname(folder, "", full);
    std::string s = full;
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

}  // namespace

TEST(RunOnlyPreferences, TheProjectFoldersNamedAreWhereProjectsGo)
{
    runonly_prefs_define();
    kivtest::TempTree tree;
    for (const char *chosen : {"mine", "other", "dev"})
        tree.dir(chosen);
    tree.file("keep/Projects/old.kivproj", "{}");
    const std::string root = pathname(tree.id(""));
    struct Case {
        const char *name, *given, *expected;
    } cases[] = {
        // Any other folder holds the default one.
        {"defaultprojectsfolder", "/mine", "/mine/Projects"},
        // A folder of the default name is the default folder itself.
        {"defaultprojectsfolder", "/other/Kiv 6 Projects", "/other/Kiv 6 Projects"},
        {"defaultprojectsfolder", "/keep/Projects/", "/keep/Projects"},
        {"defaultk4tdevicesfolder", "/dev", "/dev/Kiv for Tarsk Devices"},
        {"defaultk4tdevicesfolder", "", "/dev/Kiv for Tarsk Devices"},  // changes nothing
    };
    for (const Case &c : cases) {
        const std::string given = *c.given ? root + c.given : "";
        preferences_setsym(c.name, gensym(given.c_str()));
        EXPECT_EQ(text(c.name), root + c.expected) << c.name << " " << c.given;
        if (!std::strcmp(c.name, "defaultprojectsfolder")) {
            // Made where the preference says when a project needs it.
            const short folder = project_get_defaultpath(nullptr);
            ASSERT_NE(folder, 0) << c.given;
            EXPECT_EQ(pathname(folder), root + c.expected);
        }
    }
    // The folders named before and left empty are gone; the one holding a
    // project stays.
    EXPECT_FALSE(std::filesystem::exists(tree.root / "mine" / "Projects"));
    EXPECT_FALSE(std::filesystem::exists(tree.root / "other" / "Kiv 6 Projects"));
    EXPECT_TRUE(std::filesystem::exists(tree.root / "keep" / "Projects" / "old.kivproj"));
}
