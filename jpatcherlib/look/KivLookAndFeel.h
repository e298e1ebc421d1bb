// KivLookAndFeel: the program's one look-and-feel, installed as the toolkit's
// default at start-up, so every window and component draws in it: scroll
// bars without arrow buttons, rounded gradient buttons, translucent popup
// menus, the patcher's tabs, table headers, tooltips and toolbars. It also
// offers paint routines the program's own components call directly (header
// and bar backgrounds, disclosure triangles, sectioned-list rows, status
// bars). Main thread only, like all painting.
//
// The class touches nothing of the kernel: what it needs from it (the
// scroll-bar preference, the system font's name, the named interface
// colours, the typefaces) comes through the hooks of KivLookAndFeel::Hooks,
// which the look's start-up fills; left empty they answer classic scroll
// bars, the toolkit's sans-serif face, transparent colours and the toolkit's
// typefaces.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Appends a closed rectangle outline whose chosen corners are quarter-circle
// arcs of radius cornerSize.
void createRoundedPath(juce::Path &path, float x, float y, float w, float h, float cornerSize,
                       bool curveTopLeft, bool curveTopRight, bool curveBottomLeft,
                       bool curveBottomRight);

// The layout both tooltip operations use: the system font, 13, at most 400
// pixels wide, left-justified, balanced lines.
juce::TextLayout kivLookAndFeelLayoutTooltipText(const juce::String &text,
                                                 juce::Colour colour = juce::Colours::black);

class KivLookAndFeel : public juce::LookAndFeel_V1
{
public:
    struct Hooks {
        // The "setscrollbarmode" preference: 0 overlay, 1 always, 2 as the
        // system is set (Linux has no such setting: classic).
        std::function<long()> scrollBarPreference;
        // The system font's family name.
        std::function<juce::String()> systemFontName;
        // A named interface colour: up to two colours; false when undefined.
        std::function<bool(const char *name, juce::Colour &first, juce::Colour &second)>
            interfaceColours;
        // The typeface to use for a font, given the making of the toolkit's
        // own: left empty, the toolkit's.
        std::function<juce::Typeface::Ptr(const std::function<juce::Typeface::Ptr()> &make)>
            typeface;
    };
    static Hooks &hooks();

    // The one instance, made on first use and kept to the end of the program.
    static KivLookAndFeel &getInstance();

    KivLookAndFeel();
    ~KivLookAndFeel() override;

    // The look's own colour of popup-menu backgrounds and header text.
    static juce::Colour popupBackground() { return juce::Colour(198, 198, 198).withAlpha(0.95f); }

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font &) override;

    void drawButtonBackground(juce::Graphics &, juce::Button &, const juce::Colour &background,
                              bool mouseOver, bool down) override;

    void drawScrollbarButton(juce::Graphics &, juce::ScrollBar &, int, int, int, bool, bool,
                             bool) override
    {}
    void drawScrollbar(juce::Graphics &, juce::ScrollBar &, int x, int y, int width, int height,
                       bool vertical, int thumbStart, int thumbSize, bool mouseOver,
                       bool mouseDown) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize(juce::ScrollBar &) override { return 0; }
    bool areScrollbarButtonsVisible() override { return false; }

    // Beyond the toolkit's set: whether scroll bars show only while
    // scrolling, and the square where two scroll bars meet.
    bool getViewportMouseoverScrollMode();
    void drawViewportCorner(juce::Graphics &, int x, int y, int w, int h);

    void drawPopupMenuBackground(juce::Graphics &, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics &, const juce::Rectangle<int> &area, bool separator,
                           bool active, bool highlighted, bool ticked, bool hasSubMenu,
                           const juce::String &text, const juce::String &shortcut,
                           const juce::Drawable *image, const juce::Colour *textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String &text, bool separator, int standardHeight,
                                   int &width, int &height) override;
    int getMenuWindowFlags() override { return 0x80000100; }

    juce::Label *createSliderTextBox(juce::Slider &) override;

    // The tip's size (the layout plus 8 by 4) placed beside the pointer,
    // flipped to the other side past the middle of the area and kept inside it.
    juce::Rectangle<int> getTooltipBounds(const juce::String &text, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    juce::Point<int> getTooltipSize(const juce::String &text);
    void drawTooltip(juce::Graphics &, const juce::String &text, int width, int height) override;
    // A caret that blinks only in the focused editor (FocusedCaretComponent).
    juce::CaretComponent *createCaretComponent(juce::Component *keyFocusOwner) override;

    void drawResizableWindowBorder(juce::Graphics &, int w, int h, const juce::BorderSize<int> &,
                                   juce::ResizableWindow &) override;

    void createTabButtonShape(juce::TabBarButton &, juce::Path &, bool, bool) override;
    void fillTabButtonShape(juce::TabBarButton &, juce::Graphics &, const juce::Path &, bool,
                            bool) override;
    void drawTabButtonText(juce::TabBarButton &, juce::Graphics &, bool, bool) override;
    int getTabButtonOverlap(int) override { return 0; }
    int getTabButtonSpaceAroundImage() override { return 0; }
    int getTabButtonBestWidth(juce::TabBarButton &, int depth) override;
    void drawTabButton(juce::TabBarButton &, juce::Graphics &, bool over, bool down) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar &, juce::Graphics &, int, int) override
    {}
    juce::Button *createTabBarExtrasButton() override;

    void drawTableHeaderBackground(juce::Graphics &, juce::TableHeaderComponent &) override;
    void drawTableHeaderColumn(juce::Graphics &, juce::TableHeaderComponent &,
                               const juce::String &name, int id, int width, int height, bool over,
                               bool down, int flags) override;

    void paintToolbarBackground(juce::Graphics &, int width, int height, juce::Toolbar &) override;
    void paintToolbarButtonBackground(juce::Graphics &, int, int, bool, bool,
                                      juce::ToolbarItemComponent &) override
    {}

    // Popup menus draw the toolbar-style background while set (the patcher
    // toolbar sets it while it handles a click).
    void setDrawPopupMenuBackgroundIsInToolbar(bool inToolbar)
    {
        drawPopupMenuBackgroundIsInToolbar = inToolbar;
    }

    // The direct routines.
    void fillHeaderBackground(juce::Graphics &, int width, int height, bool selected,
                              bool drawBottomLine);
    void paintBarBackground(juce::Graphics &, int width, int height, bool vertical, bool active);
    void drawDisclosureTriangle(juce::Graphics &, juce::Colour, int width, int height, bool open,
                                bool selected);
    void paintSectionHeader(juce::Graphics &, int width, int height, bool selected,
                            const juce::String &title, bool hasTriangle, bool open,
                            const juce::Font &, const juce::String &extraText, bool drawBottomLine);
    void paintRowItem(juce::Graphics &, int width, int height, bool selected, bool highlighted,
                      const juce::Font &, const juce::Image &icon, const juce::String &title,
                      const juce::String &detail);
    void paintStatusBarBackground(juce::Graphics &, int width, int height, bool flag, bool active);

    // The system font at a height and style (plain 0, bold 1).
    static juce::Font systemFont(float height, int style);
    // The nearest top-level window above c is the active one.
    static bool isActive(const juce::Component *c);

    double popupItemHeightFactor = 1.5;
    int popupItemLeftBorder = 0;

private:
    bool drawPopupMenuBackgroundIsInToolbar = false;
    // The track of a scroll bar, from its origin to (to) (also the corner).
    static juce::ColourGradient trackGradient(juce::Point<float> to);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KivLookAndFeel)
};
