// Layer jpatcherlib/view/canvas. The zoom of one patcher component and the
// conversions between its three coordinate systems: canvas (document units,
// doubles), world (integer pixels of the 65536-pixel world component:
// world = canvas x zoom + 32768 on each axis, halves rounded up) and, through
// the world component, any component's pixels and the screen. Owned by its
// PatcherComponent; main thread.

#pragma once

#include "jpatcherlib/graphics/drawbounds.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

// Rounds to the nearest integer with halves going up in practice: the tiny
// bias keeps 0.5 from rounding to even. A value from a document may be any
// double; it is held to the drawable range first, so the int is never
// overflowed.
inline int roundHalfUp(double v) { return (int)std::lrint(drawbounds_coordinate(v) + 1.5e-8); }

class ZoomController
{
public:
    static constexpr int worldOrigin = 32768;
    static constexpr int worldSize = 65536;

    explicit ZoomController(PatcherComponent &owner);

    void setWorldComponent(juce::Component *world) { worldComponent = world; }
    juce::Component *getWorldComponent() const { return worldComponent; }

    double getZoomFactor() const { return zoom; }
    const juce::AffineTransform &getCanvasToWorld() const { return canvasToWorldTransform; }

    // Stores the factor and re-places every zoomable component of the owner.
    void ZoomTo(double factor);
    // Re-places the component, when zoomable, and all its children (last
    // child first).
    void notifyZoom(juce::Component &c);

    void canvasToWorld(double cx, double cy, int &wx, int &wy) const;
    void worldToCanvas(int wx, int wy, double &cx, double &cy) const;
    void componentPositionToCanvas(const juce::Component &c, int x, int y, double &cx,
                                   double &cy) const;
    void canvasToComponentPosition(const juce::Component &c, double cx, double cy, int &x,
                                   int &y) const;

    // While non-zero, component moves glide over this many milliseconds.
    int getBoundsAnimationTime() const { return boundsAnimationTime; }
    void setBoundsAnimationTime(int ms) { boundsAnimationTime = ms; }
    juce::ComponentAnimator &getAnimator() { return animator; }
    // While set, the runs of the layers are not refitted at each item
    // placed (see LayerRunComponent): a zoom places every item at once.
    void setFitsDeferred(bool on) { fitsDeferred = on; }
    bool areFitsDeferred() const { return fitsDeferred; }

private:
    PatcherComponent &owner;
    juce::Component *worldComponent = nullptr;
    double zoom = 1.0;
    juce::AffineTransform canvasToWorldTransform, worldToCanvasTransform;
    juce::ComponentAnimator animator;
    int boundsAnimationTime = 0;
    bool fitsDeferred = false;

    JUCE_DECLARE_NON_COPYABLE(ZoomController)
};
