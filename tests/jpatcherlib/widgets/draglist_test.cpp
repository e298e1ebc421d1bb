// The "draglist" object: its components go with the patcher view that asked
// for them, so "bgcolor", "size", "refresh" and "showview" after
// "freepatcherview" reach nothing freed (the sanitizers would see it); a
// tiny row height is taken; "showview" needs the two-view form.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jpatcher.h"
#include "kiv/atomtext.h"
#include "kiv/object.h"

#include <gtest/gtest.h>

namespace {

TEST(DragList, MessagesAfterItsViewWentTouchNoComponent)
{
    kivtest::register_test_boxes();
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *owner = kivtest::make_box(
        patcher, R"({"box": {"kivclass": "kivtest.node", "patching_rect": [0, 0, 100, 200]}})");
    ASSERT_NE(owner, nullptr);
    for (long twoViews : {0L, 1L}) {
        object *list = (object *)object_new(gensym("nobox"), gensym("draglist"), owner,
                                            (void *)(intptr_t)twoViews);
        ASSERT_NE(list, nullptr);
        double bg[4] = {0.2, 0.2, 0.2, 1};
        object_method(list, gensym("newpatcherview"), nullptr);
        object_method_float(list, gensym("size"), 0.25, nullptr);
        object_method(list, gensym("refresh"));
        object_method(list, gensym("showview"), (void *)(intptr_t)1);
        object_method(list, gensym("freepatcherview"), nullptr);
        // Each of these once reached the components their view had freed.
        object_method(list, gensym("bgcolor"), bg);
        object_method_float(list, gensym("size"), 12.0, nullptr);
        object_method(list, gensym("refresh"));
        object_method(list, gensym("showview"), (void *)(intptr_t)0);
        object_method(list, gensym("newpatcherview"), nullptr);
        object_free(list);
    }
    object_free(patcher);
}

}  // namespace
