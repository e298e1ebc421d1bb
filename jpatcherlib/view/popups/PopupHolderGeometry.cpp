// Popup placement and outline arithmetic (PopupHolderGeometry.h). Sums of
// floats are truncated to whole pixels, halves are integer halves, so that
// a popup lands on the same pixel whatever the owner's fractions.

#include "jpatcherlib/view/popups/PopupHolderGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Along one axis, the start of a popup of length h beside an item at
// (iy, ih) in an owner at (oy, oh): centred on the owner when the popup is
// at least twice the item's length, covering the item by 15 pixels.
int centre_beside(int h, int iy, int ih, double oy, double oh)
{
    // A long popup may sit anywhere that reaches past both ends of the item. With h 200, an item
    // at 100 of length 20 and an owner at 0 of length 600, the centre gives 200, the limit at the
    // item's start pulls that back to 85, and the end at 285 is already beyond 135.
    if (h >= 2 * ih) {
        int y = (int)((int)(oh - h) / 2 + oy);
        y = std::min(y, iy - 15);
        // Tested last, so the margin at the item's end wins when the popup is too short for both:
        // h 40 beside an item at 100 of length 20 goes from 85 to 95, ending at 135.
        if (y + h < iy + ih + 15)
            y = iy + ih + 15 - h;
        return y;
    }
    return ih / 2 + iy - h / 2;
}

}  // namespace

PopupPlacement popupholder_place(const PopupPlacementRequest &r)
{
    // Only the size of the requested bounds matters in the end, since both branches below
    // overwrite x and y.
    int x = r.bounds.getX(), y = r.bounds.getY(), w = r.bounds.getWidth(), h = r.bounds.getHeight();
    const int s = r.arrowSize;
    // The arrow's side is not known yet, so room for it is added all round; the two sides that
    // carry no arrow are trimmed again before returning. Content of 200 by 100 with arrow size 16
    // is placed as 232 by 132.
    if (r.drawArrow) {
        x -= s, y -= s;
        w = std::max(0, w + 2 * s);
        h = std::max(0, h + 2 * s);
    }
    const int ix = r.item.getX(), iy = r.item.getY(), iw = r.item.getWidth(),
              ih = r.item.getHeight();
    PopupPlacement p;
    if (r.side >= 2) {
        // Sides 2 and 3 put the popup left and right of the item, and insideToolbar swaps them.
        // The arrow edge is the popup's own edge facing the item, so a popup on the left points
        // with its right edge.
        const bool left = (r.side == 2 && !r.insideToolbar) || (r.side == 3 && r.insideToolbar);
        if (left) {
            // With the item at 500, w 232 and offset 0, x becomes 268, so the popup's right edge
            // meets the tip at 500. A larger offset moves the popup away but leaves the tip on the
            // item's edge.
            x = (int)(ix - (w + r.toolbarOffset));
            p.tip.setX(ix);
            p.arrowEdge = popupArrowRight;
        } else {
            x = (int)(ix + iw + r.toolbarOffset);
            p.tip.setX(ix + iw);
            p.arrowEdge = popupArrowLeft;
        }
        y = centre_beside(h, iy, ih, r.owner.getY(), r.owner.getHeight());
        p.tip.setY(iy + ih / 2);
    } else {
        // The same swap for the other axis: side 0 opens below the item and side 1 above it,
        // unless insideToolbar is set.
        const bool below = (r.side == 0 && !r.insideToolbar) || (r.side == 1 && r.insideToolbar);
        if (below) {
            y = (int)(iy + ih + r.toolbarOffset);
            p.tip.setY(iy + ih);
            p.arrowEdge = popupArrowTop;
        } else {
            y = (int)(iy - (h + r.toolbarOffset));
            p.tip.setY(iy);
            p.arrowEdge = popupArrowBottom;
        }
        x = centre_beside(w, ix, iw, r.owner.getX(), r.owner.getWidth());
        p.tip.setX(ix + iw / 2);
    }
    // Takes back the growth along the edge that holds the arrow. Moving the start by s while
    // shortening by 2 * s keeps the centre where it was: 132 high at y 50 becomes 100 high at y
    // 66, still centred on 116.
    if (r.drawArrow) {
        if (p.arrowEdge == popupArrowLeft || p.arrowEdge == popupArrowRight) {
            y += s;
            h = std::max(0, h - 2 * s);
        } else {
            x += s;
            w = std::max(0, w - 2 * s);
        }
    }
    p.bounds = {x, y, w, h};
    return p;
}

juce::Rectangle<int> popupholder_constrain(juce::Rectangle<int> b, juce::Rectangle<int> area,
                                           juce::Rectangle<int> item)
{
    // A popup with more than a 20 pixel margin's worth inside the area is left alone, even if it
    // hangs over an edge or covers the item. At 40 pixels or less in either direction the inner
    // rectangle is empty and intersects nothing, so small popups always go through the clamping
    // below.
    const juce::Rectangle<int> inner(b.getX() + 20, b.getY() + 20, std::max(0, b.getWidth() - 40),
                                     std::max(0, b.getHeight() - 40));
    if (inner.intersects(area))
        return b;
    int x = b.getX(), y = b.getY();
    const int w = b.getWidth(), h = b.getHeight();
    // The far edge is clamped before the near one, so a popup larger than the area ends up with
    // its left and top edges visible.
    if (x + w > area.getRight())
        x = area.getRight() - w;
    if (x < area.getX())
        x = area.getX();
    if (y + h > area.getBottom())
        y = area.getBottom() - h;
    if (y < area.getY())
        y = area.getY();
    // An item still covered after clamping is cleared sideways with a gap of 5 pixels, to its
    // right if the popup fits there, otherwise to its left. An empty item rectangle changes
    // nothing.
    if (juce::Rectangle<int>(x, y, w, h).intersects(item))
        x = item.getRight() + 5 + w <= area.getRight() ? item.getRight() + 5 : item.getX() - 5 - w;
    return {x, y, w, h};
}

juce::BorderSize<int> popupholder_border(float thickness, bool drawArrow, int arrowEdge,
                                         int arrowSize)
{
    // The content is inset by the whole-pixel thickness, plus the arrow's length on the one side
    // that has it: thickness 3 and arrow size 16 give 19 there and 3 elsewhere.
    const int t = juce::roundToInt(thickness);
    juce::BorderSize<int> b(t);
    if (drawArrow) {
        switch (arrowEdge) {
        case popupArrowTop:
            b.setTop(t + arrowSize);
            break;
        case popupArrowLeft:
            b.setLeft(t + arrowSize);
            break;
        case popupArrowBottom:
            b.setBottom(t + arrowSize);
            break;
        case popupArrowRight:
            b.setRight(t + arrowSize);
            break;
        default:
            break;
        }
    }
    return b;
}

juce::Rectangle<int> popupholder_growstart(juce::Rectangle<int> b, int growPos)
{
    // The start is a one pixel strip along the left, top, right or bottom edge for 0 to 3. Any
    // other value returns the full bounds, so there is nothing to grow.
    switch (growPos) {
    case 0:
        return b.withWidth(1);
    case 1:
        return b.withHeight(1);
    case 2:
        return b.withX(b.getRight() - 1).withWidth(1);
    case 3:
        return b.withY(b.getBottom() - 1).withHeight(1);
    default:
        return b;
    }
}

juce::Point<int> popupholder_followdelta(juce::Rectangle<int> before, juce::Rectangle<int> after,
                                         int edges)
{
    // Gives a shift, never a resize. Left wins over right and top over bottom when both bits are
    // set. If the followed window goes from x 0, width 800 to x 10, width 900, following left
    // gives 10 and following right gives 110; an axis with no bit set stays at 0.
    int dx = 0, dy = 0;
    if (edges & popupFollowLeft)
        dx = after.getX() - before.getX();
    else if (edges & popupFollowRight)
        dx = after.getRight() - before.getRight();
    if (edges & popupFollowTop)
        dy = after.getY() - before.getY();
    else if (edges & popupFollowBottom)
        dy = after.getBottom() - before.getBottom();
    return {dx, dy};
}

juce::Path popupholder_outline(juce::Rectangle<int> content, juce::Point<int> tip, int arrowEdge,
                               int arrowSize, float r)
{
    juce::Path p;
    // Content this small yields an empty path, which popupholder_shape answers with an empty list.
    if (content.getWidth() <= 1 || content.getHeight() <= 1)
        return p;
    const float left = (float)content.getX(), top = (float)content.getY(),
                right = (float)content.getRight(), bottom = (float)content.getBottom();
    const float tx = (float)tip.x, ty = (float)tip.y, half = arrowSize / 2.0f;
    const float pi = juce::MathConstants<float>::pi;
    // The path runs clockwise from the top-left corner, and each arrow is spliced into its side in
    // that direction, which is why the bottom and left arrows start at their larger coordinate.
    // The outline stays simple while the tip is at least r + half from the ends of its side, 18
    // pixels for r 10 and arrow size 16.
    p.startNewSubPath(left + r, top);
    if (arrowEdge == popupArrowTop) {
        p.lineTo(tx - half, top);
        p.lineTo(tx, ty);
        p.lineTo(tx + half, top);
    }
    p.lineTo(right - r, top);
    if (r > 0)
        p.addArc(right - 2 * r, top, 2 * r, 2 * r, 0.0f, pi / 2, false);
    if (arrowEdge == popupArrowRight) {
        p.lineTo(right, ty - half);
        p.lineTo(tx, ty);
        p.lineTo(right, ty + half);
    }
    p.lineTo(right, bottom - r);
    if (r > 0)
        p.addArc(right - 2 * r, bottom - 2 * r, 2 * r, 2 * r, pi / 2, pi, false);
    if (arrowEdge == popupArrowBottom) {
        p.lineTo(tx + half, bottom);
        p.lineTo(tx, ty);
        p.lineTo(tx - half, bottom);
    }
    p.lineTo(left + r, bottom);
    if (r > 0)
        p.addArc(left, bottom - 2 * r, 2 * r, 2 * r, pi, 3 * pi / 2, false);
    if (arrowEdge == popupArrowLeft) {
        p.lineTo(left, ty + half);
        p.lineTo(tx, ty);
        p.lineTo(left, ty - half);
    }
    p.lineTo(left, top + r);
    // Ending short of a full turn keeps the closing segment from doubling
    // back over the first one at the top-left corner.
    if (r > 0)
        p.addArc(left, top, 2 * r, 2 * r, 3 * pi / 2, 6.2331853f, false);
    p.closeSubPath();
    return p;
}

namespace {

// Collects an edge table's runs of pixels covered by half or more, one
// rectangle per run of a row.
struct HalfCoveredRuns {
    juce::RectangleList<int> &out;
    int y = 0, runStart = 0, runEnd = 0;

    void flush()
    {
        if (runEnd > runStart)
            out.addWithoutMerging({runStart, y, runEnd - runStart, 1});
        runStart = runEnd = 0;
    }
    void take(int x, int width, int alpha)
    {
        // A faint pixel need not close the run: the next covered one no longer starts at runEnd,
        // and that closes it. This relies on the pixels of a row arriving from left to right.
        if (alpha < 128 || width <= 0)
            return;
        if (x != runEnd || runEnd == runStart) {
            flush();
            runStart = x;
        }
        runEnd = x + width;
    }
    void setEdgeTableYPos(int newY)
    {
        // The pending run belongs to the old row, so it must be written before y changes.
        flush();
        y = newY;
    }
    void handleEdgeTablePixel(int x, int alpha) { take(x, 1, alpha); }
    void handleEdgeTablePixelFull(int x) { take(x, 1, 255); }
    void handleEdgeTableLine(int x, int width, int alpha) { take(x, width, alpha); }
    void handleEdgeTableLineFull(int x, int width) { take(x, width, 255); }
    void handleEdgeTableRectangle(int x, int top, int width, int height, int alpha)
    {
        // A rectangle spans several rows and goes out whole, so the pending run is closed first
        // rather than joined to it.
        flush();
        if (alpha >= 128 && width > 0 && height > 0)
            out.addWithoutMerging({x, top, width, height});
    }
    void handleEdgeTableRectangleFull(int x, int top, int width, int height)
    {
        handleEdgeTableRectangle(x, top, width, height, 255);
    }
};

void add_half_covered(juce::RectangleList<int> &out, const juce::Path &p, juce::Rectangle<int> area)
{
    if (p.isEmpty())
        return;
    juce::EdgeTable table(area, p, {});
    HalfCoveredRuns runs{out};
    table.iterate(runs);
    // No further row follows to push out the last run, so without this call the bottom row would
    // lose its final piece.
    runs.flush();
}

}  // namespace

juce::RectangleList<int> popupholder_shape(const juce::Path &outline, float borderThickness,
                                           juce::Rectangle<int> bounds, float scale)
{
    juce::RectangleList<int> kept;
    if (outline.isEmpty() || scale <= 0)
        return kept;
    const juce::AffineTransform toPixels = juce::AffineTransform::scale(scale);
    // The outline is in the window's own coordinates, hence the zero origin. Rounding outwards
    // keeps a partly covered last pixel in the table: 101 wide at scale 1.5 is 151.5, so 152
    // columns.
    const juce::Rectangle<int> area =
        bounds.withZeroOrigin().toFloat().transformedBy(toPixels).getSmallestIntegerContainer();
    juce::Path fill(outline);
    fill.applyTransform(toPixels);
    add_half_covered(kept, fill, area);
    // The stroke is centred on the outline, so half of it lies outside the fill and would be cut
    // off without this step. Thickness 3 at scale 2 adds about 3 pixels all round.
    if (borderThickness > 0) {
        juce::Path border;
        juce::PathStrokeType(borderThickness * scale, juce::PathStrokeType::mitered)
            .createStrokedPath(border, fill);
        // The border's runs overlap the fill's: added one by one, each keeps
        // only what the fill does not already hold.
        juce::RectangleList<int> stroke;
        add_half_covered(stroke, border, area);
        for (const juce::Rectangle<int> &r : stroke)
            kept.add(r);
    }
    // Joins neighbouring rectangles, since the runs came in one row at a time.
    kept.consolidate();
    return kept;
}
