// The content of a text editor window: the find bar on top (hidden until
// asked for), the editor stack in the middle and a 20-pixel status line at
// the bottom. The frame and its parts talk to the editor object that owns
// them only by message ("geterrorstatus", "selectline" and the find bar's
// messages), so they need nothing of its record. Main thread only.

#pragma once

#include "jpatcherlib/codeedit/JedTextEditor.h"

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FindComponent;

// The status line: the line under the mouse and the caret's line (from 1),
// and at the right the owner's error status, which, naming a line, takes
// the editor there when clicked.
class JedLineComponent : public juce::Component, public juce::ChangeListener
{
public:
    JedLineComponent(object *owner, JedCodeEditorComponent &editor);
    ~JedLineComponent() override;

    // Reads the caret line; true when it changed.
    bool getCaretPosition();
    juce::String getErrorStatus() const;
    int errorStatusWidth(const juce::String &status) const;
    bool mouseOverErrorStatus(const juce::MouseEvent &e) const;
    void selectErrorStatusLine();
    // The text of the left part, as painted.
    juce::String lineText() const;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

    int cursorLine = -1, caretLine = -1;
    bool overErrorStatus = false;

private:
    object *owner;
    JedCodeEditorComponent &editor;
};

class JedFrameComponent : public juce::Component
{
public:
    // The frame shows the given editor's stack; the owner keeps the editor.
    JedFrameComponent(object *owner, JedTextEditor *editor);
    ~JedFrameComponent() override;

    // The owner rebuilds the parts around a new editor when the syntax
    // changes: the status line and the find bar start over (the bar hidden).
    void makeEditorComponents(JedTextEditor *editor);
    void deleteEditorComponents();

    void setFindVisible(bool visible);
    bool isFindVisible() const;
    FindComponent *getFindComponent() { return find.get(); }
    JedLineComponent *getStatusLine() { return status.get(); }

    void resized() override;

private:
    object *owner;
    JedTextEditor *editor = nullptr;
    std::unique_ptr<FindComponent> find;
    std::unique_ptr<JedLineComponent> status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(JedFrameComponent)
};
