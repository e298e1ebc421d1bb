// Layer jpatcherlib/view/gestures. SearchEntry: the one-line text field that the
// "searchentry" box puts into a patcher, one for each view showing the box.
// Each change of its text reaches the box's clients as "searchtext" (data:
// the text as a symbol), Return as "searchentry_enter". Main thread.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SearchEntry : public juce::TextEditor
{
public:
    explicit SearchEntry(object *box);

private:
    object *box;  // the box the field shows; it outlives the field

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SearchEntry)
};

// Registers the "searchentry" box class ("setimmediate" text, "select")
// once.
void searchentry_initclass();
