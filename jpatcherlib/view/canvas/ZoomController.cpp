// The zoom factor of a patcher component and its coordinate conversions.
// World pixels are exact integers, canvas units doubles; converting world to
// canvas divides in double precision so that a round trip at any zoom comes
// back to the same pixel.

#include "jpatcherlib/view/canvas/ZoomController.h"
#include "jpatcherlib/view/canvas/LayerRunComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/ZoomableComponent.h"

ZoomController::ZoomController(PatcherComponent &o) : owner(o) {}

void ZoomController::ZoomTo(double factor)
{
    zoom = factor;
    canvasToWorldTransform = juce::AffineTransform::scale((float)factor);
    worldToCanvasTransform = canvasToWorldTransform.inverted();
    const bool deferred = fitsDeferred;
    fitsDeferred = true;
    notifyZoom(owner);
    owner.placeCords();
    fitsDeferred = deferred;
    if (!deferred)
        LayerRunComponent::fitAll(owner);
}

void ZoomController::notifyZoom(juce::Component &c)
{
    if (auto *z = dynamic_cast<ZoomableComponent *>(&c))
        z->updateComponentBounds();
    for (int i = c.getNumChildComponents(); --i >= 0;)
        if (juce::Component *child = c.getChildComponent(i))
            notifyZoom(*child);
}

void ZoomController::canvasToWorld(double cx, double cy, int &wx, int &wy) const
{
    wx = roundHalfUp(cx * zoom) + worldOrigin;
    wy = roundHalfUp(cy * zoom) + worldOrigin;
}

void ZoomController::worldToCanvas(int wx, int wy, double &cx, double &cy) const
{
    cx = (wx - worldOrigin) / zoom;
    cy = (wy - worldOrigin) / zoom;
}

void ZoomController::componentPositionToCanvas(const juce::Component &c, int x, int y, double &cx,
                                               double &cy) const
{
    juce::Point<int> w(x, y);
    if (worldComponent && &c != worldComponent)
        w = worldComponent->getLocalPoint(&c, w);
    worldToCanvas(w.x, w.y, cx, cy);
}

void ZoomController::canvasToComponentPosition(const juce::Component &c, double cx, double cy,
                                               int &x, int &y) const
{
    int wx = 0, wy = 0;
    canvasToWorld(cx, cy, wx, wy);
    juce::Point<int> p(wx, wy);
    if (worldComponent && &c != worldComponent)
        p = c.getLocalPoint(worldComponent, p);
    x = p.x;
    y = p.y;
}
