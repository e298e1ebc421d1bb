// Layer jpatcherlib/widgets; uses: the toolkit only.
// MyBubbleMessageComponent: a text bubble that fades in and out, hides
// itself after a while (held while the mouse is over it), follows the
// component it points at and goes when that component goes. It deletes
// itself after a fade-out or a lost target, so users hold it through a
// safe pointer. The optional activity dot flashes at every new text.
// Message thread.
#pragma once

#include "jpatcherlib/widgets/MyBubbleComponent.h"

#include <memory>

class MyBubbleMessageComponent;

// The small dot a message bubble flashes when its text changes.
class ActivityIndicator : public juce::Timer
{
public:
    ActivityIndicator(MyBubbleMessageComponent &owner, juce::Colour on, juce::Colour off,
                      bool ringStyle);
    void flash();
    void paint(juce::Graphics &g, juce::Rectangle<float> area);
    bool isLit() const noexcept { return lit; }
    void timerCallback() override;
    // How long a flash stays lit, in ms (100 when unset); a variant of the
    // program may set its own at start-up.
    static int (*litMilliseconds)();

private:
    MyBubbleMessageComponent &owner;
    juce::Colour onColour, offColour;
    bool lit = false, ringStyle;
};

class MyBubbleMessageComponent : public MyBubbleComponent,
                                 public juce::MultiTimer,
                                 public juce::ComponentListener
{
public:
    enum { fadeTimer = 0, hideTimer = 1 };

    MyBubbleMessageComponent();
    ~MyBubbleMessageComponent() override;

    void setFadeTimes(int inMs, int outMs);
    void setMessageDuration(int ms) { messageDuration = ms; }
    void setText(const juce::String &text);
    void showAt(juce::Component *target, const juce::String &text);
    void showAt(juce::Rectangle<int> target, const juce::String &text);
    void showAt(int x, int y, juce::Rectangle<int> area, const juce::String &text);
    void setUseActivityIndicator(bool on, juce::Colour onColour, juce::Colour offColour,
                                 bool ringStyle);
    // Hides and deletes the bubble, fading out when it has a fade-out time.
    void deleteMe();

    void setTextColour(juce::Colour c);
    void setFont(const juce::Font &f) { font = f; }
    double getOpacity() const noexcept { return opacity; }
    bool isFadingOut() const noexcept { return fadingOut; }
    ActivityIndicator *getIndicator() const noexcept { return indicator.get(); }

    void getContentSize(int &width, int &height) override;
    void paintContent(juce::Graphics &g, int width, int height) override;
    virtual void paintExtraContent(juce::Graphics &) {}

    void paint(juce::Graphics &g) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void timerCallback(int timerID) override;
    void componentMovedOrResized(juce::Component &, bool, bool) override;
    void componentBeingDeleted(juce::Component &) override;
    void componentVisibilityChanged(juce::Component &) override;
    void componentParentHierarchyChanged(juce::Component &) override;

protected:
    // Whether the target shows in full: the desktop component under each
    // corner of its screen bounds belongs to its window.
    virtual bool targetIsUncovered(juce::Component &target);
    virtual bool applicationIsInFront() const;

private:
    void layOut(const juce::String &text);
    void fadeIn();
    void stopWatching();

    juce::Colour textColour = juce::Colours::white;
    juce::Font font;
    juce::String shownText;
    juce::TextLayout layout;
    int fadeInTime = 0, fadeOutTime = 0, messageDuration = 0;
    bool mouseOver = false;
    juce::Component::SafePointer<juce::Component> target;
    double opacity = 1.0, targetOpacity = 0.0;
    int fadeInterval = 33;
    juce::uint32 fadeEnd = 0;
    bool fadingOut = false;
    juce::Image snapshot;
    std::unique_ptr<ActivityIndicator> indicator;
};
