// A popup holder's window as the screen shows it: its picture, and where its
// arrow points and its window stands.

#include "jpatcherlib/view/popups/PopupHolder.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include <algorithm>

// Both probes in this file look up the holder's component first and return -1 without one. This
// one also refuses an empty filename and a component with no width or height, since its snapshot
// would hold no pixels.
KIV_EXPORT long jpopupholder_writeimage(object *holder, const char *filename)
{
    JPopupHolderComponent *c = jpopupholder_getcomponent(holder);
    if (!c || !filename || !*filename || c->getWidth() <= 0 || c->getHeight() <= 0)
        return -1;
    return probes::write_png(c->createComponentSnapshot(c->getLocalBounds(), false, 1.0f),
                             filename);
}

KIV_EXPORT long jpopupholder_probe(object *holder, double *out, long n)
{
    JPopupHolderComponent *c = jpopupholder_getcomponent(holder);
    if (!c || !out)
        return -1;
    const juce::Rectangle<int> b = c->getBounds();
    double values[8] = {(double)c->getArrowTip().x, (double)c->getArrowTip().y,
                        (double)c->getArrowEdge(),  (double)b.getX(),
                        (double)b.getY(),           (double)b.getWidth(),
                        (double)b.getHeight(),      0.0};
    juce::Component *screen = c->getClickScreen();
    bool intercepts = false, children = false;
    if (screen)
        screen->getInterceptsMouseClicks(intercepts, children);
    // The eighth value has three states: -1 with no click screen, 0 when one exists but lets
    // clicks through, 1 when it intercepts them.
    values[7] = screen ? (intercepts ? 1.0 : 0.0) : -1.0;
    // With n at 3 the caller gets the arrow's tip and edge only, and 3 back.
    const long count = std::min(n, 8L);
    for (long i = 0; i < count; i++)
        out[i] = values[i];
    return count;
}
