// The guard that brackets one toolkit event with a user-interface event
// context: its variant follows the event type, its object is the window
// object given, and nested guards restore the outer context in turn.

#include "jpatcherlib/view/patcherview_services.h"

#include "kiv/eventcontext.h"

#include <gtest/gtest.h>

namespace {

TEST(PatcherviewEventContext, TheVariantFollowsTheEventTypeAndNestedGuardsUnwind)
{
    struct Case {
        int type;
        int64_t variant;
    };
    const Case cases[] = {{patcherviewEventMouse, 512},   {patcherviewEventKeyboard, 768},
                          {patcherviewEventCommand, 256}, {patcherviewEventPaint, 770},
                          {patcherviewEventWindow, 771},  {9, 0}};
    int stand_in = 0;  // any address stands for the window object
    object *window = reinterpret_cast<object *>(&stand_in);
    t_eventcontext *before = eventcontext_get();
    for (const Case &c : cases) {
        PatcherviewEventContext guard(c.type, window);
        t_eventcontext *now = eventcontext_get();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->kind, EVENTCONTEXT_CLASS_UI) << c.type;
        EXPECT_EQ(now->variant, c.variant) << c.type;
        EXPECT_EQ(now->object, window);
        {
            PatcherviewEventContext inner(patcherviewEventPaint, nullptr);
            EXPECT_EQ(eventcontext_get()->variant, EVENTCONTEXT_VARIANT_PAINT);
            EXPECT_EQ(eventcontext_get()->previous, now);
        }
        EXPECT_EQ(eventcontext_get(), now);
    }
    EXPECT_EQ(eventcontext_get(), before);
}

}  // namespace
