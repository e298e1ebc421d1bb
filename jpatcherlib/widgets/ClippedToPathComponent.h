// Layer jpatcherlib/widgets; uses: the toolkit only.
// ClippedToPathComponent: shows a borrowed, fully interactive component (the
// content) only inside an outline, such as a round lens, with a grey rim.
// The content lives outside the normal tree, in a holder on the desktop
// whose peer owns no native window and answers every question of geometry,
// focus and repaint with the clipped component's: so the content's own
// repaints reach the screen through the clipped component, which paints the
// holder into an image and fills the outline with it, and the mouse events
// it takes are replayed into the holder's peer. The holder stays hidden but
// while it handles a replayed event, so its content's own repaints are
// drawn at a steady rate instead. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ClippedToPathComponent : public juce::Component, private juce::Timer
{
public:
    ClippedToPathComponent();
    ~ClippedToPathComponent() override;

    // Null removes the content; the old one is taken out, never deleted.
    void setContentComponent(juce::Component *newContent);
    juce::Component *getContentComponent() const noexcept { return content; }
    void setClippingPath(const juce::Path &outline);
    const juce::Path &getClippingPath() const noexcept { return clipPath; }
    // Whether c is one of this component's own hidden parts, for callers
    // that search the desktop for what lies under a point.
    bool isComponentContentComponentOrHolderComponent(const juce::Component *c) const;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    class PeerHolderComp;

private:
    void replay(const juce::MouseEvent &e, juce::ModifierKeys mods);
    void timerCallback() override;

    std::unique_ptr<PeerHolderComp> holder;
    juce::Component *content = nullptr;
    juce::Path clipPath;
    juce::ComponentPeer *holderPeer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClippedToPathComponent)
};
