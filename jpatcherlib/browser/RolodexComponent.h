// RolodexComponent: one view's strip of index tabs of a "rolodex" box, "*",
// A to Z and "-" from top to bottom. A press, drag or release selects the
// tab under the pointer, which sets the box's "selectedtab" (so its clients
// hear of it) when the index changes. The view's box component owns it.
#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class RolodexComponent : public juce::Component
{
public:
    explicit RolodexComponent(object *owner);

    // Any index is taken; one outside the tabs highlights none.
    void setSelectedTab(long index);
    long getSelectedTab() const noexcept { return selected; }
    float getTabHeight() const noexcept { return tabHeight; }

    void resized() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override { selectAt(e); }
    void mouseDrag(const juce::MouseEvent &e) override { selectAt(e); }
    void mouseUp(const juce::MouseEvent &e) override { selectAt(e); }
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;

    static constexpr const char *tabs = "*ABCDEFGHIJKLMNOPQRSTUVWXYZ-";

private:
    void selectAt(const juce::MouseEvent &e);
    void drawTab(juce::Graphics &g, juce::Rectangle<float> tab);

    object *box;
    juce::Font font;
    float tabHeight = 0;
    long selected = 0;
    bool inside = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RolodexComponent)
};
