// Layer jpatcherlib/widgets; uses: the toolkit only.
// ToolbarEmbedsnapshotComponent: the "Embed Snapshot" check box of the
// toolbar, showing whether the patcher embeds its parameter snapshot. A
// click tells the item object the box's new state; the item sets the box,
// without a notification, when the snapshot owner reports a change. Message
// thread.
#pragma once

#include "jpatcherlib/widgets/CheckBoxToggleButton.h"
#include "jpatcherlib/widgets/ToolbarControlComponent.h"

#include <functional>

class ToolbarEmbedsnapshotComponent : public ToolbarControlComponent, private juce::Button::Listener
{
public:
    ToolbarEmbedsnapshotComponent(juce::Component *owner, void *itemObject, void *control);
    ~ToolbarEmbedsnapshotComponent() override;

    // Shows the state; nothing is sent back.
    void setChecked(bool on);
    bool isChecked() const { return box.getToggleState(); }
    CheckBoxToggleButton &getCheckBox() { return box; }

    std::function<void(long)> setState;

    void resized() override;
    // The label takes the toolbar's foreground colour (the bar is light).
    void paint(juce::Graphics &g) override;

private:
    void buttonClicked(juce::Button *) override;

    // A right-button or control-key press leaves the box as it is.
    struct Box : CheckBoxToggleButton {
        using CheckBoxToggleButton::CheckBoxToggleButton;
        void mouseDown(const juce::MouseEvent &e) override;
        void mouseUp(const juce::MouseEvent &e) override;
    };
    Box box;
};
