// Layer jpatcherlib/view. PatcherviewFrame: what the view object asks of the
// frame a patcher window shows around it. The frame (view/frame/
// PatcherFrameComponent) sits a layer above the view and implements this;
// the view makes one through g_patcherview_frame_hooks, owns it and reaches
// it only through these calls. Main thread only.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherviewFrame : public juce::Component
{
public:
    // toolbarMode: 0 toolbars hidden, 1 shown and always pinned, 2 pinnable.
    enum { toolbarsHidden = 0, toolbarsPinned = 1, toolbarsPinnable = 2 };

    virtual void updateTabs() = 0;
    virtual void updateObtrusiveErrors() = 0;

    virtual void setToolbarVisibility(int mode, bool animate) = 0;
    virtual void updateToolbars() = 0;
    virtual void updateToolbarItems() = 0;
    // Lays out every toolbar's items again (their commands' states changed).
    virtual void updateToolbarItemPositions() = 0;
    // The first item of that name, searching sides 0 to 3.
    virtual juce::Component *getToolbarItemComponent(symbol *name) const = 0;
    // The side (0 to 3) of the toolbar that holds the component, -1 for none.
    virtual int getToolbarSideOf(juce::Component *item) const = 0;
    // The unpinned toolbars as side bits (1 left, 2 top, 4 right, 8 bottom).
    virtual long getUnpinnedToolbarBits() const = 0;
    // Lets go of one hold of the toolbar of that side bit: the hold count
    // left, 0 without such a toolbar.
    virtual long releaseToolbarHold(long sideflag) = 0;

    // The tabs, while the patcher shows sub-patchers on tabs (else null),
    // the view of the current tab (null without tabs), and making the tab
    // of a view current (false without tabs or a tab for it).
    virtual juce::Component *getTabsComponent() const = 0;
    virtual object *getCurrentTabPatcherview() const = 0;
    virtual bool showTabOfPatcherview(object *view) = 0;

    virtual void openDrawer(juce::Component *content) = 0;
    // The format palette's strip along the top of the content, over it;
    // null takes it away (the caller owns the component).
    virtual void showFormatPalette(juce::Component *) {}
    virtual void updateDrawerButtonState(symbol *) {}
    // Shows or hides a window bar of the run-only program ("statusbarvisible"
    // or "bookmarksbarvisible"); frames without such bars ignore it.
    virtual void setWindowBarVisible(symbol *, bool) {}
    // An edit step began or ended: the run-only status bar reads its text
    // again shortly after; frames without one ignore it.
    virtual void restartStatusBarUpdate() {}
    virtual bool isDrawerOpen() const = 0;
    virtual int getOpenDrawerWidth() const = 0;

    virtual void addClickScreen(object *owner, juce::BorderSize<int> uncovered) = 0;
    virtual void removeClickScreen() = 0;

    virtual juce::Rectangle<int> getFrameBoundsForContentBounds(juce::Rectangle<int> r) const = 0;
};
