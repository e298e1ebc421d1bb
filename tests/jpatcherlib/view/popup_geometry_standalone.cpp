// Popup holder arithmetic without a display: placement beside the toolbar
// item with and without the arrow, the border, pulling a popup back onto a
// monitor, the animation's start line, following the owner's window and the
// outline with its arrow; and the child-window placement over a host.

#include "jpatcherlib/view/popups/ChildWindow.h"
#include "jpatcherlib/view/popups/PopupHolderGeometry.h"

#include <gtest/gtest.h>

namespace {

using R = juce::Rectangle<int>;

PopupPlacementRequest request(int side, bool arrow, bool inside)
{
    PopupPlacementRequest r;
    r.bounds = {0, 0, 200, 100};
    r.owner = {100.0, 100.0, 800.0, 600.0};
    r.side = side;
    r.drawArrow = arrow;
    r.insideToolbar = inside;
    r.toolbarOffset = 3.0f;
    // An item of a toolbar on that side of the owner.
    r.item = side == 0   ? R(300, 670, 30, 30)
             : side == 1 ? R(300, 100, 30, 30)
             : side == 2 ? R(100, 300, 34, 30)
                         : R(866, 300, 34, 30);
    return r;
}

TEST(PopupPlacement, OpensOnTheSideOfTheItemTheToolbarAndInsideFlagGive)
{
    struct Case {
        int side;
        bool inside;
        R bounds;
        juce::Point<int> tip;
        int edge;
    };
    // 200 x 100 popups (at least twice as long as a 30-pixel item, so they
    // centre on the owner, then cover the item by 15 pixels).
    const Case cases[] = {
        {0, false, {285, 703, 200, 100}, {315, 700}, popupArrowTop},
        {0, true, {285, 567, 200, 100}, {315, 670}, popupArrowBottom},
        {1, false, {285, -3, 200, 100}, {315, 100}, popupArrowBottom},
        {1, true, {285, 133, 200, 100}, {315, 130}, popupArrowTop},
        {2, false, {-103, 285, 200, 100}, {100, 315}, popupArrowRight},
        {2, true, {137, 285, 200, 100}, {134, 315}, popupArrowLeft},
        {3, false, {903, 285, 200, 100}, {900, 315}, popupArrowLeft},
        {3, true, {663, 285, 200, 100}, {866, 315}, popupArrowRight},
    };
    for (const Case &c : cases) {
        const PopupPlacement p = popupholder_place(request(c.side, false, c.inside));
        EXPECT_EQ(p.bounds, c.bounds) << "side " << c.side << " inside " << c.inside;
        EXPECT_EQ(p.tip, c.tip) << "side " << c.side << " inside " << c.inside;
        EXPECT_EQ(p.arrowEdge, c.edge) << "side " << c.side << " inside " << c.inside;
    }
}

TEST(PopupPlacement, TheArrowAddsTwiceItsSizeAlongItsAxisAndTheTipSitsOnTheItem)
{
    for (int side = 0; side < 4; side++) {
        const PopupPlacementRequest r = request(side, true, false);
        const PopupPlacement p = popupholder_place(r);
        const bool horizontalArrow =
            p.arrowEdge == popupArrowLeft || p.arrowEdge == popupArrowRight;
        EXPECT_EQ(p.bounds.getWidth(), horizontalArrow ? 232 : 200) << side;
        EXPECT_EQ(p.bounds.getHeight(), horizontalArrow ? 100 : 132) << side;
        // The tip lies on the item's edge that faces the popup.
        switch (p.arrowEdge) {
        case popupArrowTop:
            EXPECT_EQ(p.tip.y, r.item.getBottom());
            break;
        case popupArrowBottom:
            EXPECT_EQ(p.tip.y, r.item.getY());
            break;
        case popupArrowLeft:
            EXPECT_EQ(p.tip.x, r.item.getRight());
            break;
        case popupArrowRight:
            EXPECT_EQ(p.tip.x, r.item.getX());
            break;
        }
        // The edge with the arrow keeps the toolbar offset to the item.
        if (p.arrowEdge == popupArrowTop) {
            EXPECT_EQ(p.bounds.getY(), r.item.getBottom() + 3);
        } else if (p.arrowEdge == popupArrowLeft) {
            EXPECT_EQ(p.bounds.getX(), r.item.getRight() + 3);
        }
    }
}

TEST(PopupPlacement, ATallPopupIsCentredOnTheOwnerButCoversTheItem)
{
    PopupPlacementRequest r = request(2, false, false);
    r.bounds = {0, 0, 100, 300};
    struct Case {
        int itemY, y;
    };
    // Centred: (600 - 300) / 2 + 100 = 250, at most 15 above the item's
    // top, at least 15 below its bottom.
    const Case cases[] = {{300, 250}, {200, 185}, {620, 365}};
    for (const Case &c : cases) {
        r.item.setY(c.itemY);
        const PopupPlacement p = popupholder_place(r);
        EXPECT_EQ(p.bounds.getY(), c.y) << c.itemY;
        EXPECT_LE(p.bounds.getY(), c.itemY - 15);
        EXPECT_GE(p.bounds.getBottom(), c.itemY + 30 + 15);
    }
    // Short popups centre on the item itself.
    r.bounds = {0, 0, 100, 40};
    r.item.setY(300);
    EXPECT_EQ(popupholder_place(r).bounds.getY(), 15 + 300 - 20);
}

TEST(PopupBorder, TheArrowEdgeGetsTheArrowOnTopOfTheThickness)
{
    EXPECT_EQ(popupholder_border(3.0f, false, popupArrowTop, 16), juce::BorderSize<int>(3));
    EXPECT_EQ(popupholder_border(2.6f, true, popupArrowTop, 16),
              juce::BorderSize<int>(19, 3, 3, 3));
    EXPECT_EQ(popupholder_border(1.0f, true, popupArrowRight, 16),
              juce::BorderSize<int>(1, 1, 1, 17));
}

TEST(PopupConstrain, OnlyAPopupOffTheWorkAreaIsPulledBackAndMovedOffTheItem)
{
    const R area(0, 0, 1000, 800);
    // Touching the area by more than 20 pixels: left alone.
    EXPECT_EQ(popupholder_constrain({950, 100, 200, 100}, area, {}), R(950, 100, 200, 100));
    // Off the right edge: pulled in.
    EXPECT_EQ(popupholder_constrain({990, 100, 200, 100}, area, {}), R(800, 100, 200, 100));
    // Off the top-left corner: pulled in, then moved right of the item it
    // would cover.
    EXPECT_EQ(popupholder_constrain({-300, -300, 200, 100}, area, {10, 10, 30, 30}),
              R(45, 0, 200, 100));
    // No room right of the item: left of it.
    EXPECT_EQ(popupholder_constrain({1500, 100, 200, 100}, area, {900, 120, 30, 30}),
              R(695, 100, 200, 100));
}

TEST(PopupAnimation, GrowsFromAOnePixelLineAtTheChosenEdge)
{
    const R b(10, 20, 200, 100);
    EXPECT_EQ(popupholder_growstart(b, 0), R(10, 20, 1, 100));
    EXPECT_EQ(popupholder_growstart(b, 1), R(10, 20, 200, 1));
    EXPECT_EQ(popupholder_growstart(b, 2), R(209, 20, 1, 100));
    EXPECT_EQ(popupholder_growstart(b, 3), R(10, 119, 200, 1));
    EXPECT_EQ(popupholder_growstart(b, 7), b);
}

TEST(PopupFollow, LeftAndTopEdgesWinAndNoEdgesMeansNoMove)
{
    const R before(100, 100, 400, 300), after(120, 90, 450, 320);
    struct Case {
        int edges;
        juce::Point<int> delta;
    };
    const Case cases[] = {
        {popupFollowLeft | popupFollowTop, {20, -10}},
        {popupFollowLeft | popupFollowRight | popupFollowTop | popupFollowBottom, {20, -10}},
        {popupFollowRight | popupFollowBottom, {70, 10}},
        {0, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(popupholder_followdelta(before, after, c.edges), c.delta) << c.edges;
}

TEST(PopupOutline, TheArrowReachesTheTipOutsideTheContent)
{
    const R content(16, 16, 200, 100);
    for (int edge = 0; edge < 4; edge++) {
        const juce::Point<int> tip = edge == popupArrowTop      ? juce::Point<int>(100, 0)
                                     : edge == popupArrowLeft   ? juce::Point<int>(0, 60)
                                     : edge == popupArrowBottom ? juce::Point<int>(100, 132)
                                                                : juce::Point<int>(232, 60);
        const juce::Path p = popupholder_outline(content, tip, edge, 16, 8.0f);
        const auto b = p.getBounds();
        EXPECT_TRUE(b.expanded(0.01f).contains(tip.toFloat())) << edge;
        EXPECT_TRUE(b.contains(content.toFloat())) << edge;
        // Only the arrow's side goes beyond the content.
        EXPECT_FLOAT_EQ(b.getWidth() + b.getHeight(), 200 + 100 + 16) << edge;
    }
    EXPECT_TRUE(popupholder_outline({0, 0, 1, 50}, {}, 0, 16, 8.0f).isEmpty());
}

TEST(PopupShape, KeepsTheBubbleAndItsArrowAndCutsTheMarginBesideThem)
{
    // A palette popup's bubble: content inset by the 1-pixel border, the
    // arrow under it pointing at the toolbar item.
    const R bounds(0, 0, 232, 134);
    const R content(1, 1, 230, 100);
    const juce::Point<int> tip(100, 117);
    const juce::Path outline = popupholder_outline(content, tip, popupArrowBottom, 16, 8.0f);
    const juce::RectangleList<int> kept = popupholder_shape(outline, 1.0f, bounds, 1.0f);
    struct Case {
        juce::Point<int> at;
        bool kept;
    };
    const Case cases[] = {
        {{116, 50}, true},    // the content's middle
        {{1, 50}, true},      // the border, on the left edge
        {{2, 1}, false},      // beyond the rounded corner
        {{229, 99}, false},   // the bottom right corner, outside its curve
        {{100, 104}, true},   // the arrow's base
        {{100, 114}, true},   // near its tip
        {{80, 104}, false},   // beside the arrow, under the bubble
        {{200, 110}, false},  // the margin under the bubble
        {{100, 125}, false},  // beyond the tip
    };
    for (const Case &c : cases)
        EXPECT_EQ(kept.containsPoint(c.at), c.kept) << c.at.toString();
    // Nothing is kept twice (the border's runs overlap the fill's).
    int area = 0;
    for (const R &r : kept)
        area += r.getWidth() * r.getHeight();
    juce::RectangleList<int> merged;
    for (const R &r : kept)
        merged.add(r);
    int mergedArea = 0;
    for (const R &r : merged)
        mergedArea += r.getWidth() * r.getHeight();
    EXPECT_EQ(area, mergedArea);
    // On a display of two pixels per unit the same bubble, twice the size.
    const juce::RectangleList<int> doubled = popupholder_shape(outline, 1.0f, bounds, 2.0f);
    // (Within a pixel: the border's edge pixels are covered by half at one
    // scale and not quite at the other.)
    EXPECT_TRUE(doubled.getBounds().expanded(1).contains(kept.getBounds() * 2));
    EXPECT_TRUE((kept.getBounds() * 2).expanded(1).contains(doubled.getBounds()));
    EXPECT_TRUE(doubled.containsPoint({200, 208}));
    EXPECT_FALSE(doubled.containsPoint({160, 208}));
    EXPECT_TRUE(popupholder_shape({}, 1.0f, bounds, 1.0f).isEmpty());
}

TEST(ChildWindowPlacement, TheHostsBottomUpContentRectangleIsFlippedToTopDown)
{
    // A 1080-high main screen; the host's content area starts 100 from the
    // left and its top lies 200 from the top (bottom 1080 - 200 - 400 up).
    const juce::Rectangle<double> content(100.0, 480.0, 600.0, 400.0);
    EXPECT_EQ(childwindow_hostplacement({10, 20}, {300, 150}, content, 1080.0),
              R(110, 220, 300, 150));
    EXPECT_EQ(childwindow_hostplacement({0, 0}, {300, 150}, content, 1080.7),
              R(100, 200, 300, 150));
}

class FakeHost : public ChildWindowHost
{
public:
    juce::Rectangle<double> getContentRectFromBottom() const override
    {
        return {100.0, 480.0, 600.0, 400.0};
    }
    double getMainScreenHeight() const override { return 1080.0; }
};

TEST(ChildWindowHolder, AHostedComponentThatMovesItselfMovesItsHolderOverTheHost)
{
    FakeHost host;
    juce::Component hosted;
    hosted.setBounds(5, 5, 300, 150);
    hosted.setVisible(true);
    auto *holder = new TarskDeviceCompHolder(&hosted);
    juce::Component::SafePointer<TarskDeviceCompHolder> watch(holder);
    holder->preReposition(host);
    EXPECT_EQ(holder->getBounds(), R(105, 205, 300, 150));
    // Not on the desktop: the holder keeps its place until it is, but the
    // hosted component goes back to the holder's corner.
    hosted.setBounds(10, 20, 320, 150);
    EXPECT_EQ(hosted.getBounds(), R(0, 0, 320, 150));
    holder->preReposition(host);
    EXPECT_EQ(holder->getBounds(), R(110, 220, 320, 150));
    // Hiding the hosted component ends the holder, not the component.
    hosted.setVisible(false);
    EXPECT_EQ(watch.getComponent(), nullptr);
    EXPECT_EQ(hosted.getParentComponent(), nullptr);
}

TEST(ChildWindowAssociation, NeedsBothWindowsOnTheDesktop)
{
    juce::Component child, parent;
    AssociateWithParent(&child, &parent);
    EXPECT_EQ(GetAssociatedParent(&child), nullptr);
    DisassociateFromParent(&child);
    MakeParentKeyWindow(&child);
}

}  // namespace
