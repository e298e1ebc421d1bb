// The mouse over a data view's cells and header, reported to the model: a
// cell entered (a new row or column), every move over a cell, a row left;
// a header column entered and the header left.

#include "jpatcherlib/dataview/DataViewHover.h"

#include "jpatcherlib/dataview/DataViewComponent.h"

#include "jpatcherlib/dataview/jdataview_internal.h"

#include "kiv/jdataview.h"

DataViewHover::DataViewHover(DataViewComponent &o, juce::TableListBox &l) : owner(o), list(l)
{
    list.addMouseListener(this, true);
}

DataViewHover::~DataViewHover() { list.removeMouseListener(this); }

void DataViewHover::leaveCell(juce::Point<int> at)
{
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
    if (listRow != hoverRow || column != hoverColumn) {
        if (listRow != hoverRow)
            leaveCell(at);
        hoverRow = listRow;
        hoverColumn = column;
        jdataview_cellenter(model, owner.columnName(column), row, at.x, at.y);
    }
    jdataview_cellmoved(model, owner.columnName(column), row, at.x, at.y);
}

KIV_EXPORT long jdataview_mousemoveprobe(t_jdataview *dv, double x, double y)
{
    auto *view = dv ? dynamic_cast<DataViewComponent *>(jdataview_firstview(dv)) : nullptr;
    juce::TableListBox *list = view ? view->getListBox() : nullptr;
    juce::ComponentPeer *peer = list && list->isShowing() ? list->getPeer() : nullptr;
    if (!peer)
        return -1;
    const juce::Point<float> screen = list->localPointToGlobal(juce::Point<float>((float)x, (float)y));
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                           peer->globalToLocal(screen), juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    return 0;
}
