// Layer jpatcherlib/dataview; uses: look, widgets, edit, document, drawing,
// graphics and the kernel. The records of the data-view model and the face a
// view shows the model (DataViewSink), shared by the model's files and the
// view component. Main thread.
#pragma once

#include "kiv/jdataview.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/systhread.h"

#include <unordered_map>
#include <vector>

// What the model needs of one of its views. The view component is the real
// one; a host without windows can give the model views of its own through
// the "dataview_maker" test hook (core/internal/testcontrol.h).
class DataViewSink
{
public:
    struct SectionRow {
        t_jdataview_section *section;
        long index;
    };
    virtual ~DataViewSink() = default;
    virtual object *getPatcherView() = 0;
    virtual void handleNotification(t_jdataview *dv, symbol *name, void *data) = 0;
    virtual void patchervis(object * /*pv*/, object * /*box*/) {}
    virtual void patcherinvis() {}
    // The selected rows, each with the section it belongs to, in list order.
    virtual std::vector<SectionRow> getSelection() { return {}; }
    virtual void selectRows(const std::vector<SectionRow> &, bool /*deselectOthers*/) {}
    virtual void selectNone() {}
    virtual void selectAll() {}
    virtual long getSortColumnId() { return 0; }
    // The column id at display index n, hidden columns counted; 0 for none.
    virtual long getColumnIdAtDisplayIndex(long) { return 0; }
    // Each header column in display order: id, current width, visible.
    struct HeaderColumn {
        long id, width;
        bool visible;
    };
    virtual std::vector<HeaderColumn> getHeaderColumns() { return {}; }
    // out: total start, total end, visible start, visible size; false
    // without a scroll bar.
    virtual bool getScrollValues(bool /*vertical*/, double * /*out4*/) { return false; }
    virtual void setScrollValues(bool /*vertical*/, double /*start*/, double /*size*/) {}
    virtual void setScrollBarsVisible(bool /*vertical*/, bool /*horizontal*/) {}
    virtual void scrollToSection(t_jdataview_section *) {}
    virtual void forceCellVisible(t_jdataview_section *, long /*index*/, long /*columnId*/) {}
    virtual void cellCut() {}
    virtual void cellCopy() {}
    virtual void cellPaste() {}
    virtual void cellClear() {}
    virtual bool enableCellTextMenu(bool) { return false; }
    virtual void closePopups(bool /*detaching*/) {}
    // The model is going away: drop every pointer to it.
    virtual void modelFreed() {}
};

using DataViewMaker = DataViewSink *(*)(t_jdataview *dv);

struct _indexmap_entry {
    long index;
    void *row;
    long mark;
};

// The lookup table holds the entries themselves (its nodes never move), so
// a row's position is one probe away; the array points into it.
struct _indexmap {
    object ob;
    std::unordered_map<void *, _indexmap_entry> *lookup;
    std::vector<_indexmap_entry *> *entries;
    long count;
    t_systhread_mutex lock;
};

struct _jdataview_section {
    symbol *name;
    char open;
    char headervisible;
    t_indexmap *rows;
    void *data;
    t_jsurface *icon;
};

struct _jcolumn {
    object ob;
    symbol *name;
    t_jdataview *dataview;
    long id;
    long width;
    long maxwidth;
    long minwidth;
    char autosize;
    symbol *label;
    symbol *customsort;
    char overridesort;
    symbol *custompaint;
    symbol *valuemsg;
    symbol *beginchangemsg;
    symbol *endchangemsg;
    symbol *rowcomponentmsg;
    symbol *custommenu_setmsg;
    symbol *custommenu_resultmsg;
    char sortable;
    long initiallysorted;
    long sortdirection;
    long component;
    char hideable;
    char hidden;
    char numeric;
    char draggable;
    char casesensitive;
    char infobutton;
    void *reference;
    double indentspacing;
    symbol *insertbefore;
    symbol *cellcluemsg;
    symbol *celltextcolormsg;
    symbol *celltextstylemsg;
    symbol *cellentermsg;
    symbol *cellexitmsg;
    symbol *cellmovedmsg;
};

struct _ncentry {
    char text[32];
    void *row;
};

struct _jdataview {
    object ob;
    std::vector<DataViewSink *> *views;
    object *client;
    std::unordered_map<symbol *, t_jcolumn *> *colsbyname;
    std::unordered_map<long, t_jcolumn *> *colsbyid;
    std::vector<t_jcolumn *> *columns;
    long numcolumns;
    double rowheight;
    char autoheight;
    t_jrgba rowcolor1;
    t_jrgba rowcolor2;
    t_jrgba selectcolor;
    t_jrgba bordercolor;
    char bordercolorset;
    char canselectmultiple;
    char cancopy;
    char canpaste;
    long inset;
    char autosizeright;
    char autosizebottom;
    char dragenabled;
    symbol *fontname;
    double fontsize;
    symbol *columnheadercluemsg;
    char autosizerightcolumn;
    long customselectcolor;
    void *redrawqelem;
    double columnheaderheight;
    long drawgrid;
    long rowinsettop;
    long rowinsetbottom;
    long borderthickness;
    char keyfocusable;
    char enabledeletekey;
    char usegradient;
    char inchange;
    char vscroll;
    char hscroll;
    char scrollapplied;
    char overridefocus;
    char usesystemfont;
    t_jcolumn *searchcolumn;
    t_jcolumn *returnkeycolumn;
    std::vector<_ncentry> *navcache;
    char usecharheight;
    std::vector<t_jdataview_section *> *sections;
    long paintcellseparator;
    t_jcolumn *pendingsortcolumn;
    long sectionheaderplain;
    t_jrgba sectionheadercolor;
    t_jrgba sectionheadertextcolor;
    object *styleobject;
    void *editclock;
    // The cell a delayed "editcell" names; its row may be gone by then.
    symbol *editcolname;
    void *editrow;
    // The cell whose change began last, to close it if the model goes first.
    symbol *changecolname;
    void *changerow;
};

// Notifications every view understands; see DataViewComponent.
symbol *dv_sym(const char *name);

// The text buffer size every cell-text request of the model uses.
constexpr long kDataViewTextSize = 512;

// Drops the type-ahead cache: every change of rows makes it stale.
void jdataview_navcache_invalidate(t_jdataview *x);

// The row's index in the first section holding it and that section; -1 and
// a null section for a row no section holds (jdataview_row2id answers 0
// and the first section for such a row).
long jdataview_findrow(t_jdataview *x, void *row, t_jdataview_section **section);
DataViewSink *jdataview_firstview(t_jdataview *x);
// Replays the model's state to a new view and lists it.
void jdataview_attachview(t_jdataview *x, DataViewSink *v, object *pv, object *box);
DataViewSink *jdataview_viewfor(t_jdataview *x, object *pv);

// The model of a "jdatatest" or "fcb" sample box; null for another box.
t_jdataview *jdatatest_dataview(object *box);
