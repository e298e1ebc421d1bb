// Layer jpatcherlib/view/gestures. Editing a box's text in place: the
// TextfieldComponent is a child of every BoxComponent whose box has a text
// field; while the box is edited it holds a TextfieldTextEditor laid over the
// box's text area, routes its keys, grows the box as the user types and, when
// the edit ends, hands the new text to the patcher's edit controller as one
// undoable step. The text field paints the text itself (through the box's
// "paint") whenever no editor is open. Main thread only.

#pragma once

#include "jpatcherlib/view/canvas/PatcherGestureHandler.h"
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

class TextfieldComponent : public BoxTextField, private juce::TextEditor::Listener
{
public:
    TextfieldComponent(BoxComponent &box, object *textfield, bool editWhenUnlocked);
    ~TextfieldComponent() override;

    void beginEdit(const juce::KeyPress *key) override;
    void endEdit() override;
    bool isEditing() const override { return editor != nullptr; }
    bool canCutOrCopy() const override;
    TextfieldTextEditor *getEditor() const { return editor.get(); }
    juce::TextEditor *getTextEditor() const override { return editor.get(); }
    object *getTextfield() const override { return textfield; }
    bool getEditWhenUnlocked() const override { return editWhenUnlocked; }
    void updateMouseInterception();
    // The toolkit tells its listeners of a change only later.
    void flushTextChange() override;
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
    void showAutocompletion() override;
    AutoCompletionComponent *getAutoCompletion() const { return completion.get(); }
    bool handleSpaceBar();
    bool handleCompletionKey(const juce::KeyPress &key);
    void completionKeyPressed(const juce::KeyPress &key);
    void completionTextChanged();
    void completionMouseDown() override;

private:
    // Declared after the editor, so that it goes first: it listens to it.
    std::unique_ptr<AutoCompletionComponent> completion;

    JUCE_DECLARE_NON_COPYABLE(TextfieldComponent)
};
