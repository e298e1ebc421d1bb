// The platform window behind every window object: a document window of the
// framework that shows the owner's component as its content under the menu
// bar built from the interface definition. It places new windows on a cascade
// of six start positions, mirrors the owner's title and edited mark, keeps the
// kiv object's "activewindow" up to date and asks the window object before it
// closes. Owned by its window object. Main thread.

#pragma once

#include "jpatcherlib/shell/jwind.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KivTopLevelWindow : public juce::DocumentWindow, private juce::AsyncUpdater
{
public:
    KivTopLevelWindow(t_jwind *window, object *owner);
    ~KivTopLevelWindow() override;

    void makeVisible();
    void makeInvisible();
    // Raises the window and makes it the active one.
    void bringToFront();
    void updateComponent();
    void updateTitle();
    void updateDirty();
    void moveIfOffDisplay();
    juce::Colour getOwnerBackgroundColor() const;
    void updateBackgroundColor();

    // Style changes made together re-create the native window once.
    void beginBatch() { inBatch = true; }
    void endBatch();
    void setStyle(int flag, bool on);
    bool getStyle(int flag) const;
    void recreateDesktopWindow();

    // A window that stands for a dialog (About, Preferences) closes on an
    // Escape that nothing inside it took.
    void setClosesOnEscape(bool on) { closesOnEscape = on; }

    int getCascadeSlot() const { return cascadeSlot; }
    t_jwind *getWindowObject() const { return windowObject; }

    // The slot a new window takes: the one with the fewest windows, the
    // lowest on equal counts.
    static int chooseCascadeSlot(const signed char counts[6]);

    enum StyleFlags { floating = 0x800, noTitleBar = 0x1000, hud = 0x2000 };

    void paint(juce::Graphics &g) override;
    void moved() override;
    void visibilityChanged() override;
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;
    bool keyPressed(const juce::KeyPress &key) override;
    int getDesktopWindowStyleFlags() const override;

    juce::ComponentBoundsConstrainer constrainer;
    // The size limits as asked, kept as asked; the constrainer's minimum
    // width is raised to the menu bar's, so that no title of the bar is cut
    // off a narrow window.
    void setSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
    const int *getSizeLimits() const { return askedLimits; }
    // After the menu bar is shown, hidden or given other titles.
    void updateSizeLimits();

private:
    void handleAsyncUpdate() override { updateBackgroundColor(); }
    void noteActive(bool active);
    void releaseCascadeSlot();

    t_jwind *windowObject;
    object *owner;
    int cascadeSlot = 127;
    static constexpr int kCascadeStep = 25;  // between two start positions
    juce::Point<int> cascadePosition;
    bool awaitingPlacement = false;  // shown at its start position, not yet framed
    juce::uint32 shownAt = 0;
    int askedLimits[4] = {50, 50, 32768, 32768};
    bool dirty = false;
    bool isFloating = false, hasNoTitleBar = false, isHud = false;
    bool hasZoom = true, hasClose = true, hasMinimise = true;
    bool closesOnEscape = false;
    bool recreatePending = false, inBatch = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KivTopLevelWindow)
};
