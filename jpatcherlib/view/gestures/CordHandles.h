// Layer jpatcherlib/view/gestures. The two round handles a selected cord shows near
// its ends (dragging one moves that end of the selected cords ending at the
// same box, Alt copies them), and the red delete button a locked view shows
// over a cord while its patcher allows cord editing there. Both live in the
// patcher component's feedback layer; main thread only.

#pragma once

#include "jpatcherlib/view/canvas/ZoomableComponent.h"
#include "kiv/types.h"

class PatcherComponent;
class PatchlineComponent;

class PatchlineHandleComponent : public ZoomableComponent, private juce::ComponentListener
{
public:
    PatchlineHandleComponent(PatcherComponent &pc, PatchlineComponent *cord, int index);
    ~PatchlineHandleComponent() override;

    void moveHandleToPatchline(PatchlineComponent *cord);
    PatchlineComponent *getCord() const;
    int getHandleIndex() const { return index; }
    // The cord's box and port at this end; null and -1 without a cord.
    object *getBox() const;
    long getIndex() const;
    // The handle's centre in canvas units (valid after placing it).
    juce::Point<float> getCentre() const { return centre; }
    // How far along the cord the handle's stretch begins, for a cord of
    // that length: pushed apart on short cords so that the two never meet.
    static double handleOffset(double length);

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    bool hitTest(int x, int y) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    void componentMovedOrResized(juce::Component &, bool, bool) override
    {
        updateComponentBounds();
    }

    PatcherComponent &pc;
    juce::Component::SafePointer<PatchlineComponent> cord;
    int index;
    juce::Point<float> centre;
    juce::Colour outline, fill;
    bool over = false;
};

// The delete button over a cord in a locked view. A release over the button
// removes the cord through the edit controller; a release elsewhere, or
// leaving the button without a press, only removes the button.
class PatchlineDeleterComponent : public ZoomableComponent
{
public:
    static constexpr double size = 13.0;

    PatchlineDeleterComponent(PatcherComponent &pc, PatchlineComponent &cord,
                              juce::Point<int> world);
    PatchlineComponent *getCord() const;
    bool isPressed() const { return pressed; }

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    PatcherComponent &pc;
    juce::Component::SafePointer<PatchlineComponent> cord;
    double cx = 0, cy = 0;
    bool pressed = false;
    juce::DropShadowEffect shadow;
};

// The run-only program's round menu button on the longest stretch of the
// cord under the pointer (none on a stretch too short to hold it and some
// cord around it). A press selects the cord alone and pops up the cord's
// context menu. It follows the cord's changes and goes with the cord; the
// patcher component's cord listener makes it and takes it away.
class PatchlineMenuButtonComponent : public ZoomableComponent,
                                     private juce::ChangeListener,
                                     private juce::ComponentListener
{
public:
    static constexpr double diameter = 12.0;

    PatchlineMenuButtonComponent(PatcherComponent &pc, PatchlineComponent &cord);
    ~PatchlineMenuButtonComponent() override;
    PatchlineComponent *getCord() const;
    bool isHovered() const { return hover; }

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster *) override { updateComponentBounds(); }
    void componentBeingDeleted(juce::Component &) override;

    PatcherComponent &pc;
    juce::Component::SafePointer<PatchlineComponent> cord;
    bool hover = false;
    juce::DropShadowEffect shadow;
};

// A pending cord that replaces an old one during a cord-end move takes the
// old cord's paint type, bend points (with the loose end's point (x, y) at
// the moved end), own colour, hidden and disabled states and, when asked,
// its watchpoint.
void pendingcord_takeappearance(object *pending, object *old, bool sourceMoves, double x, double y,
                                bool withWiretap);
