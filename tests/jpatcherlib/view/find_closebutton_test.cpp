// The "closebutton" box (the button that also closes the find bar and the
// completion popup): 13 x 13 without a rectangle of its own, a button in
// every view that shows it, and a click its clients hear as "mousedown"
// with no data.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

struct Client {
    object ob;
};
std::vector<std::pair<std::string, void *>> g_heard;

void *client_notify(Client *, symbol *, symbol *msg, void *, void *data)
{
    if (msg != S("attr_modified"))
        g_heard.emplace_back(msg->name, data);
    return nullptr;
}

object *new_client()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("closebuttontest.client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, (method)client_notify, "notify", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

TEST(CloseButtonBox, IsThirteenSquareAndAnnouncesClicks)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(R"({"patcher":{"locked":0,"boxes":[],"lines":[]}})");
    ASSERT_NE(patcher, nullptr);
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    object *view = (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(view, nullptr);

    object *box = kivtest::make_box(patcher, R"({"kivclass":"closebutton"})");
    ASSERT_NE(box, nullptr);
    long n = 0;
    atom *rect = nullptr;
    ASSERT_EQ(object_attr_getvalueof(box, S("patching_rect"), &n, &rect), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(rect + 2), 13.0);
    EXPECT_EQ(atom_getfloat(rect + 3), 13.0);
    sysmem_freeptr(rect);
    // The view shows the box's own button.
    EXPECT_NE(kivtest::contained_component(view, box), nullptr);

    object *client = new_client();
    object_attach_byptr_register(client, box, S("box"));
    g_heard.clear();
    object_method(box, S("click"));
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].first, "mousedown");
    EXPECT_EQ(g_heard[0].second, nullptr);
    object_detach_byptr(client, box);
    object_free(client);
    object_free(view);
    object_free(patcher);
}

object *new_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    return (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

// Every view shows a button of its own, whether the box came before the
// views (a loaded document) or after them (a box made while they are open).
TEST(CloseButtonBox, EveryViewHasItsOwnButton)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(
        R"({"patcher":{"locked":0,"boxes":[{"box":{"kivclass":"closebutton","id":"obj-1",)"
        R"("patching_rect":[10.0,10.0,13.0,13.0]}}],"lines":[]}})");
    ASSERT_NE(patcher, nullptr);
    object *views[3] = {new_view(patcher), new_view(patcher), new_view(patcher)};
    for (object *v : views)
        ASSERT_NE(v, nullptr);
    object *loaded = jpatcher_get_firstobject(patcher);
    ASSERT_NE(loaded, nullptr);
    object *made = kivtest::make_box(patcher, R"({"kivclass":"closebutton"})");
    ASSERT_NE(made, nullptr);

    for (object *box : {loaded, made}) {
        std::vector<void *> buttons;
        for (object *v : views) {
            void *c = kivtest::contained_component(v, box);
            EXPECT_NE(c, nullptr) << "a view without the box's button";
            EXPECT_EQ(std::count(buttons.begin(), buttons.end(), c), 0)
                << "two views share one button";
            buttons.push_back(c);
        }
    }
    for (object *v : views)
        object_free(v);
    object_free(patcher);
}

}  // namespace
