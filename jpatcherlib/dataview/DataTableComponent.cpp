// The cell components of a data view. Every edit reaches the client as
// begin-change, one or more values, end-change (the slider writes values
// alone while it moves, as its drag is its own bracket). Values are read
// through the view into a 16-atom buffer, whose capacity travels with it.

#include "jpatcherlib/dataview/DataTableComponent.h"
#include "jpatcherlib/dataview/LabelDragStep.h"
#include "jpatcherlib/dataview/dataview_hooks.h"

#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/filedialog.h"
#include "kiv/fontpanel.h"
#include "kiv/fileops.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/stringobj.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/jdrag.h"
#include "kiv/jfill.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/dictionary.h"
#include "jpatcherlib/styles/jfill_internal.h"
#include "kiv/jgraphics.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/graphics/jpopupmenu_internal.h"
#include "kiv/preferences.h"
#include "kiv/sysdate.h"
#include "kiv/translation.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include "kiv/colorpanel.h"
#include "kiv/commonsyms.h"

namespace {
// Shows one value of a table and lets the user change it, as check box, text, slider, colour or
// menu. setSectionRowAndColumn points a cell at its place and calls setState, which in most cells
// reads the value through the view; user actions send new atoms back through view.setCellValues.
// Menus and popups answer later, when the cell may be gone, so their callbacks hold a SafePointer
// and test it. The option bits are read by each class for itself: 0x1 means a symbol value in a
// label, no text box in a slider and an index value in a menu.
constexpr long kValueAtoms = 16;
constexpr long kCellTextSize = 2048;
}  // namespace

// A null osym is replaced by _sym_nothing, so openPopup can read optionSymbol->name without a null
// test. labelGoneTime starts at the present, so labelJustWentAway also answers true for the first
// 50 milliseconds of a cell's life.
DataTableComponent::DataTableComponent(DataViewComponent &v, long opts, symbol *osym)
    : view(v), options(opts), optionSymbol(osym ? osym : _sym_nothing),
      labelGoneTime(juce::Time::currentTimeMillis())
{
    setEnabled((options & JCOLUMN_DISABLED) == 0);
}

void DataTableComponent::labelWentAway() noexcept
{
    labelGoneTime = juce::Time::currentTimeMillis();
}

bool DataTableComponent::labelJustWentAway() const noexcept
{
    // With the editor closed at 1000, a click at 1030 is 30 milliseconds old and counts as the one
    // that closed it; a click at 1060 is taken as a new one.
    return juce::Time::currentTimeMillis() - labelGoneTime < 50;
}

// Moves a menu's target rectangle up by the rows above the ticked item, so that item opens over
// the cell. With item 3, rows 20 high, a height of 12 and one separator, y moves by -(60) - (6 +
// 2), which is 68 up. An item of -1 means nothing is ticked and leaves the rectangle alone.
void DataTableComponent::calculateScreenRect(juce::Rectangle<int> &r, int item, int xOffset,
                                             float height, float separators)
{
    if (item == -1)
        return;
    int width = 0, itemHeight = 0;
    // Asked for the row height alone: the text "Foo" is a sample and the width it yields is not
    // used.
    juce::LookAndFeel::getDefaultLookAndFeel().getIdealPopupMenuItemSize(
        "Foo", false, (int)(1.6f * height), width, itemHeight);
    r.setX(r.getX() + xOffset);
    r.setY(r.getY() + (int)(-(float)(item * itemHeight) - (separators * height * 0.5f + 2)));
    r.setHeight(1);
}

void DataTableComponent::drawArrows(juce::Graphics &g, float x)
{
    // The arrows scale with the cell's height. In a cell 20 high the upper triangle has its base
    // at y 8 and its tip at 4, the lower one its base at 12 and its tip at 16, and both are 5.2
    // wide.
    const float h = (float)getHeight(), m = h / 2;
    juce::Path p;
    p.addTriangle(x, m - 0.1f * h, x + 0.26f * h, m - 0.1f * h, x + 0.13f * h, m - 0.3f * h);
    p.addTriangle(x, m + 0.1f * h, x + 0.26f * h, m + 0.1f * h, x + 0.13f * h, m + 0.3f * h);
    g.setColour(inkOnCell().withMultipliedAlpha(isEnabled() ? 1.f : 0.5f));
    g.fillPath(p);
}

// White alone vanishes on the white rows a client may give its table, and
// black on the dark ones of the inspector.
juce::Colour DataTableComponent::inkOnCell() const
{
    auto *list = view.getListBox();
    const bool selected =
        list && list->isRowSelected(view.listRowFor(sectionRow.section, sectionRow.index));
    const juce::Colour behind = view.getCellBackground(sectionRow, columnId, selected);
    // A fully transparent background says nothing about what lies behind it, so it is treated as
    // dark and gets white ink.
    return behind.getAlpha() > 0 && behind.getPerceivedBrightness() >= 0.5f ? juce::Colours::black
                                                                            : juce::Colours::white;
}

void DataTableComponent::setSectionRowAndColumn(const DataViewSink::SectionRow &r, int column)
{
    // Row and column are stored before setState runs, because each setState that reads a value
    // does so through these two members.
    sectionRow = r;
    columnId = column;
    setState();
}

// The client may free the cell, or the view with it, while it hears any
// part of the change.
bool DataTableComponent::writeChange(const std::function<void()> &write)
{
    // Both pointers are needed: the cell can go while the view stays, and then the end of the
    // change still has to be sent so that the bracket closes.
    juce::Component::SafePointer<DataTableComponent> self(this);
    juce::Component::SafePointer<DataViewComponent> owner(&view);
    // Copied before the first call out, so the end names the same row and column as the begin even
    // when the cell has gone or has been pointed elsewhere meanwhile.
    const DataViewSink::SectionRow r = sectionRow;
    const int column = columnId;
    owner->notifyBeginChange(r, column);
    if (self)
        write();
    if (owner)
        owner->notifyEndChange(r, column);
    // False means the cell or its view is gone; a caller must then return without touching its
    // members.
    return self && owner;
}

void DataTableComponent::paintBackground(juce::Graphics &g)
{
    auto *list = view.getListBox();
    bool selected =
        list && list->isRowSelected(view.listRowFor(sectionRow.section, sectionRow.index));
    g.fillAll(view.getCellBackground(sectionRow, columnId, selected));
}

void DataTableComponent::paint(juce::Graphics &g)
{
    // A subclass that paints under its own content sets paintsOwnBackground, fills the background
    // itself first and calls this last for the lines. Filling again here would cover what it has
    // drawn.
    if (!paintsOwnBackground)
        paintBackground(g);
    view.paintCellLines(g, getWidth(), getHeight());
}

double DataTableComponent::readNumber()
{
    atom a[kValueAtoms];
    long n = view.getCellValues(sectionRow, columnId, kValueAtoms, a);
    // No value reads as 0, and of several atoms the first one counts.
    return n > 0 ? atom_getfloat(a) : 0.;
}

// Sends one atom with no begin or end, so a caller that needs the bracket opens it around this
// call. As an integer the value is cut towards zero: 3.9 goes out as 3.
void DataTableComponent::writeNumber(double v, bool integer)
{
    atom a;
    if (integer)
        atom_setlong(&a, (long)v);
    else
        atom_setfloat(&a, v);
    view.setCellValues(sectionRow, columnId, 1, &a);
}

// ---- Check box ----

CheckBoxCustomComponent::CheckBoxCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s)
{
    addAndMakeVisible(button);
    button.setWantsKeyboardFocus(false);
    button.setColour(juce::ToggleButton::tickColourId, juce::Colours::black);
    button.setColour(juce::ToggleButton::tickDisabledColourId, juce::Colours::grey);
    button.onClick = [this] { toggled(); };
}

void CheckBoxCustomComponent::setState()
{
    // The box's outline and its tick in the ink that reads on the row.
    const juce::Colour ink = inkOnCell();
    button.setColour(juce::ToggleButton::tickColourId, ink);
    button.setColour(juce::ToggleButton::tickDisabledColourId, ink.withAlpha(0.6f));
    // Silent, because a notification would run onClick and write the value just read back to the
    // client.
    button.setToggleState(readNumber() != 0., juce::dontSendNotification);
}

// The change, then the click.
void CheckBoxCustomComponent::toggled()
{
    // The click is reported only when writeChange says cell and view are still there, since the
    // call reads view, sectionRow and columnId.
    if (writeChange([this] { writeNumber(button.getToggleState() ? 1 : 0, true); }))
        view.notifyClicked(sectionRow, columnId);
}

bool CheckBoxCustomComponent::returnKeyPressed()
{
    if (!isEnabled())
        return false;
    // The button is flipped silently and toggled is called once by hand; with a notification
    // onClick would run as well and the change would go out twice.
    button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
    toggled();
    return true;
}

void CheckBoxCustomComponent::resized()
{
    // The box is square up to 22 and centred in the height: a cell 30 high gives a side of 22 at y
    // 4, two pixels wider than the side to leave the tick room.
    int side = juce::jmin(getHeight(), 22);
    button.setBounds(2, (getHeight() - side) / 2, side + 2, side);
}

// ---- Label ----

namespace {
// The inspector's menu look for a cell's popup; the caller keeps it while
// the menu may show.
std::unique_ptr<juce::LookAndFeel> styleCellMenu(juce::PopupMenu &menu)
{
    t_jrgba header{};
    juce::Colour c;
    // When the interface defines no header colour, a null pointer goes to the styling call instead
    // of the zeroed colour.
    const bool hasHeader = jcolor_getjucecolor(gensym("inspector_menuheader"), c) != 0;
    if (hasHeader)
        header = {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
    return jpopupmenu_setstandardstyle_forjucemenu(menu, 1, hasHeader ? &header : nullptr, 0);
}

// The height a cell's menu rows are measured by: the system font at 10.5.
float cellMenuEmHeight()
{
    symbol *fontName = preferences_defaultsystemfontname();
    const juce::Font em(fontName && *fontName->name ? juce::String::fromUTF8(fontName->name)
                                                    : juce::Font::getDefaultSansSerifFontName(),
                        10.5f, juce::Font::plain);
    return em.getHeight();
}

// A count of zero or less answers an empty text. LabelCustomComponent::setState depends on that:
// for a unit cell it passes n - 1, which is 0 when the unit stands alone and -1 when there is no
// value at all. The text buffer comes from atom_gettext and is freed here once it has been copied.
juce::String atomsText(long argc, atom *argv)
{
    char *text = nullptr;
    long len = 0;
    if (argc <= 0 || atom_gettext(argc, argv, &len, &text, ATOM_TEXT_BARE) != 0)
        return {};
    juce::String s = juce::String::fromUTF8(text ? text : "");
    sysmem_freeptr(text);
    return s;
}
}  // namespace

namespace {
// The small button at the left of a cell: its caption in the bold system
// font, at most 15 high.
struct ButtonLook : juce::LookAndFeel_V4 {
    juce::Font getTextButtonFont(juce::TextButton &, int height) override
    {
        symbol *name = preferences_defaultsystemfontname();
        juce::Font f = name && *name->name
                           ? juce::Font(juce::String::fromUTF8(name->name), 12.f, juce::Font::bold)
                           : juce::Font(12.f, juce::Font::bold);
        // A button 20 high gets a caption of 12; at 30 the product is 18 and the limit of 15
        // applies.
        return f.withHeight(juce::jmin((float)height * 0.6f, 15.f));
    }
};
}  // namespace

BoxyLabel::BoxyLabel(LabelCustomComponent &o) : owner(o) {}

void BoxyLabel::setDragging(bool enabled, bool isFloat)
{
    dragEnabled = enabled;
    floatMode = isFloat;
}

// The toolkit's own notification is kept off in both cases. With notify set, the owner's
// labelTextChanged runs directly and writes the text to the client; setState passes false, so
// showing a value does not write it.
void BoxyLabel::setText(const juce::String &text, bool notify)
{
    juce::Label::setText(text, juce::dontSendNotification);
    if (notify)
        owner.labelTextChanged(this);
}

// Reports the click, starts the value drag if the label has one, and arms the timer that opens the
// size menu on a held press. The drag bracket opens here at the press, not at the first movement,
// so a press released without moving also sends a begin and an end.
void BoxyLabel::mouseDown(const juce::MouseEvent &e)
{
    owner.view.notifyClicked(owner.sectionRow, owner.columnId);
    if (isEnabled() && owner.editable()) {
        if (dragEnabled && !isBeingEdited())
            beginDrag(e);
        if (e.mods.isPopupMenu())
            owner.view.notifyContextualClicked(owner.sectionRow, owner.columnId);
    }
    // Cleared before the timer starts: mouseUp sets it, and that is how timerCallback tells a
    // press still held after 200 milliseconds from a finished click.
    released = false;
    startTimer(200);
    juce::Label::mouseDown(e);
}

// A press held without moving opens the size menu.
void BoxyLabel::timerCallback()
{
    // A toolkit timer repeats until stopped, and one check per press is wanted.
    stopTimer();
    if (!isBeingEdited() && !released && !dragging && (owner.options & 0x800))
        owner.doMouseDown();
}

// Opens the change that endDrag closes and notes the starting value. The float step is worked out
// from the text, the font and where in the label the press landed; an integer drag moves by 1 for
// each pixel, and the starting value loses any fraction.
void BoxyLabel::beginDrag(const juce::MouseEvent &e)
{
    dragging = true;
    downScreen = e.getScreenPosition();
    lastScreenY = downScreen.y;
    owner.view.notifyBeginChange(owner.sectionRow, owner.columnId);
    if (floatMode) {
        step = labelDragStep(getText(), getFont(), (float)getBorderSize().getLeft(),
                             (float)e.getPosition().x);
        floatValue = owner.readNumber();
    } else {
        intValue = (long)owner.readNumber();
    }
    setMouseCursor(juce::MouseCursor::NoCursor);
}

void BoxyLabel::mouseDrag(const juce::MouseEvent &e)
{
    if (!dragging)
        return;
    int y = e.getScreenPosition().y;
    // Screen y grows downwards, hence last minus present. From 300 to 297 gives dy 3, so an
    // integer of 10 is written as 13. If the client holds it at 12, 12 is read back and the next
    // movement counts from there.
    int dy = lastScreenY - y;  // upwards is positive
    lastScreenY = y;
    // The value is read back after each write: the client may limit it.
    if (floatMode) {
        owner.writeNumber(floatValue + dy * step, false);
        floatValue = owner.readNumber();
    } else {
        owner.writeNumber((double)(intValue + dy), true);
        intValue = (long)owner.readNumber();
    }
    owner.setState();
    // Keep the hidden pointer away from the screen's edges so a long drag
    // does not stop at them.
    if (auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(downScreen)) {
        // Ten pixels in from each edge of the usable screen area, so the pointer is moved before
        // it reaches the edge itself.
        auto area = display->userArea.reduced(10);
        auto now = e.getScreenPosition();
        if (!area.isEmpty() && !area.contains(now)) {
            juce::Desktop::setMousePosition(area.getCentre());
            // The jump to the centre is the program's own movement. Without setting the last
            // position to match, the next mouseDrag would count it as the user's and the value
            // would leap.
            lastScreenY = area.getCentreY();
        }
    }
}

// The release that ends a drag is not passed on to the label. released is set on both paths, so a
// timer still pending finds the press over and opens nothing.
void BoxyLabel::mouseUp(const juce::MouseEvent &e)
{
    if (dragging)
        endDrag();
    else
        juce::Label::mouseUp(e);
    released = true;
}

// dragging is cleared first, so a mouseDrag that arrives from here on returns at once and writes
// nothing after the change has ended. The pointer goes back to where the press was, since it was
// hidden and may have been moved to the screen's centre on the way.
void BoxyLabel::endDrag()
{
    dragging = false;
    juce::Desktop::setMousePosition(downScreen);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    owner.view.notifyEndChange(owner.sectionRow, owner.columnId);
}

LabelCustomComponent::LabelCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s)
{
    // The unit and the arrows are painted over the cell's background.
    paintsOwnBackground = true;
    addAndMakeVisible(label);
    label.setFont(v.getGlobalFont());
    label.setColour(juce::Label::textColourId, juce::Colours::black);
    // A single click does not open the editor, which leaves the press free for dragging; a double
    // click does unless 0x400 is set. The last false means that losing the focus keeps the typed
    // text.
    label.setEditable(false, (options & 0x400) == 0, false);
    label.addListener(this);
    // Bit 0x8 gives the cell a button and 0x10 and 0x20 choose its kind, with 0x10 winning when
    // both are set. buttonClicked tests the bits in the same order, so caption and action agree.
    if (options & 0x8) {
        const char *caption = (options & 0x10) ? "choose" : (options & 0x20) ? "view" : "edit";
        buttonWidth = (options & 0x10) ? 60 : 35;
        buttonLook = std::make_unique<ButtonLook>();
        button = std::make_unique<juce::TextButton>(juce::String::fromUTF8(str_tr(caption)));
        // The button keeps a pointer to the look, not a copy, so buttonLook has to live as long as
        // the button uses it.
        button->setLookAndFeel(buttonLook.get());
        button->onClick = [this] { buttonClicked(); };
        addAndMakeVisible(*button);
    }
    // 0x200 makes the drag step in whole numbers and wins over 0x100 and 0x80, which drag in
    // floats.
    if (options & 0x200)
        label.setDragging(true, false);
    else if (options & (0x100 | 0x80))
        label.setDragging(true, true);
}

LabelCustomComponent::~LabelCustomComponent()
{
    view.clearEditCell(sectionRow, columnId);
    // False keeps the typed text: the label takes it over and, if it changed, tells its listener,
    // so labelTextChanged can still write it while the cell exists.
    if (label.isBeingEdited())
        label.hideEditor(false);
}

bool LabelCustomComponent::editable()
{
    // Asked of the client at each use and not kept, so an answer that changes with the row or over
    // time is followed.
    return jdataview_getcelleditable(view.getModel(), view.columnName(columnId),
                                     view.rowRef(sectionRow)) != 0;
}

// A unit cell shows all its atoms but the last; the unit is painted apart.
void LabelCustomComponent::setState()
{
    if (hasUnit()) {
        atom a[kValueAtoms];
        long n = view.getCellValues(sectionRow, columnId, kValueAtoms, a);
        // For the atoms 12 and px, n is 2 and the label shows "12"; paint draws the px beside it.
        label.setText(atomsText(n - 1, a), false);
    } else {
        label.setText(view.getCellLongText(sectionRow, columnId), false);
    }
}

void LabelCustomComponent::edit()
{
    if (isEnabled() && editable())
        label.showEditor();
}

// False while the editor is open, and also when edit refused because the cell is disabled or not
// editable; true means an editor was opened by this call.
bool LabelCustomComponent::returnKeyPressed()
{
    if (isEditing())
        return false;
    edit();
    return isEditing();
}

// Where the arrows of a unit cell start, ten pixels right of the label as resized lays it out. A
// cell 80 wide gives 48 + 12 = 60, with the label ending at 50; one 200 wide is held to 72, with
// the label ending at 62. The 0.6 here and in resized have to change together.
int LabelCustomComponent::unitX() const { return juce::jmin((int)(getWidth() * 0.6) + 12, 72); }

void LabelCustomComponent::resized()
{
    auto r = getLocalBounds().reduced(2);
    // One layout applies, in this order: the icon column, the button, then the room for a unit or
    // arrows. A cell with both an icon and a button bit would get the icon layout and no bounds
    // for the button.
    if (options & 0x4) {
        r.removeFromLeft(20);
    } else if (button) {
        button->setBounds(r.removeFromLeft(buttonWidth));
    } else if (options & (0x80 | 0x800 | 0x8000)) {
        r.setWidth(juce::jmin((int)(getWidth() * 0.6), 60));
        // Clears the left edge for the arrows, which paint draws at x 6 in a size menu cell. In a
        // cell 20 high they end at 11.2 and the label starts at 12.
        if (options & 0x800)
            r.translate(10, 0);
    }
    label.setBounds(r);
}

bool LabelCustomComponent::shouldNotPaint() const
{
    t_jcolumn *col = jdataview_id2column(view.getModel(), columnId);
    // An unknown column counts as not painted by the client, so the label then draws itself.
    return col && col->custompaint;
}

void BoxyLabel::mouseDoubleClick(const juce::MouseEvent &e)
{
    if (isEnabled() && owner.editable())
        juce::Label::mouseDoubleClick(e);
}

void BoxyLabel::paint(juce::Graphics &g)
{
    // The label is a child and is drawn over the cell, so it has to stay silent when the client
    // paints the column, or its text would appear on top of the client's.
    if (!owner.shouldNotPaint())
        juce::Label::paint(g);
}

// A click elsewhere closes the editor; the cell must not take that click as
// its own.
void BoxyLabel::inputAttemptWhenModal()
{
    juce::Label::inputAttemptWhenModal();
    owner.labelWentAway();
}

void LabelCustomComponent::paint(juce::Graphics &g)
{
    if (shouldNotPaint()) {
        auto *list = view.getListBox();
        const bool selected =
            list && list->isRowSelected(view.listRowFor(sectionRow.section, sectionRow.index));
        // The client draws the whole cell, so background, text colour, unit, arrows and lines
        // below are all passed over.
        view.paintCustomCell(g, sectionRow, columnId, getWidth(), getHeight(), selected);
        return;
    }
    // Has to come before everything else drawn here; the base paint at the end leaves it out
    // because paintsOwnBackground is set.
    paintBackground(g);
    // The client's colour and style for the text, as a plain cell would show.
    juce::Colour text =
        view.getCellTextColour(sectionRow, columnId).withMultipliedAlpha(isEnabled() ? 1.f : 0.5f);
    label.setColour(juce::Label::textColourId, text);
    const juce::Font styled = DataViewComponent::fontWithStyle(
        label.getFont(), view.getCellTextStyle(sectionRow, columnId));
    // Only the style flags are compared, so setFont runs when the client's style for this cell has
    // changed and not at each paint.
    if (styled.getStyleFlags() != label.getFont().getStyleFlags())
        label.setFont(styled);
    if (options & 0x4) {
        // The icon column left of the text (resized keeps it clear); the
        // client keeps the image.
        if (t_jsurface *icon = jdataview_getcellicon(view.getModel(), view.columnName(columnId),
                                                     view.rowRef(sectionRow))) {
            t_jgraphics *jg =
                jgraphics_create_internal(g, view.getZoomTransform(), getWidth(), getHeight());
            const double w = jgraphics_image_surface_get_width(icon);
            const double h = jgraphics_image_surface_get_height(icon);
            // Source and target have the same size, so the icon is drawn unscaled, one unit in
            // from the corner.
            jgraphics_image_surface_draw(jg, icon, t_rect{0, 0, w, h}, t_rect{1, 1, w, h});
            jgraphics_destroy(jg);
        }
    }
    if (hasUnit()) {
        atom a[kValueAtoms];
        long n = view.getCellValues(sectionRow, columnId, kValueAtoms, a);
        int u = unitX();
        if (n > 0) {
            g.setColour(text);
            g.setFont(view.getGlobalFont());
            // The last atom is the unit: for 12 and px, n is 2 and a + n - 1 points at px. It is
            // drawn ten pixels right of where the arrows start and shortened with dots if the cell
            // is too narrow.
            g.drawText(atomsText(1, a + n - 1), u + 10, 0, getWidth() - u - 10, getHeight(),
                       juce::Justification::centredLeft, true);
        }
        drawArrows(g, (float)u);
    } else if (options & 0x800) {
        drawArrows(g, 6.f);
    }
    DataTableComponent::paint(g);
}

// Outside the label: the unit or the arrows. The click that closed the
// label's editor, or one made while a menu is up, opens nothing.
void LabelCustomComponent::mouseDown(const juce::MouseEvent &)
{
    // Both tests belong to this entry alone; the held press in BoxyLabel::timerCallback calls
    // doMouseDown directly.
    if (labelJustWentAway() || view.isMenuShowing())
        return;
    doMouseDown();
}

// Opens the unit menu for a unit cell and the size menu for any other cell with one of these bits.
// Both fill items, count and ticked in their own way and then share the code that shows the menu,
// whose result comes back in choose.
void LabelCustomComponent::doMouseDown()
{
    if (!isEnabled() || !(options & (0x80 | 0x800 | 0x8000)))
        return;
    view.notifyClicked(sectionRow, columnId);
    juce::PopupMenu menu;
    atom values[kValueAtoms];
    long nvalues = 0, count = 0, ticked = -1;
    atom *units = nullptr;
    std::vector<atom> items;
    bool sizeMenu = !hasUnit();
    if (!sizeMenu) {
        jdataview_getcellunitsyms(view.getModel(), view.columnName(columnId),
                                  view.rowRef(sectionRow), &count, &units);
        nvalues = view.getCellValues(sectionRow, columnId, kValueAtoms, values);
        for (long i = 0; units && i < count && nvalues > 0; i++)
            if (atom_equal(units + i, values + nvalues - 1)) {
                // The unit now in use is the last value atom, so the entry equal to it gets the
                // tick; with no value or no match, ticked stays at -1.
                ticked = i;
                break;
            }
        // Copied because the client's array is freed just below, while the choice is made much
        // later.
        if (units)
            items.assign(units, units + count);
        sysmem_freeptr(units);
    } else {
        constexpr long kItems = 512;
        items.resize((size_t)kItems);
        count = kItems;
        char *enabled = nullptr;
        if (jdataview_getcellmenu(view.getModel(), view.columnName(columnId),
                                  view.rowRef(sectionRow), &count, items.data(), &enabled,
                                  &ticked) != 0)
            count = 0;
        sysmem_freeptr(enabled);
        // The count comes back from the client and is held to the buffer: -1 becomes 0 and 600
        // becomes 512. A tick beyond the list is then dropped too, as it would point at no row.
        items.resize((size_t)juce::jmax(0L, juce::jmin(count, kItems)));
        count = (long)items.size();
        if (ticked >= count)
            ticked = -1;
    }
    if (count <= 0)
        return;
    for (long i = 0; i < count; i++)
        menu.addItem((int)i + 1, atomsText(1, &items[(size_t)i]), true, i == ticked);
    if (sizeMenu) {
        // The entry after the last size stands for a typed value. With 8 sizes they have ids 1 to
        // 8 and "Other..." has 9. If the present size is not among them, "Other..." is ticked and
        // ticked becomes 8, its row counted from 0, so the menu opens with it over the cell.
        menu.addItem((int)count + 1, juce::translate("Other..."), true, ticked < 0);
        if (ticked < 0)
            ticked = count;
    }
    // The inspector's menu look, with the ticked row over the cell.
    menuLook = styleCellMenu(menu);
    juce::Rectangle<int> target = getScreenBounds();
    calculateScreenRect(target, (int)ticked, sizeMenu ? 0 : unitX(), cellMenuEmHeight(), 0);
    // The menu answers after this method has returned, possibly after the cell has gone. The
    // callback therefore owns a copy of items and reaches the cell through a pointer that turns
    // null with it.
    juce::Component::SafePointer<LabelCustomComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(target),
                       [self, items, sizeMenu](int result) mutable {
                           if (self)
                               self->choose((long)items.size(), items.data(), result, sizeMenu);
                       });
}

// A menu choice replaces the last value atom (the unit, or the size).
void LabelCustomComponent::choose(long count, atom *items, int result, bool sizeMenu)
{
    // The menu answers 0 when it is closed without a choice.
    if (result <= 0)
        return;
    // "Other..." opens the label's editor, and the new value then arrives through
    // labelTextChanged.
    if (sizeMenu && result == count + 1) {
        returnKeyPressed();
        return;
    }
    atom a[kValueAtoms];
    long n = view.getCellValues(sectionRow, columnId, kValueAtoms, a);
    // There has to be a value, since the choice replaces its last atom. The second test keeps the
    // index inside items.
    if (n <= 0 || result > count)
        return;
    view.notifyBeginChange(sectionRow, columnId);
    // With 12 and px, choosing in writes 12 and in. A size cell with a single atom has its whole
    // value replaced.
    a[n - 1] = items[result - 1];
    view.setCellValues(sectionRow, columnId, n, a);
    view.notifyEndChange(sectionRow, columnId);
    setState();
    repaint();
}

void LabelCustomComponent::buttonClicked()
{
    if (options & 0x10) {
        char name[KIV_PATH_MAX] = "";
        char full[KIV_PATH_MAX] = "";
        short path = 0;
        long count = 0;
        uint32_t *types = nullptr;
        char alloc = 0;
        jdataview_getcellfiletypes(view.getModel(), view.columnName(columnId),
                                   view.rowRef(sectionRow), &count, &types, &alloc);
        // A list of exactly one type, the folder key, asks for a folder chooser instead of the
        // file dialog.
        bool folder = count == 1 && types && types[0] == FILEDIALOG_FOLDERKEY;
        if (folder) {
            if (getfolder(&path) == 0 && path_toabsolutesystempath(path, "", full) == 0)
                label.setText(juce::String::fromUTF8(full), true);
        } else {
            t_fourcc type = 0;
            if (open_dialog(name, &path, &type, types, count) == 0) {
                // A file the search path finds by name is kept by name alone.
                short found = 0;
                t_fourcc ftype = 0;
                char probe[KIV_PATH_MAX];
                // The search works on a copy, so name still holds the chosen file's name below
                // whatever the call does to its buffer.
                snprintf(probe, sizeof probe, "%s", name);
                bool onSearchPath = locatefile_extended(probe, &found, &ftype, nullptr, 0) == 0;
                // The full path is used when the name alone would not find the file; if the path
                // cannot be built, the bare name is kept. Setting the label with notify on is what
                // writes the value.
                if (!onSearchPath && path_toabsolutesystempath(path, name, full) == 0)
                    label.setText(juce::String::fromUTF8(full), true);
                else
                    label.setText(juce::String::fromUTF8(name), true);
            }
        }
        // The client says through alloc whether the type list was made for this call; any other
        // list stays the client's own and must not be freed.
        if (alloc)
            sysmem_freeptr(types);
    } else if ((options & 0x40) && !(options & 0x20))
        editInWindow();
    // "view" does nothing.
}

// The client is modal while the window is up. The cell, or its view with
// it, may be gone when the window closes.
void LabelCustomComponent::editInWindow()
{
    // The window is supplied from outside through this hook; without one, the button has no
    // effect.
    auto *edit = g_dataview_shell_hooks.modal_text_edit;
    if (!edit)
        return;
    char caption[kCellTextSize];
    jdataview_getcelldescription(view.getModel(), view.columnName(columnId),
                                 view.rowRef(sectionRow), caption, sizeof caption);
    juce::Component::SafePointer<LabelCustomComponent> self(this);
    juce::Component::SafePointer<DataViewComponent> owner(&view);
    jdataview_entermodalstate(view.getModel(), 1);
    juce::String edited;
    const bool confirmed = edit(this, label.getText(), juce::String::fromUTF8(caption), edited);
    // Ends the modal state entered above through owner and not through the cell, because it has to
    // end even when the cell has gone, as long as the view still has its client.
    if (owner && owner->getModel())
        jdataview_entermodalstate(owner->getModel(), 0);
    // A cancelled window writes nothing, and a cell that has gone has no label to take the text.
    if (confirmed && self)
        label.setText(edited, true);
}

// The typed text goes to the client as the atoms it parses into; a unit cell
// keeps its unit after them.
void LabelCustomComponent::labelTextChanged(juce::Label *)
{
    juce::String text = label.getText();
    // The bracket is sent even when the text is empty or cannot be parsed; in the parsing branches
    // no value then goes out between begin and end.
    view.notifyBeginChange(sectionRow, columnId);
    if (hasUnit()) {
        atom old[kValueAtoms];
        long n = view.getCellValues(sectionRow, columnId, kValueAtoms, old);
        long argc = 0;
        atom *argv = nullptr;
        // Typing 20 over 12 and px writes 20 and px. Typing 20 separate atoms keeps the first 15
        // and adds the unit, which makes 16.
        if (text.isNotEmpty() && atom_setparse(&argc, &argv, text.toRawUTF8()) == 0 && argc > 0) {
            // The value buffer holds 16 atoms, the last for the unit: extra
            // typed atoms are dropped rather than written past it.
            std::vector<atom> out(argv, argv + juce::jmin(argc, kValueAtoms - 1));
            if (n > 0)
                out.push_back(old[n - 1]);
            view.setCellValues(sectionRow, columnId, (long)out.size(), out.data());
        }
        sysmem_freeptr(argv);
    } else if (options & 0x4000) {
        atom a;
        atom_setobj(&a, string_new(text.toRawUTF8()));
        view.setCellValues(sectionRow, columnId, 1, &a);
    } else if (options & 0x1) {
        atom a;
        atom_setsym(&a, gensym(text.toRawUTF8()));
        view.setCellValues(sectionRow, columnId, 1, &a);
    } else {
        long argc = 0;
        atom *argv = nullptr;
        if (text.isNotEmpty() && atom_setparse(&argc, &argv, text.toRawUTF8()) == 0 && argc > 0)
            view.setCellValues(sectionRow, columnId, argc, argv);
        sysmem_freeptr(argv);
    }
    view.notifyEndChange(sectionRow, columnId);
}

void LabelCustomComponent::editorHidden(juce::Label *, juce::TextEditor &)
{
    view.clearEditCell(sectionRow, columnId);
    // Starts the 50 milliseconds in which LabelCustomComponent::mouseDown ignores a click, so the
    // click that closed the editor does not open the menu.
    labelWentAway();
}

void LabelCustomComponent::editorShown(juce::Label *, juce::TextEditor &ed)
{
    // Tells the view which cell is being edited; editorHidden and the destructor take this back.
    view.setEditSectionCell(sectionRow, columnId);
    // The inspector's editing colours, where the interface defines them.
    juce::Colour c;
    if (jcolor_getjucecolor(gensym("inspector_texteditor_background"), c))
        ed.setColour(juce::TextEditor::backgroundColourId, c);
    if (jcolor_getjucecolor(gensym("inspector_selection"), c))
        ed.setColour(juce::TextEditor::highlightColourId, c);
    ed.setColour(juce::TextEditor::outlineColourId, juce::Colours::white);
    // The filter of refused characters is set up for cells with 0x2000 only.
    if (!(options & 0x2000))
        return;
    symbol *refused = jdataview_getcellfilterval(view.getModel(), view.columnName(columnId),
                                                 view.rowRef(sectionRow));
    if (!refused || !*refused->name)
        return;
    // Refused characters are taken out of typed and pasted text alike.
    struct Refuse : juce::TextEditor::InputFilter {
        juce::String chars;
        juce::String filterNewText(juce::TextEditor &, const juce::String &in) override
        {
            return in.removeCharacters(chars);
        }
    };
    auto *f = new Refuse;
    f->chars = juce::String::fromUTF8(refused->name);
    // True hands the filter to the editor, which deletes it, so it must not be deleted here.
    ed.setInputFilter(f, true);
}

// ---- Slider ----

SliderCustomComponent::SliderCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s)
{
    addAndMakeVisible(slider);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setWantsKeyboardFocus(false);
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::black);
    slider.setNumDecimalPlacesToDisplay(2);
    // Without a text box, resized has to leave the style alone as well, which is why it tests the
    // same bit.
    if (options & 0x1)
        slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // Without 0x2 the toolkit's own range stands.
    if (options & 0x2)
        slider.setRange(0., 1., 0.);
    // Moves are written alone: the slider's drag is its own bracket.
    slider.onValueChange = [this] { writeNumber(slider.getValue(), false); };
}

// Notified asynchronously: a value read that differs from the slider's own
// comes back to the client once through onValueChange.
void SliderCustomComponent::setState()
{
    slider.setValue(readNumber(), juce::sendNotificationAsync);
}

void SliderCustomComponent::resized()
{
    // The text box takes three fifths of the width, at most 40. A cell 60 wide leaves 56 after the
    // margins and a box of 33; one 100 wide leaves 96, where three fifths is 57 and the limit of
    // 40 applies.
    auto r = getLocalBounds().reduced(2);
    // The toolkit's 80-pixel text box would leave a narrow cell no track
    // and too little room for its number.
    if (!(options & 0x1))
        slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false,
                               juce::jmin(40, r.getWidth() * 3 / 5), r.getHeight());
    slider.setBounds(r);
}

// ---- Colour ----

ColorCustomComponent::ColorCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s), proxy(colorcomponentproxy_new(this))
{
    paintsOwnBackground = true;
    // Gives the fill an opaque white to start from, so there is something defined to draw before a
    // value has been read.
    fill.type = 0;
    fill.color = {1, 1, 1, 1};
}

// A change still open when the cell goes is ended, so the client's change
// bracket does not stay open; a view being freed ends its changes itself.
// The proxy and the hidden well go with the cell: nothing can reach the
// cell through them after.
ColorCustomComponent::~ColorCustomComponent()
{
    // The order matters. The popup goes first, while the well it works on still exists; then the
    // open change is ended; then the well, which releaseWell detaches from the proxy and so needs
    // the proxy alive; the proxies go last. closePopup posts a late release as well, which finds
    // its SafePointer null and does nothing.
    closePopup(true);
    if (!view.isBeingFreed())
        notifyEnd();
    releaseWell();
    if (proxy)
        object_free(proxy);
    if (panelProxy)
        object_free(panelProxy);
}

// Three or four numbers are a colour, one atom a fill dictionary; any other
// answer leaves the value as it was.
void ColorCustomComponent::setState()
{
    atom a[kValueAtoms];
    // Room for more than a colour: an answer that fills the whole capacity
    // reads as no answer, and a colour is exactly four values.
    long n = view.getCellValues(sectionRow, columnId, kValueAtoms, a);
    // Three numbers are an opaque colour: 1, 0, 0 reads as red with alpha 1. A fourth number is
    // the alpha.
    if (n >= 3) {
        colour = juce::Colour::fromFloatRGBA((float)atom_getfloat(a), (float)atom_getfloat(a + 1),
                                             (float)atom_getfloat(a + 2),
                                             n > 3 ? (float)atom_getfloat(a + 3) : 1.f);
    } else if (n == 1 && atom_gettype(a) == ATOM_OBJ) {
        object *d = (object *)atom_getobj(a);
        // An object of another class is not a fill, so it is left alone before the cast to a
        // dictionary.
        if (!d || object_classname(d) != _sym_dictionary)
            return;
        fill_fromdictionary((t_dictionary *)d, &fill);
        fillMode = true;
    } else {
        return;
    }
    // The editors that may be open, the popup's well and the colour panel, are given the new value
    // too, so a change from elsewhere does not leave them showing the old one.
    giveWellValue();
    if (panelOpen && panelProxy) {
        t_jrgba c = {colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                     colour.getFloatAlpha()};
        colorproxy_setcolor(panelProxy, &c);
    }
    repaint();
}

// The open popup's well shows what the cell shows.
void ColorCustomComponent::giveWellValue()
{
    // There is a well only from openPopup until its release, and setState calls this at any time.
    if (!colourWell)
        return;
    if (fillMode) {
        object_method(colourWell, _sym_set, &fill, (long)1, (long)1);
    } else {
        const t_jrgba c = {colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                           colour.getFloatAlpha()};
        object_attr_setjrgba(colourWell, _sym_color, &c);
    }
}

void ColorCustomComponent::paintRunOnly(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // The gradient is darker while the panel is open for this cell, which marks the cell the panel
    // acts on.
    const juce::Colour top = panelOpen ? juce::Colour(136, 136, 136) : juce::Colour(216, 216, 216);
    const juce::Colour foot = panelOpen ? juce::Colour(221, 221, 221) : juce::Colours::white;
    g.setGradientFill(juce::ColourGradient(top, 0.f, 0.f, foot, 0.f, (float)h, false));
    g.fillAll();
    g.setColour(juce::Colour(128, 128, 128));
    g.drawRect(4, 4, w - 8, h - 8, 1);
    // The checkerboard shows how transparent the colour is.
    const juce::Rectangle<int> board(5, 5, w - 10, h - 10);
    // Both square colours are overlaid with the value. At alpha 0 the plain grey and white squares
    // show; at alpha 1 both become the same colour and the pattern vanishes.
    g.fillCheckerBoard(board.toFloat(), 10.f, 10.f,
                       juce::Colour(221, 221, 221).overlaidWith(colour),
                       juce::Colours::white.overlaidWith(colour));
    if (dragOver) {
        g.setColour(juce::Colours::darkblue.withAlpha(0.5f));
        g.drawRect(1, 1, w - 2, h - 2, 2);
    }
    DataTableComponent::paint(g);
}

void ColorCustomComponent::openPanel()
{
    // Made at the first use and kept for later ones; the destructor frees it. While panelOpen is
    // set, setState passes new values on to it.
    if (!panelProxy)
        panelProxy = colorproxy_new(panelChanged, this);
    t_jrgba c = {colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                 colour.getFloatAlpha()};
    colorproxy_enable(panelProxy, &c, 1);
    panelOpen = true;
    repaint();
}

// The panel's changes, bracketed as one change from the first colour to the
// mouse-up; the panel going to another client closes the cell's.
void ColorCustomComponent::panelChanged(void *data, long phase, t_jrgba *color)
{
    // The panel hands back the pointer given to colorproxy_new, which is the cell. Phases 1, 2, 2,
    // 3 make one begin, three values and one end; phase 4 means the panel no longer serves this
    // cell, so only the look of the cell changes.
    auto *cell = static_cast<ColorCustomComponent *>(data);
    if ((phase == 1 || phase == 2) && color) {
        if (phase == 1)
            cell->notifyBegin();
        cell->handleColorChange(juce::Colour::fromFloatRGBA(
            (float)color->red, (float)color->green, (float)color->blue, (float)color->alpha));
    } else if (phase == 3) {
        cell->notifyEnd();
    } else if (phase == 4) {
        cell->panelOpen = false;
        cell->repaint();
    }
}

void ColorCustomComponent::paint(juce::Graphics &g)
{
    if (kiv_isrunonly()) {
        paintRunOnly(g);
        return;
    }
    paintBackground(g);
    // Below 108 the swatch keeps four pixels free on both sides, and from 108 on it stays 100
    // wide: a cell 90 wide gets 82.
    float sw = getWidth() < 108 ? (float)getWidth() - 8.f : 100.f;
    float h = (float)getHeight() - 6.f;
    juce::Rectangle<float> swatch(4.f, 3.f, sw, h);
    if (fillMode) {
        g.setFillType(juce_filltype_from_fill(fill, swatch));
    } else if (colour.getFloatAlpha() < 1.f) {
        // The two gradient points lie very close to the centre and at right angles to the swatch's
        // diagonal, so instead of a soft blend there is an almost sharp edge from bottom left to
        // top right. Above it the colour lies on the cell's own background, below it on white,
        // which shows how transparent it is.
        float cx = sw / 2 + 4, cy = h / 2 + 3;
        g.setGradientFill(juce::ColourGradient(
            juce::Colours::transparentBlack.overlaidWith(colour), cx - 0.01f * h, cy - 0.01f * sw,
            juce::Colours::white.overlaidWith(colour), cx + 0.01f * h, cy + 0.01f * sw, false));
    } else {
        g.setColour(colour);
    }
    g.fillRoundedRectangle(swatch, h / 2);
    juce::Colour outline = juce::Colours::white;
    // A drag over the cell wins over an open popup. Either one draws the outline 2 wide instead of
    // 1.
    if (dragOver) {
        outline = juce::Colour(0xff3d8fd6);
        jcolor_getjucecolor(gensym("patcher_box_selection"), outline);
    } else if (popupOpen) {
        outline = juce::Colour(0xff3d8fd6);
        jcolor_getjucecolor(gensym("text_editingcolor"), outline);
    }
    g.setColour(outline);
    g.drawRoundedRectangle(swatch, h / 2, dragOver || popupOpen ? 2.f : 1.f);
    DataTableComponent::paint(g);
}

// While a column menu is up, a click on the swatch is a click outside the
// menu, which closes it.
void ColorCustomComponent::mouseDown(const juce::MouseEvent &)
{
    if (view.isMenuShowing()) {
        if (!kiv_isrunonly())
            inputAttemptWhenModal();
        return;
    }
    // The panel opens at the press. The popup of the other mode waits for mouseUp, because until
    // then the press may still turn into a colour drag.
    if (kiv_isrunonly()) {
        view.notifyClicked(sectionRow, columnId);
        openPanel();
    }
}

void ColorCustomComponent::mouseUp(const juce::MouseEvent &)
{
    // The release that ends a colour drag arrives here too; the flag is used up by it, so the
    // popup stays closed now and opens at the next click.
    if (dragStarted || kiv_isrunonly()) {
        dragStarted = false;
        return;
    }
    if (view.isMenuShowing()) {
        inputAttemptWhenModal();
        return;
    }
    view.notifyClicked(sectionRow, columnId);
    openPopup();
}

// The toolkit carries a text from source to target: the drag object's
// description of a colour drag.
juce::String ColorCustomComponent::dragDescription() const
{
    return juce::String::fromUTF8(
        jdrag_color_tostring(_sym_nothing, colour.getFloatRed(), colour.getFloatGreen(),
                             colour.getFloatBlue(), colour.getFloatAlpha()));
}

void ColorCustomComponent::mouseDrag(const juce::MouseEvent &e)
{
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // This runs for each movement of the mouse, so dragStarted and the container's own state make
    // sure a press starts one drag and no more.
    if (!canDragOut() || !container || dragStarted || container->isDragAndDropActive())
        return;
    const int side = juce::jmax(1, getHeight());
    // The drag picture is a square as high as the cell in the cell's colour, a little transparent
    // so the target can be seen through it. jmax keeps the image at least one pixel in size.
    juce::Image image(juce::Image::ARGB, side, side, true);
    image.clear(image.getBounds(), colour);
    image.multiplyAllAlphas(0.9f);
    // The image keeps the distance from the pointer that the cell had.
    const juce::Point<int> grab = e.getMouseDownPosition();
    container->startDragging(dragDescription(), this, juce::ScaledImage(image), true, &grab);
    dragStarted = true;
}

namespace {
// The process's drag behind a description, with no drop actions left from
// another target; null for any other text.
t_jdrag *drag_of(const juce::DragAndDropTarget::SourceDetails &details)
{
    t_jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    if (drag)
        jdrag_clearactions(drag);
    return drag;
}
}  // namespace

bool ColorCustomComponent::isInterestedInDragSource(const SourceDetails &details)
{
    // Both kinds of drag are accepted here, so both light the outline, but itemDropped acts on a
    // colour alone.
    t_jdrag *drag = drag_of(details);
    return drag && (jdrag_matchdragrole(drag, _sym_attribute, 0) ||
                    jdrag_matchdragrole(drag, _sym_color, 0));
}

void ColorCustomComponent::itemDragEnter(const SourceDetails &)
{
    dragOver = true;
    repaint();
}

void ColorCustomComponent::itemDragExit(const SourceDetails &)
{
    dragOver = false;
    repaint();
}

// A colour dropped becomes the value, as one change; an attribute drag is
// welcome over the swatch but changes nothing.
void ColorCustomComponent::itemDropped(const SourceDetails &details)
{
    t_jdrag *drag = drag_of(details);
    // The attribute role is tested first and excludes the drop, even when the drag matches the
    // colour role as well.
    if (drag && !jdrag_matchdragrole(drag, _sym_attribute, 0) &&
        jdrag_matchdragrole(drag, _sym_color, 0))
        if (object *o = jdrag_getobject(drag, 0)) {
            long n = 0;
            atom *v = nullptr;
            t_jrgba c{};
            // The value is read from the dragged object itself, not from the description text, and
            // is used only if its atoms convert to a colour.
            if (object_attr_getvalueof(o, _sym_color, &n, &v) == 0 && n > 0 &&
                atoms_to_jrgba(n, v, &c) == 0) {
                // began is true only if this call opened the change. If the cell has a change open
                // already, the drop writes into it and leaves the end to whoever opened it.
                const bool began = notifyBegin();
                handleColorChange(juce::Colour::fromFloatRGBA((float)c.red, (float)c.green,
                                                              (float)c.blue, (float)c.alpha));
                if (began)
                    notifyEnd();
            }
            // The atoms were allocated for this call and are freed also when they did not convert
            // to a colour.
            if (v)
                sysmem_freeptr(v);
        }
    // The highlight is taken off whether or not the drop changed anything.
    dragOver = false;
    repaint();
}

bool ColorCustomComponent::returnKeyPressed()
{
    if (kiv_isrunonly())
        openPanel();
    else
        openPopup();
    return true;
}

// The way out for a plain colour, shared by the panel, a drop and the popup. It sends four floats,
// alpha included, and no begin or end: the callers open the change around it.
void ColorCustomComponent::handleColorChange(const juce::Colour &c)
{
    colour = c;
    atom a[4];
    atom_setfloat(a, c.getFloatRed());
    atom_setfloat(a + 1, c.getFloatGreen());
    atom_setfloat(a + 2, c.getFloatBlue());
    atom_setfloat(a + 3, c.getFloatAlpha());
    view.setCellValues(sectionRow, columnId, 4, a);
    repaint();
}

void ColorCustomComponent::handlePopupChange(const t_jfill &f, bool inTransaction)
{
    if (fillMode) {
        fill = f;
        // Inside a transaction the proxy has already called notifyBegin and will call notifyEnd,
        // so this neither opens nor closes one: a drag in the popup is one change with many
        // values. A single choice outside a transaction gets its own begin and end.
        const bool began = !inTransaction && notifyBegin();
        // The dictionary lives only for this one call: it is made, filled, passed as the single
        // atom of the value and freed.
        t_dictionary *d = dictionary_new();
        fill_todictionary(&fill, d);
        atom a;
        atom_setobj(&a, d);
        view.setCellValues(sectionRow, columnId, 1, &a);
        // The client copies what it keeps.
        object_free(d);
        if (began)
            notifyEnd();
        repaint();
        return;
    }
    // Without fill mode the cell holds a colour, so of the popup's fill only the colour is used.
    const juce::Colour c = jg::colour_from_jrgba(f.color);
    if (inTransaction) {
        handleColorChange(c);
        return;
    }
    const bool began = notifyBegin();
    handleColorChange(c);
    if (began)
        notifyEnd();
}

bool ColorCustomComponent::notifyBegin()
{
    // Begins do not nest. The answer tells the caller whether it opened the change and so has to
    // end it.
    if (changeInProgress)
        return false;
    view.notifyBeginChange(sectionRow, columnId);
    changeInProgress = true;
    return true;
}

void ColorCustomComponent::notifyEnd()
{
    if (!changeInProgress)
        return;
    // Cleared before the client is told, so that a second notifyEnd reached from inside the
    // client's handling sends no second end.
    changeInProgress = false;
    view.notifyEndChange(sectionRow, columnId);
}

void ColorCustomComponent::popupHiding()
{
    // Ends a change the popup left open; without one this does nothing. colourPopup keeps its
    // pointer here, as hiding is not yet freeing: forgetPopup clears it when the popup itself is
    // freed.
    notifyEnd();
    popupOpen = false;
    dropClickScreen();
    releaseWellLater();
    repaint();
}

// The view's click screen, when it serves this cell's popup.
void ColorCustomComponent::dropClickScreen()
{
    // The view has one click screen, and it may be serving another cell; comparing the proxy keeps
    // this cell from removing that one.
    if (auto *screen = view.getClickScreen(); screen && screen->getProxy() == proxy)
        view.removeClickScreen();
}

void ColorCustomComponent::forgetPopup()
{
    // The pointer is dropped without freeing, because this is called while the popup is already
    // being freed.
    colourPopup = nullptr;
    popupOpen = false;
    releaseWellLater();
}

// Each popup has its own hidden well in the patcher; once the popup has
// gone nothing needs it, and left there it would be saved with the patcher.
void ColorCustomComponent::releaseWell()
{
    object *well = colourWell;
    if (!well)
        return;
    // The member is cleared before the free, so nothing called during it finds a dying well.
    // Detaching first keeps the proxy from hearing of a removal that the cell makes itself.
    colourWell = nullptr;
    object_detach_byptr(proxy, well);
    object_free(well);
}

// The popup tells of its going from inside the well's notifications, so the
// well goes a moment later (with the cell, if the cell goes first).
void ColorCustomComponent::releaseWellLater()
{
    if (!colourWell)
        return;
    juce::Component::SafePointer<ColorCustomComponent> self(this);
    juce::MessageManager::callAsync([self] {
        // Asked again when the call runs, since things may have moved on: if a new popup is open
        // by then, colourWell is the new popup's and has to stay.
        if (self && !self->colourPopup)
            self->releaseWell();
    });
}

// The proxy's answer deletes this screen: nothing here is touched after.
void DataViewClickScreenComponent::mouseDown(const juce::MouseEvent &)
{
    if (proxy)
        object_method(proxy, gensym("clickinscreen"));
}

void ColorCustomComponent::openPopup()
{
    // The click that closed the popup must not open it again.
    const double hidden = colorcomponentproxy_lasthidetime(proxy);
    // A popup hidden at 10000 makes a click at 10300 do nothing, while one at 10600 opens it
    // again. The test for above 0 lets the first popup open, as the time is 0 until one has been
    // hidden.
    if (colourPopup || !isShowing() ||
        (hidden > 0 && (double)systime_datetime_milliseconds() - hidden < 500))
        return;
    object *pv = view.getPatcherView();
    object *patcher = pv ? patcherview_get_patcher(pv) : nullptr;
    if (!patcher)
        return;
    // A well from the last popup may still be waiting for its late release; freed here, it is not
    // lost when the pointer is overwritten.
    releaseWell();
    // The well is a real but hidden box in the patcher, placed off to the upper left. It carries
    // the attribute's name from optionSymbol and is told whether it edits a fill or a plain
    // colour.
    colourWell = newobject_sprintf(
        patcher,
        "@kivclass colorwell @patching_rect -100 -100 10 10 @colorattrname %s @bgcolor 0 0 0 1 "
        "@preview default @captiontext %s @draggable 0 @dragrole color @isfillattr %ld @hidden 1",
        optionSymbol->name, "", (long)(fillMode ? 1 : 0));
    if (!colourWell)
        return;
    // From here on the proxy hears the well's changes and passes them to this cell, so this has to
    // be done before the popup can cause any.
    object_attach_byptr_register(proxy, colourWell, _sym_nobox);
    view.showClickScreen(proxy);
    // Given before the popup is made, so the popup is built on a well that already holds the
    // cell's value.
    giveWellValue();
    colourPopup = (object *)object_new(_sym_nobox, gensym("colorpopup"), colourWell, (long)0,
                                       (long)(fillMode ? 8 : 0));
    // Undoes the steps above when no popup could be made; otherwise the click screen would stay
    // over the view with nothing to close.
    if (!colourPopup) {
        dropClickScreen();
        releaseWell();
        return;
    }
    object_attach_byptr_register(proxy, colourPopup, _sym_nobox);
    const juce::Rectangle<int> b = getScreenBounds();
    t_rect r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    object_method(colourPopup, _sym_show, pv, pv, &r);
    // Clears the proxy's mark that the popup has been freed. Left set from an earlier popup, it
    // would make the proxy ignore the click outside that should close this one.
    colorcomponentproxy_popupopened(proxy);
    popupOpen = true;
    changeInProgress = false;
    repaint();
}

void ColorCustomComponent::closePopup(bool)
{
    // The member is cleared before the free, so a free notice that reaches forgetPopup meanwhile
    // finds the work done. The well is left to releaseWellLater, as this may run from inside a
    // notification; the destructor frees it directly instead.
    if (object *popup = colourPopup) {
        colourPopup = nullptr;
        object_free(popup);
    }
    popupOpen = false;
    dropClickScreen();
    releaseWellLater();
}

// ---- Menu ----

MenuCustomComponent::MenuCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s)
{
    paintsOwnBackground = true;  // under its text and arrows
}

void MenuCustomComponent::setState()
{
    // With 0x1 the value is the index of a menu item and is kept in current. Otherwise the text is
    // read from the client when the cell is painted, and a repaint is enough.
    if (!(options & 0x4) && (options & 0x1))
        current = (int)readNumber();
    repaint();
}

namespace {
juce::String atomText(const atom &a)
{
    // A symbol gives its name as it stands; numbers and other atoms are turned into text by
    // atom_gettext, whose buffer is freed here.
    if (atom_gettype(&a) == ATOM_SYM)
        return juce::String::fromUTF8(atom_getsym(&a)->name);
    char *text = nullptr;
    long len = 0;
    atom_gettext(1, &a, &len, &text, 0);
    juce::String out = juce::String::fromUTF8(text ? text : "");
    sysmem_freeptr(text);
    return out;
}
}  // namespace

void MenuCustomComponent::paint(juce::Graphics &g)
{
    if (options & 0x4) {
        // The client paints the cell as any other of its column.
        int row = view.listRowFor(sectionRow.section, sectionRow.index);
        // This call paints the cell through the view and returns, so no arrows are drawn; the cell
        // still opens its menu on a click.
        view.paintCell(g, row, columnId, getWidth(), getHeight(), false);
        return;
    }
    paintBackground(g);
    juce::String text;
    if (options & 0x1) {
        std::vector<atom> items;
        // The value is only an index, so the menu is built to find the item's text, at each paint.
        // An index outside the list leaves the text empty and just the arrows are drawn.
        buildMenu(items);
        if (current >= 0 && current < (int)items.size())
            text = atomText(items[(size_t)current]);
    } else {
        atom a[kValueAtoms];
        if (view.getCellValues(sectionRow, columnId, kValueAtoms, a) > 0)
            text = atomText(a[0]);
    }
    // The text right of the arrows, in the client's colour, as a plain cell.
    float arrowsX = 6.f;
    if (text.isNotEmpty()) {
        const int indent = (int)jdataview_getcellindent(view.getModel(), view.columnName(columnId),
                                                        view.rowRef(sectionRow));
        g.setColour(view.getCellTextColour(sectionRow, columnId)
                        .withMultipliedAlpha(isEnabled() ? 1.f : 0.5f));
        g.setFont(view.getGlobalFont());
        g.drawText(text, indent + 14, 0, getWidth() - 14 - indent, getHeight(),
                   juce::Justification::centredLeft, true);
        // The arrows move along with the indented text: with an indent of 10 they stand at 16 and
        // the text starts at 24. Without text they stay at 6.
        arrowsX = (float)indent + 6.f;
    }
    drawArrows(g, arrowsX);
    DataTableComponent::paint(g);
}

// The client's item list comes with its capacity (512 items) on entry.
namespace {
// The keys of a font panel list, sorted by name.
std::vector<symbol *> sorted_fonts(t_dictionary *d)
{
    long count = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    // A missing dictionary or a failed read answers an empty list, and the menu then leaves that
    // section out.
    if (d && dictionary_getkeys(d, &count, &keys) == 0 && keys) {
        symbolarray_sort(count, keys);
        out.assign(keys, keys + count);
        dictionary_freekeys(d, count, keys);
    }
    return out;
}

juce::String tr(const char *text) { return juce::String::fromUTF8(str_tr(text)); }
}  // namespace

// Item ids carry the meaning of a choice: 1 opens the font panel, 2 clears if 0x20 is set, recent
// fonts follow from 2 or 3, favourites start at 1000 and 2000 adds a favourite. chooseFont decodes
// the same numbers, so both have to change together.
int MenuCustomComponent::populateFontMenu(juce::PopupMenu &menu, symbol *font, int &separators)
{
    const bool clear = (options & 0x20) != 0;
    menu.addItem(1, tr("Show Fonts"), (options & 0x10) == 0, false);
    if (clear)
        menu.addItem(2, tr("Clear"), true, false);
    // The current font is always among the recent ones, ticked.
    if (font)
        fontpanel_addrecent(font);
    int ticked = -1;
    separators = 0;
    // Read after the current font was added, so that font can be found and ticked. The list is a
    // member because chooseFont looks the choice up in the same order once the menu has closed.
    recentFonts = sorted_fonts(fontpanel_getrecent());
    if (!recentFonts.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(tr("Recently Used") + ":");
        for (size_t i = 0; i < recentFonts.size(); i++) {
            const bool isCurrent = recentFonts[i] == font;
            menu.addItem((clear ? 3 : 2) + (int)i, juce::String::fromUTF8(recentFonts[i]->name),
                         true, isCurrent);
            if (isCurrent) {
                // This number places the menu through calculateScreenRect and is one more than the
                // item's id: without Clear, the first recent font has id 2 and answers 3.
                ticked = (clear ? 4 : 3) + (int)i;
                separators = 1;
            }
        }
    }
    favouriteFonts = sorted_fonts(fontpanel_getfavorites());
    const bool favourite = font && std::find(favouriteFonts.begin(), favouriteFonts.end(), font) !=
                                       favouriteFonts.end();
    if (!favouriteFonts.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(tr("Favorites") + ":");
        for (size_t i = 0; i < favouriteFonts.size(); i++)
            menu.addItem(1000 + (int)i, juce::String::fromUTF8(favouriteFonts[i]->name), true,
                         false);
        if (font && !favourite)
            menu.addSeparator();
    }
    // Offered only for a font that has a name and is not a favourite already.
    if (font && !favourite && *font->name) {
        char text[512];
        // The translated text serves as the format, so a translation has to keep its single %s.
        snprintf(text, sizeof text, str_tr("Add %s to Favorites"), font->name);
        menu.addItem(2000, juce::String::fromUTF8(text), true, false);
    }
    return ticked;
}

void MenuCustomComponent::chooseFont(int result)
{
    const bool clear = (options & 0x20) != 0;
    // With Clear in the menu the recent fonts start at 3, so a result of 5 is recentFonts[2];
    // without it, they start at 2 and the same result is recentFonts[3].
    const int firstRecent = clear ? 3 : 2;
    symbol *picked = nullptr;
    if (result == 1) {
        jdataview_updatefontpanelforclient(view.getModel(), 1);
    } else if (clear && result == 2) {
        picked = _sym_nothing;
    } else if (result == 2000) {
        if (menuFont)
            fontpanel_addfavorite(menuFont);
    } else if (result >= 1000 && result - 1000 < (int)favouriteFonts.size()) {
        picked = favouriteFonts[(size_t)(result - 1000)];
    } else if (result >= firstRecent && result < 1000 &&
               result - firstRecent < (int)recentFonts.size()) {
        picked = recentFonts[(size_t)(result - firstRecent)];
    }
    // Opening the panel and adding a favourite leave picked null, so they write no value, although
    // choose has put a begin and an end around this call.
    if (picked) {
        atom a;
        atom_setsym(&a, picked);
        view.setCellValues(sectionRow, columnId, 1, &a);
    }
}

juce::PopupMenu MenuCustomComponent::buildMenu(std::vector<atom> &items, int *tickedOut,
                                               int *separators)
{
    if (tickedOut)
        *tickedOut = -1;
    if (separators)
        *separators = 0;
    // The font menu answers with items left empty, because its choices are looked up by id in the
    // font lists and not in items.
    if (options & 0x2) {
        juce::PopupMenu fonts;
        atom a[kValueAtoms];
        const long n = view.getCellValues(sectionRow, columnId, kValueAtoms, a);
        // Kept for chooseFont, which adds this font to the favourites; any value that is not a
        // symbol counts as no font.
        menuFont = n > 0 && atom_gettype(a) == ATOM_SYM ? atom_getsym(a) : nullptr;
        int seps = 0;
        const int ticked = populateFontMenu(fonts, menuFont, seps);
        if (tickedOut)
            *tickedOut = ticked;
        if (separators)
            *separators = seps;
        items.clear();
        return fonts;
    }
    constexpr long kItems = 512;
    items.assign((size_t)kItems, atom{});
    // On entry count is the room in items, on return the number of entries the client filled in.
    long count = kItems, ticked = -1;
    char *enabled = nullptr;
    juce::PopupMenu menu;
    if (jdataview_getcellmenu(view.getModel(), view.columnName(columnId), view.rowRef(sectionRow),
                              &count, items.data(), &enabled, &ticked) != 0 ||
        count < 2) {
        sysmem_freeptr(enabled);
        // Fewer than two entries, or a failed call, give an empty menu: popupMenu then shows
        // nothing and paint finds no text.
        items.clear();
        return menu;
    }
    items.resize((size_t)count);
    for (long i = 0; i < count; i++) {
        juce::String item = atomText(items[(size_t)i]);
        // A "-" becomes a separator but still uses up its index. For A, -, B the ids are 1 and 3,
        // so a result of 3 leads straight to items[2].
        if (item == "-") {
            menu.addSeparator();
            // Separators above the ticked item are counted, because calculateScreenRect has to add
            // their height to that of the rows.
            if (separators && i < ticked)
                ++*separators;
        } else {
            // Without an enabled list from the client, each item can be chosen.
            menu.addItem((int)i + 1, item, !enabled || enabled[i], i == ticked);
        }
    }
    if (tickedOut && ticked >= 0 && ticked < count)
        *tickedOut = (int)ticked;
    sysmem_freeptr(enabled);
    return menu;
}

void MenuCustomComponent::choose(const std::vector<atom> &items, int result)
{
    if (options & 0x2) {
        if (result < 1)
            return;
        // setState and repaint run only if the cell outlived the change.
        if (writeChange([this, result] { chooseFont(result); })) {
            setState();
            repaint();
        }
        return;
    }
    if (result < 1 || result > (int)items.size())
        return;
    view.notifyBeginChange(sectionRow, columnId);
    // Choosing the second entry gives a result of 2. With 0x1 the index 1 is written and kept in
    // current; otherwise the atom items[1] itself is the new value.
    if (options & 0x1) {
        current = result - 1;
        writeNumber(result - 1, true);
    } else {
        atom a = items[(size_t)result - 1];
        view.setCellValues(sectionRow, columnId, 1, &a);
    }
    view.notifyEndChange(sectionRow, columnId);
    repaint();
}

void MenuCustomComponent::popupMenu()
{
    if (!isEnabled())
        return;
    // Shared with the callback, so the list the menu was built from is still there when the choice
    // arrives.
    auto items = std::make_shared<std::vector<atom>>();
    int ticked = -1, separators = 0;
    juce::PopupMenu menu = buildMenu(*items, &ticked, &separators);
    // An empty menu comes from a client with fewer than two entries; nothing is shown then.
    if (menu.getNumItems() == 0)
        return;
    menuLook = styleCellMenu(menu);
    // The ticked item opens over the cell; without one the menu hangs from
    // the cell's bottom-left corner.
    juce::Rectangle<int> target = getScreenBounds();
    if (ticked >= 0)
        calculateScreenRect(target, ticked, 0, cellMenuEmHeight(), (float)separators);
    else
        target = juce::Rectangle<int>(target.getX(), target.getBottom(), 1, 1);
    // Turns null when the cell goes while the menu is up, and the choice is then dropped.
    juce::Component::SafePointer<MenuCustomComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(target),
                       [self, items](int result) {
                           if (self)
                               self->choose(*items, result);
                       });
}

void MenuCustomComponent::mouseDown(const juce::MouseEvent &) { popupMenu(); }

bool MenuCustomComponent::returnKeyPressed()
{
    popupMenu();
    // True even if popupMenu showed nothing, as for a disabled cell.
    return true;
}
