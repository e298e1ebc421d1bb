// Layer jpatcherlib/view/frame. The four toolbars of a patcher frame, one per
// window side, filled from a toolbar of the interface definition chosen by
// the shown view's "toolbarid". In the frame's pinnable mode a toolbar can be
// unpinned: it then takes no space, waits just outside the patcher and
// slides in when the mouse comes near its edge, out when the mouse leaves.
// The pin at its inner edge pins and unpins it; the state of each side is
// kept in the patcher's attributes. Items are icon buttons for commands and
// menus, hosts for control components, and square margins at both ends of
// a vertical toolbar; they show a caption bubble in place of a tooltip.
// Owned by PatcherFrameComponent; main thread only.

#pragma once

#include "jpatcherlib/view/frame/ToolbarItemPress.h"
#include "jpatcherlib/widgets/ActivationRepaint.h"
#include "kiv/interfacetypes.h"
#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PatcherFrameComponent;
class PatcherToolbarComponent;

// Owner of at most one caption bubble.
class ToolbarCaptionContainer
{
public:
    virtual ~ToolbarCaptionContainer();
    virtual void destroyCaption();
    juce::Component *getCaption() const { return caption.get(); }
    // Takes the caption over, removing the one shown before.
    void setCaption(juce::Component *c) { caption.reset(c); }

protected:
    std::unique_ptr<juce::Component> caption;
};

// The bubble that names a toolbar item (or the pin) beside its toolbar.
class ToolbarCaptionComponent : public juce::Component, private juce::Timer
{
public:
    ToolbarCaptionComponent(ToolbarCaptionContainer *container, const juce::String &text,
                            juce::Rectangle<int> target, int side, juce::Rectangle<int> area,
                            juce::Colour textColour, juce::Colour background, bool sideLines);
    // Where a bubble of that size goes beside the target, kept inside area.
    static juce::Rectangle<int> place(juce::Rectangle<int> target, int side,
                                      juce::Rectangle<int> area, int width, int height);
    // show: on the desktop now; else after 500 ms.
    void showOrHide(bool show);
    void setText(const juce::String &t);
    const juce::String &getText() const { return text; }
    void paint(juce::Graphics &g) override;

private:
    void timerCallback() override;
    // The pointer rests on the target, in front, in the window the caption
    // was made for, which keeps the activation it had then.
    bool stillAtTarget() const;

    ToolbarCaptionContainer *container;
    juce::Component::SafePointer<juce::Component> window;
    bool windowWasActive = false;
    juce::String text;
    juce::Font font;
    juce::Rectangle<int> target;
    int side;
    juce::Colour textColour, background;
    bool sideLines;
};

class PatcherToolbarItemFactory : public juce::ToolbarItemFactory
{
public:
    enum { marginId = 1074 };
    PatcherToolbarItemFactory(PatcherToolbarComponent &toolbar, symbol *toolbarId, int side);
    void getAllToolbarItemIds(juce::Array<int> &ids) override;
    void getDefaultItemSet(juce::Array<int> &ids) override;
    juce::ToolbarItemComponent *createItem(int itemId) override;
    // True when an item's state changed, or a caption shows (its text
    // follows the view).
    bool updateToolbar();
    int getNumItems() const { return (int)items.size(); }
    // The special id of "-", " ", "--" and ":", else 0.
    static int specialId(symbol *name);

private:
    PatcherToolbarComponent &toolbar;
    symbol *toolbarName = nullptr;
    int side;
    std::vector<t_jtoolbaritem *> items;
};

class PatcherToolbarMarginComponent : public juce::ToolbarItemComponent
{
public:
    explicit PatcherToolbarMarginComponent(PatcherToolbarComponent &toolbar);
    bool getToolbarItemSizes(int thickness, bool, int &preferred, int &minimum,
                             int &maximum) override;
    void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
    void contentAreaChanged(const juce::Rectangle<int> &) override {}
};

class PatcherToolbarItemComponent : public juce::ToolbarItemComponent,
                                    private juce::Timer,
                                    public ToolbarCaptionContainer
{
public:
    PatcherToolbarItemComponent(PatcherToolbarComponent &toolbar, int id, t_jtoolbaritem *item);
    ~PatcherToolbarItemComponent() override;

    t_jtoolbaritem *getItem() const { return item; }
    void setState(long state) { setToggleState(state != 0, juce::dontSendNotification); }
    void updateCaption(object *view);
    juce::String getCaptionText() const;
    juce::Rectangle<float> getIconRect(int w, int h) const;
    object *getPatcherview() const;
    juce::Component *getControlComponent() const { return control.get(); }
    // Toolbar item icons: a drawable from the SVG or image file of that name
    // on the search path, or null when there is none.
    static std::unique_ptr<juce::Drawable> createDrawableForIcon(const char *name);

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void resized() override;
    juce::String getTooltip() override;
    void clicked() override;
    bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &minimum,
                             int &maximum) override;
    void paintButtonArea(juce::Graphics &g, int w, int h, bool, bool) override;
    void contentAreaChanged(const juce::Rectangle<int> &) override {}

    // Press-and-hold menus and dragging the item out of the toolbar.
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    // Opens the item's menu at the item and runs the chosen entry.
    void showItemMenu(object *view);
    bool isMenuShowing() const { return menuShowing; }

private:
    void createCaption();
    // Press-and-hold menus and dragging the item out of the toolbar.
    void timerCallback() override;
    bool holdsMenu() const;
    void startDraggingItem(const juce::MouseEvent &e);
    t_jmenu *menu = nullptr;
    ToolbarItemPress press;
    // The pictures the command or menu names (black on white, recoloured
    // by state), null without a file: the label's letters stand in then.
    std::unique_ptr<juce::Drawable> icon, onIcon;
    std::unique_ptr<juce::GlowEffect> glow;
    juce::Colour getIconColour(bool on) const;
    void paintIconWithGlow(juce::Graphics &g, const juce::Drawable &d, int w, int h);
    bool menuShowing = false;
    juce::Point<int> mouseDownScreenPosition, mouseDownPosition;

    t_jtoolbaritem *item;
    PatcherToolbarComponent &toolbar;
    t_jcommand *command = nullptr;
    bool hideCaptionOnClick = false;
    float iconSize = 16.0f;
    std::unique_ptr<juce::Component> control;
    object *controlObject = nullptr;
    long controlLength = 60, controlMinimum = 60;  // the definition's widths
};

class PatcherToolbarPinComponent : public juce::Component, public ToolbarCaptionContainer
{
public:
    explicit PatcherToolbarPinComponent(PatcherToolbarComponent &toolbar);
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;

private:
    PatcherToolbarComponent &toolbar;
};

// Hears the mouse over the whole frame and slides an unpinned toolbar in
// when the mouse stays near its edge, out when it has gone.
class PatcherToolbarPatcherComponentMouseListener : public juce::MouseListener,
                                                    public juce::KeyListener,
                                                    public juce::ComponentListener,
                                                    private juce::Timer
{
public:
    explicit PatcherToolbarPatcherComponentMouseListener(PatcherToolbarComponent &toolbar);
    ~PatcherToolbarPatcherComponentMouseListener() override;
    void trackMouse(const juce::MouseEvent &e);
    void mouseMove(const juce::MouseEvent &e) override { trackMouse(e); }
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    // Any other press, drag or key in the window wakes the toolbar's poll
    // of its items' states.
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseWheelMove(const juce::MouseEvent &, const juce::MouseWheelDetails &) override;
    bool keyPressed(const juce::KeyPress &, juce::Component *) override;
    bool keyStateChanged(bool, juce::Component *) override;
    void componentMovedOrResized(juce::Component &, bool moved, bool resized) override;
    void timerCallback() override;
    bool isPending() const { return isTimerRunning(); }
    bool isPendingShow() const { return pendingShow; }

private:
    void updateMouseInside(const juce::MouseEvent &e);
    PatcherToolbarComponent &toolbar;
    bool pendingShow = false;
};

class PatcherToolbarComponent : public juce::Toolbar,
                                public kivwidgets::ActivationListener,
                                private juce::Timer
{
public:
    PatcherToolbarComponent(PatcherFrameComponent &frame, int side);
    ~PatcherToolbarComponent() override;

    enum { thickness = 34, zoneMargin = 4 };
    // The poll of the items' states while the window is active, and the
    // polls in a row without a change after which it rests.
    enum { statePollMs = 333, quietPollsBeforeRest = 3 };
    // The patcher attribute that keeps a side's pin, and its bit in
    // "toolbars_unpinned_last_save" (1 left, 2 top, 4 right, 8 bottom).
    static const char *pinAttribute(int side);
    static int pinBit(int side);
    // The stored pinned state of a side in the patcher.
    static bool storedPinned(object *patcher, int side);

    PatcherFrameComponent &getFrame() const { return frame; }
    int getSide() const { return side; }
    bool isPinned() const { return pinned; }
    bool isSlidIn() const { return slidIn; }
    bool hasItems() const { return getNumItems() > 0; }
    PatcherToolbarPinComponent *getPin() const { return pin.get(); }
    PatcherToolbarPatcherComponentMouseListener &getMouseTracker() { return *patcherMouseListener; }
    bool getMouseInside() const { return mouseInside; }
    void setMouseInside(bool on);

    void rebuild();
    void setPinned(bool p, bool notify);
    void toolbarChanged(bool p);
    int setHoldOpen(bool hold);
    void slideIn(bool animate);
    void slideOut(bool animate);
    void slideTo(int durationMs);
    juce::Rectangle<int> getTargetBounds() const;
    void refreshState();
    bool isWindowActive() const;
    // The length the items are laid out along: the long side less the
    // button that lists what does not fit.
    int getLayoutLength() const;
    void updateToolbar();
    // Restarts the poll of the items' states when it rests (see
    // timerCallback); the user or the patcher may have changed them.
    void wakeStatePoll();
    bool findToolbarNearMouse(juce::Point<int> screen) const;
    bool isAnimating() const;
    juce::int64 lastItemExitTime = 0;

    void paint(juce::Graphics &g) override;
    void resized() override;
    void moved() override;
    void visibilityChanged() override;
    void windowActivationChanged() override;

private:
    void createItems();
    void layoutPin();
    int getPinPosition();
    void timerCallback() override;
    void showContextMenu(juce::Point<int> screen, PatcherToolbarItemComponent *item);
    friend class PatcherToolbarEditorMouseListener;

    PatcherFrameComponent &frame;
    symbol *toolbarId = nullptr;
    int side;
    std::unique_ptr<PatcherToolbarItemFactory> factory;
    bool pinned = true, slidIn = true;
    int holdCount = 0;
    // Polls in a row that changed nothing, and whether the poll rests.
    int quietPolls = 0;
    bool pollResting = false;
    std::unique_ptr<PatcherToolbarPatcherComponentMouseListener> patcherMouseListener;
    bool windowActive = false;
    std::unique_ptr<PatcherToolbarPinComponent> pin;
    bool mouseInside = false;
    std::unique_ptr<juce::MouseListener> editorMouseListener;
};
