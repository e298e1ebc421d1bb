// Prototypes as the run-only program files them: each subfolder of a
// prototype folder is a class of its own, a class without prototypes is not
// kept, and only ".kivproto" files give dictionaries.

#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"
#include "kiv/templates.h"
#include "kiv/variant.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

using namespace kivtest;

// Only "osc" and "notes" are handed to prototype_findfiles, so finding "metro" below shows that
// the scan goes down into subfolders and files each one under its own folder name.
TEST(RunOnlyPrototypes, NestedFoldersAreClassesOfTheirOwn)
{
    kiv_setrunonly(1);
    TempTree tree;
    tree.file("osc/sine.kivproto", R"({"boxes": []})");
    tree.file("osc/old.kivpat", R"({"patcher": {}})");
    tree.file("osc/metro/fast.kivproto", R"({"boxes": []})");
    tree.file("notes/readme.md", "nothing here\n");
    prototype_findfiles(gensym("osc"), tree.id("osc"));
    prototype_findfiles(gensym("notes"), tree.id("notes"));

    char file[KIV_PATH_MAX] = "";
    short folder = 0;
    struct Case {
        const char *cls, *proto;
        long expected;
        const char *file;
    } cases[] = {
        {"metro", "fast", 0, "fast.kivproto"},
        {"osc", "sine", 0, "sine.kivproto"},
        {"osc", "fast", -1, ""},  // filed under "metro", not its parent's class
        {"notes", nullptr, -1, ""},
    };
    for (const Case &c : cases) {
        // Emptied each round, because a failed lookup is expected to leave "" here; otherwise the
        // "osc"/"fast" case would still hold "sine.kivproto" from the round before.
        file[0] = 0;
        EXPECT_EQ(
            prototype_pathlookup(gensym(c.cls), c.proto ? gensym(c.proto) : nullptr, file, &folder),
            c.expected)
            << c.cls;
        EXPECT_STREQ(file, c.file) << c.cls;
    }
    // With no prototype and no file buffer the lookup still answers for the class and gives its
    // folder, here the nested one and not "osc".
    EXPECT_EQ(prototype_pathlookup(gensym("metro"), nullptr, nullptr, &folder), 0);
    EXPECT_EQ(folder, tree.id("osc/metro"));

    // A non-null start value, so the null seen after the failed call must have been written by
    // that call.
    t_dictionary *d = (t_dictionary *)1;
    EXPECT_EQ(prototype_getdictionary(gensym("osc"), gensym("old"), &d), -1);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(prototype_getdictionary(gensym("osc"), gensym("sine"), &d), 0);
    ASSERT_NE(d, nullptr);
    object_free(d);
    kiv_setrunonly(0);
}

TEST(RunOnlyPrototypes, ARecordNamesThePrototypeWithoutItsSuffix)
{
    // Only the last suffix comes off, so "two.dots.kivproto" gives "two.dots". A name that is
    // nothing but a suffix stays whole, since cutting it would leave an empty name.
    struct Case {
        const char *file, *name;
    } cases[] =
        {
            {"sine.kivproto", "sine"},      {"old.kivpat", "old"},
            {"notes.txt", "notes"},         {"two.dots.kivproto", "two.dots"},
            {"picture.png", "picture.png"},  // no prototype suffix: the name is the file's
            {".kivproto", ".kivproto"},
        };
    for (const Case &c : cases) {
        object *rec = protorec_new(gensym(c.file), 7);
        ASSERT_NE(rec, nullptr) << c.file;
        EXPECT_STREQ(protorec_getname(rec)->name, c.name) << c.file;
        EXPECT_EQ(protorec_getfile(rec), gensym(c.file));
        EXPECT_EQ(protorec_getpath(rec), 7);
        object_free(rec);
    }
    // An empty file name makes no record, and a null record has a null name.
    EXPECT_EQ(protorec_new(gensym(""), 7), nullptr);
    EXPECT_EQ(protorec_getname(nullptr), nullptr);
}
