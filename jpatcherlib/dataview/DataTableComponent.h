// DataTableComponent: the base of the components that fill a data-view cell
// (check box, label, slider, colour swatch, menu), and those five kinds. A
// cell knows its view, its section row and column, and the row reference it
// was made for; it reads its value through the view when told setState and
// writes edits as begin-change, value, end-change. Owned by the table's row.
// Message thread.
#pragma once

#include "jpatcherlib/dataview/DataViewComponent.h"

#include "kiv/jfill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class DataTableComponent : public juce::Component
{
public:
    DataTableComponent(DataViewComponent &view, long options, symbol *optionsym);
    ~DataTableComponent() override = default;

    void setSectionRowAndColumn(const DataViewSink::SectionRow &r, int columnId);
    void *getRowRef() const noexcept { return rowRef; }
    void setRowRef(void *r) noexcept { rowRef = r; }
    // Rereads the value from the client.
    virtual void setState() {}
    virtual bool isEditing() const { return false; }
    virtual void edit() {}
    virtual bool returnKeyPressed() { return false; }
    virtual void closePopup(bool) {}
    void paint(juce::Graphics &g) override;
    // When the cell's text editor went away: a click that arrives within
    // 50 ms after it is the one that closed the editor.
    void labelWentAway() noexcept;
    bool labelJustWentAway() const noexcept;
    // A pair of small up and down arrows at x, scaled to the cell's height:
    // white over a dark cell, black over a light one, at half opacity when
    // the cell is disabled.
    void drawArrows(juce::Graphics &g, float x);
    // Black or white, whichever reads on the cell's background now.
    juce::Colour inkOnCell() const;
    // Moves a menu's target rectangle (screen pixels) so that the menu,
    // opened there, shows its item number item (from 0) over the cell:
    // right by xOffset, up by the items above it and by half a height per
    // separator above it, one pixel high. Nothing for item -1.
    static void calculateScreenRect(juce::Rectangle<int> &r, int item, int xOffset, float height,
                                    float separators);

protected:
    void paintBackground(juce::Graphics &g);
    // One change of the value: begin, what write writes, end. Answers
    // whether the cell and its view are still there afterwards.
    bool writeChange(const std::function<void()> &write);
    double readNumber();
    void writeNumber(double v, bool integer);

    DataViewComponent &view;
    DataViewSink::SectionRow sectionRow{nullptr, -1};
    int columnId = 0;
    void *rowRef = nullptr;
    long options;
    symbol *optionSymbol;
    bool paintsOwnBackground = false;
    juce::int64 labelGoneTime;
};

class CheckBoxCustomComponent : public DataTableComponent
{
public:
    CheckBoxCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    void setState() override;
    bool returnKeyPressed() override;
    void resized() override;

private:
    void toggled();
    juce::ToggleButton button;
};

class LabelCustomComponent;

// The text of a label cell: edits on a double click and, for numbers, drags
// the value up and down with the pointer hidden.
class BoxyLabel : public juce::Label, private juce::Timer
{
public:
    explicit BoxyLabel(LabelCustomComponent &owner);
    void setDragging(bool enabled, bool floatMode);
    // Sets the text; with notify the owner writes it as if typed.
    void setText(const juce::String &text, bool notify);
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void inputAttemptWhenModal() override;
    // Opens the editor only where the client lets the cell be edited.
    void mouseDoubleClick(const juce::MouseEvent &e) override;

private:
    void timerCallback() override;
    void beginDrag(const juce::MouseEvent &e);
    void endDrag();
    LabelCustomComponent &owner;
    bool dragEnabled = false, floatMode = false, dragging = false, released = true;
    int lastScreenY = 0;
    juce::Point<int> downScreen;
    long intValue = 0;
    double floatValue = 0., step = 0.01;
};

class LabelCustomComponent : public DataTableComponent, private juce::Label::Listener
{
public:
    LabelCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    // A text typed and not yet confirmed is written as the editor goes.
    ~LabelCustomComponent() override;
    void setState() override;
    bool isEditing() const override { return label.isBeingEdited(); }
    void edit() override;
    bool returnKeyPressed() override;
    void resized() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &) override;
    void labelTextChanged(juce::Label *) override;
    // A column the client paints shows only what the client paints.
    bool shouldNotPaint() const;

private:
    friend class BoxyLabel;
    bool hasUnit() const noexcept { return (options & (0x80 | 0x8000)) != 0; }
    bool editable();
    // The unit menu (a unit cell) or the size menu (0x800).
    void doMouseDown();
    void choose(long argc, atom *items, int result, bool sizeMenu);
    void buttonClicked();
    // The modal text editor over the cell (0x40): its text, when confirmed,
    // is written as if typed.
    void editInWindow();
    int unitX() const;
    void editorShown(juce::Label *, juce::TextEditor &) override;
    void editorHidden(juce::Label *, juce::TextEditor &) override;
    // The looks outlive the button and the last menu shown.
    std::unique_ptr<juce::LookAndFeel> menuLook;
    std::unique_ptr<juce::LookAndFeel> buttonLook;
    BoxyLabel label{*this};
    std::unique_ptr<juce::TextButton> button;
    int buttonWidth = 0;
};

class SliderCustomComponent : public DataTableComponent
{
public:
    SliderCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    void setState() override;
    void resized() override;

private:
    juce::Slider slider;
};

class ColorCustomComponent : public DataTableComponent, public juce::DragAndDropTarget
{
public:
    ColorCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    ~ColorCustomComponent() override;
    void setState() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    // Colours drag out of the swatch, and colour drags drop onto it; a fill
    // does not drag out.
    void mouseDrag(const juce::MouseEvent &) override;
    juce::String dragDescription() const;
    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &) override;
    void itemDragExit(const SourceDetails &) override;
    void itemDropped(const SourceDetails &details) override;
    bool isDragOver() const noexcept { return dragOver; }
    bool returnKeyPressed() override;
    void closePopup(bool) override;
    // Writes a colour from the popup as the cell's value.
    void handleColorChange(const juce::Colour &c);
    // A "colorchange" of the popup's colour well: in fill mode the fill as
    // a dictionary, else its colour; bracketed unless a transaction is open.
    void handlePopupChange(const t_jfill &f, bool inTransaction);
    // The brackets of the popup's changes: one begin before the first, one
    // end when the popup goes. notifyBegin answers whether it sent one.
    bool notifyBegin();
    void notifyEnd();
    // The popup went, by itself or closed by the cell.
    void popupHiding();
    // The popup object was freed by someone else: it is no longer closed.
    void forgetPopup();
    // The hidden colour well was freed with its patcher.
    void forgetWell() noexcept { colourWell = nullptr; }
    juce::Colour getColour() const noexcept { return colour; }
    bool isFillMode() const noexcept { return fillMode; }
    // A fill has no colour to drag.
    bool canDragOut() const noexcept { return !fillMode; }
    const t_jfill &getFill() const noexcept { return fill; }
    bool isPopupOpen() const noexcept { return popupOpen; }
    object *getColourWell() const noexcept { return colourWell; }
    object *getColourPopup() const noexcept { return colourPopup; }
    // The kernel object the popup talks to ("colorcomponentproxy").
    object *getProxy() const noexcept { return proxy; }

private:
    void openPopup();
    // The run-only program's cell: a checkered well that opens the colour
    // panel through its own colour proxy.
    void paintRunOnly(juce::Graphics &g);
    void openPanel();
    static void panelChanged(void *cell, long phase, t_jrgba *color);
    void giveWellValue();
    void releaseWell();
    void releaseWellLater();
    void dropClickScreen();
    juce::Colour colour{juce::Colours::transparentBlack};
    bool changeInProgress = false;
    bool popupOpen = false;
    bool dragOver = false;  // an accepted drag is over the swatch
    bool fillMode = false;  // once a fill was read, for good
    t_jfill fill{};
    bool dragStarted = false;       // the mouse-up ending a drag out opens nothing
    object *colourWell = nullptr;   // the hidden box of the open popup
    object *colourPopup = nullptr;  // "colorpopup"
    object *proxy = nullptr;        // owned
    object *panelProxy = nullptr;   // owned; the run-only program's, made on first use
    bool panelOpen = false;         // the colour panel is this cell's
};

// The colour cell's proxy: made for the cell (the class is registered on
// first use); the wall-clock time in milliseconds when the popup last hid
// (0: never); the popup opened, so that it may be closed from the view.
object *colorcomponentproxy_new(ColorCustomComponent *cell);
double colorcomponentproxy_lasthidetime(object *proxy);
void colorcomponentproxy_popupopened(object *proxy);

// Covers a data view while a colour popup is open: a click anywhere in the
// view reaches the popup's proxy ("clickinscreen"), which closes the popup.
class DataViewClickScreenComponent : public juce::Component
{
public:
    explicit DataViewClickScreenComponent(object *p) : proxy(p) {}
    void mouseDown(const juce::MouseEvent &) override;
    object *getProxy() const noexcept { return proxy; }

private:
    object *proxy;
};

// A menu cell: painted as text (the chosen item's with 0x1, the value's
// otherwise) or, with 0x4, as the view paints an ordinary cell; a click or
// Return pops up the client's items, and the choice is written as the item's
// index (0x1) or as the item itself.
class MenuCustomComponent : public DataTableComponent
{
public:
    MenuCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    void setState() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &) override;
    bool returnKeyPressed() override;
    // The popup's items as the client gives them (at least two, or none);
    // for the tests as much as for the popup.
    // ticked: the client's current item (-1 for none); separators: the
    // separators above it.
    juce::PopupMenu buildMenu(std::vector<atom> &items, int *ticked = nullptr,
                              int *separators = nullptr);
    // What the popup's result (an item number from 1, 0 for none) writes.
    void choose(const std::vector<atom> &items, int result);

private:
    void popupMenu();
    // The font menu (0x2): "Show Fonts", "Clear" (0x20), the recent fonts
    // from item 2 (3 with "Clear"), the favourites from 1000 and "Add ... to
    // Favorites" as 2000. Answers the ticked position, -1 for none.
    int populateFontMenu(juce::PopupMenu &menu, symbol *font, int &separators);
    void chooseFont(int result);
    int current = 0;
    std::unique_ptr<juce::LookAndFeel> menuLook;  // outlives the last menu shown
    // What the last font menu listed, to turn its item numbers into names.
    std::vector<symbol *> recentFonts, favouriteFonts;
    symbol *menuFont = nullptr;
};
