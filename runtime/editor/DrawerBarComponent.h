// Layer runtime/editor. DrawerBarComponent: the run-only patcher window's
// row of tab buttons over the side drawer, one toggle per tab of the drawer
// controller ("tabs"), centred, 26 high. A click asks the controller for
// that tab; the drawer turns on the button of the tab it shows. Owned by
// the drawer; main thread only.

#pragma once

#include "jpatcherlib/view/frame/PatcherFrameBars.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DrawerBarComponent : public DrawerComponent::TabBar, private juce::Button::Listener
{
public:
    explicit DrawerBarComponent(object *controller);
    ~DrawerBarComponent() override;

    void updateButtonState(symbol *name) override;
    // What a click on the tab's button does: asks the controller for it.
    void tabClicked(int index);
    int getNumButtons() const { return (int)buttons.size(); }
    juce::TextButton &getButton(int i) const { return *buttons[(size_t)i]; }

    void paint(juce::Graphics &g) override;
    void resized() override;

    static constexpr int barHeight = 26;

private:
    void buttonClicked(juce::Button *b) override;

    object *controller;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;

    JUCE_DECLARE_NON_COPYABLE(DrawerBarComponent)
};
