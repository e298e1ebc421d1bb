// Runs of a layer's items: placing items in runs and keeping each run's
// bounds over its items.

#include "jpatcherlib/view/canvas/LayerRunComponent.h"
#include "jpatcherlib/view/canvas/ZoomController.h"

#include <vector>

LayerRunComponent::LayerRunComponent(ZoomController &zoom) : zoomController(zoom)
{
    // A run paints nothing of its own and is never the target of a click:
    // its items are.
    setInterceptsMouseClicks(false, true);
    setPaintingIsUnclipped(true);
}

// The items belong to the PatcherComponent, which frees them.
LayerRunComponent::~LayerRunComponent() { removeAllChildren(); }

juce::Rectangle<int> LayerRunComponent::boundsInLayer(const juce::Component &c)
{
    if (auto *run = dynamic_cast<const LayerRunComponent *>(c.getParentComponent()))
        return c.getBounds() + run->getPosition();
    return c.getBounds();
}

void LayerRunComponent::take(juce::Component &c, juce::Component *behind)
{
    if (c.getParentComponent() == this) {
        if (behind && behind != &c)
            c.toBehind(behind);
        else if (!behind)
            c.toFront(false);
        return;
    }
    const juce::Rectangle<int> r = boundsInLayer(c) - getPosition();
    fitting = true;
    addChildComponent(c, behind ? getIndexOfChildComponent(behind) : -1);
    c.setBounds(r);
    fitting = false;
    fit();
}

void LayerRunComponent::fit()
{
    if (fitting || zoomController.areFitsDeferred())
        return;
    juce::ComponentAnimator &animator = zoomController.getAnimator();
    juce::Rectangle<int> span;
    for (juce::Component *c : getChildren()) {
        // A gliding item's destination is covered at once, so that the run
        // is not refitted at each step of the glide.
        juce::Rectangle<int> r = c->getBounds();
        if (animator.isAnimating(c))
            r = r.getUnion(animator.getComponentDestination(c));
        span = span.getUnion(r);
    }
    if (span.isEmpty() || getLocalBounds().contains(span))
        return;
    const juce::Rectangle<int> wanted = (span + getPosition()).expanded(slack);
    const juce::Point<int> by = getPosition() - wanted.getPosition();
    fitting = true;
    setBounds(wanted);
    shiftItems(by);
    fitting = false;
}

// Moves every item by the amount the run's origin moved the other way. A
// glide under way goes on to its destination in the new origin; a fade
// (the desktop's animator, whose destinations stay where they were) ends.
void LayerRunComponent::shiftItems(juce::Point<int> by)
{
    juce::ComponentAnimator &glides = zoomController.getAnimator();
    juce::ComponentAnimator &fades = juce::Desktop::getInstance().getAnimator();
    std::vector<juce::Component::SafePointer<juce::Component>> items;
    for (juce::Component *c : getChildren())
        items.emplace_back(c);
    for (auto &item : items) {
        if (item && fades.isAnimating(item))
            fades.cancelAnimation(item, true);
        if (!item)
            continue;
        if (glides.isAnimating(item)) {
            const juce::Rectangle<int> to = glides.getComponentDestination(item) + by;
            const int ms = zoomController.getBoundsAnimationTime();
            if (ms > 0) {
                item->setTopLeftPosition(item->getPosition() + by);
                glides.animateComponent(item, to, 1.0f, ms, false, 1.0, 1.0);
                continue;
            }
            glides.cancelAnimation(item, true);
        }
        item->setTopLeftPosition(item->getPosition() + by);
    }
}

void LayerRunComponent::fitAll(juce::Component &root)
{
    if (auto *run = dynamic_cast<LayerRunComponent *>(&root)) {
        run->fit();
        return;
    }
    for (juce::Component *c : root.getChildren())
        fitAll(*c);
}
