// A toolbar item's press: a plain press is a click on release; a hold on an
// item with a hold menu fires once and its release is no click; a drag
// waits while a hold is pending over the item and starts a drag once the
// mouse leaves it, or at once without a hold; context clicks are left alone.

#include "jpatcherlib/view/frame/ToolbarItemPress.h"

#include <gtest/gtest.h>

namespace {

using P = ToolbarItemPress::Press;
using D = ToolbarItemPress::Drag;

TEST(ToolbarItemPress, AHoldOpensTheMenuAndSwallowsTheRelease)
{
    ToolbarItemPress p;
    EXPECT_EQ(p.press(true, true, true), P::ignore) << "the context menu's click";
    EXPECT_EQ(p.press(false, false, true), P::button);
    EXPECT_TRUE(p.release()) << "a plain press is a click";

    EXPECT_EQ(p.press(false, true, true), P::buttonAndHold);
    EXPECT_TRUE(p.release()) << "released before the hold: the command runs";
    EXPECT_FALSE(p.holdElapsed()) << "a timer left over after the release does nothing";

    EXPECT_EQ(p.press(false, true, true), P::buttonAndHold);
    EXPECT_TRUE(p.holdElapsed());
    EXPECT_FALSE(p.release()) << "the release after the menu is no click";
    EXPECT_EQ(p.press(false, true, false), P::button) << "a disabled item does not hold";
    EXPECT_TRUE(p.release());
}

TEST(ToolbarItemPress, ADragStartsUnlessAHoldIsPendingOverTheItem)
{
    struct Case {
        bool holdMenu, draggable, enabled, menuShowing, inside;
        D expected;
    } cases[] = {
        {false, true, true, false, true, D::startDrag},
        {true, true, true, false, true, D::wait},
        {true, true, true, false, false, D::startDrag},
        {false, false, true, false, true, D::button},
        {false, true, false, false, true, D::button},
        {false, true, true, true, false, D::button},
    };
    for (const Case &c : cases) {
        ToolbarItemPress p;
        p.press(false, c.holdMenu, true);
        EXPECT_EQ(p.drag(c.draggable, c.enabled, c.menuShowing, c.inside), c.expected)
            << c.holdMenu << c.draggable << c.enabled << c.menuShowing << c.inside;
    }
    // Leaving the item gives the hold up: the timer opens nothing.
    ToolbarItemPress p;
    p.press(false, true, true);
    EXPECT_EQ(p.drag(true, true, false, false), D::startDrag);
    EXPECT_FALSE(p.holdElapsed());
    EXPECT_TRUE(p.release());
}

}  // namespace
