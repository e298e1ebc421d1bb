// DataViewComponent: a data view's table in one patcher view. It shows the
// model's sections (a header row for each section that shows one, then its
// rows when open) in a juce::TableListBox, asks the model (and through it the
// client) for every cell, and reports clicks, keys and edits back. It keeps
// no copy of rows or values: a notification from the model makes it read
// again. Owned by the container its patcher view gives it, or by the model's
// caller when the patcher view takes none. Message thread.
#pragma once

#include "jpatcherlib/dataview/jdataview_internal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DataTableComponent;
class DataViewClickScreenComponent;
class DataViewHover;
enum class NotificationFinish;

class DataViewComponent : public juce::Component,
                          public juce::TableListBoxModel,
                          public juce::TableHeaderComponent::Listener,
                          public DataViewSink
{
public:
    explicit DataViewComponent(t_jdataview *model);
    ~DataViewComponent() override;

    // DataViewSink
    object *getPatcherView() override { return patcherView; }
    void handleNotification(t_jdataview *dv, symbol *name, void *data) override;
    void patchervis(object *pv, object *box) override;
    void patcherinvis() override;
    std::vector<SectionRow> getSelection() override;
    void selectRows(const std::vector<SectionRow> &rows, bool deselectOthers) override;
    void selectNone() override;
    void selectAll() override;
    long getSortColumnId() override;
    long getColumnIdAtDisplayIndex(long n) override;
    std::vector<HeaderColumn> getHeaderColumns() override;
    bool getScrollValues(bool vertical, double *out) override;
    void setScrollValues(bool vertical, double start, double size) override;
    void setScrollBarsVisible(bool vertical, bool horizontal) override;
    void scrollToSection(t_jdataview_section *s) override;
    void forceCellVisible(t_jdataview_section *s, long index, long columnId) override;
    void cellCut() override;
    void cellCopy() override;
    void cellPaste() override;
    void cellClear() override;
    bool enableCellTextMenu(bool flag) override;
    void closePopups(bool detaching) override;
    void modelFreed() override;

    // juce::TableHeaderComponent::Listener: a column shown, hidden, moved or
    // resized changes the room the autosized last column has.
    void tableColumnsChanged(juce::TableHeaderComponent *) override;
    void tableColumnsResized(juce::TableHeaderComponent *) override;
    void tableSortOrderChanged(juce::TableHeaderComponent *) override;

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground(juce::Graphics &, int row, int width, int height,
                            bool selected) override;
    void paintCell(juce::Graphics &, int row, int columnId, int width, int height,
                   bool selected) override;
    juce::Component *refreshComponentForCell(int row, int columnId, bool selected,
                                             juce::Component *existing) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent &) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent &) override;
    void backgroundClicked(const juce::MouseEvent &) override;
    void sortOrderChanged(int columnId, bool forwards) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    juce::String getCellTooltip(int row, int columnId) override;
    // An autosized column fits the widest text of its rows (at least 32,
    // plus 8); another keeps its width, 100 when it has none; either grows
    // with the zoom of the patcher view showing the table.
    int getColumnAutoSizeWidth(int columnId) override;
    // The zoom factor of the patcher view showing the table (its
    // "zoomfactor"), 1 without one; the client's painting is scaled by it.
    double getZoomFactor() const;
    juce::AffineTransform getZoomTransform() const;
    // A drag of the first row's object, when the model lets rows be dragged
    // and the object does not refuse ("candrag"); empty for no drag.
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;

    void resized() override;
    bool keyPressed(const juce::KeyPress &key) override;

    // The section row a list row shows; index -1 for a section header row.
    SectionRow sectionRowFor(int listRow) const;
    int listRowFor(t_jdataview_section *s, long index) const;

    // What the cells ask of their view.
    t_jdataview *getModel() const noexcept { return model; }
    symbol *columnName(int columnId) const;
    void *rowRef(const SectionRow &r) const;
    void notifyBeginChange(const SectionRow &r, int columnId);
    void notifyEndChange(const SectionRow &r, int columnId);
    void notifyClicked(const SectionRow &r, int columnId);
    // A popup-menu click in a cell: a click (the row is selected and the
    // client hears "selected"), then "contextualclick".
    void notifyContextualClicked(const SectionRow &r, int columnId);
    void setCellValues(const SectionRow &r, int columnId, long argc, atom *argv);
    long getCellValues(const SectionRow &r, int columnId, long capacity, atom *argv);
    juce::String getCellText(const SectionRow &r, int columnId);
    // The whole text of a cell whose client tells its length
    // ("getcelltextlength"); as getCellText for a client that does not.
    juce::String getCellLongText(const SectionRow &r, int columnId);
    juce::Colour getCellTextColour(const SectionRow &r, int columnId);
    long getCellTextStyle(const SectionRow &r, int columnId);
    static juce::Font fontWithStyle(const juce::Font &font, long style);
    // What a cell component paints behind itself: the list paints no cell
    // that holds a component.
    juce::Colour getCellBackground(const SectionRow &r, int columnId, bool selected);
    // The client paints the cell when its column names a paint message;
    // false (nothing painted) for other columns.
    bool paintCustomCell(juce::Graphics &g, const SectionRow &r, int columnId, int width,
                         int height, bool selected);
    // The grid line at the right and the separator at the bottom of a cell,
    // where the model asks for them; cell components draw them too.
    void paintCellLines(juce::Graphics &g, int width, int height);
    // The stripes of empty rows from firstY down (list coordinates), the
    // first with the parity of the row count.
    void paintBelowRows(juce::Graphics &g, int width, int height, int firstY);
    const juce::Font &getGlobalFont() const noexcept { return globalFont; }
    bool isBeingFreed() const noexcept { return beingFreed; }
    juce::TableListBox *getListBox() const noexcept { return list.get(); }
    // The cell whose text editor is open, recorded by the cell while its
    // editor is up. Only then do the text commands (cut, copy, paste, clear,
    // the text menu's state) reach an editor: the focused one inside that
    // cell, null for any other.
    void setEditSectionCell(const SectionRow &r, int columnId);
    void clearEditCell();
    // Clears the record only when it names that cell.
    void clearEditCell(const SectionRow &r, int columnId);
    juce::TextEditor *getSectionCellTextEditor() const;
    bool isEditCell(const SectionRow &r, int columnId) const noexcept
    {
        return editCell.section == r.section && editCell.index == r.index && editColumn == columnId;
    }
    // Typed text for type-ahead; false: not handled, passed on.
    bool otherKeyPressed(const juce::KeyPress &key, bool inSection);
    // The rows the list painted since this was last called (painting stats
    // for benchmarks of scrolling).
    long takePaintedRowCount() noexcept;

    // Rebuilds the row map, autosizes the last column and refreshes the list.
    void updateContent();

    // Column menus (a click on a cell of a column with a custom menu): the
    // client's items, the chosen one's 1-based id reported back.
    void doColumnCustomMenu(const SectionRow &r, int columnId);
    bool isMenuShowing() const noexcept { return menuShowing; }
    DataViewHover *getHover() const noexcept { return hover.get(); }
    // A colour popup's click screen over the whole view, in front; one at a
    // time. Removing it when there is none does nothing.
    void showClickScreen(object *proxy);
    void removeClickScreen();
    DataViewClickScreenComponent *getClickScreen() const noexcept { return clickScreen.get(); }
    // Runs a column menu instead of showing it, answering the chosen id (0
    // for none): how a script or test chooses.
    using ColumnMenuChooser = int (*)(const juce::PopupMenu &menu);
    static ColumnMenuChooser setColumnMenuChooser(ColumnMenuChooser chooser);

private:
    juce::Colour selectionColour() const;
    void rebuildRowMap();
    void rebuildFont();
    void addColumn(t_jcolumn *c);
    void autoSizeRightColumn();
    void sortColumn(int columnId, bool forwards);
    NotificationFinish enableCells(void *data, bool oneCell);
    DataTableComponent *newCustomComponent(long kind, long options, symbol *optionsym);

    t_jdataview *model;
    object *patcherView = nullptr;
    object *box = nullptr;
    std::unique_ptr<juce::TableListBox> list;
    std::vector<SectionRow> rowMap;
    juce::Font globalFont;
    juce::String fontName;
    double fontSize = 14.;
    int rowHeight = 18;
    bool usePlainFont = true;
    bool beingFreed = false;
    bool ignoreKeys = false;
    juce::String typeAhead;
    juce::uint32 lastKeyTime = 0;
    long paintedRows = 0;
    bool menuShowing = false;          // a column menu is up: cells ignore clicks
    SectionRow editCell{nullptr, -1};  // index -1: no cell is being edited
    int editColumn = -1;
    std::unique_ptr<DataViewClickScreenComponent> clickScreen;
    std::unique_ptr<DataViewHover> hover;  // follows the mouse over the list

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DataViewComponent)
};
