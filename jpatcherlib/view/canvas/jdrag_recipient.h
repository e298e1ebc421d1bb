// Layer jpatcherlib/view/canvas. The drop-target mix-in of the view's components:
// it turns the toolkit's drag stages (and files dragged in from the
// desktop) into messages to a receiver object (the patcher for a patcher
// component, the box for a box component), each with the drag and a
// reference object (the view), and runs the drop. Main thread only.

#pragma once

#include "kiv/jdrag.h"
#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DragRecipient : public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      private juce::Timer
{
public:
    explicit DragRecipient(juce::Component *recipient) : recipientComponent(recipient) {}
    ~DragRecipient() override;

    // The toolkit's drags, whose description names the drag object.
    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

    // The same stages with plain arguments, which the overrides above call.
    bool isInterested(const juce::String &description, juce::Component *source);
    void dragEnter(const juce::String &description, juce::Component *source, int x, int y);
    void dragMove(const juce::String &description, juce::Component *source, int x, int y);
    void dragExit(const juce::String &description, juce::Component *source);
    virtual void dropped(const juce::String &description, juce::Component *source, int x, int y);

    // Files from the desktop.
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragMove(const juce::StringArray &files, int x, int y) override;
    void fileDragExit(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;

    virtual object *getDragReceiver() { return nullptr; }
    virtual object *getDragReference() { return nullptr; }
    void setRecipientComponent(juce::Component *c) { recipientComponent = c; }
    bool isHovering() const { return isTimerRunning(); }

    // The drag a description names, with the receiver known; null when it
    // names none or there is no receiver yet.
    t_jdrag *getDrag(const juce::String &description);
    // The drag of a file list, its items made once per list.
    t_jdrag *getFileDrag(const juce::StringArray &files);

protected:
    // Sends "dragdrop", or "dragfail" when the drag holds no action.
    void sendDrop(t_jdrag *drag, juce::Component *source, int x, int y);
    void storeGlobalCoords(t_jdrag *drag, int x, int y);
    void stopHover() { stopTimer(); }

private:
    bool haveReceiver();
    // Offers the file drag to this receiver: "acceptsdrag", then
    // "couldacceptdrag"; a refusal puts back what another target offered.
    bool offerFileDrag(t_jdrag *drag);
    // The file drag with actions this receiver offered: asked again when
    // another target offered the ones it holds.
    t_jdrag *ownFileDrag(const juce::StringArray &files);
    void move(t_jdrag *drag, juce::Component *source, int x, int y);
    void timerCallback() override;

    object *receiver = nullptr;
    object *reference = nullptr;
    juce::Component *recipientComponent = nullptr;
    t_jdrag *hoverDrag = nullptr;
    juce::Component *hoverSource = nullptr;
};

// The file item names of a drop are shortened to the bare name when the
// search path finds the file by it.
void jdrag_shortenfilenames(t_jdrag *drag);
