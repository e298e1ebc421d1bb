// MarkupComponent: what a "markup" box shows in one patcher view, a
// HypertextComponent filled by the box's layout, inside a scrolling viewport
// unless the box says otherwise. A clicked link goes back to the box as its
// "action". The view's box component owns it; it never outlives the box.
// Message thread.
#pragma once

#include "jpatcherlib/reference/markup_layout.h"
#include "jpatcherlib/widgets/HypertextComponent.h"

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MarkupComponent : public juce::Component, private HypertextComponent::Listener
{
public:
    MarkupComponent(object *box, bool withViewport);
    ~MarkupComponent() override;

    HypertextComponent &getLayout() noexcept { return *hypertext; }
    // A sink that lays runs into this component's text.
    MarkupSink &getSink() noexcept { return *sink; }

    void setBackgroundColor(juce::Colour c);
    void setBorderSize(int border);
    void scrollToTop();

    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    void linkClicked(HypertextComponent *source, const juce::String &target) override;

    object *box;
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<HypertextComponent> hypertext;
    std::unique_ptr<MarkupSink> sink;
    int border = 2;
    juce::Colour background = juce::Colours::transparentBlack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MarkupComponent)
};
