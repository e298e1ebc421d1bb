// Layer jpatcherlib/view/gestures. The box scaling tool: a frame around the selected
// boxes with eight grips that scale the boxes' positions (and, unless
// Command is held, their sizes) and the bend points of the cords between
// them, and a body that moves them; one transaction per drag. While it is
// open the selected boxes show no sizing handles. Main thread only.

#pragma once

#include "jpatcherlib/view/canvas/ZoomableComponent.h"

#include <string>
#include <vector>

class MyBubbleMessageComponent;
class PatcherComponent;

class BoxScalingComponent : public ZoomableComponent
{
public:
    static constexpr double inset = 6.0;
    static constexpr float gripSize = 6.0f;

    explicit BoxScalingComponent(PatcherComponent &pc);
    ~BoxScalingComponent() override;

    // The grip (0-7 as the sizing modes, 8 the body) under a point in
    // component pixels, or -1.
    int whichSizingRect(int x, int y) const;
    juce::Rectangle<double> getFrame() const { return frame; }
    // What the readout bubble says during a drag ("scale: width=150.0%
    // height=100.0%", "move: \u0394x=10 \u0394y=0"); empty between drags.
    const std::string &getReadout() const { return readout; }

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    void resized() override;
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    void showReadout();
    void freeReadout();

    PatcherComponent &pc;
    std::vector<object *> group, lines;
    std::vector<std::vector<double>> startMidpoints;
    juce::Rectangle<double> frame, pressFrame;
    juce::Rectangle<float> grips[9];
    int pressGrip = -1;
    bool dragging = false;
    bool spacingOnly = false;  // Command held at the last drag step
    std::string readout;
    juce::Component::SafePointer<MyBubbleMessageComponent> bubble;
};

namespace ScaleTool {
// Opens the tool on the selection, or closes it (the sizing handles come
// back).
void toggle(PatcherComponent &pc);
void close(PatcherComponent &pc);
}  // namespace ScaleTool
