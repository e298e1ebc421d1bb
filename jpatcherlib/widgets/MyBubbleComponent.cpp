// MyBubbleComponent: placement around a rectangle or a point on the
// target's monitor, the outline with or without an arrow, and the grey
// gradient body. All halves are integer divisions. Message thread.

#include "jpatcherlib/widgets/MyBubbleComponent.h"

MyBubbleComponent::MyBubbleComponent()
{
    outlineColour = findColour(juce::TooltipWindow::textColourId).withAlpha(0.4f);
    setAlwaysOnTop(true);
    setInterceptsMouseClicks(false, false);
}

MyBubbleComponent::~MyBubbleComponent() = default;

// These values are only stored and take effect at the next setPosition. The margins enlarge the
// area handed to paintContent, while the extra height lengthens the outline below that area.
void MyBubbleComponent::setMargins(int w, int h, int extra)
{
    marginWidth = w;
    marginHeight = h;
    extraHeight = extra;
}

// Nothing here turns the custom gradient off again, so one call replaces the grey body for good.
// The outline colour is used with either body.
void MyBubbleComponent::setColours(juce::Colour top, juce::Colour bottom, juce::Colour line)
{
    fillTop = top;
    fillBottom = bottom;
    outlineColour = line;
    customColours = true;
}

// The last two arguments are ignored. Placing the bubble at a rectangle clears the circle but
// keeps the margin set here.
void MyBubbleComponent::setUseCircle(bool use, float radius, float margin, int, int)
{
    edgeMargin = margin;
    useCircle = use;
    circleRadius = radius;
}

juce::Rectangle<int> MyBubbleComponent::getWorkArea(juce::Point<int> p) const
{
    if (const juce::Displays::Display *d =
            juce::Desktop::getInstance().getDisplays().getDisplayForPoint(p))
        return d->userArea;
    // With no display found, a 16384 by 16384 area stands in, so the placement arithmetic still
    // has limits.
    return {0, 0, 1 << 14, 1 << 14};
}

// Asks the subclass for its size, so whatever that size depends on must be ready before
// setPosition. The minimum applies after the margin: 40 wide plus 16 is 56, which a minimum of 80
// raises to 80; 0 means no minimum.
void MyBubbleComponent::contentSize(int &w, int &h)
{
    getContentSize(w, h);
    w += marginWidth;
    h += marginHeight;
    if (minimumWidth != 0 && w < minimumWidth)
        w = minimumWidth;
}

void MyBubbleComponent::setPosition(juce::Rectangle<int> r)
{
    useCircle = false;
    int w = 0, h = 0;
    contentSize(w, h);
    const juce::Rectangle<int> m = getWorkArea(r.getCentre());
    const int left = r.getX() - m.getX(), right = m.getRight() - r.getRight();
    const int above = r.getY() - m.getY(), below = m.getBottom() - r.getBottom();
    const int body = h + extraHeight;
    juce::Point<int> t;
    int x, y, s;
    // A side needs strictly more room to win, and ties fall through to the later branches. On a
    // 1000 by 800 work area at the origin, a target at (100, 300) sized 50 by 20 has 100 left, 850
    // right, 300 above and 480 below, so the bubble goes right, with its tip at x 160 and its body
    // from x 166.
    if (left > right && left > above && left > below) {
        t = {r.getX() - tipGap, r.getCentreY()};
        x = t.x - 6 - w;
        y = t.y - body / 2;
        s = arrowOnRight;
    } else if (right > above && right > below) {
        t = {r.getRight() + tipGap, r.getCentreY()};
        x = t.x + 6;
        y = t.y - body / 2;
        s = arrowOnLeft;
    } else if (above > below) {
        t = {r.getCentreX(), r.getY() - tipGap};
        x = t.x - w / 2;
        y = r.getY() - body - tipGap - 6;
        s = arrowOnBottom;
    } else {
        t = {r.getCentreX(), r.getBottom() + tipGap};
        x = t.x - w / 2;
        y = t.y + 6;
        s = arrowOnTop;
    }
    build(t, {x, y, w, h}, s);
}

void MyBubbleComponent::setPosition(int px, int py, juce::Rectangle<int> a)
{
    int w = 0, h = 0;
    contentSize(w, h);
    const juce::Rectangle<int> m = getWorkArea({px, py});
    if (placeVertically) {
        const int x = (int)(a.getCentreX() - w / 2);
        // Below is taken whenever the content and an 8 pixel gap fit. Otherwise the bubble goes
        // above without a further check, and the tip moves from the point to the area's top edge.
        if (a.getBottom() + h + 8 <= m.getBottom())
            build({px, py}, {x, a.getBottom() + 8, w, h}, arrowOnTop);
        else
            build({px, a.getY()}, {x, a.getY() - 8 - h, w, h}, arrowOnBottom);
        return;
    }
    int y, ty;
    if (py < a.getCentreY() && a.getY() - 8 - h > m.getY()) {
        y = a.getY() - 8 - h;
        ty = py - 5;
    } else if (py + h + 8 <= m.getBottom()) {
        y = a.getBottom() + 8;
        ty = py + 5;
    } else {
        y = a.getY() - 8 - h;
        ty = py - 5;
    }
    int x, tx, s;
    // Left needs the point in the area's left half and strictly enough room. A preference of 1
    // rules this branch out and -1 the next, but the last branch goes left whatever the
    // preference. With px 300 and w 100 the body spans 185 to 285 and the tip sits at 295.
    if (px < a.getCentreX() && m.getX() + w + 15 < px && placementPreference != 1) {
        x = px - 15 - w;
        tx = px - 5;
        s = arrowOnRight;
    } else if (px + w + 15 <= m.getRight() && placementPreference != -1) {
        x = px + 15;
        tx = px + 5;
        s = arrowOnLeft;
    } else {
        x = px - 15 - w;
        tx = px - 5;
        s = arrowOnRight;
    }
    build({tx, ty}, {x, y, w, h}, s);
}

void MyBubbleComponent::build(juce::Point<int> tipAt, juce::Rectangle<int> c, int sideOfArrow)
{
    tip = tipAt;
    side = sideOfArrow;
    // Stays in screen coordinates, as the tip does; content is shifted into the component's own
    // further down.
    screenContent = c;
    content = c;
    outline.clear();
    const juce::Rectangle<float> body =
        juce::Rectangle<int>(c.getX(), c.getY(), c.getWidth(), c.getHeight() + extraHeight)
            .toFloat();
    if (showArrow)
        // The toolkit takes half the arrow's base, and draws the arrow only
        // to a tip strictly inside the maximum area (a union ignores empty
        // rectangles, so the tip gets a little square of its own).
        outline.addBubble(
            body, body.getUnion(juce::Rectangle<float>(2.0f, 2.0f).withCentre(tip.toFloat())),
            tip.toFloat(), cornerRadius, 3.0f);
    else
        outline.addRoundedRectangle(body, cornerRadius);
    juce::Rectangle<int> bounds = outline.getBounds().getSmallestIntegerContainer();
    if (useCircle && circleRadius != 0.0f)
        bounds = bounds.getUnion(juce::Rectangle<float>(2.0f * circleRadius, 2.0f * circleRadius)
                                     .withCentre(tip.toFloat())
                                     .getSmallestIntegerContainer());
    // The stroke runs half its width outside the path, so without a margin the component's edge
    // could cut it off.
    bounds = bounds.expanded(juce::roundToInt(edgeMargin));
    bounds.setSize(juce::jmax(0, bounds.getWidth()), juce::jmax(0, bounds.getHeight()));
    outline.applyTransform(
        juce::AffineTransform::translation((float)-bounds.getX(), (float)-bounds.getY()));
    content.translate(-bounds.getX(), -bounds.getY());
    setBounds(bounds);
    repaint();
}

void MyBubbleComponent::paint(juce::Graphics &g)
{
    if (!showBubble)
        return;
    const juce::Rectangle<float> b = outline.getBounds();
    const float top = b.getY(), height = juce::jmax(1.0f, b.getHeight());
    if (customColours) {
        g.setGradientFill(
            juce::ColourGradient(fillTop, 0.0f, top, fillBottom, 0.0f, b.getBottom(), false));
    } else {
        juce::ColourGradient grad(juce::Colour(151, 151, 151), 0.0f, top, juce::Colour(18, 18, 18),
                                  0.0f, b.getBottom(), false);
        auto at = [&](float y) { return juce::jlimit(0.0f, 1.0f, (y - top) / height); };
        const float ct = (float)content.getY(), ch = (float)content.getHeight();
        grad.addColour(at(ct), juce::Colour(151, 151, 151));
        // The two middle stops lie close together, giving a sharp change at mid-height: for
        // content at y 6 and 40 high they fall at 24 and 28.
        grad.addColour(at(ct + 0.45f * ch), juce::Colour(92, 92, 92));
        grad.addColour(at(ct + 0.55f * ch), juce::Colour(56, 56, 56));
        grad.addColour(at(ct + ch), juce::Colour(18, 18, 18));
        g.setGradientFill(grad);
    }
    g.fillPath(outline);
    g.setColour(outlineColour);
    g.strokePath(outline, juce::PathStrokeType(1.33f, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));
    // Origin and clip are restored on return, so a subclass that draws after this call works in
    // the whole component's coordinates again.
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(content.getPosition());
    g.reduceClipRegion(0, 0, content.getWidth(), content.getHeight());
    paintContent(g, content.getWidth(), content.getHeight());
}
