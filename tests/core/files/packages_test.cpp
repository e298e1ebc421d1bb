// Packages without package roots (the test tree has none): the information
// names the built-in packages, lists hold only the extra folder asked for,
// and nothing is added to the search path.

#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/projects.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Packages, BuiltinNamesWithoutAnyRoot)
{
    t_dictionary *info = packages_cloneinfo();
    ASSERT_NE(info, nullptr);
    for (const char *name : {"Kiv", "Velk", "Ravlen", "Kiv for Tarsk", "Morl"}) {
        object *one = nullptr;
        ASSERT_EQ(dictionary_getdictionary(info, gensym(name), &one), 0) << name;
        symbol *stored = nullptr;
        dictionary_getsym((t_dictionary *)one, gensym("name"), &stored);
        EXPECT_EQ(stored, gensym(name));
        EXPECT_FALSE(dictionary_hasentry((t_dictionary *)one, gensym("path")));
    }
    object_free(info);
    EXPECT_EQ(packages_getpackagepath("Kiv"), 0);
}

TEST(Packages, ListsHoldTheExtraFolderOnce)
{
    kivtest::TempTree tree;
    tree.dir("x");
    short extra = tree.id("x");
    t_linklist *list = packages_createsubpathlist("help", extra);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(linklist_getsize(list), 1);
    EXPECT_EQ((short)(intptr_t)linklist_getindex(list, 0), extra);
    object_free(list);
    t_linklist *paths = nullptr;
    t_dictionary *contents = nullptr;
    tree.file("x/a.json", "{}");
    tree.file("x/b.JSON", "{}");
    tree.file("x/noext", "");
    EXPECT_EQ(packages_getsubpathcontents("help", ".json", extra, &paths, &contents), 0);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(dictionary_getentrycount(contents), 1);  // the extension is matched exactly
    EXPECT_TRUE(dictionary_hasentry(contents, gensym("a")));
    object_free(contents);
    object_free(paths);
    const char **kinds = packages_getsubfoldernames();
    long n = 0;
    while (kinds[n])
        n++;
    EXPECT_EQ(n, 19);
    EXPECT_STREQ(kinds[0], "examples");
}

}  // namespace
