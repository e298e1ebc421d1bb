// TourHolderComponent: the overlay with its holes, the stop's sliding and
// the clicks passed through a hole.

#include "jpatcherlib/view/popups/TourHolderComponent.h"

#include "jpatcherlib/lessons/tour.h"
#include "jpatcherlib/view/PatcherviewFrame.h"

#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"

namespace {

// The tour's slides: full alpha, starting fast and ending still.
void slide(juce::Component &c, juce::Rectangle<int> to, bool fadeOut)
{
    // The flag called fadeOut is the animator's useProxyComponent: when true, a snapshot moves
    // while the real component is hidden. The target alpha is 1 either way, so nothing fades.
    juce::Desktop::getInstance().getAnimator().animateComponent(
        &c, to, 1.0f, TourHolderComponent::slideMilliseconds, fadeOut, 3.0, 0.0);
}

}  // namespace

// The view hands over its component through the out-pointer; pc starts null and the holder stays
// empty if nothing is written to it. addChildComponent() adds the component unseen, and it stays
// so until vis().
TourHolderComponent::TourHolderComponent(object *view) : patcherView(view)
{
    setWantsKeyboardFocus(false);
    juce::Component *pc = nullptr;
    object_method(view, _sym_patchercomponent, &pc);
    patcherComponent = pc;
    if (pc)
        addChildComponent(pc);
}

// An unfinished slide is cancelled first, with false so that the component stays where it is. The
// component is then taken out but not deleted, and only if this holder is still its parent.
TourHolderComponent::~TourHolderComponent()
{
    if (juce::Component *pc = patcherComponent.getComponent()) {
        juce::Desktop::getInstance().getAnimator().cancelAnimation(pc, false);
        if (pc->getParentComponent() == this)
            removeChildComponent(pc);
    }
}

// Asks the owner view anew at each call, so no frame pointer is kept; null before setOwnerView().
juce::Component *TourHolderComponent::frame() const
{
    juce::Component *f = nullptr;
    if (ownerView)
        object_method(ownerView, gensym("getframecomponent"), &f);
    return f;
}

void TourHolderComponent::setOwnerView(object *view)
{
    ownerView = view;
    if (juce::Component *f = frame()) {
        f->addAndMakeVisible(this);
        fitToFrame();
    }
}

void TourHolderComponent::fitToFrame()
{
    juce::Component *f = frame();
    if (!f)
        return;
    int drawer = 0;
    if (auto *pf = dynamic_cast<PatcherviewFrame *>(f))
        drawer = pf->getOpenDrawerWidth();
    // With a frame 800 wide and a drawer of 250 the holder covers x 0 to 550. A changed size calls
    // resized(), which centres the patcher again.
    setBounds(f->getLocalBounds().withTrimmedRight(drawer));
    toFront(false);
    // Needed even when the bounds stay the same: setBounds() then repaints nothing, while the
    // guide's masks may differ.
    repaint();
}

void TourHolderComponent::resized()
{
    if (!patcherComponent)
        return;
    patcherComponent->setCentrePosition(getLocalBounds().getCentre());
    patcherBounds = patcherComponent->getBounds();
}

void TourHolderComponent::vis()
{
    // Read before the strip below replaces the bounds, because this is where the slide ends.
    patcherBounds = patcherComponent ? patcherComponent->getBounds() : juce::Rectangle<int>();
    if (!patcherComponent)
        return;
    const long direction = tourguide_direction(guide);
    if (direction == 0) {
        patcherComponent->setVisible(true);
        return;
    }
    // Forward (a negative direction) comes in from the right edge.
    const int edge = direction < 0 ? getWidth() - 1 : 0;
    // The slide starts from a one-pixel strip, at x 799 for a forward move in a holder 800 wide.
    // It is set before the component is made visible, so the stop does not flash at its resting
    // place.
    patcherComponent->setBounds(edge, patcherBounds.getY(), 1, patcherBounds.getHeight());
    patcherComponent->setVisible(true);
    slide(*patcherComponent, patcherBounds, false);
}

void TourHolderComponent::invis()
{
    if (!patcherComponent)
        return;
    if (tourguide_freeing(guide) || !isShowing()) {
        patcherComponent->setVisible(false);
        return;
    }
    // A forward move takes the old stop out at the left edge.
    const juce::Rectangle<int> b = patcherComponent->getBounds();
    const int edge = tourguide_direction(guide) < 0 ? 0 : getWidth() - 1;
    slide(*patcherComponent, {edge, b.getY(), 1, b.getHeight()}, true);
}

// Worked out again at each paint and press, so the holes follow the toolbar's present layout. The
// order of the masks matters: mouseDown() takes the first hole that contains the point.
std::vector<TourHolderComponent::Hole> TourHolderComponent::getHoles() const
{
    std::vector<Hole> holes;
    auto *pf = dynamic_cast<PatcherviewFrame *>(frame());
    for (const TourMask &m : tourguide_masks(guide)) {
        if (!m.command) {
            holes.push_back(
                {{(float)m.x, (float)m.y, (float)m.width, (float)m.height}, m.box, nullptr});
            continue;
        }
        juce::Component *item = pf ? pf->getToolbarItemComponent(m.command) : nullptr;
        if (!item || item->getWidth() == 0)
            continue;
        // getBounds() is relative to the item's parent: (10, 5) in a parent whose origin lies at
        // (0, 560) here becomes (10, 565).
        const juce::Rectangle<int> r = getLocalArea(item->getParentComponent(), item->getBounds());
        holes.push_back({r.toFloat(), m.box, item});
    }
    return holes;
}

void TourHolderComponent::paint(juce::Graphics &g)
{
    double rgba[4];
    tourguide_overlaycolour(guide, rgba);
    // The list keeps its rectangles apart, so a translucent colour is laid once per pixel and
    // overlapping holes do no harm.
    juce::RectangleList<float> covered(getLocalBounds().toFloat());
    for (const Hole &h : getHoles())
        covered.subtract(h.area);
    g.setColour(juce::Colour::fromFloatRGBA((float)rgba[0], (float)rgba[1], (float)rgba[2],
                                            (float)rgba[3]));
    g.fillRectList(covered);
}

void TourHolderComponent::mouseDown(const juce::MouseEvent &e)
{
    // A press outside the holes must not leave drags going to the item of an earlier press.
    forwardedTo = nullptr;
    const juce::Point<float> at = e.position;
    for (const Hole &h : getHoles()) {
        // Left and top edges inside, right and bottom outside.
        if (!(h.area.getX() <= at.x && at.x < h.area.getRight() && h.area.getY() <= at.y &&
              at.y < h.area.getBottom()))
            continue;
        if (h.item) {
            // The press goes to the deepest child under the point, or to the item itself when none
            // is hit, with the event turned into that component's coordinates.
            const juce::Point<int> local = h.item->getLocalPoint(this, at.toInt());
            juce::Component *target = h.item->getComponentAt(local);
            forwardedTo = target ? target : h.item;
            forwardedTo->mouseDown(e.getEventRelativeTo(forwardedTo));
        } else if (method m = object_getmethod(h.box, gensym("toolbarmousedown"))) {
            // The box gets the point in the holder's coordinates. forwardedTo stays null here, so
            // the drags and the release are not passed on.
            const t_pt pt = {at.x, at.y};
            reinterpret_cast<void (*)(object *, object *, t_pt)>(reinterpret_cast<void (*)()>(m))(
                h.box, patcherView, pt);
        }
        return;
    }
}

void TourHolderComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (forwardedTo)
        forwardedTo->mouseDrag(e.getEventRelativeTo(forwardedTo));
}

void TourHolderComponent::mouseUp(const juce::MouseEvent &e)
{
    if (juce::Component *target = forwardedTo.getComponent()) {
        // Cleared before the call, so no member of this holder is touched after the target has
        // run.
        forwardedTo = nullptr;
        target->mouseUp(e.getEventRelativeTo(target));
    }
}
