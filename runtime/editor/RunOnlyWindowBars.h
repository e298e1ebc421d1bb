// Layer runtime/editor. RunOnlyWindowBars: the bars a run-only patcher
// window carries besides the main program's, a bookmarks bar across the top
// of the frame and a status bar under the patcher content. Showing or
// hiding one grows or shrinks the window by the bar's height in a 200 ms
// animation (at the top for the bookmarks bar, so the content keeps its
// place on screen; at the foot for the status bar). The frame makes one
// through the maker registered at start-up and owns it; main thread only.

#pragma once

#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "runtime/editor/BookmarksBarComponent.h"
#include "runtime/editor/ComponentAnimationSequence.h"
#include "runtime/editor/StatusBarComponent.h"

class RunOnlyWindowBars : public PatcherFrameComponent::WindowBars, private juce::ChangeListener
{
public:
    explicit RunOnlyWindowBars(PatcherFrameComponent &frame);
    ~RunOnlyWindowBars() override;

    void setBookmarksBarVisible(bool visible);
    void setStatusbarVisible(bool visible);
    bool isBookmarksBarVisible() const { return bookmarksShown; }
    bool isStatusbarVisible() const { return statusShown; }
    StatusBarComponent &getStatusBar() { return status; }
    BookmarksBarComponent &getBookmarksBar() { return bookmarks; }
    ComponentAnimationSequence &getSequence() { return sequence; }

    int getTopHeight() const override;
    int getBottomHeight() const override;
    void place(juce::Rectangle<int> frameBounds, juce::Rectangle<int> content) override;
    void setBarVisible(symbol *which, bool visible) override;
    void restartStatusBarUpdate() override { status.restartUpdateTimer(); }

private:
    void showOrHide(juce::Component &bar, bool top, bool show);
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

    PatcherFrameComponent &frame;
    BookmarksBarComponent bookmarks;
    StatusBarComponent status;
    ComponentAnimationSequence sequence;
    // The state asked for; a bar being hidden stays on screen until the
    // window has shrunk.
    bool bookmarksShown = false, statusShown = false;
    bool bookmarksOn = false, statusOn = false;
};
