// Layer jpatcherlib/view/frame. The toolbar's search field: the "toolbarsearchbar"
// control object and its ToolbarSearchBarComponent. What the user types
// goes, as they type, to the owner of the window's patcher view when that
// owner can search ("performsearch"); otherwise Return opens the file
// browser on a search for the text. Main thread.

#pragma once

#include "jpatcherlib/widgets/ClearableTextEditor.h"
#include "jpatcherlib/widgets/ToolbarControlComponent.h"

#include "kiv/object.h"

#include <string>

class ToolbarSearchBarComponent : public ToolbarControlComponent,
                                  public juce::TextEditor::Listener,
                                  public ClearableTextEditorListener
{
public:
    ToolbarSearchBarComponent(juce::Component *itemComponent, object *controlObject,
                              void *definition);
    ~ToolbarSearchBarComponent() override;

    ClearableTextEditor &getSearchField() { return searchField; }

    void mouseDown(const juce::MouseEvent &) override {}
    void enablementChanged() override;
    void resized() override;
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &) override {}

private:
    ClearableTextEditor searchField;
};

// Registers the "toolbarsearchbar" class ("nobox") once.
void toolbarsearchbar_initclass();

// The text percent-encoded for a browser route: every byte outside A-Z a-z
// 0-9 - . _ ~ becomes %XX (upper-case hex). The result never exceeds
// maxLength characters: a longer text is cut before the first character
// that would not fit whole, so no escape or UTF-8 sequence is split.
std::string toolbarsearchbar_encode(const char *text, size_t maxLength = 511);
