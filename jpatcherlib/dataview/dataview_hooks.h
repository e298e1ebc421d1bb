// Layer jpatcherlib/dataview. The windows the cells open over a data view
// live in the shell, a layer above the data views; the cells reach them
// through this record, which the shell fills when libkiv.so loads. While an
// entry is unset the cell acts as if the window were cancelled. Written
// before main runs (or by a test that stands in for the shell) and only read
// afterwards: no lock. Main thread.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct dataview_shell_hooks {
    // A modal text editor opened beside the component, holding the text,
    // with the caption over it: true when confirmed, the edited text then
    // in edited. The caller's component may be gone when it returns.
    bool (*modal_text_edit)(juce::Component *over, const juce::String &text,
                            const juce::String &caption, juce::String &edited);
};

extern dataview_shell_hooks g_dataview_shell_hooks;
