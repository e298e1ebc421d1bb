// FavoriteSaveComponent: the narrow strip along the bottom of a patcher
// window that a snippet save shows beside the toolbar item of the command
// that started it. While editing it shows "Save Snippet" and a field with
// the proposed name: Return saves, Escape or leaving the field cancels. Then
// it says "Snippet saved!" or "Save cancelled", may offer "View in Browser",
// and fades away after 3 s (1 s when cancelled), never while the mouse rests
// on it. It serves one "favoritesave" object at a time and frees it when it
// closes. Made and owned by its patcher frame; message thread.
#pragma once

#include "jpatcherlib/browser/UnderlinedButton.h"
#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/widgets/ClearableTextEditor.h"

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FavoriteSaveComponent : public PatcherFrameComponent::SaveStrip,
                              public juce::TextEditor::Listener,
                              public juce::Button::Listener,
                              public juce::Timer,
                              public juce::ComponentListener
{
public:
    enum { stripWidth = 310, labelOffset = 18 };

    explicit FavoriteSaveComponent(PatcherFrameComponent &frame);
    ~FavoriteSaveComponent() override;

    void setOwner(object *owner) override;
    void setEditing(bool editing) override;

    object *getOwner() const { return owner; }
    // "Save Snippet", "Save cancelled" or "Snippet saved!".
    juce::String getTitle() const;
    bool isDone() const { return done; }
    bool isClosePending() const { return closePending; }
    juce::TextEditor &getTextEditor() { return field->getTextEditor(); }
    juce::Button &getLinkButton() { return *link; }
    // Where the strip goes for the owner's command: right of its toolbar item,
    // its bottom on the frame's, kept inside the frame; unchanged without an item.
    void place();
    // Fades out, frees the owner and forgets it.
    void close();

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;

    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override;
    void buttonClicked(juce::Button *) override;
    void timerCallback() override;
    void componentMovedOrResized(juce::Component &, bool, bool) override;

private:
    void tellOwner(const char *message);
    // Asks for the keys for the field until it keeps them, at most ticks times.
    void takeFocusLater(int ticksLeft, int heldFor);
    static constexpr int kFocusTicks = 60;

    PatcherFrameComponent &frame;
    std::unique_ptr<ClearableTextEditor> field;
    std::unique_ptr<UnderlinedButton> link;
    object *owner = nullptr;
    bool done = false, returnPressed = false, cancelled = false, closePending = false,
         mouseInside = false, listening = false;
    long count = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FavoriteSaveComponent)
};
