// Answers about the run-only program's ring menu of a view: whether one is
// shown and for which box, its place, segment and flags, and its caption
// window; and a chosen item handed to it as its popup would.

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "runtime/editor/CircleMenuRing.h"
#include "tests/probes/probe_answer.h"
#include "tests/probes/probes.h"

#include <cstring>

using probes::answer;

// Answers one named question about the ring, found by casting the patcher component's inspector
// button to a CircleMenuRing. "shown" is tested before the ring is required, so with no ring it
// answers 0 while the other names return -1. For "choose" the data runs the other way: the item
// number is read from out[0] and handed to the ring.
KIV_EXPORT long circlemenu_ring_probe(object *view, const char *what, double *out, long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !what || !out || n < 1)
        return -1;
    auto *ring = dynamic_cast<CircleMenuRing *>(pc->getInspectorButton());
    auto is = [what](const char *name) { return std::strcmp(what, name) == 0; };
    if (is("shown"))
        return answer(out, n, {ring ? 1.0 : 0.0});
    if (!ring)
        return -1;
    if (is("ring")) {
        double x = 0, y = 0, w = 0, h = 0;
        ring->getBoundsCanvasRelative(x, y, w, h);
        // Eight values in this order: x, y, width and height on the canvas, segment, hovered,
        // delete refused, has a menu bar. The seventh is inverted: a ring that can delete gives 0.
        return answer(out, n,
                      {x, y, w, h, (double)ring->getCurrentSegment(), ring->isHovered() ? 1.0 : 0.0,
                       ring->canDelete() ? 0.0 : 1.0, ring->getMenuBar() ? 1.0 : 0.0});
    }
    if (is("ringscreen")) {
        const juce::Rectangle<int> r = ring->getScreenBounds();
        return answer(
            out, n,
            {(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()});
    }
    if (is("caption")) {
        // Zeroed first, so a rectangle the call leaves unfilled reads as zeros and not as stray
        // memory.
        t_rect r{};
        jdesktopui_getrect(ring->getCaptionWindow(), &r);
        return answer(out, n,
                      {(double)jdesktopui_isvisible(ring->getCaptionWindow()), r.x, r.y, r.width,
                       r.height, ring->captionWidth()});
    }
    if (is("choose")) {
        ring->popupAction((long)out[0]);
        return 0;
    }
    return -1;
}

KIV_EXPORT long circlemenu_ring_captionimage(object *view, const char *nativepath)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    auto *ring = pc ? dynamic_cast<CircleMenuRing *>(pc->getInspectorButton()) : nullptr;
    return ring ? jdesktopui_writeimage(ring->getCaptionWindow(), nativepath) : -1;
}
