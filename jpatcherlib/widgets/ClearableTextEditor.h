// Layer jpatcherlib/widgets; uses: the toolkit only.
// ClearableTextEditor: the one-line search and entry field: a rounded field
// around a toolkit text editor, an optional magnifier at the left, an
// optional round clear button at the right shown while the field holds
// text, and a focus ring while the editor has the keyboard focus. Owners
// listen to the inner editor themselves. UnfocusedTextEditor takes the
// focus only from a click, never from tabbing. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Takes the editor's desktop-wide mouse listener off the desktop. The
// toolkit's editor keeps one only to tell whether a press fell inside it,
// for touch keyboards that a tap outside dismisses; while any such listener
// is on the desktop, the desktop asks the display for the pointer ten times
// a second, so a window holding a field would never rest. The editor keeps
// working as before (it never dismisses a touch keyboard here).
void stopDesktopMouseWatch(juce::TextEditor &editor);

class ClearableTextEditorListener
{
public:
    virtual ~ClearableTextEditorListener() = default;
};

class UnfocusedTextEditor : public juce::TextEditor
{
public:
    UnfocusedTextEditor() { setWantsKeyboardFocus(false); }
    void mouseDown(const juce::MouseEvent &e) override;
    void focusLost(FocusChangeType cause) override;
};

class ClearableTextEditor : public juce::Component, public juce::TextEditor::Listener
{
public:
    explicit ClearableTextEditor(bool unfocused = false);
    ~ClearableTextEditor() override;

    juce::TextEditor &getTextEditor() noexcept { return *editor; }
    void setListener(ClearableTextEditorListener *l) { listener = l; }
    void setShowsSearchIcon(bool show) { showsSearchIcon = show; }
    void setShowsClearButton(bool show);
    void setBackgroundColour(juce::Colour c) { backgroundColour = c; }
    void setSearchIconColour(juce::Colour c) { iconColour = c; }
    // A line of that width around the field; none at width 0 (the default).
    void setOutline(juce::Colour c, float width) { outlineColour = c, outlineWidth = width; }
    bool isClearButtonShown() const noexcept { return showsClearButton && hasText; }

    void resized() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void focusOfChildComponentChanged(FocusChangeType) override { repaint(); }
    void textEditorTextChanged(juce::TextEditor &) override;

private:
    bool inClearButton(juce::Point<int> p) const;

    std::unique_ptr<juce::TextEditor> editor;
    ClearableTextEditorListener *listener = nullptr;
    bool showsClearButton = false, hasText = false, showsSearchIcon = false;
    juce::Colour backgroundColour = juce::Colours::white;
    juce::Colour iconColour = juce::Colours::transparentBlack;
    juce::Colour outlineColour = juce::Colours::transparentBlack;
    float outlineWidth = 0;
    bool clearPressed = false;
};
