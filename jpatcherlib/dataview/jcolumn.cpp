// The columns of a data view: a name, an id, widths and flags for the view's
// header, and the names of the client's messages for the column's cells. The
// model owns its columns and finds them by name, by id and in model order.
// Setters that change what the header shows tell the views, and only when
// the stored value changes. Main thread.

#include "jpatcherlib/dataview/jdataview_internal.h"

#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/symbol.h"

#include <algorithm>

t_jcolumn *jdataview_makecolumn(void);

namespace {

// Ids are never reused, across every data view of the process.
long s_jcolumn_id = 1;

// Folds to 0 or 1 before narrowing to char. A plain cast would turn 256 into 0, and setting 1 and
// then 2 would count as a change.
char flag(long v) { return v ? 1 : 0; }

// The field is stored before the views are told, so a view that reads the column while handling
// the message gets the new value. T is deduced from both field and value, so the two must have the
// same type; flag() returns char for that reason.
template <typename T> void set_notify(t_jcolumn *c, T &field, T value, const char *name)
{
    if (field == value)
        return;
    field = value;
    jcolumn_update(c, dv_sym(name));
}

// Shared by the visible and the hidden variant. Names are not checked for duplicates: the name
// table then points to the newest column, while the older one stays in the list and reachable by
// id. Returns null if no column could be made.
t_jcolumn *addcolumn(t_jdataview *x, symbol *name, symbol *before, bool visible)
{
    t_jcolumn *c = jdataview_makecolumn();
    if (!c)
        return nullptr;
    // A null name is replaced, so the name table gets no null key from here.
    c->name = name ? name : _sym_nothing;
    c->dataview = x;
    c->id = s_jcolumn_id++;
    c->width = 50;
    c->maxwidth = 100;
    c->minwidth = 50;
    c->label = _sym_nothing;
    c->sortable = 1;
    c->sortdirection = 1;
    c->draggable = 1;
    c->insertbefore = before;
    auto &cols = *x->columns;
    auto at = cols.end();
    // With columns a and b and before = b the order becomes a, new, b. A name that is not found
    // leaves the position at the end, so the column is appended.
    if (before) {
        auto found = x->colsbyname->find(before);
        if (found != x->colsbyname->end())
            at = std::find(cols.begin(), cols.end(), found->second);
    }
    cols.insert(at, c);
    (*x->colsbyname)[c->name] = c;
    (*x->colsbyid)[c->id] = c;
    x->numcolumns++;
    // Set directly, not through jcolumn_setvisible, which would send a visibility change for a
    // column the views have not yet heard of.
    if (!visible)
        c->hidden = 1;
    // Sent last: a view that looks the column up while handling this finds it in the list and in
    // both tables.
    jdataview_notifycomponents(x, dv_sym(visible ? "columnadded" : "columnadded_hidden"), c);
    return c;
}

}  // namespace

t_jcolumn *jdataview_addcolumn(t_jdataview *x, symbol *name, symbol *before)
{
    return addcolumn(x, name, before, true);
}
t_jcolumn *jdataview_addcolumn_hidden(t_jdataview *x, symbol *name, symbol *before)
{
    // The caller can set label and widths while the column is hidden, then show it with
    // jcolumn_setvisible.
    return addcolumn(x, name, before, false);
}

// Takes the column out of the model and frees it, so the caller's pointer is dead afterwards. A
// column that is not in this model's list is left alone and not freed.
void jdataview_deletecolumn(t_jdataview *x, t_jcolumn *col)
{
    auto &cols = *x->columns;
    auto at = std::find(cols.begin(), cols.end(), col);
    if (at == cols.end())
        return;
    // The views are told first, while the column is still listed and its memory valid.
    jdataview_notifycomponents(x, dv_sym("columndeleted"), col);
    cols.erase(at);
    x->numcolumns--;
    // When two columns share a name the table may hold the other one; that entry must survive.
    auto byname = x->colsbyname->find(col->name);
    if (byname != x->colsbyname->end() && byname->second == col)
        x->colsbyname->erase(byname);
    x->colsbyid->erase(col->id);
    // The model keeps three direct pointers to columns. Each is cleared if it names this one,
    // since it would dangle after the free.
    if (x->searchcolumn == col)
        x->searchcolumn = nullptr;
    if (x->returnkeycolumn == col)
        x->returnkeycolumn = nullptr;
    if (x->pendingsortcolumn == col)
        x->pendingsortcolumn = nullptr;
    object_free(col);
}

void jdataview_colname_delete(t_jdataview *x, symbol *name)
{
    t_jcolumn *c = jdataview_getnamedcolumn(x, name);
    if (!c) {
        // An unknown name is reported on the console and changes nothing.
        error("jdataview: no column %s to delete", name ? name->name : "");
        return;
    }
    jdataview_deletecolumn(x, c);
}

t_jcolumn *jdataview_getnamedcolumn(t_jdataview *x, symbol *name)
{
    auto found = x->colsbyname->find(name);
    return found == x->colsbyname->end() ? nullptr : found->second;
}
t_jcolumn *jdataview_id2column(t_jdataview *x, long id)
{
    auto found = x->colsbyid->find(id);
    return found == x->colsbyid->end() ? nullptr : found->second;
}
symbol *jdataview_id2colname(t_jdataview *x, long id)
{
    t_jcolumn *c = jdataview_id2column(x, id);
    return c ? c->name : nullptr;
}
// Gives -1 for an unknown name, which no column can have, since ids count up from 1.
long jdataview_colname2id(t_jdataview *x, symbol *name)
{
    t_jcolumn *c = jdataview_getnamedcolumn(x, name);
    return c ? c->id : -1;
}
long jdataview_column2id(t_jdataview *, t_jcolumn *col) { return col ? col->id : -1; }
// Position in model order, not as displayed. Symbols are compared by pointer, and with duplicate
// names the first match wins.
long jdataview_colname2index(t_jdataview *x, symbol *name)
{
    auto &cols = *x->columns;
    for (size_t i = 0; i < cols.size(); i++)
        if (cols[i]->name == name)
            return (long)i;
    return -1;
}
// With a view open, n counts in the first view's display order; if its header shows c, a, b, then
// 0 gives c. Without a view, or when the view answers id 0 for that position, n counts in model
// order and 0 gives a. An n outside the list then gives null.
t_jcolumn *jdataview_getnthcolumn(t_jdataview *x, long n)
{
    if (DataViewSink *v = jdataview_firstview(x)) {
        if (long id = v->getColumnIdAtDisplayIndex(n))
            return jdataview_id2column(x, id);
    }
    return n >= 0 && n < (long)x->columns->size() ? (*x->columns)[(size_t)n] : nullptr;
}
long jdataview_getnumcolumns(t_jdataview *x) { return x->numcolumns; }

// A column that belongs to no model has no views to tell, so the call does nothing.
void jcolumn_update(t_jcolumn *c, symbol *msg)
{
    if (c && c->dataview)
        jdataview_notifycomponents(c->dataview, msg, c);
}

void jcolumn_setvisible(t_jcolumn *c, long way)
{
    // The field holds the opposite of the argument: way 1 stores hidden 0. The views hear of it
    // only if that flips.
    set_notify(c, c->hidden, flag(!way), "visibilitychanged");
}
long jcolumn_getvisible(t_jcolumn *c) { return c->hidden ? 0 : 1; }
void jcolumn_sethideable(t_jcolumn *c, long way)
{
    set_notify(c, c->hideable, flag(way), "hideablechanged");
}
long jcolumn_gethideable(t_jcolumn *c) { return c->hideable; }
void jcolumn_setdraggable(t_jcolumn *c, long way)
{
    set_notify(c, c->draggable, flag(way), "draggablechanged");
}
long jcolumn_getdraggable(t_jcolumn *c) { return c->draggable; }
void jcolumn_setsortable(t_jcolumn *c, long way)
{
    set_notify(c, c->sortable, flag(way), "sortablechanged");
}
long jcolumn_getsortable(t_jcolumn *c) { return c->sortable; }
void jcolumn_setlabel(t_jcolumn *c, symbol *label)
{
    set_notify(c, c->label, label, "columnnamechanged");
}
symbol *jcolumn_getlabel(t_jcolumn *c) { return c->label; }
void jcolumn_setwidth(t_jcolumn *c, long width)
{
    // Stored as given; it is not clamped to the minimum and maximum widths here.
    set_notify(c, c->width, width, "columnwidthchanged");
}
long jcolumn_getwidth(t_jcolumn *c) { return c->width; }
void jcolumn_setminwidth(t_jcolumn *c, long width)
{
    // Minimum and maximum share one message, so a view cannot tell from the message alone which of
    // them moved.
    set_notify(c, c->minwidth, width, "columnminmaxchanged");
}
long jcolumn_getminwidth(t_jcolumn *c) { return c->minwidth; }
void jcolumn_setmaxwidth(t_jcolumn *c, long width)
{
    set_notify(c, c->maxwidth, width, "columnminmaxchanged");
}
long jcolumn_getmaxwidth(t_jcolumn *c) { return c->maxwidth; }
// Unlike the setters above, this one and those below only store their value and send nothing to
// the views.
void jcolumn_setautosize(t_jcolumn *c, long way) { c->autosize = flag(way); }
long jcolumn_getautosize(t_jcolumn *c) { return c->autosize; }

void jcolumn_setvaluemsg(t_jcolumn *c, symbol *msg, symbol *beginmsg, symbol *endmsg)
{
    c->valuemsg = msg;
    c->beginchangemsg = beginmsg;
    c->endchangemsg = endmsg;
}
symbol *jcolumn_getvaluemsg(t_jcolumn *c) { return c->valuemsg; }
symbol *jcolumn_getbeginchangemsg(t_jcolumn *c) { return c->beginchangemsg; }
symbol *jcolumn_getendchangemsg(t_jcolumn *c) { return c->endchangemsg; }
// Sets three fields together. A null message turns the check box off and clears numeric too, even
// if numeric was set separately before. The begin and end messages stay as they were, and a later
// jcolumn_setvaluemsg replaces the message given here.
void jcolumn_setcheckbox(t_jcolumn *c, symbol *msg)
{
    c->valuemsg = msg;
    c->component = msg ? JCOLUMN_COMPONENT_CHECKBOX : JCOLUMN_COMPONENT_NONE;
    c->numeric = msg ? 1 : 0;
}
long jcolumn_getcomponent(t_jcolumn *c) { return c->component; }
void jcolumn_setrowcomponentmsg(t_jcolumn *c, symbol *msg) { c->rowcomponentmsg = msg; }
symbol *jcolumn_getrowcomponentmsg(t_jcolumn *c) { return c->rowcomponentmsg; }
void jcolumn_setcustommenu(t_jcolumn *c, symbol *setmsg, symbol *resultmsg)
{
    c->custommenu_setmsg = setmsg;
    c->custommenu_resultmsg = resultmsg;
}
symbol *jcolumn_getcustommenu_setmsg(t_jcolumn *c) { return c->custommenu_setmsg; }
symbol *jcolumn_getcustommenu_resultmsg(t_jcolumn *c) { return c->custommenu_resultmsg; }
void jcolumn_setcustompaint(t_jcolumn *c, symbol *msg) { c->custompaint = msg; }
symbol *jcolumn_getcustompaint(t_jcolumn *c) { return c->custompaint; }
void jcolumn_setcustomsort(t_jcolumn *c, symbol *msg) { c->customsort = msg; }
symbol *jcolumn_getcustomsort(t_jcolumn *c) { return c->customsort; }
void jcolumn_setoverridesort(t_jcolumn *c, char val) { c->overridesort = val; }
char jcolumn_getoverridesort(t_jcolumn *c) { return c->overridesort; }
void jcolumn_setnumeric(t_jcolumn *c, long way) { c->numeric = flag(way); }
long jcolumn_getnumeric(t_jcolumn *c) { return c->numeric; }
void jcolumn_setcasesensitive(t_jcolumn *c, long way) { c->casesensitive = flag(way); }
long jcolumn_getcasesensitive(t_jcolumn *c) { return c->casesensitive; }
// Kept unfolded, so the getter returns exactly the number that was set.
void jcolumn_setinitiallysorted(t_jcolumn *c, long way) { c->initiallysorted = way; }
long jcolumn_getinitiallysorted(t_jcolumn *c) { return c->initiallysorted; }
void jcolumn_setcellcluemsg(t_jcolumn *c, symbol *msg) { c->cellcluemsg = msg; }
symbol *jcolumn_getcellcluemsg(t_jcolumn *c) { return c->cellcluemsg; }
void jcolumn_setcelltextcolormsg(t_jcolumn *c, symbol *msg) { c->celltextcolormsg = msg; }
symbol *jcolumn_getcelltextcolormsg(t_jcolumn *c) { return c->celltextcolormsg; }
void jcolumn_setcelltextstylemsg(t_jcolumn *c, symbol *msg) { c->celltextstylemsg = msg; }
symbol *jcolumn_getcelltextstylemsg(t_jcolumn *c) { return c->celltextstylemsg; }
void jcolumn_setcellentermsg(t_jcolumn *c, symbol *msg) { c->cellentermsg = msg; }
symbol *jcolumn_getcellentermsg(t_jcolumn *c) { return c->cellentermsg; }
void jcolumn_setcellexitmsg(t_jcolumn *c, symbol *msg) { c->cellexitmsg = msg; }
symbol *jcolumn_getcellexitmsg(t_jcolumn *c) { return c->cellexitmsg; }
void jcolumn_setcellmovedmsg(t_jcolumn *c, symbol *msg) { c->cellmovedmsg = msg; }
symbol *jcolumn_getcellmovedmsg(t_jcolumn *c) { return c->cellmovedmsg; }
void jcolumn_setindentspacing(t_jcolumn *c, double spacing) { c->indentspacing = spacing; }
double jcolumn_getindentspacing(t_jcolumn *c) { return c->indentspacing; }
void jcolumn_setreference(t_jcolumn *c, void *ref) { c->reference = ref; }
void *jcolumn_getreference(t_jcolumn *c) { return c->reference; }
// Narrowed to char but not folded to 0 or 1, so a value such as 2 survives.
void jcolumn_setinfobutton(t_jcolumn *c, long way) { c->infobutton = (char)way; }
long jcolumn_getinfobutton(t_jcolumn *c) { return c->infobutton; }
void jcolumn_setinsertbefore(t_jcolumn *c, symbol *before) { c->insertbefore = before; }
symbol *jcolumn_getinsertbefore(t_jcolumn *c) { return c->insertbefore; }
void jcolumn_setname(t_jcolumn *c, symbol *name) { c->name = name; }
symbol *jcolumn_getname(t_jcolumn *c) { return c->name; }
void jcolumn_setdataview(t_jcolumn *c, t_jdataview *dv) { c->dataview = dv; }
long jcolumn_getid(t_jcolumn *c) { return c->id; }
long jcolumn_getsortdirection(t_jcolumn *c) { return c->sortdirection; }
