// The box's text bubble: it takes clicks (so hovering holds it), flashes its
// dot, points at the box with a one-pixel gap, and its Popper forgets it
// once it has deleted itself, so freeing the Popper never frees it twice.

#include "jpatcherlib/widgets/PopupComponent.h"

#include <gtest/gtest.h>

namespace {

TEST(PopupComponent, IsABubbleWithADotThatTakesClicksAndPointsCloseToItsBox)
{
    juce::Component box;
    PopupComponent bubble(&box);
    bool self = false, children = false;
    bubble.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    ASSERT_NE(bubble.getIndicator(), nullptr);
    EXPECT_EQ(bubble.tipGap, 1);
    EXPECT_EQ(bubble.getBox(), &box);
}

TEST(PopupComponent, ThePopperForgetsABubbleThatDeletedItself)
{
    juce::Component box;
    Popper popper;
    popper.component = new PopupComponent(&box);
    // Not shown: it goes at once, without a fade.
    popper.component->deleteMe();
    EXPECT_EQ(popper.component.getComponent(), nullptr);
}

}  // namespace
