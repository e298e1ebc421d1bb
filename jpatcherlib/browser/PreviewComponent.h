// PreviewComponent: the base of the small pictures a results row shows at
// its left. The row sets the component's ID to the file name of the row it
// now shows and then calls fileChanged, so a reused preview starts over.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PreviewComponent : public juce::Component
{
public:
    // The component ID now names another file.
    virtual void fileChanged() {}
};
