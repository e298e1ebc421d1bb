// ToolbarTitleComponent: the title item of a patcher window's toolbar. It
// paints the title of the frame's current patcher view, all but its last
// word in bold and the last word right after it in a light face. Made by a
// "toolbartitle" item object and owned by the toolbar. Message thread.
#pragma once

#include "jpatcherlib/widgets/ToolbarControlComponent.h"

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ToolbarTitleComponent : public ToolbarControlComponent
{
public:
    ToolbarTitleComponent(juce::Component *owner, void *itemObject, void *control);

    void paint(juce::Graphics &g) override;

private:
    object *currentView() const;

    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE(ToolbarTitleComponent)
};
