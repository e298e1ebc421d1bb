// Layer jpatcherlib/shell; uses: kernel, graphics.
// A larger text editor next to a box, for the editing that does not fit the
// box itself (the message to send to the selected boxes, a menu bar's
// text): a prompt, a multi-line editor and OK and Cancel. It opens beside
// the box's component, follows it when the patcher window moves, and runs
// modally: its loop answers 1 for OK (or Return when Return does not start a
// new line) and 0 for Cancel (or Escape). Main thread.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModalEditorWindow;

class ModalEditorComponent : public juce::Component,
                             private juce::Button::Listener,
                             private juce::TextEditor::Listener
{
public:
    ModalEditorComponent(ModalEditorWindow &window, const juce::String &text,
                         const juce::String &prompt, bool returnconfirms);

    void getText(juce::String &out) const { out = editor.getText(); }

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

private:
    void buttonClicked(juce::Button *) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;

    juce::TextEditor editor;
    juce::TextButton ok, cancel;
    juce::Label prompt;
    ModalEditorWindow &window;
    juce::Point<int> downposition;
};

class ModalEditorWindow : public juce::ResizableWindow, private juce::ComponentMovementWatcher
{
public:
    static constexpr int width = 418, height = 260;

    // flag: Return confirms instead of starting a new line.
    ModalEditorWindow(juce::Component *parent, const juce::String &text, const juce::String &prompt,
                      bool flag);
    ~ModalEditorWindow() override;

    void getEditorText(juce::String &out) const { content->getText(out); }
    void paint(juce::Graphics &) override;

    // Where the window opens for a parent at that screen point: 25 right and
    // below it, kept inside the work area around the point.
    static juce::Point<int> placeFor(juce::Point<int> parenttopleft);

    // Opens the window beside the parent and runs it until OK or Cancel:
    // true for OK, with the text in edited. Nothing opens (false) where
    // windows cannot be shown. The parent may go while the window is up.
    static bool edit(juce::Component *parent, const juce::String &text, const juce::String &prompt,
                     bool returnconfirms, juce::String &edited);

private:
    void componentMovedOrResized(bool moved, bool resized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;

    juce::Component::SafePointer<juce::Component> parent;
    ModalEditorComponent *content;  // owned by the window as its content
};
