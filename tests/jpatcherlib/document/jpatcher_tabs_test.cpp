// Tabs: subpatchers shown as tabs of their host are ordered by where their
// boxes stand and re-sorted when a box moves; the host's own ("root") tab
// comes first when shown; removing the last subpatcher tab removes the
// host's own tab and list.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jpatcher_services.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

const char *kHost = R"({"patcher": {"title": "host", "boxes": [
  {"box": {"kivclass": "kivtest.holder", "id": "obj-1", "patching_rect": [200, 10, 20, 20],
    "patcher": {"title": "right"}}},
  {"box": {"kivclass": "kivtest.holder", "id": "obj-2", "patching_rect": [50, 10, 20, 20],
    "patcher": {}}}
]}})";

object *sub(object *host, const char *id)
{
    long index = 0;
    return object_subpatcher(jbox_get_object(jpatcher_getboxfromid(host, gensym(id))), &index,
                             nullptr);
}

std::vector<std::string> tab_names(object *host)
{
    long n = 0;
    object **records = nullptr;
    jpatcher_gettabs(host, &n, &records);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(patchertabimpl_gettabname(records[i])->name);
    if (records)
        sysmem_freeptr(records);
    return out;
}

}  // namespace

TEST(PatcherTabs, TabsFollowTheirBoxesAndTheRootTabComesFirst)
{
    register_test_boxes();
    object *host = load_document(kHost, false);
    ASSERT_NE(host, nullptr);
    object *right = sub(host, "obj-1"), *left = sub(host, "obj-2");
    ASSERT_NE(right, nullptr);
    jpatcher_set_showrootpatcherontab(host, 0);
    jpatcher_setshowontab(right, 1);
    EXPECT_EQ(jpatcher_getshowontab(right), 1);
    jpatcher_setshowontab(left, 1);
    EXPECT_EQ(tab_names(host), (std::vector<std::string>{"unnamed", "right"}));
    EXPECT_TRUE(jpatcher_showontab_disabled(host));

    // Moving a box re-sorts the tabs.
    atom moved[4];
    atom_setfloat(moved, 300);
    atom_setfloat(moved + 1, 10);
    atom_setfloat(moved + 2, 20);
    atom_setfloat(moved + 3, 20);
    object_attr_setvalueof(jpatcher_getboxfromid(host, gensym("obj-2")), gensym("patching_rect"), 4,
                           moved);
    EXPECT_EQ(tab_names(host), (std::vector<std::string>{"right", "unnamed"}));

    object_attr_setlong(host, gensym("showrootpatcherontab"), 1);
    EXPECT_EQ(object_attr_getlong(host, gensym("showrootpatcherontab")), 1);
    EXPECT_EQ(tab_names(host), (std::vector<std::string>{"host (root)", "right", "unnamed"}));

    jpatcher_setshowontab(left, 0);
    jpatcher_setshowontab(right, 0);
    EXPECT_TRUE(tab_names(host).empty());
    EXPECT_TRUE(jpatcher_showontab_disabled(host));
    // Shown again, the root tab is made anew.
    jpatcher_setshowontab(right, 1);
    EXPECT_EQ(tab_names(host), (std::vector<std::string>{"host (root)", "right"}));
    object_free(host);
}
