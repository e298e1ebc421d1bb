// Layer jpatcherlib/widgets; uses: the toolkit only.
// MyBubbleComponent: a speech-balloon desktop component around a content
// area that subclasses fill. It points at a screen rectangle (placed on the
// side of it with the most room on its monitor) or at a point within an
// area, with or without an arrow, and sizes and places itself; showing it
// is its user's business. Always on top, never intercepting clicks.
// Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MyBubbleComponent : public juce::Component
{
public:
    // The arrow's side of the body, facing the target.
    enum Side { arrowOnTop = 0, arrowOnLeft = 1, arrowOnBottom = 2, arrowOnRight = 3 };

    MyBubbleComponent();
    ~MyBubbleComponent() override;

    void setMargins(int width, int height, int extra);
    void setMinimumWidth(int w) { minimumWidth = w; }
    void setRound(double radius) { cornerRadius = (float)radius; }
    void setShowBubble(bool show) { showBubble = show; }
    void setShowArrow(bool show) { showArrow = show; }
    void setPlacementPreference(int p) { placementPreference = p; }
    void setColours(juce::Colour top, juce::Colour bottom, juce::Colour outline);
    void setUseCircle(bool use, float radius, float margin, int place, int alternate);

    // Points at a screen rectangle.
    void setPosition(juce::Rectangle<int> target);
    // Points at the screen point (x, y) inside the screen rectangle area.
    void setPosition(int x, int y, juce::Rectangle<int> area);

    virtual void getContentSize(int &width, int &height) = 0;
    virtual void paintContent(juce::Graphics &g, int width, int height) = 0;

    void paint(juce::Graphics &g) override;

    // Where the last placement put things, in screen coordinates: the side
    // of the arrow, its tip and the content area.
    int getSide() const noexcept { return side; }
    juce::Point<int> getTip() const noexcept { return tip; }
    juce::Rectangle<int> getScreenContent() const noexcept { return screenContent; }
    juce::Rectangle<int> getContentArea() const noexcept { return content; }

    // Callers set this directly: pointing at a point puts the bubble above
    // or below the area.
    bool placeVertically = false;
    int tipGap = 10;

protected:
    // The work area of the monitor holding the point; tests stand in their
    // own screens.
    virtual juce::Rectangle<int> getWorkArea(juce::Point<int> p) const;

private:
    void contentSize(int &w, int &h);
    void build(juce::Point<int> tipAt, juce::Rectangle<int> c, int sideOfArrow);

    juce::Path outline;
    juce::Rectangle<int> content, screenContent;
    juce::Point<int> tip;
    int side = 0;
    float cornerRadius = 3.0f;
    int marginWidth = 16, marginHeight = 16;
    float edgeMargin = 3.0f;
    bool useCircle = false;
    float circleRadius = 0.0f;
    int extraHeight = 0;
    int minimumWidth = 0;
    bool showBubble = true;
    int placementPreference = 0;
    bool showArrow = false;
    juce::Colour fillTop, fillBottom, outlineColour;
    bool customColours = false;
};
