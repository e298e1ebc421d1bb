// Layer jpatcherlib/view/frame. FindComponent: the find bar that slides in under a
// patcher window's top toolbar (and, without Select All, in the text
// editor's window). It only reports what the user does, by message to its
// find master (the view, or what the view names as its "findmaster"); the
// master searches and sets the bar's labels and enablement back. The frame
// that shows the bar owns it. Main thread.

#pragma once

#include "jpatcherlib/view/FindBarHost.h"
#include "jpatcherlib/view/canvas/CloseButton.h"
#include "jpatcherlib/widgets/ClearableTextEditor.h"

#include "kiv/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FindComponent;

// A result label of the bar; a mouse-down on it goes to the bar.
class FindComponentLabel : public juce::Label
{
public:
    FindComponentLabel(FindComponent &bar, const juce::String &name);
    void mouseDown(const juce::MouseEvent &) override;
    // With height 0 or more: that height, and the text's width plus the
    // height plus 6.
    void changeWidthToFitText(int height);

private:
    FindComponent &bar;
};

class FindComponent : public juce::Component,
                      public FindBarControls,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public ClearableTextEditorListener
{
public:
    // What the search compares, and how (the patcher's "find" reads them).
    enum FindFlags : unsigned long {
        findClassName = 1,
        findText = 2,
        findVarname = 4,
        findCaseSensitive = 0x10000,
        findWholeText = 0x20000,
    };

    explicit FindComponent(bool selectAllVisible);
    ~FindComponent() override;

    void setFindMaster(object *master) override { findMaster = master; }
    object *getFindMaster() const { return findMaster; }
    unsigned long getFindFlags() const override { return findFlags; }
    void setFindFlags(unsigned long newFlags) override { findFlags = newFlags; }
    void setFindEnablement(bool enabled) override;
    void setFindResult1Text(const juce::String &text) override;
    void setFindResult2Text(const juce::String &text) override;
    void setFindText(const juce::String &text) override;
    juce::String getFindText() const override;
    void activateFind(bool active);
    void setSelectAllVisible(bool visible);
    void findComponentLabelClicked(FindComponentLabel &label);

    // The parts, for the frame's focus handling and for tests.
    juce::TextEditor &getTextEditor() { return textField.getTextEditor(); }
    ClearableTextEditor &getTextField() { return textField; }
    juce::Button &getSelectAllButton() { return *selectAllButton; }
    juce::Button &getPrevButton() { return prevButton; }
    juce::Button &getNextButton() { return nextButton; }
    juce::Button &getDoneButton() { return doneButton; }
    juce::Label &getResultLabel1() { return resultLabel1; }
    juce::Label &getResultLabel2() { return resultLabel2; }

    // juce::TextEditor::Listener
    virtual void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    virtual void textEditorFocusLost(juce::TextEditor &) override {}
    virtual void textEditorReturnKeyPressed(juce::TextEditor &) override;
    virtual void textEditorTextChanged(juce::TextEditor &) override;
    // juce::Button::Listener
    virtual void buttonClicked(juce::Button *b) override;

    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    void tell(const char *message);

    object *findMaster = nullptr;
    ClearableTextEditor textField;
    std::unique_ptr<juce::HyperlinkButton> selectAllButton;  // a child only while shown
    juce::HyperlinkButton prevButton, nextButton;
    CloseButton doneButton;
    FindComponentLabel resultLabel1, resultLabel2;
    unsigned long findFlags = 0xFFFF;
    bool selectAllVisible;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FindComponent)
};

class PatcherFrameComponent;

// The find bar of a patcher frame: it hangs in the frame's find-bar place
// and is the host of the frame's view for as long as both exist
// (FindBarFrame.cpp).
class PatcherFrameFindHost : public FindBarHost
{
public:
    PatcherFrameFindHost(PatcherFrameComponent &frame, object *view);
    ~PatcherFrameFindHost() override;
    FindComponent &getFindComponent() { return bar; }
    FindBarControls &getFindControls() override { return bar; }
    void setFindVisible(bool visible, bool selectAll) override;
    void findViewFreed(object *) override { view = nullptr; }

private:
    PatcherFrameComponent &frame;
    object *view;
    FindComponent bar{true};
};
