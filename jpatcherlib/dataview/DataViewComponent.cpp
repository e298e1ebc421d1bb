// The view component of a data view: notifications from the model, the
// table's rows and painting, input, and the cells' calls back into the model.
// A list row is either a section's header (for a section that shows one) or
// one row of an open section; the map from list rows to section rows is
// rebuilt on every refresh, so it never outlives the model's rows.

#include "jpatcherlib/dataview/DataViewComponent.h"
#include "jpatcherlib/dataview/DataViewHover.h"
#include "jpatcherlib/dataview/InfoButtonComponent.h"

#include "jpatcherlib/dataview/CharacterHeightFont.h"
#include "jpatcherlib/dataview/DataTableComponent.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/widgets/ActivationRepaint.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jdrag.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <initializer_list>
#include <unordered_map>

namespace {

// Bytes in the stack buffers for a cell's text and for its tooltip; the size is passed along with
// the buffer. Text that may be longer goes through getCellLongText(), which asks for the length
// first.
constexpr int kCellTextSize = 2048;

juce::Colour jc(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

}  // namespace

DataViewSink *dataviewcomponent_make(t_jdataview *dv) { return new DataViewComponent(dv); }

namespace {

// What a custom-painting client is handed as its patcher view: it answers
// "get_jgraphics" with the context of the cell being painted.
struct t_cellcanvas {
    // Must stay the first field: cellcanvas_new() hands out the address of ob as the object, and
    // cellcanvas_get_jgraphics() takes that same address as a t_cellcanvas.
    object ob;
    // Borrowed: paintCustomCell() creates the context and destroys it after the canvas is gone.
    t_jgraphics *g;
};
kivclass *g_cellcanvas_class = nullptr;

void *cellcanvas_get_jgraphics(t_cellcanvas *x) { return x->g; }

object *cellcanvas_new(t_jgraphics *g)
{
    // The class is made and registered on the first custom-painted cell and kept in the global, so
    // later cells only allocate an object.
    if (!g_cellcanvas_class) {
        g_cellcanvas_class =
            class_new("jdataview_cellcanvas", nullptr, nullptr, sizeof(t_cellcanvas), nullptr, 0);
        class_addmethod(g_cellcanvas_class, as_method(cellcanvas_get_jgraphics), "get_jgraphics",
                        ATOM_CANT, 0);
        class_register(_sym_nobox, g_cellcanvas_class);
    }
    auto *x = (t_cellcanvas *)object_alloc(g_cellcanvas_class);
    if (x)
        x->g = g;
    return &x->ob;
}

}  // namespace

// Not opaque: the view paints nothing of its own. Its list paints the rows and
// the stripes below them, and what lies behind the view shows in the inset.
// Its selection is paler while its patcher view is not the active one.
DataViewComponent::DataViewComponent(t_jdataview *m) : model(m)
{
    kivwidgets::markFollowsActivation(*this);
}

namespace {
// The list shows its rows over its own background; below the last row it
// carries the stripes on, so that an empty or short list looks like rows.
class StripedTableListBox : public juce::TableListBox
{
public:
    // The view is passed to the base as its table model, which is how the list comes to ask it for
    // rows, and is kept again as a reference for the stripes.
    explicit StripedTableListBox(DataViewComponent &v) : juce::TableListBox("dataview", &v), view(v)
    {}
    void paint(juce::Graphics &g) override
    {
        // The list's background colour is transparent, so this white is what shows behind the rows
        // and under stripe colours that are not opaque.
        g.fillAll(juce::Colours::white);
        const juce::Viewport *vp = getViewport();
        // The y just below the last row, in the list's own coordinates. With the viewport at y 24
        // under the header, 3 rows of 20 and no scrolling it is 24 + 60 = 84; scrolled down by 10
        // it is 74.
        const int firstY = vp->getY() + view.getNumRows() * getRowHeight() - vp->getViewPositionY();
        view.paintBelowRows(g, getWidth(), getHeight(), firstY);
    }

private:
    DataViewComponent &view;
};
}  // namespace

// The order matters. Popups are closed while the list and its cells still exist, then the view
// leaves the model's list so that no notification reaches a dead view. The hover helper goes
// before the list it was built on, and the list goes while the view, its table model, is still
// whole.
DataViewComponent::~DataViewComponent()
{
    closePopups(true);
    // After modelFreed() the model is null, and there is no list of views left to leave.
    if (model && model->views) {
        auto &v = *model->views;
        v.erase(std::remove(v.begin(), v.end(), (DataViewSink *)this), v.end());
    }
    hover.reset();
    list.reset();
}

// Builds the list for a patcher view. The model must still be there, since it is read without a
// test. On a second call the hover helper is dropped first, because it was built on the list that
// is about to be replaced. The new header starts without columns; the "update" notification fills
// it.
void DataViewComponent::patchervis(object *pv, object *b)
{
    patcherView = pv;
    box = b;
    hover.reset();
    list = std::make_unique<StripedTableListBox>(*this);
    list->setHeaderHeight((int)std::lround(jdataview_getcolumnheaderheight(model)));
    // Not opaque: the list's viewport would cover the stripes below the rows.
    list->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(*list);
    // The header then reports column changes and resizes to this view, which answers them with
    // autoSizeRightColumn().
    list->getHeader().addListener(this);
    // A last column that fills the width leaves nothing to scroll across.
    list->getViewport()->setScrollBarsShown(true, !jdataview_getautosizerightcolumn(model));
    hover = std::make_unique<DataViewHover>(*this, *list);
    // A change of size calls resized(), which places the list within the inset and refreshes its
    // rows.
    setSize(320, 240);
    rebuildFont();
    if (pv)
        object_method(pv, _sym_setcontainedcomponent, box, (juce::Component *)this);
}

// Without a container the patcher view took, nothing else owns the view.
void DataViewComponent::patcherinvis()
{
    // Popups are closed now rather than in the destructor, which may run later or, when the view
    // has a parent, is left to others.
    closePopups(true);
    patcherView = nullptr;
    // Deletion is put off to the message loop, so code still running in this view can return
    // first. The safe pointer turns null if the view is deleted in the meantime, and deleting null
    // does nothing.
    if (!getParentComponent())
        juce::MessageManager::callAsync([safe = juce::Component::SafePointer<DataViewComponent>(
                                             this)] { delete safe.getComponent(); });
}

void DataViewComponent::modelFreed()
{
    // From here on notifyEndChange() reports nothing, so a cell that ends its edit while the list
    // lets go of it does not reach the model.
    beingFreed = true;
    model = nullptr;
    // The list would otherwise keep asking this view for rows that can no longer be looked up.
    if (list)
        list->setModel(nullptr);
}

void DataViewComponent::rebuildFont()
{
    // Without a model the font falls back to Lato at 14. Cells already drawn keep the old look
    // until a refresh, which the font notifications request after calling this.
    fontSize = model ? jdataview_getfontsize(model) : 14.;
    fontName = model ? juce::String::fromUTF8(jdataview_getfontname(model)->name) : "Lato";
    // A character-height font is sized by its nominal size rather than by
    // its whole height, so tables of one size line up with text elsewhere.
    juce::Font f =
        usePlainFont ? juce::Font(fontName, (float)fontSize, juce::Font::plain)
                     : CharacterHeightFont(fontName, (float)fontSize, juce::Font::plain).getFont();
    globalFont = f;
}

// Adds a column to the header unless its id is there already, so "update" can run through the
// whole column list again without making duplicates. Hidden columns count as present.
void DataViewComponent::addColumn(t_jcolumn *c)
{
    if (!list || list->getHeader().getIndexOfColumnId((int)c->id, false) >= 0)
        return;
    int headerFlags = juce::TableHeaderComponent::visible;
    // A column is resizable only when its limits leave room: 50 to 200 is, 80 to 80 is not.
    if (c->maxwidth > c->minwidth)
        headerFlags |= juce::TableHeaderComponent::resizable;
    if (c->draggable)
        headerFlags |= juce::TableHeaderComponent::draggable;
    if (c->hideable)
        headerFlags |= juce::TableHeaderComponent::appearsOnColumnMenu;
    if (c->sortable)
        headerFlags |= juce::TableHeaderComponent::sortable;
    if (c->initiallysorted && c->sortable)
        headerFlags |= juce::TableHeaderComponent::sortedForwards;
    // An index of -1 appends at the end. That is also the result when the named column is unknown
    // or not yet in the header. Hidden columns are counted, as the header inserts by position
    // among all its columns.
    int before = -1;
    if (c->insertbefore)
        if (t_jcolumn *b = jdataview_getnamedcolumn(model, c->insertbefore))
            before = list->getHeader().getIndexOfColumnId((int)b->id, false);
    auto &h = list->getHeader();
    // A maximum below the minimum is raised to it: limits of 50 and 0 become 50 and 50, a fixed
    // width.
    h.addColumn(juce::String::fromUTF8(c->label ? c->label->name : ""), (int)c->id, (int)c->width,
                (int)c->minwidth, (int)juce::jmax(c->minwidth, c->maxwidth), headerFlags, before);
    // A hidden column is still added, so that it keeps its place and showing it later only takes a
    // change of visibility.
    if (c->hidden)
        h.setColumnVisible((int)c->id, false);
}

// Lists what the table shows, top to bottom; index -1 marks a section's header. An open section A
// with a header and two rows, then a closed section B with a header, gives {A,-1}, {A,0}, {A,1},
// {B,-1}.
void DataViewComponent::rebuildRowMap()
{
    rowMap.clear();
    if (!model)
        return;
    for (t_jdataview_section *s : *model->sections) {
        if (s->headervisible)
            rowMap.push_back({s, -1});
        if (s->open)
            for (long i = 0; i < indexmap_getsize(s->rows); i++)
                rowMap.push_back({s, i});
    }
}

// The last visible column takes the width the others leave, within its
// limits; below its minimum it keeps its width and the list scrolls instead.
void DataViewComponent::autoSizeRightColumn()
{
    if (!list || !model || !jdataview_getautosizerightcolumn(model))
        return;
    auto &h = list->getHeader();
    // Counts visible columns only, so the last one is the rightmost on screen, even after the user
    // has reordered them.
    const int n = h.getNumColumns(true);
    if (n == 0)
        return;
    const int lastId = h.getColumnIdOfIndex(n - 1, true);
    t_jcolumn *c = jdataview_id2column(model, lastId);
    if (!c)
        return;
    const int width = h.getColumnWidth(lastId);
    // The width taken by everything but the last column. With an inset of 2 and columns of 100, 80
    // and 60, it is 2 + 1 + 240 - 60 = 183; a visible width of 400 then leaves 217. A maximum of
    // 300 gives the last column 217, a maximum of 200 gives it 200.
    const int used = (int)jdataview_getinset(model) + 1 + h.getTotalWidth() - width;
    const int remaining = list->getVisibleContentWidth() - used;
    // The other columns already fill the list, so there is nothing to hand out.
    if (remaining <= 0)
        return;
    if (remaining >= c->maxwidth) {
        if (width < c->maxwidth)
            h.setColumnWidth(lastId, (int)c->maxwidth);
    } else if (remaining >= c->minwidth) {
        // A new width comes back through tableColumnsResized(). The last column's own width is not
        // part of what is used, so the second pass finds the same remainder and changes nothing
        // while the list's width stays the same.
        h.setColumnWidth(lastId, remaining);
    }
}

void DataViewComponent::tableColumnsChanged(juce::TableHeaderComponent *) { autoSizeRightColumn(); }
void DataViewComponent::tableColumnsResized(juce::TableHeaderComponent *) { autoSizeRightColumn(); }
void DataViewComponent::tableSortOrderChanged(juce::TableHeaderComponent *)
{
    autoSizeRightColumn();
}

void DataViewComponent::updateContent()
{
    // The map comes first: the list's updateContent() asks for the number of rows and refreshes
    // cell components, and both read it. It is rebuilt even without a list, since lookups by row
    // depend on it too.
    rebuildRowMap();
    if (!list)
        return;
    autoSizeRightColumn();
    list->updateContent();
}

// What a notification leaves to do once its handler ran.
enum class NotificationFinish { none, refresh, repaintAll };

// Looks the name up in a table of handlers, runs the handler, then does the refresh or repaint it
// asked for. What data points to depends on the name: a column, a cell description, or for
// "showrow" a row reference.
void DataViewComponent::handleNotification(t_jdataview *dv, symbol *name, void *data)
{
    using Finish = NotificationFinish;
    using Handler = Finish (*)(DataViewComponent &, void *);
    // Handlers use the list's header only once they have checked `list`.
    static const std::unordered_map<symbol *, Handler> handlers = [] {
        // Built once, on the first notification, and shared by the views. gensym() gives one
        // pointer per text, so looking up by pointer is looking up by name.
        std::unordered_map<symbol *, Handler> t;
        auto on = [&t](std::initializer_list<const char *> names, Handler h) {
            for (const char *n : names)
                t[gensym(n)] = h;
        };
        // Only columns the header lacks are added; those already there keep their header settings,
        // which have notifications of their own.
        on({"update"}, [](DataViewComponent &v, void *) {
            if (v.list && v.model)
                for (t_jcolumn *c : *v.model->columns)
                    v.addColumn(c);
            return Finish::refresh;
        });
        on({"numrowschanged", "cellschanged", "rowcolorchanged"},
           [](DataViewComponent &, void *) { return Finish::repaintAll; });
        on({"columnadded"}, [](DataViewComponent &v, void *arg) {
            v.addColumn((t_jcolumn *)arg);
            return Finish::refresh;
        });
        on({"columnadded_hidden"}, [](DataViewComponent &v, void *arg) {
            v.addColumn((t_jcolumn *)arg);
            return Finish::none;
        });
        // Only the id is read, so the column must still be valid while the notification is
        // handled.
        on({"columndeleted"}, [](DataViewComponent &v, void *arg) {
            if (v.list)
                v.list->getHeader().removeColumn((int)((t_jcolumn *)arg)->id);
            return Finish::refresh;
        });
        on({"columnnamechanged"}, [](DataViewComponent &v, void *arg) {
            auto *col = (t_jcolumn *)arg;
            if (v.list)
                v.list->getHeader().setColumnName((int)col->id,
                                                  juce::String::fromUTF8(col->label->name));
            return Finish::refresh;
        });
        // The height is kept in the view as well as in the list, because paintBelowRows() spaces
        // its stripes by it.
        on({"rowheightchanged"}, [](DataViewComponent &v, void *) {
            v.rowHeight = (int)jdataview_getheight(v.model);
            if (v.list)
                v.list->setRowHeight(v.rowHeight);
            return Finish::refresh;
        });
        on({"columnwidthchanged"}, [](DataViewComponent &v, void *arg) {
            auto *col = (t_jcolumn *)arg;
            if (v.list)
                v.list->getHeader().setColumnWidth((int)col->id, (int)col->width);
            return Finish::refresh;
        });
        // The column already holds its new state by the time this runs; the header merely follows
        // it.
        on({"visibilitychanged"}, [](DataViewComponent &v, void *arg) {
            auto *col = (t_jcolumn *)arg;
            if (v.list)
                v.list->getHeader().setColumnVisible((int)col->id, !col->hidden);
            return Finish::refresh;
        });
        // The toolkit's header takes these flags only when a column is added.
        on({"columnminmaxchanged", "hideablechanged", "sortablechanged", "draggablechanged",
            "cancopychanged", "canpastechanged", "autoheightchanged"},
           [](DataViewComponent &, void *) { return Finish::none; });
        on({"fontnamechanged", "fontsizechanged"}, [](DataViewComponent &v, void *) {
            v.rebuildFont();
            return Finish::refresh;
        });
        on({"canselectchanged"}, [](DataViewComponent &v, void *) {
            if (v.list)
                v.list->setMultipleSelectionEnabled(jdataview_getcanselectmultiple(v.model) != 0);
            return Finish::none;
        });
        // The argument is the client's row reference, so the section and position have to be
        // searched for; -1 means that no section holds the row.
        on({"showrow"}, [](DataViewComponent &v, void *arg) {
            t_jdataview_section *s = nullptr;
            long index = jdataview_findrow(v.model, arg, &s);
            if (index != -1 && v.list)
                v.list->scrollToEnsureRowIsOnscreen(v.listRowFor(s, index));
            return Finish::none;
        });
        on({"selectcell"}, [](DataViewComponent &v, void *arg) {
            auto *cell = (t_celldesc *)arg;
            if (v.list)
                v.list->selectRow(v.listRowFor(cell->section, cell->row));
            return Finish::none;
        });
        on({"1cellchanged", "rowchanged"}, [](DataViewComponent &v, void *arg) {
            auto *cell = (t_celldesc *)arg;
            if (v.list) {
                // Looked up before updateContent() rebuilds the map, so it is the position the row
                // has on screen now.
                int r = v.listRowFor(cell->section, cell->row);
                if (r >= 0)
                    v.list->repaintRow(r);
                // The row's components reread their values.
                v.updateContent();
            }
            return Finish::none;
        });
        // The header takes the new order and reports it through sortOrderChanged(), which is where
        // the model gets sorted. A direction of 1 is forwards, the same value that
        // sortOrderChanged() passes back.
        on({"sortcolumn"}, [](DataViewComponent &v, void *arg) {
            auto *col = (t_jcolumn *)arg;
            v.sortColumn((int)col->id, col->sortdirection == 1);
            return Finish::refresh;
        });
        // Makes the header report its present order once more, which leads to sortOrderChanged()
        // and a new sort by the same column.
        on({"resort"}, [](DataViewComponent &v, void *) {
            if (v.list)
                v.list->getHeader().reSortTable();
            return Finish::refresh;
        });
        on({"editcell"}, [](DataViewComponent &v, void *arg) {
            auto *cell = (t_celldesc *)arg;
            if (v.list) {
                int r = v.listRowFor(cell->section, cell->row);
                // Scrolling has to come first: the list keeps components only for rows on screen,
                // so the cell of a row further down would have none to edit.
                v.list->scrollToEnsureRowIsOnscreen(r);
                if (auto *comp = dynamic_cast<DataTableComponent *>(
                        v.list->getCellComponent((int)cell->column, r)))
                    comp->edit();
            }
            return Finish::none;
        });
        on({"rowenabled"},
           [](DataViewComponent &v, void *arg) { return v.enableCells(arg, false); });
        on({"cellenabled"},
           [](DataViewComponent &v, void *arg) { return v.enableCells(arg, true); });
        on({"keyfocuschanged"}, [](DataViewComponent &v, void *) {
            if (v.list) {
                bool focusable = jdataview_getkeyfocusable(v.model) != 0;
                v.list->setWantsKeyboardFocus(focusable);
                // Kept apart from the list's focus setting because keyPressed() tests it and lets
                // keys pass on to the parent.
                v.ignoreKeys = !focusable;
            }
            return Finish::none;
        });
        on({"borderchanged"}, [](DataViewComponent &v, void *) {
            if (v.list) {
                v.list->setOutlineThickness((int)jdataview_getborderthickness(v.model));
                t_jrgba c;
                // The outline keeps its colour when the model has none to give.
                if (jdataview_getbordercolor(v.model, &c))
                    v.list->setColour(juce::ListBox::outlineColourId, jc(c));
            }
            return Finish::none;
        });
        // Comes ahead of modelFreed(): the model can still be read, but ends of edits are no
        // longer reported to it.
        on({"wantfree"}, [](DataViewComponent &v, void *) {
            v.beingFreed = true;
            return Finish::none;
        });
        on({"showallcolumns"}, [](DataViewComponent &v, void *) {
            if (v.list && v.model)
                for (t_jcolumn *c : *v.model->columns) {
                    v.list->getHeader().setColumnVisible((int)c->id, true);
                    // The header is changed directly, so the column's own flag is cleared here to
                    // keep the two in agreement.
                    c->hidden = 0;
                }
            return Finish::none;
        });
        // Only sets the flag; the font itself changes at the next rebuildFont().
        on({"usecharheight"}, [](DataViewComponent &v, void *) {
            v.usePlainFont = false;
            return Finish::none;
        });
        on({"columnheaderheightchanged"}, [](DataViewComponent &v, void *) {
            if (v.list)
                v.list->setHeaderHeight((int)std::lround(jdataview_getcolumnheaderheight(v.model)));
            // Lays the list out again under the new header height and refreshes its rows.
            v.resized();
            return Finish::refresh;
        });
        on({"insetchanged"}, [](DataViewComponent &v, void *) {
            v.resized();
            return Finish::refresh;
        });
        return t;
    }();
    Finish finish = Finish::none;
    if (auto it = handlers.find(name); it != handlers.end())
        finish = it->second(*this, data);
    else
        post("DataViewComponent::handleNotification: unknown notification [%s]", name->name);
    // repaintAll includes the refresh: the rows are brought up to date first and painted after.
    if (finish != Finish::none)
        updateContent();
    if (finish == Finish::repaintAll && list)
        list->repaint();
    // Passed on last, once the view has caught up, and for names without a handler too.
    object_notify(dv, name, data);
}

// A row's cells, or only the described cell, take its enabled state.
NotificationFinish DataViewComponent::enableCells(void *data, bool oneCell)
{
    auto *cell = (t_celldesc *)data;
    if (!list)
        return NotificationFinish::none;
    int r = listRowFor(cell->section, cell->row);
    auto &h = list->getHeader();
    for (int i = 0; i < h.getNumColumns(true); i++) {
        int id = h.getColumnIdOfIndex(i, true);
        if (oneCell && id != cell->column)
            continue;
        // Only cells with a component on screen are reached; cells painted as text have nothing to
        // enable.
        if (auto *comp = list->getCellComponent(id, r))
            comp->setEnabled(cell->value != 0);
    }
    return oneCell ? NotificationFinish::repaintAll : NotificationFinish::none;
}

// The header ignores a request for the order it already has, so in that case the sort is asked for
// explicitly. Without this, sorting again by the same column after values changed would do
// nothing.
void DataViewComponent::sortColumn(int columnId, bool forwards)
{
    if (!list)
        return;
    auto &h = list->getHeader();
    bool same = h.getSortColumnId() == columnId && h.isSortedForwards() == forwards;
    h.setSortColumnId(columnId, forwards);
    if (same)
        h.reSortTable();
}

// Called by the list when the header's order changes. Sorting moves the client's rows to other
// positions, so a refresh must follow: refreshComponentForCell() then finds another reference at a
// position and replaces the component there.
void DataViewComponent::sortOrderChanged(int columnId, bool forwards)
{
    if (!model)
        return;
    jdataview_sort(model, columnName(columnId), forwards ? 1 : 0);
    updateContent();
}

// Answers index -1 both for a section's header and for a row out of range, the latter with a null
// section. Callers that test for a negative index skip both at once.
DataViewSink::SectionRow DataViewComponent::sectionRowFor(int listRow) const
{
    if (listRow < 0 || listRow >= (int)rowMap.size())
        return {nullptr, -1};
    return rowMap[(size_t)listRow];
}

// The inverse of sectionRowFor(), by linear search. Rows of a closed section give -1, as does an
// index of -1 for a section whose header is not shown.
int DataViewComponent::listRowFor(t_jdataview_section *s, long index) const
{
    for (size_t i = 0; i < rowMap.size(); i++)
        if (rowMap[i].section == s && rowMap[i].index == index)
            return (int)i;
    return -1;
}

symbol *DataViewComponent::columnName(int columnId) const
{
    return model ? jdataview_id2colname(model, columnId) : nullptr;
}

// Turns a position into the client's own reference for the row. It is looked up at each use,
// because a sort or an insertion can put another row at the same position. Null without a model or
// section.
void *DataViewComponent::rowRef(const SectionRow &r) const
{
    return model && r.section ? jdataview_id2row(model, r.section, r.index) : nullptr;
}

// Counts section headers as well as rows, as of the last updateContent().
int DataViewComponent::getNumRows() { return (int)rowMap.size(); }

// Paints the first case that applies: section header, selected row, colours by cell, gradient,
// plain stripe. Cell text comes later, from paintCell().
void DataViewComponent::paintRowBackground(juce::Graphics &g, int row, int width, int height,
                                           bool selected)
{
    if (!model)
        return;
    paintedRows++;
    SectionRow r = sectionRowFor(row);
    if (r.index < 0) {
        t_jrgba c;
        jdataview_getsectionheadercolor(model, &c);
        // A header colour with no opacity counts as unset and gives way to the grey; the text
        // colour below is treated the same way, with white.
        juce::Colour fill = c.alpha > 0 ? jc(c) : juce::Colour(0xff8c8c8c);
        if (jdataview_getsectionheaderplain(model)) {
            g.fillAll(fill);
        } else {
            g.setGradientFill(
                juce::ColourGradient(fill.brighter(0.3f), 0, 0, fill, 0, (float)height, false));
            g.fillAll();
        }
        // The section's name spans the whole row, across the columns.
        t_jrgba tc;
        jdataview_getsectionheadertextcolor(model, &tc);
        g.setColour(tc.alpha > 0 ? jc(tc) : juce::Colours::white);
        g.setFont(globalFont.boldened());
        g.drawText(juce::String::fromUTF8(r.section->name->name), 4, 0, width - 8, height,
                   juce::Justification::centredLeft, true);
        return;
    }
    void *ref = rowRef(r);
    long top = 0, bottom = 0;
    jdataview_getrowinset(model, &top, &bottom);
    // The insets are kept out of the band. A height of 20 with insets of 2 and 3 gives a band from
    // y 2, 15 high, while the white lines go at y 0 and y 19.
    const int bandY = (int)top, bandH = height - (int)top - (int)bottom;
    const bool gradient = jdataview_getusegradient(model) != 0;
    // Any nonzero inset shows as one white line, whatever its size.
    auto whiteLines = [&](int x0, int x1) {
        g.setColour(juce::Colours::white);
        if (top)
            g.fillRect(x0, 0, x1 - x0, 1);
        if (bottom)
            g.fillRect(x0, height - 1, x1 - x0, 1);
    };
    // With a custom selection colour a selected row is painted here like an unselected one, and
    // showing the selection is up to the client.
    if (selected && !jdataview_getcustomselectcolor(model)) {
        const juce::Colour c = selectionColour();
        if (gradient)
            g.setGradientFill(
                juce::ColourGradient(c.brighter(0.5f), 0, 0, c, 0, (float)height, false));
        else
            g.setColour(c);
        g.fillRect(0, bandY, width, bandH);
        return;
    }
    if (jdataview_colorbycell(model) && list) {
        auto &header = list->getHeader();
        int right = 0;
        for (int i = 0; i < header.getNumColumns(true); i++) {
            const int id = header.getColumnIdOfIndex(i, true);
            // The header answers 0 for a position that has no column, since 0 is not a valid
            // column id.
            if (id == 0)
                break;
            const auto column = header.getColumnPosition(i);
            t_jrgba c;
            // Stripes follow the row's position within its section, so each section starts again
            // with the first colour.
            jdataview_getcellcolor(model, columnName(id), ref, r.index % 2, &c);
            g.setColour(jc(c));
            g.fillRect(column.getX(), bandY, column.getWidth(), bandH);
            whiteLines(column.getX(), column.getRight());
            right = column.getRight();
        }
        t_jrgba c;
        // What lies to the right of the last column belongs to no cell and takes the row's colour.
        // With columns ending at 180 in a view 320 wide, that is x 180 to 320.
        jdataview_getrowcolor(model, ref, r.index % 2, &c);
        g.setColour(jc(c));
        g.fillRect(right, bandY, getWidth() - right, bandH);
        whiteLines(right, getWidth());
        return;
    }
    // Here both stripe colours go into each row, running from the first at the top to the second
    // at the bottom. The rows therefore look alike, and no row reference is needed.
    if (gradient) {
        t_jrgba first, second;
        jdataview_getrowcolor(model, nullptr, 0, &first);
        jdataview_getrowcolor(model, nullptr, 1, &second);
        g.setGradientFill(
            juce::ColourGradient(jc(first), 0, 0, jc(second), 0, (float)height, false));
    } else {
        t_jrgba c;
        jdataview_getrowcolor(model, ref, r.index & 1, &c);
        g.setColour(jc(c));
    }
    g.fillRect(0, bandY, width, bandH);
    whiteLines(0, width);
}

// The selection colour, paler while the patcher view is not the active one.
// The built-in default, opaque white, would hide the selection on the
// default white rows: a client that sets none gets a light blue.
juce::Colour DataViewComponent::selectionColour() const
{
    t_jrgba s;
    jdataview_getselectcolor(model, &s);
    juce::Colour c = jc(s);
    if (c == juce::Colours::white)
        c = juce::Colour(0xffb3cdf2);
    // The attribute is tested for before it is read, so a patcher view that has none counts as
    // active. An inactive one takes an opaque colour down to an alpha of 0.8.
    if (patcherView && object_attr_get(patcherView, _sym_active) &&
        object_attr_getlong(patcherView, _sym_active) == 0)
        c = c.withMultipliedAlpha(0.8f);
    return c;
}

// The empty rows below the last one carry the stripes on to the bottom.
void DataViewComponent::paintBelowRows(juce::Graphics &g, int width, int height, int firstY)
{
    if (!model)
        return;
    g.reduceClipRegion(0, 0, width, height);
    // At least 1, or the loop below would never end with a row height of 0.
    const int step = juce::jmax(1, rowHeight);
    // Goes on from the number of list rows: after 3 rows at positions 0, 1 and 2 the first empty
    // one has parity 1, the opposite of the row above it in a single section without a header.
    long parity = getNumRows();
    t_jrgba first, second;
    jdataview_getrowcolor(model, nullptr, 0, &first);
    jdataview_getrowcolor(model, nullptr, 1, &second);
    const bool gradient = jdataview_getusegradient(model) != 0;
    // With a first y of 84, rows of 20 and a height of 150, stripes start at 84, 104, 124 and 144;
    // the clip region cuts the last one off. When the rows reach past the bottom, nothing is
    // painted.
    for (int y = firstY; y <= height; y += step, parity++) {
        if (gradient) {
            g.setGradientFill(juce::ColourGradient(jc(first), 0, (float)y, jc(second), 0,
                                                   (float)(y + rowHeight), false));
        } else {
            t_jrgba c;
            jdataview_getrowcolor(model, nullptr, parity & 1, &c);
            g.setColour(jc(c));
        }
        g.fillRect(0, y, width, step);
    }
}

juce::Colour DataViewComponent::getCellBackground(const SectionRow &r, int columnId, bool selected)
{
    // A section header has no cells, hence no colour of its own to give.
    if (!model || r.index < 0)
        return juce::Colours::transparentBlack;
    // As the row's background shows under the cell, without its gradient.
    t_jrgba c;
    if (jdataview_colorbycell(model))
        jdataview_getcellcolor(model, columnName(columnId), rowRef(r), r.index % 2, &c);
    else
        jdataview_getrowcolor(model, rowRef(r), r.index & 1, &c);
    const juce::Colour row = jc(c);
    // The selection is laid over the row's colour, so a selection colour that is partly
    // transparent lets the stripe show through.
    return selected && !jdataview_getcustomselectcolor(model) ? row.overlaidWith(selectionColour())
                                                              : row;
}

// The client's text colour of a cell (black unless the column asks it).
juce::Colour DataViewComponent::getCellTextColour(const SectionRow &r, int columnId)
{
    t_jcolumn *col = model ? jdataview_id2column(model, columnId) : nullptr;
    if (!col || !col->celltextcolormsg)
        return juce::Colours::black;
    // Preset to opaque black, so a client that leaves the colour untouched gets black text.
    t_jrgba tc{0, 0, 0, 1};
    jdataview_getcelltextcolor(model, columnName(columnId), rowRef(r), &tc);
    return jc(tc);
}

// The client's text style of a cell: bit 1 bold, bit 2 italic.
long DataViewComponent::getCellTextStyle(const SectionRow &r, int columnId)
{
    // Both start at 0, so a client that sets nothing gets plain text. The alignment is there
    // because the call wants a place for it; it is not used here.
    long style = 0, align = 0;
    if (model)
        jdataview_getcelltextstyle(model, columnName(columnId), rowRef(r), &style, &align);
    return style;
}

juce::Font DataViewComponent::fontWithStyle(const juce::Font &font, long style)
{
    // A style of 1 is bold, 2 is italic and 3 is both; 0 gives the plain font.
    return font.withStyle((style & 1 ? juce::Font::bold : 0) |
                          (style & 2 ? juce::Font::italic : 0));
}

void DataViewComponent::paintCell(juce::Graphics &g, int row, int columnId, int width, int height,
                                  bool selected)
{
    if (!model)
        return;
    SectionRow r = sectionRowFor(row);
    if (r.index < 0)
        return;
    void *ref = rowRef(r);
    symbol *name = columnName(columnId);
    // Custom painting replaces the text alone; the grid and separator lines are drawn over the
    // cell in both cases.
    if (!paintCustomCell(g, r, columnId, width, height, selected)) {
        char text[kCellTextSize];
        jdataview_getcelltext(model, name, ref, text, sizeof text);
        long indent = jdataview_getcellindent(model, name, ref);
        g.setColour(getCellTextColour(r, columnId));
        g.setFont(fontWithStyle(globalFont, getCellTextStyle(r, columnId)));
        // The information button over the cell takes the end of its text.
        int right = width - 2;
        // In a cell 100 wide and 20 high the text ends at 98, or at 100 - 10 - 7 = 83 under the
        // button. With an indent of 10 it starts at 14, so it has 84 or 69 pixels; text that does
        // not fit ends in an ellipsis.
        if (hover && hover->getInfoButton() && hover->getInfoButton()->isForCell(row, columnId))
            right = juce::jmin(right, width - (int)(height / 2.0) - 7);
        g.drawText(juce::String::fromUTF8(text), 4 + (int)indent, 0, right - 4 - (int)indent,
                   height, juce::Justification::centredLeft, true);
    }
    paintCellLines(g, width, height);
}

// The grid is the cell's right edge and the separator its bottom edge, both one pixel and mostly
// transparent, so the row's colour shows through.
void DataViewComponent::paintCellLines(juce::Graphics &g, int width, int height)
{
    if (!model)
        return;
    if (jdataview_getdrawgrid(model)) {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillRect(width - 1, 0, 1, height);
    }
    if (jdataview_getpaintcellseparator(model)) {
        g.setColour(juce::Colours::black.withAlpha(0.2f));
        g.fillRect(0, height - 1, width, 1);
    }
}

bool DataViewComponent::paintCustomCell(juce::Graphics &g, const SectionRow &r, int columnId,
                                        int width, int height, bool selected)
{
    t_jcolumn *col = model ? jdataview_id2column(model, columnId) : nullptr;
    // False tells paintCell() to draw the cell's text itself.
    if (!col || !col->custompaint)
        return false;
    // The client draws with the drawing context its view answers; the cell's
    // own context stands in for the patcher view's while it paints.
    t_jgraphics *cellg = jgraphics_create_internal(g, getZoomTransform(), width, height);
    // The canvas only points at the context, so it is freed before the context is destroyed. Both
    // last for this one call, and a client must not hold on to either.
    object *canvas = cellcanvas_new(cellg);
    jdataview_clientpaintcell(model, col->custompaint, canvas, columnName(columnId), rowRef(r),
                              selected, r.index, width, height);
    object_free(canvas);
    jgraphics_destroy(cellg);
    return true;
}

// Gives a new component, owned by the caller, or null for a kind that has none; the cell is then
// left to paintCell().
DataTableComponent *DataViewComponent::newCustomComponent(long kind, long options, symbol *osym)
{
    switch (kind) {
    case JCOLUMN_COMPONENT_CHECKBOX:
        return new CheckBoxCustomComponent(*this, options, osym);
    case JCOLUMN_COMPONENT_TEXTEDITOR:
        return new LabelCustomComponent(*this, options, osym);
    case JCOLUMN_COMPONENT_SLIDER:
        return new SliderCustomComponent(*this, options, osym);
    case JCOLUMN_COMPONENT_COLOR:
        return new ColorCustomComponent(*this, options, osym);
    case JCOLUMN_COMPONENT_MENU:
        return new MenuCustomComponent(*this, options, osym);
    default:
        return nullptr;
    }
}

// The list hands over the component it has for the cell and takes back the one to show. Whatever
// is not returned must be deleted here, or it would leak; whatever is returned belongs to the
// list.
juce::Component *DataViewComponent::refreshComponentForCell(int row, int columnId, bool,
                                                            juce::Component *existing)
{
    SectionRow r = sectionRowFor(row);
    t_jcolumn *col = model ? jdataview_id2column(model, columnId) : nullptr;
    if (!col || r.index < 0) {
        delete existing;
        return nullptr;
    }
    void *ref = rowRef(r);
    long options = 0;
    symbol *osym = _sym_nothing;
    // A column with a component message asks the client about each cell, so rows can differ in
    // kind and options. Otherwise the column's one kind serves its rows, with options 0.
    long kind = col->rowcomponentmsg
                    ? jdataview_getcellcomponent(model, col->name, ref, &options, &osym)
                    : col->component;
    auto *cell = dynamic_cast<DataTableComponent *>(existing);
    // Read before the component may be deleted, so that an edit in progress is taken up again
    // below, in the replacement too.
    bool wasEditing = cell && cell->isEditing();
    // A component made for another row, or of another kind, is not reused.
    if (cell && (cell->getRowRef() != ref || kind == 0)) {
        // The reference is what tells rows apart: after a sort or a scroll the same list position
        // can stand for another row, and the old component would show that row's cell with the
        // state of the former one.
        delete existing;
        cell = nullptr;
    } else if (existing && !cell) {
        // A component that is not one of the data view's own cannot be told its row, so it is not
        // kept.
        delete existing;
    }
    if (kind == 0)
        return nullptr;
    if (!cell)
        cell = newCustomComponent(kind, options, osym);
    if (!cell)
        return nullptr;
    // Remembered for the comparison at the next refresh; the position is set anew as well, since a
    // row can move and keep its reference.
    cell->setRowRef(ref);
    cell->setSectionRowAndColumn(r, columnId);
    if (wasEditing)
        cell->edit();
    return cell;
}

void DataViewComponent::cellClicked(int row, int columnId, const juce::MouseEvent &)
{
    SectionRow r = sectionRowFor(row);
    if (!model || r.index < 0)
        return;
    // The menu is normally shown asynchronously, so the selection and the report below go ahead
    // while it is still open.
    if (t_jcolumn *col = jdataview_id2column(model, columnId); col && col->custommenu_setmsg)
        doColumnCustomMenu(r, columnId);
    // Only for single selection; with multiple selection the list handles the click itself,
    // including modifier keys.
    if (!jdataview_getcanselectmultiple(model) && list) {
        list->selectRow(row);
        list->grabKeyboardFocus();
    }
    jdataview_selected(model, columnName(columnId), rowRef(r));
}

namespace {
// When set, this function picks the item in place of a menu on screen. One for the whole program,
// not one per view.
DataViewComponent::ColumnMenuChooser g_columnMenuChooser = nullptr;
}

DataViewComponent::ColumnMenuChooser
DataViewComponent::setColumnMenuChooser(ColumnMenuChooser chooser)
{
    // After the swap the argument holds the former chooser, which is returned so that the caller
    // can put it back.
    std::swap(chooser, g_columnMenuChooser);
    return chooser;
}

void DataViewComponent::doColumnCustomMenu(const SectionRow &r, int columnId)
{
    symbol *col = columnName(columnId);
    void *ref = rowRef(r);
    long count = 0;
    atom *items = nullptr;
    char *enabled = nullptr;
    if (!model || !col || !ref ||
        jdataview_getcolumnmenuforcell(model, col, ref, &count, &items, &enabled) != 0) {
        // Nothing is taken from the list after a failure, but buffers the call may have filled in
        // by then are still released below.
        count = 0;
    }
    juce::PopupMenu menu;
    // Separators keep their place: an item's id is its position in the
    // client's list, from 1.
    for (long i = 0; i < count && items; ++i) {
        char *text = nullptr;
        long size = 0;
        // The text comes back in a new block, which is freed as soon as the label has its own
        // copy.
        atom_gettext(1, items + i, &size, &text, 0);
        juce::String label = juce::String::fromUTF8(text ? text : "");
        if (text)
            sysmem_freeptr(text);
        // With the items Cut, - and Paste, the ids are 1 and 3. A client that gives no enabled
        // flags gets its items enabled.
        if (label == "-")
            menu.addSeparator();
        else
            menu.addItem((int)i + 1, label, !enabled || enabled[i] != 0, false);
    }
    if (items)
        sysmem_freeptr(items);
    if (enabled)
        sysmem_freeptr(enabled);
    // Captured by value, because the menu's answer can arrive long after this function has
    // returned. An id of 0 means the menu was dismissed, which is not reported.
    auto report = [model = model, col, ref](int id) {
        if (id != 0)
            jdataview_cellcolumnmenuresult(model, col, ref, id);
    };
    if (g_columnMenuChooser) {
        report(g_columnMenuChooser(menu));
        return;
    }
    // Stays set until the menu's callback clears it; the chooser's path above never sets it, as
    // nothing is shown.
    menuShowing = true;
    juce::Component::SafePointer<DataViewComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options(), [self, report](int id) {
        // The view may have gone while the menu was up; so may its model.
        if (!self)
            return;
        self->menuShowing = false;
        if (self->model)
            report(id);
    });
}

// Does for a cell named by section and position what cellClicked() does for a list row: it selects
// the row and reports the cell, but opens no menu and takes no focus.
void DataViewComponent::notifyClicked(const SectionRow &r, int columnId)
{
    if (!model)
        return;
    if (list)
        list->selectRow(listRowFor(r.section, r.index));
    jdataview_selected(model, columnName(columnId), rowRef(r));
}

void DataViewComponent::notifyContextualClicked(const SectionRow &r, int columnId)
{
    // The plain click goes first, so the row is already selected when the client hears of the
    // contextual one.
    notifyClicked(r, columnId);
    if (model)
        jdataview_contextualclick(model, columnName(columnId), rowRef(r));
}

void DataViewComponent::cellDoubleClicked(int row, int columnId, const juce::MouseEvent &)
{
    SectionRow r = sectionRowFor(row);
    if (model && r.index >= 0)
        jdataview_doubleclick(model, columnName(columnId), rowRef(r));
}

void DataViewComponent::backgroundClicked(const juce::MouseEvent &)
{
    if (list)
        list->deselectAllRows();
}

void DataViewComponent::selectedRowsChanged(int lastRowSelected)
{
    // The list passes -1 when the selection has been emptied; that maps to index -1, so nothing is
    // reported, and neither is a section's header.
    SectionRow r = sectionRowFor(lastRowSelected);
    if (model && r.index >= 0)
        jdataview_selectedrow(model, rowRef(r));
}

void DataViewComponent::returnKeyPressed(int lastRowSelected)
{
    if (!list || !model || !list->isRowSelected(lastRowSelected))
        return;
    auto &h = list->getHeader();
    // A column set for the return key gets it alone, whether or not its cell does anything with
    // it.
    if (t_jcolumn *c = jdataview_getreturnkeycolumn(model)) {
        if (auto *comp = dynamic_cast<DataTableComponent *>(
                list->getCellComponent((int)c->id, lastRowSelected)))
            comp->returnKeyPressed();
        return;
    }
    // Otherwise the visible columns are tried from left to right until a cell's component says it
    // took the key.
    for (int i = 0; i < h.getNumColumns(true); i++)
        if (auto *comp = dynamic_cast<DataTableComponent *>(
                list->getCellComponent(h.getColumnIdOfIndex(i, true), lastRowSelected)))
            if (comp->returnKeyPressed())
                return;
}

void DataViewComponent::deleteKeyPressed(int)
{
    if (model && jdataview_getenabledeletekey(model))
        jdataview_deleteselectedrows(model, 0);
}

// The width a column should take to fit, scaled by the zoom. A column without autosizing answers
// its set width: 80 at a zoom of 1.5 gives 120, and an unset width counts as 100, giving 150.
int DataViewComponent::getColumnAutoSizeWidth(int columnId)
{
    t_jcolumn *col = model ? jdataview_id2column(model, columnId) : nullptr;
    if (!col)
        return 100;
    const double zoom = getZoomFactor();
    if (!jcolumn_getautosize(col)) {
        const long width = jcolumn_getwidth(col);
        return (int)std::lround((width > 0 ? (double)width : 100.0) * zoom);
    }
    // The least text width, so an empty column comes out at 32 + 8 = 40. A widest text of 57.6 is
    // cut to 57 and gives 65, or 130 at a zoom of 2.
    float widest = 32.f;
    for (int row = getNumRows() - 1; row >= 0; row--) {
        const SectionRow r = sectionRowFor(row);
        if (r.index < 0)
            continue;
        // The client is asked for the text of each row, on screen or not, so the cost grows with
        // the length of the table.
        const juce::String text = getCellText(r, columnId);
        if (text.isNotEmpty())
            widest = juce::jmax(widest, globalFont.getStringWidthFloat(text));
    }
    return (int)std::lround(((int)widest + 8) * zoom);
}

// Falls back to 1 without a patcher view, without the attribute, or for a value that is not
// positive, so callers can multiply by the result as it is.
double DataViewComponent::getZoomFactor() const
{
    static symbol *const s_zoom = _sym_zoomfactor;
    if (!patcherView || !object_attr_get(patcherView, s_zoom))
        return 1.0;
    const double zoom = object_attr_getfloat(patcherView, s_zoom);
    return zoom > 0 ? zoom : 1.0;
}

juce::AffineTransform DataViewComponent::getZoomTransform() const
{
    const double zoom = getZoomFactor();
    return zoom == 1.0 ? juce::AffineTransform() : juce::AffineTransform::scale((float)zoom);
}

juce::var DataViewComponent::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    // An empty result tells the list that there is nothing to drag.
    if (!model || !jdataview_getdragenabled(model) || rows.isEmpty())
        return {};
    // The first selected row alone stands for the drag. A section's header there gives no object,
    // so no drag starts.
    const SectionRow r = sectionRowFor(rows[0]);
    object *o = r.index >= 0 ? jdataview_getrowobject(model, rowRef(r)) : nullptr;
    // An object may refuse by answering 0 to "candrag"; one without that method is taken as
    // willing.
    if (!o || (zgetfn(o, gensym("candrag")) && !object_method(o, gensym("candrag"))))
        return {};
    t_jdrag *drag = jdrag_new();
    if (!drag || jdrag_addsource(drag, o) <= 0)
        return {};
    const char *text = jdrag_tostring(drag);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

juce::String DataViewComponent::getCellTooltip(int row, int columnId)
{
    SectionRow r = sectionRowFor(row);
    if (!model || r.index < 0 || !list)
        return {};
    // Measured from the list's top left corner, so scrolling is already accounted for in the
    // rectangle the client gets.
    juce::Rectangle<int> b = list->getCellPosition(columnId, row, true);
    t_rect rect = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    char text[kCellTextSize];
    if (jdataview_getcelltooltip(model, columnName(columnId), rowRef(r), &rect, text,
                                 sizeof text) != 0)
        return {};
    return juce::String::fromUTF8(text);
}

bool DataViewComponent::keyPressed(const juce::KeyPress &key)
{
    if (ignoreKeys)
        return false;
    // Whether a row is selected decides what the space bar does.
    return otherKeyPressed(key, list && list->getSelectedRow() >= 0);
}

// Gathers typed characters into a search text and hands it to the model: b and then a within a
// second give "b" and then "ba". It returns true only for keys it swallows; a typed character is
// used and still offered to others.
bool DataViewComponent::otherKeyPressed(const juce::KeyPress &key, bool inSection)
{
    if (!model)
        return false;
    juce::uint32 now = juce::Time::getApproximateMillisecondCounter();
    // More than a second after the last character the search starts over, and the model is told so
    // with an empty text. The call takes a writable buffer, hence the local array.
    if (now > lastKeyTime + 1000) {
        typeAhead.clear();
        char empty[1] = {0};
        jdataview_keynavigate(model, empty);
    }
    // With a row selected, the space bar is swallowed and does not become part of the search text.
    // Without a selection it falls through to the blank test below and is passed on.
    if (inSection && key.getKeyCode() == juce::KeyPress::spaceKey)
        return true;
    if (key.getKeyCode() == juce::KeyPress::tabKey)
        return true;
    juce::String typed = juce::String::charToString(key.getTextCharacter());
    if (typed.trim().isEmpty())
        return false;
    typeAhead += typed;
    // Only a typed character moves the time on; tabs, spaces and keys without a character do not
    // prolong the search.
    lastKeyTime = now;
    jdataview_keynavigate(model, (char *)typeAhead.toRawUTF8());
    return false;
}

void DataViewComponent::notifyBeginChange(const SectionRow &r, int columnId)
{
    if (model)
        jdataview_begincellchange(model, columnName(columnId), rowRef(r));
}

// An edit can end because its cell is being torn down along with the model, and then it must not
// be reported any more.
void DataViewComponent::notifyEndChange(const SectionRow &r, int columnId)
{
    symbol *name = columnName(columnId);
    if (beingFreed || !model || !name)
        return;
    jdataview_endcellchange(model, name, rowRef(r));
}

void DataViewComponent::setCellValues(const SectionRow &r, int columnId, long argc, atom *argv)
{
    if (model)
        jdataview_setcellvalue(model, columnName(columnId), rowRef(r), argc, argv);
}

// Gives the number of values written to argv, 0 on failure. With a capacity of 4, an answer of 2
// counts as 2, while an answer still at 4 counts as none, so callers need more room than the
// values they expect. With a capacity of 1 the answer is taken as it is.
long DataViewComponent::getCellValues(const SectionRow &r, int columnId, long capacity, atom *argv)
{
    long n = capacity;
    if (!model || jdataview_getcellvalue(model, columnName(columnId), rowRef(r), &n, argv) != 0)
        return 0;
    // A client that left the count as it was wrote nothing.
    return n == capacity && capacity > 1 ? 0 : n;
}

juce::String DataViewComponent::getCellText(const SectionRow &r, int columnId)
{
    char text[kCellTextSize];
    if (!model)
        return {};
    jdataview_getcelltext(model, columnName(columnId), rowRef(r), text, sizeof text);
    return juce::String::fromUTF8(text);
}

// Asks for the length first and sizes the buffer to match, where getCellText() stops at its fixed
// buffer. It falls back on getCellText() when the model cannot give a length.
juce::String DataViewComponent::getCellLongText(const SectionRow &r, int columnId)
{
    // A length past this is no text a cell can show: the buffer stops there.
    constexpr long kLongestText = 1L << 24;
    long length = 0;
    if (!model || jdataview_getcelltextlength(model, columnName(columnId), rowRef(r), &length) != 0)
        return getCellText(r, columnId);
    if (length <= 0)
        return {};
    // One more for the terminating zero: a length of 5000 gives a buffer of 5001, and the longest
    // possible is 16777217 bytes.
    std::vector<char> text((size_t)std::min(length, kLongestText) + 1);
    jdataview_getcelltext(model, columnName(columnId), rowRef(r), text.data(), (long)text.size());
    return juce::String::fromUTF8(text.data());
}

// Answers in sections and positions rather than list rows, so the result can go back to
// selectRows() after sections have opened or closed and list rows have shifted. Selected section
// headers are left out.
std::vector<DataViewSink::SectionRow> DataViewComponent::getSelection()
{
    std::vector<SectionRow> out;
    if (!list)
        return out;
    juce::SparseSet<int> rows = list->getSelectedRows();
    for (int i = 0; i < rows.size(); i++) {
        SectionRow r = sectionRowFor(rows[i]);
        if (r.index >= 0)
            out.push_back(r);
    }
    return out;
}

void DataViewComponent::selectRows(const std::vector<SectionRow> &rows, bool deselectOthers)
{
    if (!list)
        return;
    if (deselectOthers)
        list->deselectAllRows();
    for (const auto &r : rows) {
        int lr = listRowFor(r.section, r.index);
        // The last argument keeps the rows selected so far; with true, only the last row of the
        // loop would stay selected.
        if (lr >= 0)
            list->selectRow(lr, false, false);
    }
}

void DataViewComponent::selectNone()
{
    if (list)
        list->deselectAllRows();
}

// Selects section headers along with the rows; getSelection() filters them out again.
void DataViewComponent::selectAll()
{
    if (list)
        list->selectRangeOfRows(0, getNumRows());
}

long DataViewComponent::getSortColumnId() { return list ? list->getHeader().getSortColumnId() : 0; }

// Positions follow the header's present order and count hidden columns. Out of range, or without a
// list, the answer is 0, which is no column's id.
long DataViewComponent::getColumnIdAtDisplayIndex(long n)
{
    if (!list || n < 0 || n >= list->getHeader().getNumColumns(false))
        return 0;
    return list->getHeader().getColumnIdOfIndex((int)n, false);
}

std::vector<DataViewSink::HeaderColumn> DataViewComponent::getHeaderColumns()
{
    std::vector<HeaderColumn> out;
    if (!list)
        return out;
    auto &h = list->getHeader();
    for (int i = 0; i < h.getNumColumns(false); i++) {
        int id = h.getColumnIdOfIndex(i, false);
        out.push_back({id, h.getColumnWidth(id), h.isColumnVisible(id)});
    }
    return out;
}

// Needs room for four values: start and end of the whole range, then start and length of the
// visible part. The last two are what setScrollValues() takes; on false nothing is written.
bool DataViewComponent::getScrollValues(bool vertical, double *out)
{
    if (!list)
        return false;
    juce::ScrollBar &bar = vertical ? list->getVerticalScrollBar() : list->getHorizontalScrollBar();
    auto total = bar.getRangeLimit();
    auto visible = bar.getCurrentRange();
    out[0] = total.getStart();
    out[1] = total.getEnd();
    out[2] = visible.getStart();
    out[3] = visible.getLength();
    return true;
}

void DataViewComponent::setScrollValues(bool vertical, double start, double size)
{
    if (!list)
        return;
    juce::ScrollBar &bar = vertical ? list->getVerticalScrollBar() : list->getHorizontalScrollBar();
    bar.setCurrentRange(start, size);
}

void DataViewComponent::setScrollBarsVisible(bool vertical, bool horizontal)
{
    if (list)
        list->getViewport()->setScrollBarsShown(vertical, horizontal);
}

void DataViewComponent::scrollToSection(t_jdataview_section *s)
{
    if (!list)
        return;
    // The first match is the section's header if it shows one, otherwise its first row. A closed
    // section without a header has no list row, so nothing scrolls.
    for (size_t i = 0; i < rowMap.size(); i++)
        if (rowMap[i].section == s) {
            list->scrollToEnsureRowIsOnscreen((int)i);
            return;
        }
}

void DataViewComponent::forceCellVisible(t_jdataview_section *s, long index, long)
{
    int r = listRowFor(s, index);
    if (list && r >= 0)
        list->scrollToEnsureRowIsOnscreen(r);
}

// Records the cell being edited by section and position, from which getSectionCellTextEditor()
// finds its component again after the list has changed.
void DataViewComponent::setEditSectionCell(const SectionRow &r, int columnId)
{
    editCell = r;
    editColumn = columnId;
}

void DataViewComponent::clearEditCell()
{
    // The -1 in both places is what getSectionCellTextEditor() tests to know that no cell is being
    // edited.
    editCell = {nullptr, -1};
    editColumn = -1;
}

void DataViewComponent::clearEditCell(const SectionRow &r, int columnId)
{
    // Clears the record only if it still names this cell, so an edit that ends late does not wipe
    // out one begun since in another cell.
    if (isEditCell(r, columnId))
        clearEditCell();
}

// A text editor focused elsewhere (a box's, another view's) is not this
// view's to cut or clear.
juce::TextEditor *DataViewComponent::getSectionCellTextEditor() const
{
    if (!list || editCell.index < 0 || editColumn < 0)
        return nullptr;
    // The row is looked up afresh; if its section has been closed meanwhile, there is no component
    // and so no editor.
    const int row = listRowFor(editCell.section, editCell.index);
    juce::Component *cell = row >= 0 ? list->getCellComponent(editColumn, row) : nullptr;
    auto *focused =
        dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
    // The focused editor counts only when it sits inside the edited cell's own component.
    return cell && focused && cell->isParentOf(focused) ? focused : nullptr;
}

void DataViewComponent::cellCut()
{
    if (auto *e = getSectionCellTextEditor())
        e->cut();
}
void DataViewComponent::cellCopy()
{
    if (auto *e = getSectionCellTextEditor())
        e->copy();
}
void DataViewComponent::cellPaste()
{
    if (auto *e = getSectionCellTextEditor())
        e->paste();
}
void DataViewComponent::cellClear()
{
    if (auto *e = getSectionCellTextEditor())
        e->clear();
}
// Without an editor in the edited cell the answer is no. With the flag an editor is enough;
// without it there must be highlighted text as well.
bool DataViewComponent::enableCellTextMenu(bool flag)
{
    auto *e = getSectionCellTextEditor();
    if (!e)
        return false;
    return flag || !e->getHighlightedRegion().isEmpty();
}

// Goes through the visible columns of each list row. Section headers, cells painted as text and
// rows off screen yield no component and are passed over. It relies on the list and the row map,
// so it must run before either is let go of.
void DataViewComponent::closePopups(bool detaching)
{
    if (!list)
        return;
    for (int r = 0; r < getNumRows(); r++)
        for (int i = 0; i < list->getHeader().getNumColumns(true); i++)
            if (auto *c = dynamic_cast<DataTableComponent *>(
                    list->getCellComponent(list->getHeader().getColumnIdOfIndex(i, true), r)))
                c->closePopup(detaching);
}

void DataViewComponent::showClickScreen(object *proxy)
{
    clickScreen = std::make_unique<DataViewClickScreenComponent>(proxy);
    // The screen takes the clicks itself, and none go to children of its own; lying in front over
    // the whole view, it keeps them from the list.
    clickScreen->setInterceptsMouseClicks(true, false);
    clickScreen->setBounds(getLocalBounds());
    addAndMakeVisible(*clickScreen);
    clickScreen->toFront(false);
    setAlwaysOnTop(true);
}

void DataViewComponent::removeClickScreen() { clickScreen.reset(); }

// Does nothing until patchervis() has made the list. An inset of 2 puts the list at 2, 2 with a
// size of 316 by 236 in a view of 320 by 240. The refresh is needed because the last column's
// width depends on the list's.
void DataViewComponent::resized()
{
    if (!list)
        return;
    int inset = model ? (int)jdataview_getinset(model) : 0;
    list->setBounds(getLocalBounds().reduced(inset));
    updateContent();
}

// Gives the number of row backgrounds painted since the last call and starts the count again;
// section headers are included, the empty stripes below the rows are not.
long DataViewComponent::takePaintedRowCount() noexcept
{
    long n = paintedRows;
    paintedRows = 0;
    return n;
}
