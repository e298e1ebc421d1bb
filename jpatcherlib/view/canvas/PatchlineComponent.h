// Layer jpatcherlib/view/canvas. One patch cord in one view: placed over the
// cord's bounding rectangle, painted and hit-tested by the cord object
// itself, with a shadow while the mouse is over it, a badge while it has a
// wiretap or is disabled, and a dot that runs along it while the message
// debugger holds execution at it. Owned by its PatcherComponent. A cord of
// the patcher is held by no parent: its bounds are in the cords layer's
// pixels, and the layer paints every cord that meets the area it repaints in
// one pass (a toolkit child per cord made each repaint and each mouse move
// walk every cord). A pending cord, which the mouse editor shows while it is
// made, is a child of the cords layer and paints itself. Its badge and dot
// sit in the badge layer. Main thread.

#pragma once

#include "jpatcherlib/view/canvas/ZoomableComponent.h"

#include <vector>

class PatchlineBadgeComponent;
class PatchlineMessageAnimation;

class PatchlineComponent : public SelectableComponent, public juce::ChangeBroadcaster
{
public:
    static const juce::Identifier PROP_PATCHLINECOMPONENT;

    PatchlineComponent(PatcherComponent &owner, object *line);
    ~PatchlineComponent() override;

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    // Paints the cord into its layer's context (layer pixels), with the
    // shadow while the mouse is over it.
    void paintInLayer(juce::Graphics &g, const juce::AffineTransform &canvasToLayer);
    // Whether the layer paints the cord (it has no parent of its own).
    bool isPaintedByLayer() const { return getParentComponent() == nullptr; }
    // Asks for the cord's area to be painted again, wherever it is painted.
    // Hides the toolkit's repaint, which does nothing for a cord held by no
    // parent.
    void repaint();
    void moved() override { placed(); }
    void resized() override { placed(); }
    void visibilityChanged() override { placed(); }
    object *getObject() override { return line; }
    symbol *getType() override;

    // Whether the point (component pixels) is on the cord, with a tolerance
    // of 3.5 canvas units at the current zoom; segment gets the cord's answer.
    bool hitTest(int x, int y, int *segment);
    bool hitTest(int x, int y) override { return hitTest(x, y, nullptr); }
    // Whether the rectangle (cords layer pixels) meets the cord.
    bool intersects(const juce::Rectangle<int> &r, int *segment);
    static int hitTolerance(double zoom);

    void setMouseIsOver(bool over);
    bool getMouseIsOver() const { return mouseOver; }
    void notify_linechanged();
    void updateBadge();
    void updatePulsation();
    void getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2, double &y2);
    // The cord's points as a path in canvas units, and as points.
    juce::Path getCanvasPath();
    std::vector<juce::Point<float>> getCanvasPoints();

    // How many times the cord was painted (the tests count it).
    int getPaintCount() const { return paintCount; }
    void countPaint() { ++paintCount; }

    PatchlineBadgeComponent *getBadge() const { return badge.getComponent(); }
    PatchlineMessageAnimation *getAnimation() const { return animation.getComponent(); }

private:
    void placed();

    object *line;
    // The layer's area painted for the cord, asked again when it moves.
    juce::Rectangle<int> shownArea;
    bool mouseOver = false;
    int paintCount = 0;
    std::unique_ptr<juce::DropShadowEffect> shadow;
    juce::Component::SafePointer<PatchlineBadgeComponent> badge;
    juce::Component::SafePointer<PatchlineMessageAnimation> animation;

    JUCE_DECLARE_NON_COPYABLE(PatchlineComponent)
};

// The round mark on a cord's longest segment: red with "x" when disabled,
// orange for a watch, red for a break, both as an orange disc with a red
// centre, pale green otherwise, with the wiretap's number.
class PatchlineBadgeComponent : public ZoomableComponent, public juce::ChangeListener
{
public:
    static constexpr float badgeSize = 16.0f;

    explicit PatchlineBadgeComponent(PatchlineComponent &cord);
    ~PatchlineBadgeComponent() override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override { updateComponentBounds(); }
    float getDistance() const { return distance; }

private:
    PatchlineComponent &cord;
    juce::DropShadowEffect effect;
    float distance = 0;
};

// The dot the message debugger shows: from the cord's start to its badge
// (or middle) and again while execution is held there, once on to the end
// when it goes on. It deletes itself after that last run; its cord deletes
// it when the cord goes first, so that it never reaches a deleted cord.
class PatchlineMessageAnimation : public ZoomableComponent,
                                  public juce::ChangeListener,
                                  private juce::Timer
{
public:
    explicit PatchlineMessageAnimation(PatchlineComponent &cord);
    ~PatchlineMessageAnimation() override;

    void triggerBreakpointAnimation();
    void triggerContinueAnimation();
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    // One step of the timer with the given clock (the tests drive it).
    void step(juce::uint32 now);
    bool isHolding() const { return holding; }
    float getCurrentDistance() const { return current; }

private:
    void timerCallback() override;
    void updatePath();
    float badgeDistance() const;

    PatchlineComponent &cord;
    juce::Path path;
    float start = 0, end = 0, current = 0;
    juce::uint32 startTime = 0;
    bool breakpointMode = false, holding = false;
};
