// The patcher view as an object, without a window: what its attributes and
// messages answer when there is nothing to answer with ("getholder",
// "editbox"), a "locked" value it takes and ignores, the "free" notification
// that ends it and tells its clients, a presentation view that selects only
// the boxes in the presentation, and box layers it does not have.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jboxlayer.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/view/headless_view.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Hears what the objects it is attached to tell their clients.
struct Client {
    object ob;
};
std::vector<std::pair<std::string, object *>> g_heard;

void *client_notify(Client *, symbol *, symbol *msg, void *sender, void *)
{
    g_heard.emplace_back(msg->name, (object *)sender);
    return nullptr;
}

object *new_client()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("kivtest.viewobjclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(c, kivtest::as_method(client_notify), "notify", ATOM_CANT, 0);
        class_register(S("nobox"), c);
    }
    return (object *)object_alloc(c);
}

bool heard(const char *msg, object *from)
{
    return std::count(g_heard.begin(), g_heard.end(), std::make_pair(std::string(msg), from)) > 0;
}

// obj-1 is in the presentation, obj-2 only in the patching layout.
const char *kPresented =
    R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "print a", "presentation": 1,
            "patching_rect": [20.0, 30.0, 80.0, 22.0], "presentation_rect": [10.0, 10.0, 80.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "print b", "patching_rect": [120.0, 100.0, 60.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})";

class PatcherViewObjectTest : public kivtest::HeadlessViewTest
{
};

TEST_F(PatcherViewObjectTest, AViewWithoutWindowOrEditAnswersNull)
{
    open(kivtest::kTwoPrintBoxes);
    // "getholder" writes its answer, null included, where it is asked to.
    object *holder = view;
    object_method(view, S("getholder"), &holder);
    EXPECT_EQ(holder, nullptr);

    // Nothing being edited: "editbox" holds no value at all.
    long n = 5;
    atom *v = nullptr;
    ASSERT_EQ(object_attr_getvalueof(view, S("editbox"), &n, &v), 0);
    EXPECT_TRUE(n == 0 || (n == 1 && atom_getobj(v) == nullptr)) << n;
    if (v)
        sysmem_freeptr(v);
}

TEST_F(PatcherViewObjectTest, LockedIsTakenAtCreationAndSettingItChangesNothing)
{
    open(kivtest::kTwoPrintBoxes);
    EXPECT_EQ(patcherview_get_locked(view), 0);
    EXPECT_EQ(object_attr_setlong(view, S("locked"), 1), 0);
    EXPECT_EQ(patcherview_get_locked(view), 0);
    EXPECT_EQ(object_attr_setvalueof(view, S("locked"), 0, nullptr), -1);
    // The lock command is the way a view changes its lock.
    object_method(view, S("lock"));
    EXPECT_EQ(patcherview_get_locked(view), 1);
    EXPECT_EQ(object_attr_setlong(view, S("locked"), 0), 0);
    EXPECT_EQ(patcherview_get_locked(view), 1);
}

TEST_F(PatcherViewObjectTest, TheFreeNotificationFreesTheViewAndTellsItsClients)
{
    open(kivtest::kTwoPrintBoxes);
    object *client = new_client();
    object_attach_byptr(client, view);
    g_heard.clear();
    atom a[2];
    atom_setsym(a, S("free"));
    atom_setobj(a + 1, patcher);
    object_method_typed(view, S("patchernotify"), 2, a, nullptr);
    EXPECT_TRUE(heard("willfree", view));
    EXPECT_TRUE(heard("free", view));
    EXPECT_EQ(jpatcher_get_firstview(patcher), nullptr);
    views.clear();  // already gone
    object_free(client);
}

TEST_F(PatcherViewObjectTest, APresentationViewSelectsOnlyBoxesInThePresentation)
{
    open(kPresented);
    object *shown = box("obj-1"), *unshown = box("obj-2");
    // Selected while patching: the switch drops what the presentation lacks.
    atom sel[2];
    atom_setobj(sel, shown);
    atom_setobj(sel + 1, unshown);
    ASSERT_EQ(object_attr_setvalueof(view, S("selectedboxes"), 2, sel), 0);
    atom line;
    atom_setobj(&line, jpatcher_get_firstline(patcher));
    object_attr_setvalueof(view, S("selectedlines"), 1, &line);
    ASSERT_EQ(kivtest::view_selectedboxes(view).size(), 2u);
    object_attr_setlong(view, S("presentation"), 1);
    EXPECT_EQ(kivtest::view_selectedboxes(view), std::vector<object *>{shown});
    long n = 0;
    atom *lines = nullptr;
    object_attr_getvalueof(view, S("selectedlines"), &n, &lines);
    EXPECT_EQ(n, 0);
    if (lines)
        sysmem_freeptr(lines);

    // Asked for both, a presentation view takes only the one it shows.
    ASSERT_EQ(object_attr_setvalueof(view, S("selectedboxes"), 0, nullptr), 0);
    ASSERT_EQ(object_attr_setvalueof(view, S("selectedboxes"), 2, sel), 0);
    EXPECT_EQ(kivtest::view_selectedboxes(view), std::vector<object *>{shown});
    object_attr_setlong(view, S("presentation"), 0);
    ASSERT_EQ(object_attr_setvalueof(view, S("selectedboxes"), 2, sel), 0);
    EXPECT_EQ(kivtest::view_selectedboxes(view).size(), 2u);
}

TEST_F(PatcherViewObjectTest, AGridSizeOfNothingDrawsNoGrid)
{
    open(R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "gridsize": [0.0, 0.0],)"
         R"( "locked": 0, "boxes": []}})");
    for (long lines : {0, 1}) {
        object_attr_setlong(view, S("grid"), lines);
        double out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        ASSERT_EQ(patcherview_probe(view, "gridbrush", nullptr, out, 8), 7);
        EXPECT_EQ(out[4], 0) << "cell width, grid " << lines;
        EXPECT_EQ(out[5], 0) << "cell height, grid " << lines;
        EXPECT_EQ(out[6], 0) << "no brush was ever made";
    }
}

// Set on an open patcher, a grid of 0 by 0 takes the grid away; steps that
// would snap to nothing are refused and the grid stays.
TEST_F(PatcherViewObjectTest, SettingTheGridSizeToNothingRemovesTheGrid)
{
    open(R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0, "boxes": []}})");
    object_attr_setlong(view, S("grid"), 1);
    struct Case {
        double x, y, want;
    };
    const Case cases[] = {{-5, -5, 15}, {0.5, 0.5, 15}, {0, 0, 0}, {20, 20, 20}};
    for (const Case &c : cases) {
        atom a[2];
        atom_setfloat(a, c.x);
        atom_setfloat(a + 1, c.y);
        EXPECT_EQ(object_attr_setvalueof(patcher, S("gridsize"), 2, a), 0);
        double out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        ASSERT_EQ(patcherview_probe(view, "gridbrush", nullptr, out, 8), 7);
        EXPECT_EQ(out[4], c.want) << "cell width after " << c.x;
        EXPECT_EQ(out[5], c.want) << "cell height after " << c.y;
    }
}

TEST_F(PatcherViewObjectTest, InvalidatingALayerABoxDoesNotHaveAnswersMinusOne)
{
    open(kivtest::kTwoPrintBoxes);
    object *b = box("obj-1");
    symbol *missing = S("viewobjtest_missing");
    // Ending or painting a layer nobody started does not make it.
    EXPECT_EQ(jbox_end_layer(b, view, missing), -1);
    EXPECT_EQ(jbox_paint_layer(b, view, missing, 0, 0), -1);
    EXPECT_EQ(jbox_invalidate_layer(b, view, missing), -1);
    EXPECT_EQ(jbox_invalidate_layer(b, nullptr, missing), -1);
    EXPECT_EQ(jbox_remove_layer(b, view, missing), -1);
    // Once made, the same layer is found.
    ASSERT_NE(jbox_get_layer(b, view, missing), nullptr);
    EXPECT_EQ(jbox_invalidate_layer(b, view, missing), 0);
}

}  // namespace
