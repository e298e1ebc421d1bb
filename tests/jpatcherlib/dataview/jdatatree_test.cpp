// The data tree: items placed under items report their index, removing one
// frees its whole subtree, a root set before any view does nothing, and the
// sample box "jdatatreetest" fills only the folders that are opened. Its
// picture is written to jdatatree_sample.png beside this file by
// KIV_DATATREE_PICTURE=<path>.

#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/dictionary.h"
#include "kiv/jdatatree.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(DataTree, ItemsKnowTheirPlaceAndGoWithTheirSubtree)
{
    t_jdatatreeitem *root = jdatatreeitem_new(S("root"), nullptr);
    t_jdatatreeitem *a = jdatatreeitem_new(S("a"), nullptr);
    t_jdatatreeitem *b = jdatatreeitem_new(S("b"), nullptr);
    t_jdatatreeitem *c = jdatatreeitem_new(S("c"), nullptr);
    jdatatreeitem_addchild(root, a);
    jdatatreeitem_addchild(root, c);
    jdatatreeitem_addchild_atindex(root, b, 1);
    struct Case {
        t_jdatatreeitem *item;
        long index;
    };
    for (const Case &k : {Case{root, -1}, Case{a, 0}, Case{b, 1}, Case{c, 2}})
        EXPECT_EQ(jdatatreeitem_getindex(k.item), k.index) << jdatatreeitem_getname(k.item)->name;
    t_jdatatreeitem *grandchild = jdatatreeitem_new(S("g"), nullptr);
    jdatatreeitem_addchild(b, grandchild);
    kivtest::ConsoleCapture console;
    jdatatreeitem_removechild_atindex(root, 1);  // b and its child go
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"freeing jdatatreeitem (callback from Component)",
                                        "freeing jdatatreeitem (callback from Component)"}));
    EXPECT_EQ(jdatatreeitem_getnumchildren(root), 2);
    EXPECT_EQ(jdatatreeitem_getindex(c), 1);
    jdatatreeitem_removechild_atindex(root, 9);  // no such child: nothing
    EXPECT_EQ(jdatatreeitem_getnumchildren(root), 2);
    object_free(root);  // not in a tree: frees its tree item and with it a and c
}

TEST(DataTree, RootSetBeforeAnyViewDoesNothing)
{
    t_jdatatree *tree = jdatatree_new();
    t_jdatatreeitem *root = jdatatreeitem_new(S("root"), nullptr);
    jdatatree_setrootitem(tree, root);
    EXPECT_EQ(jdatatree_getrootitem(tree), nullptr);
    object_free(root);
    object_free(tree);
}

// A folder's items are made when it is opened, not before: showing the tree
// opens the root, so only its folder is read.
TEST(DataTree, SampleFillsOnlyOpenedFolders)
{
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    t_dictionary *d =
        dictionary_fromjson("{\"box\": {\"kivclass\": \"jdatatreetest\", \"patching_rect\": "
                            "[0, 0, 260, 300]}}");
    atom arg, rv{};
    atom_setobj(&arg, d);
    jpatcher_newobject(patcher, S("newobject"), 1, &arg, &rv);
    object_free(d);
    object *box = atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
    ASSERT_NE(box, nullptr);
    kivtest::TempTree dir;
    const char *keep = std::getenv("KIV_DATATREE_PICTURE");
    std::string out = keep && *keep ? keep : (dir.dir("pics") / "tree.png").string();
    kivtest::ConsoleCapture console;
    EXPECT_EQ(object_method(box, S("snapshot"), out.c_str(), (void *)260, (void *)300), nullptr);
    long opened = 0;
    for (const std::string &t : console.texts())
        opened += t.rfind("jdatatreetest: openclose callback for ", 0) == 0;
    EXPECT_EQ(opened, 1);
    EXPECT_GT(std::filesystem::file_size(out), 500u);
    object_free(patcher);
}

}  // namespace
