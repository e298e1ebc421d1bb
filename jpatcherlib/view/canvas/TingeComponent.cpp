// The tinge highlight and the view's "tinge" and "fadetinge" messages (see
// TingeComponent.h).

#include "jpatcherlib/view/canvas/TingeComponent.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/patcherview.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <cstring>
#include <vector>

namespace {

// Lays a coloured rounded rectangle over a span of boxes and fades it out. The "tinge" message
// picks the boxes and hands their span to the patcher component. show() puts the highlight in the
// feedback layer, and a single timer first waits, then lowers the alpha until the component
// deletes itself, so it must be made with new. A kept tinge starts no timer and stays until
// startFade.
constexpr double kGrow = 4.0, kCornerRadius = 9.0, kAlphaStep = 0.05;

// The look's tinge while the interface definition names none.
const juce::Colour kDefaultTinge(0xff3d8bff);

}  // namespace

TingeComponent::TingeComponent(juce::Rectangle<double> r, PatcherComponent &o)
    : ZoomableComponent(o.getZoomController()), owner(o),
      canvasRect(r.getX() - kGrow, r.getY() - kGrow, r.getWidth() + 2 * kGrow,
                 r.getHeight() + 2 * kGrow)
{
    setInterceptsMouseClicks(false, false);
}

void TingeComponent::show(bool keep)
{
    owner.getLayer(PatcherComponent::feedback).addAndMakeVisible(this);
    toFront(false);
    updateComponentBounds();
    alpha = 0.5;
    fading = false;
    if (!jcolor_getjucecolor(gensym("patcher_tinge_object"), colour))
        colour = kDefaultTinge;
    if (!keep)
        startTimer(kWaitMs);
}

void TingeComponent::startFade()
{
    fading = true;
    startTimer(kStepMs);
}

void TingeComponent::timerCallback()
{
    // The first tick ends the wait. It switches to the short interval and already takes the first
    // step down.
    if (!fading) {
        fading = true;
        startTimer(kStepMs);
    }
    repaint();
    // From 0.5 in steps of 0.05 the fade takes about ten ticks. repaint() only marks the area, so
    // the paint that follows sees the lowered alpha.
    if (alpha > 0.05) {
        alpha -= kAlphaStep;
        return;
    }
    stopTimer();
    delete this;
}

void TingeComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    g.setColour(colour.withMultipliedAlpha((float)alpha));
    // Drawn in component pixels, so the radius has to follow the zoom: 18 at zoom 2.
    g.fillRoundedRectangle(getLocalBounds().toFloat(),
                           (float)(kCornerRadius * owner.getZoomFactor()));
}

void TingeComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    x = canvasRect.getX();
    y = canvasRect.getY();
    width = canvasRect.getWidth();
    height = canvasRect.getHeight();
}

namespace {

// "tinge" (count, boxes, data atoms or null, scroll, animate, keep): the
// boxes that do not highlight themselves get one tinge over their span; a
// handle when kept, else null.
void *view_tinge(object *view, long count, atom *boxes, atom *data, long scroll, long animate,
                 long keep)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    object *patcher = patcherview_get_patcher(view);
    if (!pc || !patcher || count <= 0 || !boxes)
        return nullptr;
    std::vector<atom> shown;
    for (long i = 0; i < count; i++) {
        object *box = jpatcher_boxfromatom(patcher, boxes + i);
        if (!box)
            continue;
        long handled = 0;
        if (object *o = jbox_get_object(box))
            if (zgetfn(o, gensym("tingeaction")))
                object_method(o, gensym("tingeaction"), data ? data + i : nullptr, &handled);
        if (handled)
            continue;
        atom a;
        atom_setobj(&a, box);
        shown.push_back(a);
    }
    if (shown.empty())
        return nullptr;
    // Measures only the boxes left over; a failed or empty span shows nothing.
    t_rect span{};
    if (jpatcher_boxspan(patcher, view, (long)shown.size(), shown.data(), &span) != 0 ||
        span.width <= 0 || span.height <= 0)
        return nullptr;
    TingeHandle *h =
        pc->tinge({span.x, span.y, span.width, span.height}, scroll != 0, animate != 0, keep != 0);
    if (keep)
        return h;
    // The caller gets no handle to give back, so it is freed here. A kept one stays with the
    // caller until "fadetinge".
    delete h;
    return nullptr;
}

void view_fadetinge(object *view, void *handle)
{
    if (PatcherComponent *pc = patcherview_getcomponent(view))
        pc->fadeTinge((TingeHandle *)handle);
    else
        delete (TingeHandle *)handle;
}

const class_methodentry kTingeMethods[] = {
    {"tinge", as_method(view_tinge), ATOM_CANT},
    {"fadetinge", as_method(view_fadetinge), ATOM_CANT},
};

}  // namespace

void patcherview_tinge_addmethods(kivclass *c) { class_addmethods(c, kTingeMethods); }
