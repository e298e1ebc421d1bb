// Layer jpatcherlib/view/canvas. What the canvas asks of the gestures that edit
// it, and all it knows of them: the mouse editor a patcher component hands
// its and its boxes' events to, the in-place text field of a box, and the
// scaling tool's switch. The gestures (jpatcherlib/view/gestures) sit above
// the canvas: they derive from these classes and fill the makers below as
// the library loads; the canvas never includes them. Main thread only.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class BoxComponent;
class PatcherComponent;
class PatchlineComponent;

// What a point hits; the numbers cross component boundaries.
enum HitCode { hitNothing, hitBox, hitInlet, hitOutlet, hitSizing, hitLine, hitLineLocked };

// The mouse editor of one patcher component, which owns it. The box calls
// answer true when the object in the box gets the event.
class PatcherGestureHandler
{
public:
    virtual ~PatcherGestureHandler() = default;

    // Made once per patcher component; the gestures fill it as the library
    // loads, so it is never null once a view exists.
    static PatcherGestureHandler *(*make)(PatcherComponent &owner);

    virtual bool boxDown(const juce::MouseEvent &e, BoxComponent &box, int hit, int index,
                         bool textEdit) = 0;
    virtual bool boxDrag(const juce::MouseEvent &e, BoxComponent &box) = 0;
    virtual bool boxUp(const juce::MouseEvent &e, BoxComponent &box) = 0;
    virtual bool boxMove(const juce::MouseEvent &e, BoxComponent &box) = 0;
    virtual bool boxEnter(const juce::MouseEvent &e, BoxComponent &box) = 0;
    virtual bool boxExit(const juce::MouseEvent &e, BoxComponent &box) = 0;
    virtual bool boxDoubleClick(const juce::MouseEvent &e, BoxComponent &box) = 0;
    virtual bool boxWheel(const juce::MouseEvent &e, BoxComponent &box) = 0;

    virtual void canvasDown(const juce::MouseEvent &e) = 0;
    virtual void canvasDrag(const juce::MouseEvent &e) = 0;
    virtual void canvasUp(const juce::MouseEvent &e) = 0;
    virtual void canvasMove(const juce::MouseEvent &e) = 0;

    // The component and inlet or outlet the pointer is near.
    virtual juce::Component *getMouseNearComponent() const = 0;
    virtual int getMouseNearIndex() const = 0;

    // The box that takes clicks as in a locked view, or null.
    virtual void setCurrentUseBox(BoxComponent *b) = 0;
    virtual BoxComponent *getCurrentUseBox() const = 0;

    virtual bool hasPendingLines() const = 0;
    // The component that shows a pending cord, or null.
    virtual PatchlineComponent *pendingLineComponent(object *line) const = 0;

    // The owner changed: its selection, the sight of its boxes, its
    // content's visibility; or it is going away.
    virtual void boxSelectionChanged(const std::vector<object *> &joined,
                                     const std::vector<object *> &left) = 0;
    virtual void lineSelectionChanged() = 0;
    virtual void boxMovedOrResized(BoxComponent &bc) = 0;
    virtual void sightChanged() = 0;
    virtual void updateSizingHandles() = 0;
    virtual void notifyFreeing() = 0;

    // The scaling tool of a patcher component, shown or closed.
    static void (*toggleScaleTool)(PatcherComponent &pc);
};

// The child of a box component whose box has a text field, which edits the
// text in place. Its box component owns it.
class BoxTextField : public juce::Component
{
public:
    // Filled by the gestures as the library loads.
    static BoxTextField *(*make)(BoxComponent &box, object *textfield, bool editWhenUnlocked);

    virtual void beginEdit(const juce::KeyPress *key) = 0;
    // Closes the editor and hands the text on; the box component may be
    // gone when this returns (the object was made anew from the text).
    virtual void endEdit() = 0;
    virtual bool isEditing() const = 0;
    virtual bool canCutOrCopy() const = 0;
    // The editor while the box is typed into, else null.
    virtual juce::TextEditor *getTextEditor() const = 0;
    virtual object *getTextfield() const = 0;
    virtual bool getEditWhenUnlocked() const = 0;
    // Hands on a change of the editor's text that was not handed on yet.
    virtual void flushTextChange() = 0;
    virtual void showAutocompletion() = 0;
    virtual void completionMouseDown() = 0;
};
