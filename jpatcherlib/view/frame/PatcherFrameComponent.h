// Layer jpatcherlib/view/frame. PatcherFrameComponent: what a patcher window shows
// for one view. It holds the view's PatcherComponent (or the tabs, while the
// patcher shows sub-patchers on tabs) and arranges around it four pinnable
// toolbars, the bars that slide out under the top toolbar (an empty toolbar
// bar, the find bar, the message bar), the sidebar drawer with its divider
// and, on request, a screen that catches clicks. When the drawer opens or a
// toolbar is pinned it moves and sizes its window so that the patcher keeps
// its place on screen, inside the monitor. Made and owned by its view (or by
// the view that shows it in a drawer); main thread only.

#pragma once

#include "jpatcherlib/view/PatcherviewFrame.h"
#include "jpatcherlib/view/frame/PatcherFrameBars.h"
#include "jpatcherlib/view/frame/PatcherFrameGeometry.h"
#include "jpatcherlib/widgets/MessageBarComponent.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PatcherComponent;
class FindComponent;
class PatcherFrameFindHost;
class PatcherTabbedComponent;
class PatcherToolbarComponent;

class PatcherFrameComponent : public PatcherviewFrame,
                              public juce::ComponentListener,
                              public MessageBarComponentListener,
                              public juce::ChangeListener,
                              public DividerComponentListener
{
public:
    explicit PatcherFrameComponent(object *patcherview);
    ~PatcherFrameComponent() override;

    object *getPatcherview() const { return patcherview; }
    // The view shown now: the current tab's, else the frame's own.
    object *getCurrentPatcherview() const;
    PatcherComponent *getCurrentPatcherComponent() const;
    PatcherTabbedComponent *getTabbedComponent() const;
    juce::Component *getTabsComponent() const override;
    object *getCurrentTabPatcherview() const override;
    bool showTabOfPatcherview(object *view) override;
    PatcherToolbarComponent *getToolbar(int side) const;
    juce::Component *getToolbarItemComponent(symbol *name) const override;
    int getToolbarSideOf(juce::Component *item) const override;
    long getUnpinnedToolbarBits() const override;
    long releaseToolbarHold(long sideflag) override;
    int getToolbarMode() const { return toolbarMode; }

    bool isFindVisible() const { return shownHeight(findBarContainer) > 0; }
    // Whether the message bar shows the patcher's first obtrusive error.
    bool isMessageBarVisible() const { return shownHeight(messageBarContainer) > 0; }
    bool isToolbarBarVisible() const { return shownHeight(toolbarBarContainer) > 0; }
    int getToolbarBarHeight() const { return shownHeight(toolbarBarContainer); }
    int getTopBarsHeight() const;
    int getBarsHeightAboveContent() const;
    void expandRectByBars(t_rect *r) const;
    int getOpenDrawerWidth() const override;
    bool barsHaveKeyboardFocus() const;
    bool isDrawerOpen() const override { return drawerOpen; }
    DrawerComponent *getDrawer() const { return drawer.get(); }
    bool isWindowAnimating() const { return windowAnimating; }

    juce::Rectangle<int> getContentBounds() const;
    juce::Rectangle<int> getFrameBoundsForContentBounds(juce::Rectangle<int> r) const override;
    juce::Rectangle<int> getMonitorRectReducedByWindowBorders() const;
    void ensureWindowIsStillOnMonitor();
    void cancelWindowAnimation();

    void setToolbarVisibility(int mode, bool animate) override;
    void updateToolbars() override;
    void updateToolbarItems() override;
    void updateToolbarItemPositions() override;
    void refreshToolbarStates();
    void toolbarLayoutChanged(PatcherToolbarComponent *toolbar);
    // The space the toolbar takes in the layout now (0 when none).
    int getToolbarSpace(int side) const;

    void openDrawer(juce::Component *content) override;
    void showFormatPalette(juce::Component *palette) override;
    void setFindVisible(bool visible, bool selectAllVisible);
    void updateObtrusiveErrors() override;
    void updateTabs() override;
    void addClickScreen(object *owner, juce::BorderSize<int> uncovered) override;
    void removeClickScreen() override;
    PatcherFrameClickScreenComponent *getClickScreen() const { return clickScreen.get(); }
    // Escape that nothing inside took dismisses the popup a click screen
    // stands for, as a click outside it would.
    bool keyPressed(const juce::KeyPress &key) override;

    // The strip a save of the selection shows along the bottom edge. Its
    // class lives in a layer above (the file browser's), which registers its
    // maker at start-up; the frame makes one on first use and owns it.
    class SaveStrip : public juce::Component
    {
    public:
        virtual void setOwner(object *owner) = 0;
        virtual void setEditing(bool editing) = 0;
    };
    using SaveStripMaker = std::unique_ptr<SaveStrip> (*)(PatcherFrameComponent &frame);
    static void setSaveStripMaker(SaveStripMaker maker);
    // Hands the save object to the strip and starts its editing; false when
    // no maker is registered.
    bool setFavoriteSaveTarget(object *owner);
    SaveStrip *getFavoriteSaveStrip() const { return saveStrip.get(); }

    // The run-only program's window bars: a bar across the frame's top and
    // one right under the content. Their classes live a layer above (the
    // run-only editor pieces), which register the maker at start-up; the
    // frame makes them when it is built and owns them. Showing or hiding
    // one resizes the window, so the frame lays out again when asked.
    class WindowBars
    {
    public:
        virtual ~WindowBars() = default;
        virtual int getTopHeight() const = 0;
        virtual int getBottomHeight() const = 0;
        // Places the bars for the frame's bounds and its content's.
        virtual void place(juce::Rectangle<int> frame, juce::Rectangle<int> content) = 0;
        virtual void setBarVisible(symbol *which, bool visible) = 0;
        virtual void restartStatusBarUpdate() {}
    };
    using WindowBarsMaker = std::unique_ptr<WindowBars> (*)(PatcherFrameComponent &frame);
    static void setWindowBarsMaker(WindowBarsMaker maker);
    WindowBars *getWindowBars() const { return windowBars.get(); }
    void setWindowBarVisible(symbol *which, bool visible) override;
    void restartStatusBarUpdate() override;
    bool isFullScreen() const { return fullScreen; }

    void layoutComponents();

    void paint(juce::Graphics &g) override;
    void resized() override;
    void componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) override;
    void messageBarClicked(MessageBarComponent *) override;
    void messageBarClearButtonClicked(MessageBarComponent *) override;
    void messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void dividerMouseDown() override;
    void dividerMouseUp() override {}

private:
    // The bars are made after the toolbars, which already ask for them.
    static int shownHeight(const std::unique_ptr<PatcherFrameBarContainerComponent> &bar)
    {
        return bar ? bar->getShownHeight() : 0;
    }
    juce::Component *getContent() const;
    void showToolbarsWithItems();
    void layoutClickScreen();
    bool isPeerFullScreen() const;

    object *patcherview;
    juce::Component::SafePointer<PatcherTabbedComponent> tabbedComponent;
    juce::Component::SafePointer<PatcherComponent> patcherComponent;
    std::unique_ptr<MessageBarComponent> messageBar;
    std::unique_ptr<PatcherFrameComponentFocusContainer> focusContainer;
    std::unique_ptr<PatcherToolbarComponent> toolbars[4];
    int toolbarMode = toolbarsPinned;
    std::unique_ptr<DividerComponent> divider;
    std::unique_ptr<DrawerComponent> drawer;
    bool windowAnimating = false;
    juce::Component *animationTarget = nullptr;
    bool drawerOpen = false;
    bool fullScreen = false;
    bool toolbarVisibilityAnimating = false;
    juce::Rectangle<int> expectedContentScreenBounds;
    int drawerShortfall = 0;
    // A window that keeps its place grows or shrinks by its size alone: the
    // window manager may still move a new window as it frames it, and an
    // animation of the whole bounds, taken before, would put it back.
    struct SizeAnimation : juce::Timer {
        juce::Component::SafePointer<juce::Component> window;
        juce::Rectangle<int> from, to;
        juce::uint32 start = 0;
        int durationMs = 0;
        std::function<void()> ended;
        void timerCallback() override;
        void finish();
    } sizeAnimation;
    void windowAnimationEnded();
    std::unique_ptr<PatcherFrameClickScreenComponent> clickScreen;
    juce::Component::SafePointer<juce::Component> formatPalette;  // not owned
    juce::BorderSize<int> clickScreenUncovered;
    std::unique_ptr<PatcherFrameBarContainerComponent> toolbarBarContainer, findBarContainer,
        messageBarContainer;
    std::unique_ptr<SaveStrip> saveStrip;
    std::unique_ptr<WindowBars> windowBars;

    // The find bar in the find-bar place (FindBarFrame.cpp).
public:
    FindComponent *getFindComponent() const;

private:
    std::unique_ptr<PatcherFrameFindHost> findHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatcherFrameComponent)
};
