// The inspector box and its attribute rows, shared by the files of the
// inspector: the box itself, its cells and edits, its tools and its tabs.

#pragma once

#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jgraphics.h"
#include "kiv/objectlist.h"

#include <map>

struct t_attreditor;

struct t_inspector {
    t_jbox box;
    t_jrgba even;       // "brgba"
    t_jrgba odd;        // "frgba"
    t_jrgba selection;  // selection colour of the rows
    t_jdataview *dv;
    t_objectlist *inspectees;
    t_objectlist *inner;
    std::map<symbol *, t_attreditor *> *rows;  // one row per attribute name
    double name_width, name_minwidth, name_maxwidth;
    double attrname_width, attrname_minwidth, attrname_maxwidth;
    double value_width, value_minwidth, value_maxwidth;
    double rowheight;
    char autosize, boxtarget, attrvisible, cluelookupattr, showsaveable;
    int64_t instance_counter;  // numbers the attributes the user adds
    symbol *clueclass;
    char objtype, modal;
    int32_t top_inset, bottom_inset;
    char savelasttab;
    char inchange;  // between the begin and the end of a value change
    object *controller;
    object *change_listener;  // hears "inspectorchange" after direct changes
    // Tabs and categories.
    symbol *category;
    std::map<symbol *, t_jdataview_section *> *categories;
    symbol *filter;
    long view;
};

struct t_attreditor {
    object ob;
    object *attr;
    t_inspector *inspector;
    t_objectlist *list;  // not owned
    symbol *name;
    symbol *dragrole;
    atom *revert;  // owned
    symbol *filekind;
    int64_t revert_count;
    char proto_default;
    char shown;
    char inner;
    char boxattr;
    char basic;
};

t_attreditor *attreditor_new(t_inspector *x, t_objectlist *list, symbol *name, long shown,
                             long inner);
long attreditor_changed(t_attreditor *r);
symbol *attreditor_category(t_attreditor *r);
long attreditor_sort(t_attreditor *a, t_attreditor *b);

// Cells and edits.
void jinspector_makedataview(t_inspector *x);
void jinspector_cells_addmethods(kivclass *c);
void jinspector_value_beginchange(t_inspector *x, symbol *col, t_attreditor *r);
void jinspector_value_setvalue(t_inspector *x, symbol *col, t_attreditor *r, long count,
                               atom *atoms);
void jinspector_value_endchange(t_inspector *x, symbol *col, t_attreditor *r);
void jinspector_tools_addmethods(kivclass *c);
// The column header and the "Attribute" column of new boxes follow the last
// choice made in any inspector.
void jinspector_setshowheader(bool shown);
void jinspector_setshowattrs(long shown);
long jinspector_getshowattrs(void);
void jinspector_definepreferences(void);
void inspectorcontroller_addcommands(kivclass *c);

// The font the inspector windows write their boxes and tab row in.
symbol *inspector_systemfont();
// The window builders: a patcher at the rectangle (x, y, width, height),
// attached to its owner, and an inspector box over the targets in it.
object *inspector_makepatcher(object *owner, const double *rect, symbol *toolbarid);
// tabheight: the height of the tab row above the box (0: none).
t_inspector *inspector_makeinspector(object *owner, object *patcher, t_objectlist *targets,
                                     long boxtarget, long attrvisible, double tabheight);
// The tab row above an inspector box and the line under it (line may be
// null: none is made), with the owner's common tab and the drag function
// that pops up the All tab's category menu.
object *inspector_maketab(object *owner, object *patcher, t_inspector *box, object **line,
                          double tabheight);
// Lays the tab row, its line and the box out over a view w × h.
void inspector_layout(t_inspector *box, object *tab, object *line, double tabheight, double w,
                      double h);
// The same over the patcher's first view.
void inspector_resized(object *patcher, t_inspector *box, object *tab, object *line,
                       double tabheight);
// The tab row's drag function: the category menu of the All tab.
void jinspector_tabdrag(t_inspector *x, object *tabbox, symbol *name, double offset);

// Tabs, categories and the recent lists.
void jinspector_tabs_addmethods(kivclass *c);
void jinspector_collectcategories(t_inspector *x);
void jinspector_analyzeattributes(t_inspector *x);
void jinspector_selectview(t_inspector *x, long view);
void jinspector_addrecent(t_inspector *x, object *o, symbol *name, long boxattr);
void jinspector_recent_init(void);
// The tab remembered for the list's class, or null.
symbol *jinspector_classtab(t_objectlist *x);
// The last tab index chosen in an inspector that keeps it (the preference
// "inspector_tab"; -1 until one is chosen).
void inspectorcontroller_setlasttab(long view);
void inspectorcontroller_definepreferences(void);
// The sidebar's toggle of the patcher shown with nothing selected (answers
// the new state) and the controller's parts its commands read.
long inspectorcontroller_toggleshowpatcher(object *controller);
long inspectorcontroller_showspatcher(object *controller);
long inspectorcontroller_issidebar(object *controller);
object *inspectorcontroller_target(object *controller);
object *inspectorcontroller_view(object *controller);
void jinspector_controller_initclass(void);
void singleinspector_initclass(void);

inline object *first_of(t_attreditor *r) { return objectlist_getfirst(r->list); }
