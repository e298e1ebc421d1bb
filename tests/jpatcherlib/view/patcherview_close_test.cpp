// Closing a patcher view that no window owns: closing the only view of a
// top-level patcher frees the patcher and the view with it, unless an
// object answers for the patcher; a patcher freed by other means leaves its
// view alive, showing nothing, and freeable.

#include "jpatcherlib/patcher_support.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

// Hears what it is attached to going: the kernel says "willfree" once per
// object freed.
struct Listener {
    object ob;
};
std::vector<object *> g_freed;

void *listener_notify(Listener *, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == gensym("willfree"))
        g_freed.push_back((object *)sender);
    return nullptr;
}

object *new_listener()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("kivtest.closelistener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(c, kivtest::as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return (object *)object_alloc(c);
}

bool freed(object *x) { return std::count(g_freed.begin(), g_freed.end(), x) == 1; }

object *view_of(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    return (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
}

TEST(PatcherViewClose, ClosingTheOnlyViewFreesThePatcherAndTheViewOnce)
{
    patcherwindow_init();
    kivtest::register_test_boxes();
    object *listener = new_listener();
    g_freed.clear();

    object *patcher = kivtest::load_document(kivtest::node_document({{"obj-1", 20, 20}}, {}));
    ASSERT_NE(patcher, nullptr);
    object *view = view_of(patcher);
    ASSERT_NE(view, nullptr);
    object_attach_byptr(listener, patcher);
    object_attach_byptr(listener, view);
    object_method(view, gensym("close"));
    EXPECT_TRUE(freed(patcher));
    EXPECT_TRUE(freed(view));

    // Freed by something else, the patcher leaves its view to its holder.
    g_freed.clear();
    patcher = kivtest::load_document(kivtest::node_document({{"obj-1", 20, 20}}, {}));
    ASSERT_NE(patcher, nullptr);
    view = view_of(patcher);
    ASSERT_NE(view, nullptr);
    object_attach_byptr(listener, view);
    object_free(patcher);
    EXPECT_FALSE(freed(view));
    EXPECT_EQ(patcherview_get_patcher(view), nullptr);
    object_free(view);
    EXPECT_TRUE(freed(view));

    // A patcher an object answers for (its associate) stays with that
    // object: closing its only view frees the view alone.
    g_freed.clear();
    patcher = kivtest::load_document(kivtest::node_document({{"obj-1", 20, 20}}, {}));
    ASSERT_NE(patcher, nullptr);
    object *owner = new_listener();
    object_method(patcher, gensym("setassoc"), owner);
    view = view_of(patcher);
    ASSERT_NE(view, nullptr);
    object_attach_byptr(listener, patcher);
    object_attach_byptr(listener, view);
    object_method(view, gensym("close"));
    EXPECT_FALSE(freed(patcher));
    EXPECT_TRUE(freed(view));
    object_free(patcher);
    object_free(owner);
    object_free(listener);
}

}  // namespace
