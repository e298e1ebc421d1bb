// The run-only program's patcher document where it differs from the main
// program's: "statusbarvisible" kept to its three values, and a context
// menu offering only "Open Original".

#include "jpatcherlib/patcher_support.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/runonly.h"
#include "kiv/searchpath.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Runs the base fixture's whole life, from SetUp to TearDown, in run-only mode. The mode is a
// program-wide switch, so it is turned off last; left on, it would carry over into later tests of
// the same process.
class RunOnlyPatcher : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        kiv_setrunonly(1);
        OnePatcherTest::SetUp();
        runonly_patcher_init();
    }
    void TearDown() override
    {
        OnePatcherTest::TearDown();
        kiv_setrunonly(0);
    }

    // Asks an object for its context menu and returns the item texts. The reply is an array of
    // strings that the caller owns, so each text is copied before it is freed, and the array
    // itself goes last. An object that offers nothing gives an empty vector.
    std::vector<std::string> menu(object *p)
    {
        long count = 0;
        char **texts = nullptr;
        object_method(p, gensym("contextmenu"), &count, &texts);
        std::vector<std::string> out;
        for (long i = 0; i < count; i++) {
            out.push_back(texts[i]);
            sysmem_freeptr(texts[i]);
        }
        sysmem_freeptr(texts);
        return out;
    }
};

TEST_F(RunOnlyPatcher, StatusbarvisibleKeepsOnlyItsThreeValues)
{
    // A value outside 0 to 2 becomes 0 and not the nearest valid one: 5 is stored as 0, not 2.
    const struct {
        long given, stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 0}, {-1, 0}};
    for (const auto &c : cases) {
        object_attr_setlong(patcher, gensym("statusbarvisible"), c.given);
        EXPECT_EQ(object_attr_getlong(patcher, gensym("statusbarvisible")), c.stored) << c.given;
    }
    // The patcher was made in run-only mode, yet it now keeps 5, so the mode is looked at when the
    // value is set and not when the patcher is created.
    kiv_setrunonly(0);
    object_attr_setlong(patcher, gensym("statusbarvisible"), 5);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("statusbarvisible")), 5)
        << "the main program's patcher keeps what it is given";
}

TEST_F(RunOnlyPatcher, TheContextMenuOffersOnlyOpenOriginal)
{
    EXPECT_TRUE(menu(patcher).empty()) << "a top-level patcher offers nothing";

    // An abstraction in a box offers its original, as in the main program.
    TempTree tree;
    tree.file("lib/voicey.kivpat", R"({"patcher": {"boxes": []}})");
    // The folder joins the search path before the box is made, because the box names the
    // abstraction only as "voicey", without folder or suffix.
    path_addsearchpath(tree.id("lib"), 0);
    object *box = newobject_sprintf(patcher, "@kivclass newobj @text voicey");
    ASSERT_NE(box, nullptr);
    object *abstraction = jbox_get_object(box);
    ASSERT_NE(abstraction, nullptr);
    const std::vector<std::string> items = menu(abstraction);
    ASSERT_EQ(items.size(), 1u);
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the item unchecked.
    EXPECT_EQ(items[0].rfind("Open Original \"", 0), 0u) << items[0];
}

}  // namespace
