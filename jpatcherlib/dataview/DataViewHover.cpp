// The mouse over a data view's cells and header, reported to the model: a
// cell entered (a new row or column), every move over a cell, a row left;
// a header column entered and the header left.

#include "jpatcherlib/dataview/DataViewHover.h"

#include "jpatcherlib/dataview/DataViewComponent.h"
#include "jpatcherlib/dataview/InfoButtonComponent.h"

#include "jpatcherlib/dataview/jdataview_internal.h"

#include "kiv/jdataview.h"

#include <algorithm>
#include <cstdio>

// Turns the list's mouse events into enter, move and leave reports by comparing each position with
// the last one reported. Mouse events all go through follow, which ends a hover over another row
// or over the header before it reports the new place. The remembered row, column and header column
// are what the leave methods report from, so they are replaced only after those calls. Entering a
// cell can also bring up an information button, placed in screen coordinates and dropped again by
// leaveCell.
DataViewHover::DataViewHover(DataViewComponent &o, juce::TableListBox &l) : owner(o), list(l)
{
    list.addMouseListener(this, true);
}

DataViewHover::~DataViewHover()
{
    infoButton.reset();
    list.removeMouseListener(this);
}

void DataViewHover::leaveCell(juce::Point<int> at)
{
    // Moving onto the button leaves the cell but keeps the button.
    if (infoButton && !infoButton->getScreenBounds().contains(list.localPointToGlobal(at)))
        infoButton.reset();
    // With no cell hovered there is nothing to report, so repeated calls are harmless; the button
    // check above still runs each time.
    if (hoverRow < 0)
        return;
    t_jdataview *model = owner.getModel();
    void *row = owner.rowRef(owner.sectionRowFor(hoverRow));
    if (model && row)
        jdataview_cellexit(model, owner.columnName(hoverColumn), row, at.x, at.y);
    hoverRow = -1;
    hoverColumn = 0;
}

void DataViewHover::leaveHeader()
{
    if (!headerColumn)
        return;
    t_jdataview *model = owner.getModel();
    // The last argument tells the two reports apart: 2 here for leaving, 0 in follow for a column
    // entered.
    if (model)
        jdataview_columnheadermouse(
            model, jdataview_getnamedcolumn(model, owner.columnName(headerColumn)), 2);
    headerColumn = 0;
}

void DataViewHover::follow(const juce::MouseEvent &e, bool exiting)
{
    t_jdataview *model = owner.getModel();
    if (!model || owner.isBeingFreed())
        return;
    // Events arrive from the list's children too, each in its own coordinates, so the position is
    // converted before it is compared or reported.
    const juce::Point<int> at = e.getEventRelativeTo(&list).getPosition();
    if (!list.getLocalBounds().contains(at)) {
        leaveCell(at);
        leaveHeader();
        return;
    }
    // Leaving one part of the table for another: the move that follows
    // reports where the mouse went.
    if (exiting)
        return;
    juce::TableHeaderComponent &header = list.getHeader();
    const juce::Point<int> inHeader = e.getEventRelativeTo(&header).getPosition();
    // Cells take their column from the header's x position as well, so this is worked out before
    // the header test; 0 means no column there.
    const int column = header.getColumnIdAtX(inHeader.x);
    if (header.isVisible() && header.getLocalBounds().contains(inHeader)) {
        leaveCell(at);
        if (column != headerColumn) {
            headerColumn = column;
            jdataview_columnheadermouse(
                model, column ? jdataview_getnamedcolumn(model, owner.columnName(column)) : nullptr,
                0);
        }
        return;
    }
    leaveHeader();
    const int listRow = list.getRowContainingPosition(at.x, at.y);
    void *row = listRow >= 0 ? owner.rowRef(owner.sectionRowFor(listRow)) : nullptr;
    if (!row || !column) {
        leaveCell(at);
        return;
    }
    // A new column in the same row reports an enter without an exit; only a change of row goes
    // through leaveCell, which must run while hoverRow still names the old row.
    if (listRow != hoverRow || column != hoverColumn) {
        if (listRow != hoverRow)
            leaveCell(at);
        hoverRow = listRow;
        hoverColumn = column;
        jdataview_cellenter(model, owner.columnName(column), row, at.x, at.y);
        showInfoButton(listRow, column);
    }
    jdataview_cellmoved(model, owner.columnName(column), row, at.x, at.y);
}

// The button stands after the cell's text, or at its right end when the
// text is longer, half a row high; only while the view's window is active.
void DataViewHover::showInfoButton(int listRow, int columnId)
{
    t_jdataview *model = owner.getModel();
    symbol *name = owner.columnName(columnId);
    t_jcolumn *col = model ? jdataview_getnamedcolumn(model, name) : nullptr;
    const DataViewSink::SectionRow r = owner.sectionRowFor(listRow);
    auto *top = dynamic_cast<juce::TopLevelWindow *>(list.getTopLevelComponent());
    if (!col || !jcolumn_getinfobutton(col) || !r.section || !top || !top->isActiveWindow())
        return;
    // Entering the same cell again keeps the button that leaveCell left standing.
    if (infoButton && infoButton->isForCell(listRow, columnId))
        return;
    infoButton.reset();
    void *ref = owner.rowRef(r);
    // The position is relative to the list, so adding the list's screen position below gives
    // screen coordinates.
    const juce::Rectangle<int> cell = list.getCellPosition(columnId, listRow, true);
    const int width = cell.getWidth(), height = cell.getHeight();
    const long style = owner.getCellTextStyle(r, columnId);
    const juce::Font font = style ? DataViewComponent::fontWithStyle(owner.getGlobalFont(), style)
                                  : owner.getGlobalFont();
    const int text = (int)font.getStringWidthFloat(owner.getCellText(r, columnId));
    const long indent = jdataview_getcellindent(model, name, ref);
    // For a cell 100 wide and 18 high the limit is 100 - 4 - 9 = 87: text 40 wide without indent
    // gives x 47, text 120 wide stops at 87. Then y is 3 and the side 9.
    const int x = std::min((int)(text + indent + 7), (int)(width - 4 - height / 2.0));
    const int y = (int)(height * 0.2), side = (int)(height / 2.0);
    // Opaque white stands unless the call below writes a colour; the row index's lowest bit passes
    // its parity.
    t_jrgba rowColour{1, 1, 1, 1};
    jdataview_getrowcolor(model, ref, r.index & 1, &rowColour);
    const juce::Point<int> at =
        list.getScreenPosition() + cell.getPosition() + juce::Point<int>(x + 2, y + 2);
    infoButton = std::make_unique<InfoButtonComponent>(
        owner, juce::Rectangle<int>(at.x, at.y, side, side), owner.getCellTextColour(r, columnId),
        juce::Colour::fromFloatRGBA((float)rowColour.red, (float)rowColour.green,
                                    (float)rowColour.blue, (float)rowColour.alpha));
    infoButton->setCell(listRow, columnId);
    infoButton->start();
    owner.repaint();
}
