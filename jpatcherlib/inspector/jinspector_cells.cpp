// The inspector as the client of its data view: three columns, the answer
// to every cell question (worked out from the row's first object, so a
// multiple selection shows the first object's value), the value cell's
// editor chosen from the attribute's editor type, and the begin / set / end
// protocol that makes each edit one undoable step of the patcher.

#include "jpatcherlib/inspector/jinspector_internal.h"
#include "jpatcherlib/clue/jclue_store.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/eventcontext.h"
#include "kiv/jedit.h"
#include "kiv/jinspector.h"
#include "kiv/method.h"
#include "kiv/objectlist_edit.h"
#include "kiv/patcher_boxes.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The process-wide show-header switch: a new inspector has no column header
// unless the user asked for one.
bool g_showheader = false;
// The sort record last handed over by sortdata, shared by every inspector in the process. Only the
// pointer is kept, so attreditor_sort reads the record's column and direction as they stand at the
// moment of each comparison; while it is null, rows sort forward and by label.
t_jdataview_psr *g_sortrecord = nullptr;

// Cuts the text to size - 1 characters and always terminates it, so "Background" into a buffer of
// 5 gives "Back". A null buffer or a size of zero or less writes nothing.
void copy_text(char *dest, long size, const std::string &text)
{
    if (dest && size > 0)
        std::snprintf(dest, (size_t)size, "%s", text.c_str());
}

// The attribute system hands back an allocated text, which is copied into a string and freed here,
// so callers own nothing. A null text becomes an empty string.
std::string gettext(object *o, symbol *name, long frozen)
{
    long size = 0;
    char *text = nullptr;
    object_attr_gettext_frozen(o, name, frozen, &size, &text);
    std::string out = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    return out;
}

// The text of a cell; `has_frozen` tells the caller a frozen text was added.
std::string cell_text(symbol *col, t_attreditor *r)
{
    object *o = first_of(r);
    if (col == _sym_name) {
        std::string label = object_attr_getlabel(o, r->name)->name;
        // The test covers the whole selection but the text comes from the first object alone, so
        // the frozen text can be empty although some other object has one; the braces are then
        // left out. With the label "Size" and the frozen text "12" the cell reads "Size {12}".
        if (objectlist_attr_anyfrozen(r->list, r->name)) {
            std::string frozen = gettext(o, r->name, 1);
            if (!frozen.empty())
                return label + " {" + frozen + "}";
        }
        return label;
    }
    if (col == _sym_value)
        return gettext(o, r->name, 0);
    // Attributes whose name starts with an underscore are internal to the reader: the column shows
    // a placeholder, while the real name stays in r->name for every lookup.
    if (col == _sym_attrname)
        return r->name->name[0] == '_' ? str_tr("(hidden)") : r->name->name;
    return "";
}

void getcelltext(t_inspector *, symbol *col, t_attreditor *r, char *text, long maxlen)
{
    copy_text(text, maxlen, cell_text(col, r));
}

void getcelltextlength(t_inspector *, symbol *col, t_attreditor *r, long *length)
{
    // Runs the same cell_text as getcelltext, so the two agree. The length is in bytes and leaves
    // out the terminator; a buffer for the full text needs one more.
    if (length)
        *length = (long)cell_text(col, r).size();
}

void getcellvalue(t_inspector *, symbol *col, t_attreditor *r, long *argc, atom *argv)
{
    // argc works both ways: on entry it is the room in argv, on return the number of atoms
    // written. The room has to be read before the count is cleared.
    long capacity = argc ? *argc : 0;
    if (!argc)
        return;
    *argc = 0;
    if (col == _sym_name || col == _sym_attrname) {
        if (capacity > 0) {
            atom_setsym(argv,
                        col == _sym_name ? object_attr_getlabel(first_of(r), r->name) : r->name);
            *argc = 1;
        }
        return;
    }
    if (col != _sym_value)
        return;
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(first_of(r), r->name, &count, &atoms);
    // Copies stop at what the view's array holds.
    long n = count < capacity ? count : capacity;
    // With 6 values and room for 4, the first 4 are copied. A negative room makes n negative, so
    // the loop does not run and the count is reported as 0.
    for (long i = 0; i < n; i++)
        argv[i] = atoms[i];
    *argc = n > 0 ? n : 0;
    if (atoms)
        sysmem_freeptr(atoms);
}

// Answers the value cell's popup menu in three parts: the items, an optional array saying which
// are enabled, and the index of the current one. As in getcellvalue, argc brings the capacity in
// and takes the count out.
void getcellmenu(t_inspector *, symbol *col, t_attreditor *r, long *argc, atom *argv,
                 char **enabled, long *current)
{
    if (col != _sym_value || !argc)
        return;
    object *o = first_of(r);
    long capacity = *argc, count = 0;
    atom *items = nullptr;
    object_attr_getenumvals(o, r->name, &count, &items);
    long n = count < capacity ? count : capacity;
    for (long i = 0; i < n; i++)
        argv[i] = items[i];
    *argc = n > 0 ? n : 0;
    long ec = 0;
    atom *ea = nullptr;
    if (enabled) {
        *enabled = nullptr;
        // The enabled array exists only when the attribute supplies such a list and there are
        // items to show; otherwise the caller gets null. It is not freed here, so it passes to the
        // caller.
        if (object_attr_getenumenabled(o, r->name, &ec, &ea) == 0 && ec > 0 && n > 0) {
            *enabled = (char *)sysmem_newptr((t_ptr_size)n);
            // Items past the end of the enabled list count as enabled: with 4 items and the list 1
            // 0, the result is 1 0 1 1. The pointer is tested in the loop condition because the
            // allocation may fail.
            for (long i = 0; *enabled && i < n; i++)
                (*enabled)[i] = i < ec ? (char)atom_getlong(ea + i) : 1;
        }
    }
    if (current) {
        *current = -1;
        long vc = 0;
        atom *va = nullptr;
        object_attr_getvalueof(o, r->name, &vc, &va);
        symbol *type = object_attr_geteditortype(o, r->name);
        // These two editor types store the value itself, so its position has to be searched for
        // among the items already copied, and the first match wins. An "enumindex" attribute
        // stores the position directly. When nothing matches, -1 remains.
        if (vc > 0 && (type == _sym_enum || type == _sym_fontsize)) {
            for (long i = 0; i < n && *current < 0; i++)
                if (atom_equal(argv + i, va))
                    *current = i;
        } else if (vc > 0 && type == _sym_enumindex) {
            *current = (long)atom_getlong(va);
        }
        if (va)
            sysmem_freeptr(va);
    }
    if (items)
        sysmem_freeptr(items);
    if (ea)
        sysmem_freeptr(ea);
}

void getcellunits(t_inspector *, symbol *col, t_attreditor *r, char *text, long maxlen)
{
    if (col == _sym_value)
        object_attr_getunits(first_of(r), r->name, text, maxlen);
    else
        copy_text(text, maxlen, "");
}

void getcellunitsyms(t_inspector *, symbol *col, t_attreditor *r, long *argc, atom **argv)
{
    // Asked of the whole list, as setcellunits is, whereas getcellunits reads the first object
    // only.
    if (col == _sym_value)
        objectlist_attr_getunitsyms(r->list, r->name, argc, argv);
    else if (argc)
        *argc = 0;
}

void setcellunits(t_inspector *, symbol *col, t_attreditor *r, symbol *units)
{
    if (col == _sym_value)
        objectlist_attr_setunits(r->list, r->name, units);
}

void getcelldescription(t_inspector *, symbol *, t_attreditor *r, char *text, long maxlen)
{
    // The column is not looked at: every cell of a row is described by the attribute's label.
    copy_text(text, maxlen, object_attr_getlabel(first_of(r), r->name)->name);
}

void getcellcolor(t_inspector *x, symbol *, t_attreditor *, long odd, t_jrgba *c)
{
    *c = odd ? x->odd : x->even;
}

symbol *getcellfilterval(t_inspector *, symbol *, t_attreditor *r)
{
    long count = 0;
    atom *atoms = nullptr;
    // Reads "filterval" as an attribute of the attribute, not of the object. The answer is null
    // when it is missing or its first atom is not a symbol.
    object_attr_attr_getvalueof(first_of(r), r->name, S("filterval"), &count, &atoms);
    symbol *s = count > 0 && atom_gettype(atoms) == ATOM_SYM ? atom_getsym(atoms) : nullptr;
    if (atoms)
        sysmem_freeptr(atoms);
    return s;
}

void *getcellindentlevel(t_inspector *x, symbol *col, t_attreditor *)
{
    // One indent step goes to the first of the two naming columns in view. With the attribute
    // column visible, it is indented and the setting column is not; once it is hidden or absent,
    // the setting column takes the indent over. The number travels back in a pointer-sized result.
    t_jcolumn *attrname = jdataview_getnamedcolumn(x->dv, _sym_attrname);
    bool hidden = !attrname || !jcolumn_getvisible(attrname);
    return (void *)(intptr_t)(col == _sym_attrname || (col == _sym_name && hidden) ? 1 : 0);
}

// The row's own t_attreditor serves as its object.
object *getrowobject(t_inspector *, t_attreditor *r) { return (object *)r; }

void selected(t_inspector *x, symbol *, t_attreditor *r) { object_notify(x, _sym_selectedrow, r); }

// A double click on the setting's name opens the editor of the value cell in the same row.
void doubleclick(t_inspector *x, symbol *col, t_attreditor *r)
{
    if (col == _sym_name)
        jdataview_editcell(x->dv, _sym_value, r);
}

// The view sends its record here, which is how name_sort, receiving just the two rows, learns the
// direction.
void sortdata(t_inspector *, symbol *, t_jdataview_psr *record) { g_sortrecord = record; }

void *name_sort(void *a, void *b)
{
    return (void *)(intptr_t)attreditor_sort((t_attreditor *)a, (t_attreditor *)b);
}

// Header and cell clues are handed to the data view as new texts, which it
// frees.
void columnheaderclue(t_inspector *, t_jcolumn *col, long, char **headline, char **text,
                      char *ismessage)
{
    symbol *name = col ? jcolumn_getname(col) : nullptr;
    // A null column and any column other than the two naming ones get the clue for the value
    // header.
    const char *clue = name == _sym_attrname ? "attrnameheader"
                       : name == _sym_name   ? "nameheader"
                                             : "valueheader";
    jclue_answernamed("inspector", clue, headline, text, ismessage);
}

void cell_clue(t_inspector *x, symbol *col, t_attreditor *r, char **headline, char **text,
               char *ismessage, char *isusertext)
{
    if (col == _sym_tool)
        return;
    // With lookup on, the clue is sought under the inspected class and the attribute's name.
    // Otherwise one is built from the label, falling back to the raw attribute name when there is
    // no label. Both texts go through newstr because the view frees what it receives.
    if (x->cluelookupattr) {
        jclue_answernamed(x->clueclass ? x->clueclass->name : "", r->name->name, headline, text,
                          ismessage);
    } else {
        symbol *label = object_attr_getlabel(first_of(r), r->name);
        *headline = newstr(label && label != _sym_nothing ? label->name : r->name->name);
        *text = newstr(str_tr("No reference description available"));
        *ismessage = 0;
    }
    if (isusertext)
        *isusertext = 0;
}

void name_rowcomponent(t_inspector *x, symbol *, t_attreditor *r, long *kind, long *options,
                       symbol **optsym)
{
    // An instance attribute gets kind 2 with option 1, the same pair kEditors gives
    // "text_onesymbol", so its name can be edited as a single symbol; other names get kind 0. The
    // question goes to the first inspected object, not to the row's list.
    bool user = object_attr_instanceattr(objectlist_getfirst(x->inspectees), r->name);
    *kind = user ? 2 : 0;
    *options = user ? 1 : 0;
    *optsym = r->name;
}

// The value cell's component, as a table from editor type to cell kind and
// options (the bits of the cell components).
struct EditorRow {
    const char *type;
    long kind;
    long options;
};
// Types are matched whole by strcmp, so "text_large" does not catch "text_large_stringobject". The
// position of a row matters only in relation to kLastBeforeFiles.
constexpr EditorRow kEditors[] = {
    {"rgba", 4, 0},           {"onoff", 1, 0},         {"enum", 5, 8},
    {"enumindex", 5, 9},      {"font", 5, 10},         {"fontsize", 2, 2048},
    {"text_onesymbol", 2, 1}, {"text_large", 2, 72},   {"text_large_stringobject", 2, 17480},
    {"time", 2, 128},         {"filtertext", 2, 8192}, {"pitch", 2, 32768},
    {"style", 5, 72},
};
// A zero-based index into kEditors: inserting or removing a row above "text_onesymbol" means
// changing this number too. No type now in the table contains "file" or "patcher", so the limit
// takes effect only for a row added later whose type does.
constexpr long kLastBeforeFiles = 6;  // "text_onesymbol"

// Picks the cell kind in a fixed order: attributes that cannot be set, then file and patcher
// types, then the table, then plain text fitted to the numeric type. It also writes r->filekind,
// so calling it changes the row.
void value_rowcomponent(t_inspector *, symbol *, t_attreditor *r, long *kind, long *options,
                        symbol **optsym)
{
    object *o = first_of(r);
    symbol *type = object_attr_geteditortype(o, r->name);
    *optsym = r->name;
    *options = 0;
    // Cleared on every call, so a row whose editor type has changed does not keep an old file
    // type.
    r->filekind = nullptr;
    // An attribute the user cannot set gets no editing options. Instance attributes still use the
    // text kind, others kind 0.
    if (!object_attr_usercanset(o, r->name)) {
        *kind = object_attr_instanceattr(o, r->name) ? 2 : 0;
    } else {
        const char *t = type ? type->name : "";
        const EditorRow *row = nullptr;
        for (const EditorRow &e : kEditors)
            if (!std::strcmp(e.type, t))
                row = &e;
        // The rows are tried in table order, and a type naming a file or a
        // patcher is tried after "text_onesymbol".
        bool file = std::strstr(t, "file") || std::strstr(t, "patcher");
        if (file && (!row || row - kEditors > kLastBeforeFiles)) {
            *kind = 2;
            *options = 25;
            r->filekind = type;
        } else if (row) {
            *kind = row->kind;
            *options = row->options;
            if (!std::strcmp(t, "font")) {
                // Both numbers are bits absent from the table's 10 for "font", so adding them
                // equals setting them: a font cell with both flags ends at 10 + 16 + 32 = 58.
                if (object_attr_attr_getlong(o, r->name, _sym_nofontpanel))
                    *options += 16;
                if (object_attr_attr_getlong(o, r->name, _sym_clearitem))
                    *options += 32;
            }
        } else {
            // Types missing from the table are edited as text, with one option bit for each of the
            // two numeric answers and none for anything else.
            long numeric = object_attr_numeric(o, r->name);
            *kind = 2;
            *options = numeric == 1 ? 512 : numeric == 2 ? 256 : 0;
        }
    }
    // Set on top of whatever was chosen above, and no option value above uses this bit: a disabled
    // "enum" cell gives 8 | 0x1000 = 4104.
    if (object_attr_disabled(o, r->name))
        *options |= 0x1000;
}

void name_textcolor(t_inspector *, symbol *, t_attreditor *r, t_jrgba *c)
{
    // Disabled wins over frozen. When the look has no colour for frozen attributes,
    // jcolor_getjrgba returns nonzero and the normal light grey is used. The message is set on all
    // three columns, so the value text takes these colours as well.
    object *o = first_of(r);
    if (object_attr_disabled(o, r->name))
        *c = {0.6, 0.6, 0.6, 1.};
    else if (objectlist_attr_anyfrozen(r->list, r->name) && jcolor_getjrgba(S("iceice"), c) == 0)
        return;
    else
        *c = {0.9, 0.9, 0.9, 1.};
}

void name_textstyle(t_inspector *x, symbol *, t_attreditor *r, long *style, long *)
{
    // Marks attributes that would not be saved, and only while showsaveable is on. A row is spared
    // if all its objects save the attribute, any has it frozen, or the first has it as a
    // parameter. In every other case style keeps what the caller put there.
    if (style && x->showsaveable && !objectlist_attr_allsaveable(r->list, r->name) &&
        !objectlist_attr_anyfrozen(r->list, r->name) && !object_attr_isparam(first_of(r), r->name))
        *style = 2;
}

// Meant for inspectors whose targets are boxes: it gives the patcher holding the first one.
// Callers test the result, since it may be null.
object *first_patcher(t_inspector *x)
{
    return jbox_get_patcher(objectlist_getfirst(x->inspectees));
}

bool first_is_patcher(t_inspector *x)
{
    return object_classname(objectlist_getfirst(x->inspectees)) == _sym_jpatcher;
}

void textselected(t_inspector *x, long flag, long *answer)
{
    // Without a data view the answer is 0.
    long r = x->dv ? jdataview_iscelltextselected(x->dv, (char)flag) : 0;
    if (answer)
        *answer = r;
}

}  // namespace

// Read once, in jinspector_makedataview, so inspectors already open keep the header they have.
void jinspector_setshowheader(bool shown) { g_showheader = shown; }

// The preference "inspector_showattrs": whether new inspectors show the
// "Attribute" column.
static char g_showattrs = 0;

void jinspector_setshowattrs(long shown) { g_showattrs = shown ? 1 : 0; }

long jinspector_getshowattrs(void) { return g_showattrs; }

void jinspector_definepreferences(void)
{
    // The preference is bound to the address of g_showattrs, so that variable has to keep static
    // storage and its char type.
    preferences_defineoption("inspector_showattrs", "Show Attribute Names in Inspector",
                             "Inspector", &g_showattrs, nullptr, 0);
    inspectorcontroller_definepreferences();
}

// Builds the view with x as its client and adds the three columns. The widths, insets, row height
// and row colours are read from x here, so they must be filled in before the call; the font falls
// back to size 10 and the rows to height 24.
void jinspector_makedataview(t_inspector *x)
{
    t_jdataview *dv = x->dv = jdataview_new();
    jdataview_setclient(dv, (object *)x);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 0);
    jdataview_setheight(dv, (long)(x->rowheight > 0 ? x->rowheight : 24));
    if (symbol *font = object_attr_getsym(x, _sym_fontname))
        jdataview_setfontname(dv, font);
    double size = object_attr_getfloat(x, _sym_fontsize);
    jdataview_setfontsize(dv, size > 0 ? size : 10.);
    // A look that names no such colour answers a clear one, which would
    // let the list's white through under the row's light names.
    if (jcolor_getjrgba(S("inspector_selectedrow"), &x->selection) != 0 || x->selection.alpha <= 0.)
        x->selection = {0.33, 0.45, 0.6, 1.};
    jdataview_setselectcolor(dv, &x->selection);
    jdataview_setdragenabled(dv, 1);
    jdataview_setcolumnheadercluemsg(dv, _sym_columnheaderclue);
    // A height of 0 is what hides the header.
    jdataview_setcolumnheaderheight(dv, g_showheader ? 24 : 0);
    jdataview_setrowinset(dv, x->top_inset, x->bottom_inset);
    jdataview_setpaintcellseparator(dv, 0);
    jdataview_setrowcolor1(dv, &x->even);
    jdataview_setrowcolor2(dv, &x->odd);
    t_jrgba white = {1, 1, 1, 1};
    jdataview_setsectionheadertextcolor(dv, &white);
    jdataview_setdrawgrid(dv, 0);
    jdataview_setautosizerightcolumn(dv, 1);
    if (object *first = objectlist_getfirst(x->inspectees))
        jdataview_setstyleobject(dv, first);
    // The order of the entries is the order in which the columns are added. The widths are held as
    // pointers into x and read in the loop below.
    struct Col {
        const char *name, *label;
        double *width, *minw, *maxw;
    } cols[] = {
        {"attrname", "Attribute", &x->attrname_width, &x->attrname_minwidth, &x->attrname_maxwidth},
        {"name", "Setting", &x->name_width, &x->name_minwidth, &x->name_maxwidth},
        {"value", "Value", &x->value_width, &x->value_minwidth, &x->value_maxwidth},
    };
    for (const Col &c : cols) {
        // Columns start out hidden, and nothing in this function shows them. One that cannot be
        // made is skipped and the others are still set up.
        t_jcolumn *col = jdataview_addcolumn_hidden(dv, S(c.name), nullptr);
        if (!col)
            continue;
        jcolumn_setlabel(col, gensym_tr(c.label));
        jcolumn_setminwidth(col, (long)*c.minw);
        jcolumn_setmaxwidth(col, (long)*c.maxw);
        jcolumn_setwidth(col, (long)*c.width);
        // These message names are looked up on the client, so each must match an entry in
        // jinspector_cells_addmethods.
        jcolumn_setcellcluemsg(col, _sym_cell_clue);
        jcolumn_setcelltextcolormsg(col, _sym_name_textcolor);
        // Columns are told apart by their first letter: 'v' is the value, 'n' the setting name,
        // and 'a' falls through both tests. A new column starting with 'v' or 'n' would be set up
        // as one of these.
        if (c.name[0] == 'v') {
            jcolumn_setrowcomponentmsg(col, _sym_value_rowcomponent);
            // The three messages run in the order begin, set, end, and the begin and end pair is
            // what brackets the undo step. The naming columns below pass null for both.
            jcolumn_setvaluemsg(col, S("value_setvalue"), S("value_beginchange"),
                                _sym_value_endchange);
            jdataview_setreturnkeycolumn(dv, col);
            continue;
        }
        jcolumn_sethideable(col, 1);
        jcolumn_setrowcomponentmsg(col, _sym_name_rowcomponent);
        jcolumn_setvaluemsg(col, _sym_name_setvalue, nullptr, nullptr);
        jcolumn_setcelltextstylemsg(col, _sym_name_textstyle);
        jcolumn_setindentspacing(col, 20.0);
        jcolumn_setcustomsort(col, S("name_sort"));
        if (c.name[0] == 'n') {
            jdataview_setsearchcolumn(dv, col);
            jcolumn_setinfobutton(col, 1);
        }
    }
}

// Answers whether a belongs before b, not a three-way result. Explicit order numbers decide first,
// and names only break ties or sort rows without one.
long attreditor_sort(t_attreditor *a, t_attreditor *b)
{
    // An object without the attribute counts as order 0, the same as an attribute that declares
    // none.
    long oa = object_attr_get(first_of(a), a->name)
                  ? (long)object_attr_attr_getlong(first_of(a), a->name, _sym_order)
                  : 0;
    long ob = object_attr_get(first_of(b), b->name)
                  ? (long)object_attr_attr_getlong(first_of(b), b->name, _sym_order)
                  : 0;
    long cmp = 0;
    if (oa || ob) {
        // Positive orders first, ascending; then none; then negative ones,
        // -1 before -2.
        auto rank = [](long o) { return o > 0 ? 0 : o == 0 ? 1 : 2; };
        // Orders 2, 0, -1, 1, -2 come out as 1, 2, 0, -1, -2. Within the negative group the larger
        // number goes first, hence the reversed comparison.
        if (rank(oa) != rank(ob))
            cmp = rank(oa) < rank(ob) ? -1 : 1;
        else if (oa != ob)
            cmp = (oa > 0 ? oa < ob : oa > ob) ? -1 : 1;
    }
    if (cmp == 0) {
        bool byname = g_sortrecord && g_sortrecord->p_col &&
                      jcolumn_getname(g_sortrecord->p_col) == _sym_attribute;
        const char *na = byname ? a->name->name : object_attr_getlabel(first_of(a), a->name)->name;
        const char *nb = byname ? b->name->name : object_attr_getlabel(first_of(b), b->name)->name;
        // A byte comparison, so capitals sort before small letters: "Zoom" precedes "alpha".
        cmp = std::strcmp(na, nb);
    }
    // Sorting backwards turns the whole order round, the explicit order numbers included, so
    // negative orders then come first.
    bool fwd = !g_sortrecord || g_sortrecord->p_fwd;
    return fwd ? cmp <= 0 : cmp > 0;
}

// Opens an edit: keeps the old value for a later revert and begins one transaction on the
// controller concerned. jinspector_value_endchange picks the controller by the same tests, so the
// two must be changed together.
void jinspector_value_beginchange(t_inspector *x, symbol *, t_attreditor *r)
{
    x->inchange = 1;
    // Kept just once, so after several edits r->revert still holds the value from before the
    // first. A selection of several objects may hold different values, and no single one could
    // restore them all, so nothing is kept.
    if (!r->revert && objectlist_count(r->list) == 1) {
        long count = 0;
        atom *atoms = nullptr;
        object_attr_getvalueof(first_of(r), r->name, &count, &atoms);
        // The row takes over the atom array instead of copying it, which is why it is freed here
        // only when it holds no values.
        r->revert = count > 0 ? atoms : nullptr;
        r->revert_count = count > 0 ? count : 0;
        if (count <= 0 && atoms)
            sysmem_freeptr(atoms);
    }
    // Boxes use the controller of the patcher that contains them, an inspected patcher uses its
    // own, and for any other object no transaction is opened.
    if (x->boxtarget) {
        if (object *p = first_patcher(x))
            jpatchercontroller_begintransaction(jpatcher_get_controller(p), str_tr("attrchange"));
    } else if (first_is_patcher(x)) {
        jpatchercontroller_begintransaction(
            jpatcher_get_controller(objectlist_getfirst(x->inspectees)),
            str_tr("patcherattrchange"));
    }
}

void jinspector_value_setvalue(t_inspector *x, symbol *col, t_attreditor *r, long count,
                               atom *atoms)
{
    long kind = 0, options = 0;
    symbol *optsym = nullptr;
    // Called for its effect on the row: it brings r->filekind up to date with the attribute's
    // present editor type before the value is stored.
    value_rowcomponent(x, col, r, &kind, &options, &optsym);
    if (x->boxtarget) {
        object *p = first_patcher(x);
        // The change is made inside a user interface event context tied to the top patcher, and
        // the matching end has to follow on every path.
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_NONE, 0,
                           p ? jpatcher_get_toppatcher(p) : nullptr);
        // Receives the same controller on which beginchange opened its transaction, or null when
        // the first box has no patcher.
        objectlist_setattr(r->list, r->name, p ? jpatcher_get_controller(p) : nullptr, count,
                           atoms);
        eventcontext_end();
    } else {
        // Targets other than boxes are set directly, and the listener, if there is one, is told
        // the attribute's name after the value has changed.
        objectlist_attr_setvalueof(r->list, r->name, count, atoms);
        if (x->change_listener)
            object_method(x->change_listener, _sym_inspectorchange, r->name);
    }
}

void jinspector_value_endchange(t_inspector *x, symbol *, t_attreditor *)
{
    // An end without a begin is ignored; otherwise it would close a transaction this inspector
    // never opened.
    if (!x->inchange)
        return;
    if (x->boxtarget) {
        object *p = first_patcher(x);
        object *ctl = p ? jpatcher_get_controller(p) : nullptr;
        // Has to be asked before the transaction is ended, because afterwards it is no longer the
        // top one. A missing controller counts as empty, so no redraw follows.
        bool empty = !ctl || jpatchercontroller_toptransactionisempty(ctl);
        if (ctl)
            jpatchercontroller_endtransaction(ctl);
        // The inspector may have been rebuilt during the change: then this
        // box is no longer the controller's and must not touch its objects.
        if (x->controller &&
            (object *)object_method(x->controller, S("getinspector")) != (object *)x)
            return;
        // An edit that recorded nothing leaves the boxes undrawn.
        if (!empty)
            objectlist_redraw(x->inspectees);
    } else if (first_is_patcher(x)) {
        jpatchercontroller_endtransaction(
            jpatcher_get_controller(objectlist_getfirst(x->inspectees)));
    }
    x->inchange = 0;
}

// Registers the handlers under the names by which the data view and its columns call them. The
// entries carry no argument types and as_method casts the function, so the compiler does not check
// a handler's parameters against what the sender passes; keep the two in step by hand.
void jinspector_cells_addmethods(kivclass *c)
{
    const class_methodentry messages[] = {
        {"getcelltext", as_method(getcelltext), ATOM_CANT},
        {"getcelltextlength", as_method(getcelltextlength), ATOM_CANT},
        {"getcellvalue", as_method(getcellvalue), ATOM_CANT},
        {"getcellmenu", as_method(getcellmenu), ATOM_CANT},
        {"getcellunits", as_method(getcellunits), ATOM_CANT},
        {"getcellunitsyms", as_method(getcellunitsyms), ATOM_CANT},
        {"setcellunits", as_method(setcellunits), ATOM_CANT},
        {"getcelldescription", as_method(getcelldescription), ATOM_CANT},
        {"getcellcolor", as_method(getcellcolor), ATOM_CANT},
        {"getcellfilterval", as_method(getcellfilterval), ATOM_CANT},
        {"getcellindentlevel", as_method(getcellindentlevel), ATOM_CANT},
        {"getrowobject", as_method(getrowobject), ATOM_CANT},
        {"selected", as_method(selected), ATOM_CANT},
        {"doubleclick", as_method(doubleclick), ATOM_CANT},
        {"sortdata", as_method(sortdata), ATOM_CANT},
        {"name_sort", as_method(name_sort), ATOM_CANT},
        {"columnheaderclue", as_method(columnheaderclue), ATOM_CANT},
        {"cell_clue", as_method(cell_clue), ATOM_CANT},
        {"name_rowcomponent", as_method(name_rowcomponent), ATOM_CANT},
        {"value_rowcomponent", as_method(value_rowcomponent), ATOM_CANT},
        {"name_textcolor", as_method(name_textcolor), ATOM_CANT},
        {"name_textstyle", as_method(name_textstyle), ATOM_CANT},
        {"value_beginchange", as_method(jinspector_value_beginchange), ATOM_CANT},
        {"value_setvalue", as_method(jinspector_value_setvalue), ATOM_CANT},
        {"value_endchange", as_method(jinspector_value_endchange), ATOM_CANT},
        {"textselected", as_method(textselected), ATOM_CANT},
    };
    class_addmethods(c, messages);
}
