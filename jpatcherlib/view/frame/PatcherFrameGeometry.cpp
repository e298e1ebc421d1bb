// The patcher frame's arithmetic (see PatcherFrameGeometry.h).

#include "jpatcherlib/view/frame/PatcherFrameGeometry.h"

#include <algorithm>

namespace patcherframe {

// Grows the content rectangle outward, so the content itself keeps its place on screen. Content at
// 100, 100 of 400 x 300 with a left toolbar of 30, a top one of 30 and bars of 20 gives 70, 50 and
// 430 x 350.
juce::Rectangle<int> frameBoundsForContent(juce::Rectangle<int> r, const Surround &s)
{
    const int up = s.toolbar[top] + s.barsAbove;
    int widthRight = s.toolbar[right];
    if (s.drawerOpen)
        widthRight += s.divider + s.drawer;
    return {r.getX() - s.toolbar[left], r.getY() - up, r.getWidth() + s.toolbar[left] + widthRight,
            r.getHeight() + up + s.toolbar[bottom]};
}

MonitorFit keepOnMonitor(juce::Rectangle<int> b, juce::Rectangle<int> m, int frameX, bool drawer,
                         int previousShortfall)
{
    MonitorFit fit;
    if (drawer && previousShortfall > 0) {
        b.setWidth(b.getWidth() + previousShortfall);
        fit.durationMs = 0;
    }
    if (drawer) {
        // Opening the drawer grows the window to the right only.
        const int cut = std::max(0, frameX - m.getX());
        // setLeft keeps the right edge, so what remains is the room right of the window: on a
        // monitor from 0 to 1440 with frameX 1000 that is 440, and a wanted width of 600 leaves a
        // shortfall of 160.
        m.setLeft(m.getX() + cut);
        m.setWidth(std::max(0, m.getWidth()));
    }
    if (b.getWidth() > m.getWidth()) {
        if (drawer) {
            fit.shortfall = b.getWidth() - m.getWidth();
            fit.durationMs = 0;
        }
        b.setWidth(m.getWidth());
    }
    if (b.getHeight() > m.getHeight())
        b.setHeight(m.getHeight());
    // The size was cut to the monitor first, so pulling back from the right or bottom edge cannot
    // push the window past the left or top one.
    b.setPosition(std::max(b.getX(), m.getX()), std::max(b.getY(), m.getY()));
    if (b.getRight() > m.getRight())
        b.setX(m.getRight() - b.getWidth());
    if (b.getBottom() > m.getBottom())
        b.setY(m.getBottom() - b.getHeight());
    fit.bounds = b;
    return fit;
}

int toolbarLength(int width, int height, bool vertical)
{
    return std::max(0, (vertical ? height : width) - 16);
}

double zoomToShow(juce::Rectangle<double> r, juce::Rectangle<double> span, double vw, double vh,
                  bool hbar, bool vbar, double t)
{
    if (r.getWidth() <= 0 || r.getHeight() <= 0)
        return 1.0;
    const double z1 = std::min(vw / r.getWidth(), vh / r.getHeight());
    if (hbar && (r.getX() > span.getX() || span.getRight() > r.getRight()))
        vh -= t;
    if (vbar && (r.getY() > span.getY() || span.getBottom() > r.getBottom()))
        vw -= t;
    const double z2 = std::min(vw / r.getWidth(), vh / r.getHeight());
    // With r 100 x 100, a viewport of 105 x 105, both bars staying and t 10, z1 is 1.05 and z2 is
    // 0.95, so the result is 1.0.
    return z1 > 1.0 && z2 < 1.0 ? 1.0 : z2;
}

}  // namespace patcherframe
