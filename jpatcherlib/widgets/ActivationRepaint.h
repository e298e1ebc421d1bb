// What a window repaints when it becomes the active window or stops being it.
// Most of a window looks the same either way (a patcher's boxes and cords);
// repainting all of it at each activation would draw the whole canvas again
// for nothing, once more at every click into another window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivwidgets {

// The component and all it holds paint alike in an active and an inactive
// window, but for the pieces marked to follow activation.
void markPaintsAlikeWhenInactive(juce::Component &c);
// The component paints differently when its window is not the active one,
// even inside a component that otherwise paints alike.
void markFollowsActivation(juce::Component &c);

// The area of the top component, in its own coordinates, whose pixels may
// change with activation: all of it but what paints alike, plus what lies over
// or inside that and follows activation or is a button (buttons take their look
// from the window's activation).
juce::RectangleList<int> areaActivationChanges(juce::Component &top);
void repaintWhatActivationChanges(juce::Component &top);

// A component whose state (not only its look) follows its window's
// activation, told when the window becomes the active one or stops being it
// rather than finding out at its next paint.
class ActivationListener
{
public:
    virtual ~ActivationListener() = default;
    virtual void windowActivationChanged() = 0;
};

// Tells every shown listener under the top component, outside what paints
// alike; a listener shown later looks for itself.
void tellActivationChanged(juce::Component &top);

}  // namespace kivwidgets
