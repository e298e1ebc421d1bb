// Layer jpatcherlib/view/frame. InspectorButtonComponent: the round button the
// view shows at the left of the box under the pointer; a click opens the
// box's modify menu, or the object list beside an object box being typed
// into. It follows its box when the box moves or is resized
// and stays 16 pixels square at every zoom. The view keeps at most one and
// deletes it when it is no longer wanted.

#pragma once

#include "jpatcherlib/view/canvas/ZoomableComponent.h"

class BoxComponent;

class InspectorButtonComponent : public ZoomableComponent, public juce::ComponentListener
{
public:
    explicit InspectorButtonComponent(BoxComponent &box);
    ~InspectorButtonComponent() override;

    // The bounds for a box at those canvas bounds, margin and zoom: a
    // square of 16 / zoom units, centred on the box's height, its right
    // edge 1.5 margins inside the box's left edge.
    static void boundsFor(double boxX, double boxY, double boxHeight, double margin, double zoom,
                          double &x, double &y, double &size);

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override;
    void componentMovedOrResized(juce::Component &, bool, bool) override
    {
        updateComponentBounds();
    }

    bool isPressed() const { return pressed; }
    BoxComponent &getBox() const { return box; }
    // Over an object box being typed into the button stands for the object
    // list rather than the modify menu.
    bool actionIsObjectList() const;

private:
    BoxComponent &box;
    bool pressed = false;
    bool objectList = false;  // what the last press stood for
    juce::DropShadowEffect shadow;
};
