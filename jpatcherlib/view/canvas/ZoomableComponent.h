// Layer jpatcherlib/view/canvas. The bases of every component a patcher component
// places by a canvas rectangle (boxes, cords, badges): ZoomableComponent
// knows its ZoomController, paints with the canvas-to-world transform and
// re-places itself when the zoom changes; SelectableComponent adds the
// object shown and the "selected" property the selection keeps. Owned by
// their layer of the PatcherComponent; main thread.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;
class ZoomController;

class ZoomableComponent : public juce::Component
{
public:
    static const juce::Identifier PROP_ZOOMABLECOMPONENT;

    explicit ZoomableComponent(ZoomController &controller);
    ~ZoomableComponent() override;

    virtual void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld);
    virtual void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &canvasToWorld);
    // The component's rectangle in canvas units.
    virtual void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) = 0;

    // Places the component from its canvas rectangle, gliding while the
    // controller animates bounds.
    void updateComponentBounds();
    ZoomController &getZoomController() const { return zoomController; }

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;

    // Once the program is asked to quit (quitrequest_pending), boxes and
    // cords draw nothing more: a paint under way (a patcher of a great many
    // cords in view) ends at once, and the message loop reaches the quit.
    static bool isPaintingStopped();

private:
    ZoomController &zoomController;
};

class SelectableComponent : public ZoomableComponent
{
public:
    explicit SelectableComponent(PatcherComponent &owner);

    virtual object *getObject() = 0;
    virtual symbol *getType() = 0;
    virtual bool canSelect() { return true; }
    virtual void selectionStatusChanged(bool) {}
    bool isSelected() const;

    PatcherComponent &getPatcherComponent() const { return patcherComponent; }

private:
    PatcherComponent &patcherComponent;
};
