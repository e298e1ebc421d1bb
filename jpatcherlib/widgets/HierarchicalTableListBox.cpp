// HierarchicalTableListBox and its section header strip: the table-model
// operations mapped to sections, the header drawn over the whole row, and
// the keyboard handling (arrows move within sections; keys with nothing
// selected go to the model). Message thread.

#include "jpatcherlib/widgets/HierarchicalTableListBox.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include <cstdio>

using kivwidgets::Move;

namespace kivwidgets {
// Defined in HierarchicalListBox.cpp and declared again here, so a change to its signature must be
// made in both places or the program will not link.
void fillDisclosureTriangle(juce::Graphics &g, int height, bool open, juce::Colour colour);
}

// ---- The model's defaults ----

// The C library's formatting, as the data views always showed it.
juce::String HierarchicalTableListBoxModel::getSectionHeaderShowMoreText(void *section)
{
    // The longest text this can produce, with an eleven-character number, has 30 characters, so
    // the buffer suffices; snprintf would cut a longer one and still terminate it. Reword the
    // formats with that limit in mind.
    char text[64];
    if (sectionShowsAll(section))
        std::snprintf(text, sizeof text, "Show First %d Results",
                      getSectionDefaultShowingItemCount(section));
    else
        std::snprintf(text, sizeof text, "Show %d More", getNumExtraRowsForSection(section));
    return text;
}

juce::Font HierarchicalTableListBoxModel::getSectionHeaderFont(void *)
{
    return kivwidgets::systemFont(13.0f, juce::Font::bold);
}

juce::Colour HierarchicalTableListBoxModel::getSectionItemBackgroundColour(void *, int row,
                                                                           bool rowSelected)
{
    if (rowSelected)
        return juce::Colour(173, 216, 230);
    // The parity is that of the row within its section. The header strip also asks for rows 1 and
    // 2 to obtain the two stripe colours for its gradient.
    return (row & 1) ? juce::Colours::white : juce::Colour(245, 245, 245);
}

int HierarchicalTableListBoxModel::getNumExtraRowsForSection(void *section)
{
    const int n = getNumRowsForSection(section);
    const int d = getSectionDefaultShowingItemCount(section);
    // With 25 rows and a default of 20 the result is 5, which gives the label "Show 5 More". A
    // default of 0 switches the limit off.
    return d != 0 && d < n ? n - d : 0;
}

// ---- The header strip ----

HTLBSectionHeaderComponent::HTLBSectionHeaderComponent(int r, HierarchicalTableListBox &t,
                                                       HierarchicalTableListBoxModel &m, void *s,
                                                       bool rowSelected)
    : row(r), table(t), model(m), section(s), createdSelected(rowSelected)
{}

// Spans the whole row, over every column, from the first column's left edge.
void HTLBSectionHeaderComponent::resized()
{
    // setSize below calls resized again when the width changes; the flag ends that inner call at
    // once.
    if (resizing)
        return;
    resizing = true;
    // The toolkit sizes a cell component to its column. The strip widens itself to the table here,
    // which works because the other columns of a header row hold no component.
    setSize(table.getWidth(), getHeight());
    resizing = false;
}

void HTLBSectionHeaderComponent::drawDisclosureTriangle(void *s, juce::Graphics &g, int, int height,
                                                        bool open, bool rowSelected)
{
    kivwidgets::fillDisclosureTriangle(g, height, open,
                                       model.getSectionHeaderTextColour(s, rowSelected));
}

void HTLBSectionHeaderComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // This colour fills the strip only when there is no gradient, but it also draws the outline in
    // both cases. Over a plain fill the outline therefore cannot be seen.
    const juce::Colour b = model.getSectionHeaderBackgroundColour(
        section, model.sectionHeaderIsSelectable(section) ? createdSelected : false);
    if (model.sectionHeaderHasGradient(section)) {
        // Both gradient colours are asked for unselected rows, so a selected header with a
        // gradient shows its selection in the outline and text colours at most, not in the fill.
        const juce::Colour c1 =
            model.getSectionItemBackgroundColour(section, 1, false).brighter(0.1f);
        const juce::Colour c2 =
            model.getSectionItemBackgroundColour(section, 2, false).darker(0.1f);
        g.setGradientFill(juce::ColourGradient(c1, 0.0f, 0.0f, c2, 0.0f, (float)h, false));
        g.fillAll();
    } else {
        g.fillAll(b);
    }
    g.setColour(b);
    // Both lines are drawn unless the model clears a flag through the reference.
    bool top = true, bottom = true;
    model.getSectionHeaderOutline(top, bottom);
    if (top)
        g.fillRect(0, 0, w, 1);
    if (bottom)
        g.fillRect(0, h - 1, w, 1);
    drawDisclosureTriangle(section, g, w, h, model.isSectionOpen(section), createdSelected);
    // This font also measures the label further down, so it must be set before moreOrLessX is
    // computed.
    g.setFont(kivwidgets::systemFont(15.0f, juce::Font::bold));
    g.setColour(model.getSectionHeaderTextColour(section, createdSelected));
    int offset = 0;
    const juce::Image icon = model.getSectionHeaderIcon(section);
    if (icon.isValid()) {
        // The icon is scaled to a square whatever its proportions. At height 24 it is 20 by 20 at
        // x 26, offset becomes 30, and the name starts at 56 instead of 26.
        g.drawImage(icon, 26, 2, h - 4, h - 4, 0, 0, icon.getWidth(), icon.getHeight());
        offset = h + 6;
    }
    const auto centred = juce::Justification::centredLeft;
    g.drawText(model.getSectionHeaderName(section), 26 + offset, 0, w - 26 - offset, h - 1, centred,
               true);
    if (model.isSectionOpen(section) && model.sectionShowsMoreOrLess(section)) {
        const juce::String t = model.getSectionHeaderShowMoreText(section);
        // Kept for mouseDown, which has to know where the label was painted. With a width of 400
        // and a label of 80 it is 315, leaving 5 pixels at the right edge.
        moreOrLessX = w - 5 - g.getCurrentFont().getStringWidth(t);
        g.drawText(t, moreOrLessX, 0, w - moreOrLessX, h, centred, true);
    }
}

void HTLBSectionHeaderComponent::mouseDown(const juce::MouseEvent &e)
{
    // The first 17 pixels belong to the triangle. Further right a click counts only beyond the
    // start of the label, unlike in HierarchicalListBox, where the rest of the header toggles.
    // Either toggle ends in updateContent, which can delete this strip and build a new one, so
    // nothing here may touch a member after the call.
    if (e.x <= 17)
        table.toggleHeaderOpen(section);
    else if (model.sectionShowsMoreOrLess(section) && e.x > moreOrLessX)
        table.toggleMoreOrLess(section);
}

void HTLBSectionHeaderComponent::mouseDoubleClick(const juce::MouseEvent &)
{
    // Works at any position on the strip. As in mouseDown, the strip may be gone when the call
    // returns.
    table.toggleHeaderOpen(section);
}

// ---- Construction, model and mapping ----

HierarchicalTableListBox::HierarchicalTableListBox(const juce::String &name,
                                                   HierarchicalTableListBoxModel *m)
    : juce::TableListBox(name, nullptr), model(m)
{
    // The table is its own toolkit model. It can register itself only now that its bases and the
    // model field are initialised, since registering may lead to calls back into getNumRows.
    juce::TableListBox::setModel(this);
    if (model)
        setRowHeight(model->getRowHeight());
}

// Unregisters while the overrides still exist; the toolkit's part of the object is destroyed later
// and must not call them.
HierarchicalTableListBox::~HierarchicalTableListBox() { juce::TableListBox::setModel(nullptr); }

void HierarchicalTableListBox::setHierarchicalModel(HierarchicalTableListBoxModel *m)
{
    if (m == model)
        return;
    // The new model must be in place before updateContent, which asks for the row count through
    // it. The toolkit's own model remains this table throughout.
    model = m;
    if (model)
        setRowHeight(model->getRowHeight());
    repaint();
    updateContent();
}

int HierarchicalTableListBox::sectionRowCount(void *section) const
{
    return rows().rowCount(section);
}

void HierarchicalTableListBox::sectionAndRowToRow(void *section, int row, int &flatRow) const
{
    flatRow = rows().toFlat(section, row);
}

void HierarchicalTableListBox::rowToSectionAndRow(int flatRow, void *&section, int &rowInSection,
                                                  bool &isHeader) const
{
    rows().fromFlat(flatRow, section, rowInSection, isHeader);
}

const juce::SparseSet<int> &
HierarchicalTableListBox::transformRows(const juce::SparseSet<int> &flat, void *&section) const
{
    // Shared by all tables and overwritten by each call, though separate from the set
    // HierarchicalListBox uses. Copy the result to keep it.
    static juce::SparseSet<int> shared;
    shared = rows().transform(flat, section);
    return shared;
}

bool HierarchicalTableListBox::itemRow(int flat, void *&section, int &row) const
{
    bool isHeader = false;
    // Cleared here so that callers may pass an uninitialised pointer. They may read it only after
    // a true result, which means the flat row is an item and not a header or a row without a
    // section. The callers also use model unchecked on the strength of that result.
    section = nullptr;
    rowToSectionAndRow(flat, section, row, isHeader);
    return section && !isHeader;
}

void HierarchicalTableListBox::scrollToSectionHeader(void *section)
{
    if (!model)
        return;
    const int total = getNumRows();
    const int visible = getNumRowsOnScreen();
    if (total - visible > 0) {
        int flat = 0;
        // Without a visible header the target is the section's first item. With 30 rows, 10 of
        // them visible, and a target at flat row 5, the position becomes 5 / 20 = 0.25.
        sectionAndRowToRow(section, model->isSectionHeaderVisible(section) ? -1 : 0, flat);
        setVerticalPosition((double)flat / (double)(total - visible));
    } else {
        setVerticalPosition(0.0);
    }
}

void HierarchicalTableListBox::changed()
{
    // Needed after each change of a section's state: the row count is asked for again and the
    // header strips are refreshed through refreshComponentForCell.
    updateContent();
    repaint();
}

void HierarchicalTableListBox::toggleMoreOrLess(void *section)
{
    if (!model)
        return;
    // The order matters: the model's state changes first, then its callback runs and can read the
    // new value, and the table is refreshed last.
    model->sectionSetShowsAll(section, !model->sectionShowsAll(section));
    model->sectionShowsAllChanged(section);
    changed();
}

void HierarchicalTableListBox::toggleHeaderOpen(void *section)
{
    if (!model)
        return;
    model->sectionSetOpen(section, !model->isSectionOpen(section));
    model->sectionOpeningChanged(section);
    changed();
}

void HierarchicalTableListBox::selectPrevious()
{
    if (!model)
        return;
    const auto r = rows();
    // The last rule is true here but false in selectNext and in both moves of HierarchicalListBox,
    // so the rules cannot simply be shared between the two directions.
    const Move m = kivwidgets::movePrevious(
        getNumRows(), getSelectedRow(0), {model->selectionIsCircular, model->topIsSelectable, true},
        [&](int row) { return r.acceptable(row); }, r.firstHeaderBlocksTop());
    kivwidgets::applyMove(*this, *model, m);
}

void HierarchicalTableListBox::selectNext()
{
    if (!model)
        return;
    const auto r = rows();
    // The acceptable test is what lets the move pass over rows that may not be selected; applyMove
    // then acts on the table and the model.
    const Move m = kivwidgets::moveNext(getNumRows(), getSelectedRow(0),
                                        {model->selectionIsCircular, model->topIsSelectable, false},
                                        [&](int row) { return r.acceptable(row); });
    kivwidgets::applyMove(*this, *model, m);
}

// ---- Section-relative access ----

void HierarchicalTableListBox::getSelectedRowsAndSection(juce::SparseSet<int> &out,
                                                         void *&section) const
{
    // Assigning to out copies the shared set, so the caller's result survives later transformRows
    // calls.
    out = transformRows(getSelectedRows(), section);
}

bool HierarchicalTableListBox::isRowSelectedInSection(void *section, int row) const
{
    // Flat numbers shift whenever a section opens, closes or shows more, so this and the following
    // methods map afresh on each call. Callers should keep the section and row, not the flat
    // number.
    return isRowSelected(rows().toFlat(section, row));
}

void HierarchicalTableListBox::selectRowInSection(void *section, int row, bool dontScroll,
                                                  bool deselectOthersFirst)
{
    selectRow(rows().toFlat(section, row), dontScroll, deselectOthersFirst);
}

void HierarchicalTableListBox::scrollToEnsureSectionRowIsOnscreen(void *section, int row)
{
    scrollToEnsureRowIsOnscreen(rows().toFlat(section, row));
}

juce::Component *HierarchicalTableListBox::getSectionRowComponent(void *section, int row) const
{
    // The toolkit keeps components just for the rows around the visible area, so the result can be
    // null for a row scrolled out of view.
    return getComponentForRowNumber(rows().toFlat(section, row));
}

juce::Rectangle<int> HierarchicalTableListBox::getSectionCellPosition(void *section, int column,
                                                                      int row, bool relative) const
{
    // The column comes before the row, in the toolkit's order, whereas the model's section
    // callbacks take the row first.
    return getCellPosition(column, rows().toFlat(section, row), relative);
}

juce::Component *HierarchicalTableListBox::getSectionCellComponent(void *section, int column,
                                                                   int row) const
{
    return getCellComponent(column, rows().toFlat(section, row));
}

// ---- The toolkit's table model ----

int HierarchicalTableListBox::getNumRows() { return rows().total(); }

void HierarchicalTableListBox::paintRowBackground(juce::Graphics &g, int flat, int width,
                                                  int height, bool rowSelected)
{
    void *s;
    int row = 0;
    // Nothing is painted for a header row, because the strip placed in its first column covers the
    // full width.
    if (itemRow(flat, s, row))
        model->paintSectionRowBackground(g, s, row, width, height, rowSelected);
}

void HierarchicalTableListBox::paintCell(juce::Graphics &g, int flat, int column, int width,
                                         int height, bool rowSelected)
{
    void *s;
    int row = 0;
    if (itemRow(flat, s, row))
        model->paintSectionCell(g, s, row, column, width, height, rowSelected);
}

juce::Component *HierarchicalTableListBox::refreshComponentForCell(int flat, int column,
                                                                   bool rowSelected,
                                                                   juce::Component *existing)
{
    void *s = nullptr;
    int row = 0;
    bool isHeader = false;
    rowToSectionAndRow(flat, s, row, isHeader);
    // Without a section the component goes back untouched, so the toolkit goes on owning it.
    if (!s)
        return existing;
    if (isHeader) {
        delete existing;
        // The index counts visible columns only, so the strip stays in the leftmost one when
        // columns are hidden or reordered. The other cells of the row return null and leave the
        // space to it.
        if (getHeader().getIndexOfColumnId(column, true) != 0)
            return nullptr;
        // Made anew on every refresh because the strip fixes its row, section, model and selected
        // flag at construction. Reusing the old one would show a stale selection.
        return new HTLBSectionHeaderComponent(flat, *this, *model, s, rowSelected);
    }
    // Rows are reused, so a row that was a header may now be an item. The strip must not reach the
    // model, which would take it for a component of its own; clearing the pointer after the delete
    // keeps the model from receiving a dangling one.
    if (dynamic_cast<HTLBSectionHeaderComponent *>(existing)) {
        delete existing;
        existing = nullptr;
    }
    return model->refreshComponentForSectionCell(s, row, column, rowSelected, existing);
}

void HierarchicalTableListBox::cellClicked(int flat, int column, const juce::MouseEvent &e)
{
    void *s;
    int row = 0;
    // Clicks on a header go to its strip, which handles the mouse itself; this passes on items
    // alone.
    if (itemRow(flat, s, row))
        model->sectionCellClicked(s, row, column, e);
}

void HierarchicalTableListBox::cellDoubleClicked(int flat, int column, const juce::MouseEvent &e)
{
    void *s;
    int row = 0;
    if (itemRow(flat, s, row))
        model->sectionCellDoubleClicked(s, row, column, e);
}

void HierarchicalTableListBox::mouseEnteredCell(int flat, int column, const juce::MouseEvent &e)
{
    void *s;
    int row = 0;
    if (itemRow(flat, s, row))
        model->mouseEnteredSectionCell(s, row, column, e);
}

void HierarchicalTableListBox::mouseExitedCell(int flat, int column, const juce::MouseEvent &e)
{
    void *s;
    int row = 0;
    if (itemRow(flat, s, row))
        model->mouseExitedSectionCell(s, row, column, e);
}

void HierarchicalTableListBox::mouseMovedInCell(int flat, int column, const juce::MouseEvent &e)
{
    void *s;
    int row = 0;
    if (itemRow(flat, s, row))
        model->mouseMovedInSectionCell(s, row, column, e);
}

juce::String HierarchicalTableListBox::getCellTooltip(int flat, int column)
{
    void *s;
    int row = 0;
    // The model is asked only after itemRow has succeeded, since s has no usable value for it
    // otherwise.
    return itemRow(flat, s, row) ? model->getSectionCellTooltip(s, row, column) : juce::String();
}

void HierarchicalTableListBox::selectedRowsChanged(int lastSelected)
{
    void *s;
    int row = 0;
    // Selecting a header and clearing the selection both end here without a call to the model.
    if (itemRow(lastSelected, s, row))
        model->selectedRowsChangedInSection(s, row);
}

void HierarchicalTableListBox::returnKeyPressed(int lastSelected)
{
    void *s = nullptr;
    int row = 0;
    bool isHeader = false;
    rowToSectionAndRow(lastSelected, s, row, isHeader);
    // Unlike the cell callbacks this also passes on a selected header, and isHeader is not handed
    // over, so the model must be ready for a row that is not an item.
    if (s)
        model->returnKeyPressedInSection(s, row);
}

void HierarchicalTableListBox::deleteKeyPressed(int lastSelected)
{
    // The check is needed because the last branch uses the model when there is no section.
    if (!model)
        return;
    void *s = nullptr;
    int row = 0;
    bool isHeader = false;
    rowToSectionAndRow(lastSelected, s, row, isHeader);
    if (s)
        model->deleteKeyPressedInSection(s, row);
    else
        model->keyPressedWhenNothingSelected(juce::KeyPress(juce::KeyPress::deleteKey));
}

bool HierarchicalTableListBox::otherKeyPressed(const juce::KeyPress &key, int lastSelected)
{
    if (!model)
        return false;
    void *s = nullptr;
    int row = 0;
    bool isHeader = false;
    rowToSectionAndRow(lastSelected, s, row, isHeader);
    // With no section selected even the arrows go to the model, which may use them to start a
    // selection; its answer decides whether the key counts as used.
    if (!s)
        return model->keyPressedWhenNothingSelected(key);
    if (key.getKeyCode() == juce::KeyPress::upKey) {
        selectPrevious();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey) {
        selectNext();
        return true;
    }
    // The row passed on is relative to its section, where HierarchicalListBox hands its model the
    // flat row.
    return model->otherKeyPressedInSection(key, s, row);
}

bool HierarchicalTableListBox::ignoreAllKeyPresses()
{
    return model && model->ignoreAllKeyPresses();
}

void HierarchicalTableListBox::backgroundClicked(const juce::MouseEvent &)
{
    if (model)
        model->backgroundClicked();
}

void HierarchicalTableListBox::sortOrderChanged(int column, bool forwards)
{
    if (model)
        model->sortOrderChanged(column, forwards);
}

void HierarchicalTableListBox::paintBackground(juce::Graphics &g, int x, int y, int w, int h)
{
    if (model)
        model->paintBackground(g, x, y, w, h);
}

int HierarchicalTableListBox::getColumnAutoSizeWidth(int column)
{
    // Starting from 0 makes that the result without a model or sections. Widths of 80, 120 and 95
    // give 120, so the column fits its widest section.
    int widest = 0;
    if (model)
        for (int i = 0, n = model->getNumSections(); i < n; ++i)
            widest = juce::jmax(widest, model->getColumnAutoSizeWidthForSection(
                                            model->getSectionAtIndex(i), column));
    return widest;
}

juce::var HierarchicalTableListBox::getDragSourceDescription(const juce::SparseSet<int> &flat)
{
    if (!model)
        return {};
    void *s = nullptr;
    // Copied from the shared set, and made first because the call also determines s.
    const juce::SparseSet<int> within = transformRows(flat, s);
    return model->getSectionDragSourceDescription(s, within);
}

bool HierarchicalTableListBox::keyPressed(const juce::KeyPress &key)
{
    if (ignoreAllKeyPresses())
        return false;
    // With nothing selected in a section every key goes to the model (the
    // delete key through deleteKeyPressed); arrows in a section move the
    // selection; other keys go to the toolkit first.
    const int last = getLastRowSelected();
    void *s = nullptr;
    int row = 0;
    bool isHeader = false;
    rowToSectionAndRow(last, s, row, isHeader);
    if (!s) {
        if (key.isKeyCode(juce::KeyPress::deleteKey) ||
            key.isKeyCode(juce::KeyPress::backspaceKey)) {
            // Reported as used whatever the model does, so neither key travels on to a parent
            // component.
            deleteKeyPressed(last);
            return true;
        }
        return otherKeyPressed(key, last);
    }
    // The arrows must bypass the toolkit, whose own handling would stop on header rows.
    if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
        return otherKeyPressed(key, last);
    // The toolkit goes first here, the reverse of HierarchicalListBox: return and delete reach the
    // model through returnKeyPressed and deleteKeyPressed, and otherKeyPressed is left with what
    // the toolkit does not use.
    if (juce::TableListBox::keyPressed(key))
        return true;
    return otherKeyPressed(key, last);
}

void HierarchicalTableListBox::paint(juce::Graphics &g)
{
    juce::TableListBox::paint(g);
    // Runs after the base has painted and covers the whole component in its own coordinates, with
    // no scroll offset or clip to the viewport, unlike the hook in HierarchicalListBox.
    paintBackground(g, 0, 0, getWidth(), getHeight());
}
