// Placement and painting shared by boxes, cords and their marks.

#include "jpatcherlib/view/canvas/ZoomableComponent.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/ZoomController.h"

const juce::Identifier ZoomableComponent::PROP_ZOOMABLECOMPONENT("ZoomableComponent");

ZoomableComponent::ZoomableComponent(ZoomController &controller) : zoomController(controller)
{
    getProperties().set(PROP_ZOOMABLECOMPONENT, true);
}

ZoomableComponent::~ZoomableComponent() { deleteAllChildren(); }

void ZoomableComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}
void ZoomableComponent::paintOverChildren(juce::Graphics &, const juce::AffineTransform &) {}

// A quit signal still waiting for a busy message loop stops a paint as well.
bool ZoomableComponent::isPaintingStopped() { return quitrequest_pending(); }

void ZoomableComponent::paint(juce::Graphics &g)
{
    if (!isPaintingStopped())
        paint(g, zoomController.getCanvasToWorld());
}

void ZoomableComponent::paintOverChildren(juce::Graphics &g)
{
    if (!isPaintingStopped())
        paintOverChildren(g, zoomController.getCanvasToWorld());
}

void ZoomableComponent::updateComponentBounds()
{
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    juce::Component *parent = getParentComponent();
    int left = 0, top = 0, right = 0, bottom = 0;
    if (parent) {
        zoomController.canvasToComponentPosition(*parent, x, y, left, top);
        zoomController.canvasToComponentPosition(*parent, x + w, y + h, right, bottom);
    } else {
        zoomController.canvasToWorld(x, y, left, top);
        zoomController.canvasToWorld(x + w, y + h, right, bottom);
    }
    // A box as large as a document may ask for is drawn at the largest side
    // the toolkit is given.
    const juce::Rectangle<int> r(left, top, (int)drawbounds_side(right - left),
                                 (int)drawbounds_side(bottom - top));
    juce::ComponentAnimator &animator = zoomController.getAnimator();
    // Asked last: on a window the toolkit asks the display whether it is
    // minimised, a round trip for each box laid out.
    if (zoomController.getBoundsAnimationTime() != 0 && isShowing()) {
        animator.animateComponent(this, r, 1.0f, zoomController.getBoundsAnimationTime(), false,
                                  1.0, 1.0);
    } else {
        animator.cancelAnimation(this, false);
        setBounds(r);
    }
}

SelectableComponent::SelectableComponent(PatcherComponent &owner)
    : ZoomableComponent(owner.getZoomController()), patcherComponent(owner)
{}

bool SelectableComponent::isSelected() const
{
    return (bool)getProperties().getWithDefault(PatcherComponent::PROP_SELECTED, false);
}
