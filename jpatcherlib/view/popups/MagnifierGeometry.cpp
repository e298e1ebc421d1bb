// The magnifier's arithmetic (MagnifierGeometry.h). Halves are integer
// halves, as the lens's window is placed on whole pixels.

#include "jpatcherlib/view/popups/MagnifierGeometry.h"

#include <cmath>

// With w 200 and the area's right edge at 1200, a mouse at x 1000 puts the lens at 1200; at 1100,
// 1300 - 25 passes the edge, so x becomes 1200 - 600 = 600.
juce::Point<int> magnifier_position(juce::Point<int> mouse, int w, int h, int mode,
                                    juce::Rectangle<int> area)
{
    int x = 0;
    if (mode == magnifierUnderMagnifier) {
        x = mouse.x - w / 2;
    } else {
        x = mouse.x + w;
        if (x - 25 > area.getRight())
            x = area.getRight() - 3 * w;
    }
    return {x, mouse.y - h / 2};
}

juce::Rectangle<double> magnifier_visiblecanvasrect(double cx, double cy, int w, int h)
{
    // The halves drop odd pixels before the second halving: w 201 gives a canvas width of 100,
    // starting 50 left of cx.
    const int hw = w / 2, hh = h / 2;
    return {cx - hw / 2.0, cy - hh / 2.0, (double)hw, (double)hh};
}

juce::Rectangle<double> magnifier_minimumviewspan(juce::Rectangle<double> r, int w, int h)
{
    return {-(w / 2.0), -(h / 2.0), r.getWidth() + w, r.getHeight() + h};
}

juce::Rectangle<int> magnifier_settingsbutton(int w, int h)
{
    // A 200 by 200 lens gives d = 41.4 and s = 29, hence a 14 pixel button at (171, 171).
    const double d = std::sqrt((w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0)) - w / 2.0;
    const int s = juce::roundToInt(std::sqrt(d * d / 2.0));
    return {w - s, h - s, s / 2, s / 2};
}

juce::Path magnifier_lenspath(int w, int h)
{
    juce::Path p;
    p.addEllipse(5.0f, 5.0f, (float)(w - 10), (float)(h - 10));
    return p;
}

juce::Path magnifier_grippath(int w, int h)
{
    const float pi = juce::MathConstants<float>::pi;
    juce::Path p;
    // JUCE measures arc angles clockwise from twelve o'clock, so this runs from three to six.
    p.addArc(5.0f, 5.0f, (float)(w - 10), (float)(h - 10), pi / 2, pi, true);
    p.lineTo((float)(w - 5), (float)(h - 5));
    p.closeSubPath();
    return p;
}
