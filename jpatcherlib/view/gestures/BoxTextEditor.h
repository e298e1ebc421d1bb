// Layer jpatcherlib/view/gestures. Editing a box's text in place: the
// TextfieldComponent is a child of every BoxComponent whose box has a text
// field; while the box is edited it holds a TextfieldTextEditor laid over the
// box's text area, routes its keys, grows the box as the user types and, when
// the edit ends, hands the new text to the patcher's edit controller as one
// undoable step. The text field paints the text itself (through the box's
// "paint") whenever no editor is open. Main thread only.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AutoCompletionComponent;
class BoxComponent;
class TextfieldComponent;

class TextfieldTextEditor : public juce::TextEditor
{
public:
    TextfieldTextEditor(BoxComponent &box, TextfieldComponent &field);

    bool keyPressed(const juce::KeyPress &key) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    BoxComponent &boxComponent;
    TextfieldComponent &textfield;
};

class TextfieldComponent : public juce::Component, private juce::TextEditor::Listener
{
public:
    TextfieldComponent(BoxComponent &box, object *textfield, bool editWhenUnlocked);
    ~TextfieldComponent() override;

    void beginEdit(const juce::KeyPress *key);
    // Closes the editor and hands the text on; the box component may be
    // gone when this returns (the object was made anew from the text).
    void endEdit();
    bool isEditing() const { return editor != nullptr; }
    bool canCutOrCopy() const;
    TextfieldTextEditor *getEditor() const { return editor.get(); }
    object *getTextfield() const { return textfield; }
    bool getEditWhenUnlocked() const { return editWhenUnlocked; }
    void updateMouseInterception();
    // Hands on a change of the editor's text that was not handed on yet:
    // the toolkit tells its listeners only later.
    void flushTextChange();
    void resized() override;

private:
    void createTextEditor();
    void initTextEditorFont();
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;

    BoxComponent &boxComponent;
    std::unique_ptr<TextfieldTextEditor> editor;
    object *textfield;
    bool textChanged = false;
    bool editWhenUnlocked = false;

public:
    // Object-name completion while the box is typed into
    // (AutoCompletionField.cpp).
    void createAutoCompletion();
    void deleteAutoCompletion();
    void showAutocompletion();
    AutoCompletionComponent *getAutoCompletion() const { return completion.get(); }
    bool handleSpaceBar();
    bool handleCompletionKey(const juce::KeyPress &key);
    void completionKeyPressed(const juce::KeyPress &key);
    void completionTextChanged();
    void completionMouseDown();

private:
    // Declared after the editor, so that it goes first: it listens to it.
    std::unique_ptr<AutoCompletionComponent> completion;

    JUCE_DECLARE_NON_COPYABLE(TextfieldComponent)
};
