// The "param_hub_windata" box: the table of the "Parameter Objects" window.
// Its data view's rows are the hub's parameter objects themselves; each
// column is one parameter attribute, read through the attribute and written
// back through the owner patcher's edit controller as one undoable
// "setparameterattr" step. The columns, menu labels and edit conversions are
// tables below. The box hears the hub's "param_add", "param_remove" and
// "param_modify". Main thread.

#include "parameter/paramwindow.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atomarray.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/linklist.h"
#include "kiv/obex.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/parameter.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

namespace {

// The data view calls back into this struct by message name, and the box header comes first so
// that one pointer serves as object, box and client. dv is made in windata_new and lives as long
// as the box. hub is null whenever the box is detached, so code that reads it checks it first.
struct t_param_hub_windata {
    t_jbox box;
    t_jdataview *dv;
    t_jrgba brgba;
    t_jrgba frgba;
    // Read once, when make_dataview sets the view's row height; writing it later does not reach
    // the view.
    double rowheight;
    t_param_hub *hub;            // heard, not owned
    t_jtextlayout *tool_layout;  // made on the first paint, kept
    // Copied from the view's sort settings in windata_sortdata, because the comparison function
    // receives two rows and no direction.
    char order_fwd;              // direction of the last sort by order
};

// Set as the last step of param_hub_windata_initclass. A non-null value also tells that function
// the class already exists, and windata_new allocates from it.
kivclass *g_class = nullptr;

// ---- Tables ----

enum Editor {
    // The values are the data view's own component constants, so column_rowcomponent can hand
    // def.editor on without a translation.
    ED_CHECK = JCOLUMN_COMPONENT_CHECKBOX,
    ED_TEXT = JCOLUMN_COMPONENT_TEXTEDITOR,
    ED_MENU = JCOLUMN_COMPONENT_MENU
};

// Width 0 leaves the data view's default; fixed columns keep their width;
// maxwidth 0 leaves the default maximum and -1 sets none.
struct ColumnDef {
    // Serves as the column's name in the view and, except for "tool", as the name of the parameter
    // attribute the cell reads and writes. Renaming one means renaming the other.
    const char *name;
    const char *label;
    long width;
    bool fixed;
    long maxwidth;
    Editor editor;
    // numeric also picks the filler in windata_getcellvalue: a cell without a value answers 0 in a
    // numeric column and the word "empty" elsewhere. textcolor decides whether the view asks
    // windata_getcelltextcolor about the column.
    bool numeric, sortable, hideable, hidden, textcolor;
    // One of the PWC_ kinds; it tells param_window_convert how edited atoms become the attribute's
    // atoms.
    long conversion;
};

// The window's columns in order; every column but "tool" is named
// "parameter_" + its short name, and its messages are the short name +
// "_rowcomponent" and "_setvalue".
const ColumnDef kColumns[] = {
    {"tool", "", 21, true, 0, ED_MENU, false, false, false, false, false, PWC_LONG},
    {"parameter_order", "#", 30, false, 0, ED_TEXT, true, true, true, false, true, PWC_LONG},
    {"parameter_mapping_index", "Map#", 40, false, 0, ED_TEXT, true, true, true, false, false,
     PWC_LONG},
    {"parameter_linknames", "L", 20, true, 0, ED_CHECK, true, true, true, false, false, PWC_LONG},
    {"parameter_longname", "Name", 100, false, 200, ED_TEXT, false, true, false, false, true,
     PWC_ATOMS},
    {"parameter_scriptname", "Scripting Name", 100, false, 0, ED_TEXT, false, true, true, true,
     true, PWC_ATOMS},
    {"parameter_shortname", "Short Name", 80, false, 0, ED_TEXT, false, true, true, false, true,
     PWC_ATOMS},
    {"parameter_type", "Type", 50, false, 0, ED_MENU, false, true, true, false, true, PWC_TYPE},
    {"parameter_range", "Range", 60, false, 0, ED_TEXT, false, true, true, false, true, PWC_ATOMS},
    {"parameter_modmode", "Mod Mode", 80, false, 0, ED_MENU, false, true, true, false, true,
     PWC_MODMODE},
    {"parameter_modrange", "Mod Range", 80, false, 0, ED_TEXT, false, true, true, false, true,
     PWC_ATOMS},
    {"parameter_invisible", "Visibility", 70, false, 0, ED_MENU, false, true, true, false, true,
     PWC_VISIBILITY},
    {"parameter_unitstyle", "Unit Style", 70, false, 0, ED_MENU, false, true, true, false, true,
     PWC_UNITSTYLE},
    {"parameter_units", "Custom Units", 70, false, 0, ED_TEXT, false, true, true, true, true,
     PWC_SYMBOL},
    {"parameter_exponent", "Exponent", 60, false, 0, ED_TEXT, false, true, true, false, true,
     PWC_FLOAT},
    {"parameter_steps", "Steps", 0, false, 0, ED_TEXT, true, true, true, false, true, PWC_LONG},
    {"parameter_speedlim", "Speedlim", 0, false, 0, ED_TEXT, true, true, true, false, true,
     PWC_FLOAT},
    {"parameter_defer", "D", 20, true, 0, ED_CHECK, true, true, true, false, false, PWC_LONG},
    {"parameter_initial_enable", "I", 20, true, 0, ED_CHECK, true, true, true, false, false,
     PWC_LONG},
    {"parameter_initial", "Initial Value", 80, false, 0, ED_TEXT, true, true, true, false, true,
     PWC_ATOMS},
    {"parameter_lval", "Lin Value", 70, false, 0, ED_TEXT, true, true, true, true, true, PWC_FLOAT},
    {"parameter_mval", "Value", 100, false, -1, ED_TEXT, true, true, true, false, true, PWC_ATOMS},
};
// Drives the compile-time list in param_hub_windata_initclass, so a new table row gets its message
// handlers without further code.
constexpr size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

// Menu labels by value.
const char *const kTypeLabels[] = {"Float", "Int (0-255)", "Enum", "Blob", "File"};
// The position in the array is the stored unit style, so entries cannot be reordered or inserted
// without changing what existing values display.
const char *const kUnitStyleLabels[] = {"Integer",
                                        "Floating-point",
                                        "Milliseconds",
                                        "Frequency (Hertz)",
                                        "Loudness (Decibels)",
                                        "Percent",
                                        "Stereo Pan",
                                        "Semitones",
                                        "Midi Note Names",
                                        "Custom",
                                        "Native (Type-based)"};
const char *const kModModeLabels[] = {"None", "Unipolar", "Bipolar", "Additive", "Absolute"};
const char *const kVisibilityLabels[] = {"Automated and Stored", "Stored Only", "Hidden"};

// Joins a label array to its length and to the value used when a text matches nothing. Labels are
// kept untranslated and go through gensym_tr at each use, in both directions.
struct LabelSet {
    const char *const *labels;
    long count;
    long fallback;  // the value of a label not in the set
};
// The counts here are written by hand and must equal the array lengths: too large reads past the
// array, too small hides the last labels.
const LabelSet kTypeSet = {kTypeLabels, 5, 0};
// An unknown label becomes the native style rather than 0, which would mean "Integer".
const LabelSet kUnitStyleSet = {kUnitStyleLabels, 11, PARAM_UNIT_NATIVE};
const LabelSet kModModeSet = {kModModeLabels, 5, 0};
const LabelSet kVisibilitySet = {kVisibilityLabels, 3, 0};

// Null means the column shows its attribute as plain atoms. The "tool" column also gets null: it
// has a menu, but the menu holds commands, not values.
const LabelSet *label_set(symbol *col)
{
    if (col == S("parameter_type"))
        return &kTypeSet;
    if (col == S("parameter_unitstyle"))
        return &kUnitStyleSet;
    if (col == S("parameter_modmode"))
        return &kModModeSet;
    if (col == S("parameter_invisible"))
        return &kVisibilitySet;
    return nullptr;
}

// A value outside the set gives the empty symbol instead of reading past the array; for the type
// set that is anything below 0 or above 4.
symbol *label_of(const LabelSet &set, long v)
{
    return v >= 0 && v < set.count ? gensym_tr(set.labels[v]) : _sym_nothing;
}

// The inverse of label_of. It compares translated symbols, so the text must be exactly what the
// menu offered: the label for "Percent" gives 5. A number atom is not taken as an index; like a
// missing atom, it gives the fallback.
long value_of_label(const LabelSet &set, const atom *a)
{
    if (!a || atom_gettype(a) != ATOM_SYM)
        return set.fallback;
    for (long i = 0; i < set.count; i++)
        if (atom_getsym(a) == gensym_tr(set.labels[i]))
            return i;
    return set.fallback;
}

// Finds the table row of a column by symbol identity. A null or unknown name gives null, which
// windata_getcellvalue treats as nothing to answer.
const ColumnDef *column_def(symbol *col)
{
    for (const ColumnDef &c : kColumns)
        if (col && S(c.name) == col)
            return &c;
    return nullptr;
}

// The columns a Blob and a File show; the rest of their cells stay empty.
const char *const kBlobColumns[] = {
    "parameter_shortname", "parameter_longname",  "parameter_order",          "parameter_linknames",
    "parameter_mval",      "parameter_invisible", "parameter_initial_enable", "parameter_initial"};
// Shorter than the Blob list: a File has neither a short name cell nor a visibility cell.
const char *const kFileColumns[] = {"parameter_longname",       "parameter_order",
                                    "parameter_linknames",      "parameter_mval",
                                    "parameter_initial_enable", "parameter_initial"};

// Decides whether a cell has content for this parameter's type. It feeds the text, the value, the
// grey colour and the editability, so those four agree on which cells of a Blob or File are blank.
bool shown_for(const t_param_object *p, symbol *col)
{
    if (col == S("parameter_type"))
        return true;
    if (p->type == PARAM_TYPE_BLOB) {
        // A Blob without an owner shows its type and nothing else.
        if (!p->owner)
            return false;
        for (const char *n : kBlobColumns)
            if (S(n) == col)
                return true;
        return false;
    }
    if (p->type == PARAM_TYPE_FILE) {
        for (const char *n : kFileColumns)
            if (S(n) == col)
                return true;
        return false;
    }
    return true;
}

// ---- Rows ----

t_param_object *row_param(void *row)
{
    // The gate between the view's untyped row pointers and parameter objects: null, a wrong magic
    // or another class all give null, and the callers then do nothing. The check reads the
    // object's header, so the pointer must still refer to live memory.
    auto *o = (object *)row;
    return o && o->magic == OBJECT_MAGIC && object_classname(o) == S("param_object")
               ? (t_param_object *)o
               : nullptr;
}

// A level rather than a flag: 0 locks the type, anything else allows changing it, and a value
// above 1 also offers "Blob" in the type menu.
long type_enable(t_param_object *p)
{
    return (long)object_attr_getlong(p, S("parameter_type_enable"));
}

long initial_editable(t_param_object *p)
{
    // Without the owner side's answer the initial value counts as editable.
    t_attr *a = (t_attr *)object_attr_get(p, S("parameter_initial_editable"));
    // The attribute's presence is tested first because a plain read could not tell "missing" from
    // 0.
    return a ? (long)object_attr_getlong(p, S("parameter_initial_editable")) : 1;
}

// True when the hub's owner sits in a device of one of two classes. Without hub, owner or device
// the class symbol stays null and matches neither name. It decides whether the "Map#" column is
// visible and its cells are enabled.
bool in_tarsk_device(t_param_hub *hub)
{
    object *device = nullptr;
    if (hub && hub->owner)
        object_parameter_getplugdevice(hub->owner, &device);
    symbol *cls = device ? object_classname(device) : nullptr;
    return cls == S("kitf_device") || cls == S("tarskowner");
}

void enable_cell(t_param_hub_windata *x, const char *col, void *row, bool on)
{
    jdataview_enablecell(x->dv, S(col), row, on ? 1 : 0);
}

// Sets which cells of one row accept input, from the parameter's present state; it has to run
// again whenever type, readonly, unit style, modulation mode or visibility changes. The callers
// pass editing as type < 3, so for a Blob (3) or File (4) e is false and the cells that depend on
// it are off. Name and order cells are not touched here.
void enable_cells(t_param_hub_windata *x, t_param_object *p, bool editing)
{
    const bool r = p->readonly != 0;
    const long t = p->type;
    const bool e = editing && !r;
    // Follows type_enable alone; readonly is not consulted for this cell.
    enable_cell(x, "parameter_type", p, type_enable(p) != 0);
    enable_cell(x, "parameter_initial_enable", p, !r && t < 4);
    // The initial value opens up once its enable box is ticked, and it uses !r rather than e, so a
    // Blob can have one too.
    enable_cell(x, "parameter_initial", p, !r && p->initial_enable && initial_editable(p) && t < 4);
    enable_cell(x, "parameter_range", p, e && t < 3);
    for (const char *col :
         {"parameter_unitstyle", "parameter_exponent", "parameter_steps", "parameter_modmode"})
        enable_cell(x, col, p, e && t < 2);
    // Depends on a second cell: custom units are enabled while the unit style is "Custom". The
    // modulation range below depends on the "Absolute" mode in the same way.
    enable_cell(x, "parameter_units", p, e && p->unitstyle == PARAM_UNIT_CUSTOM);
    enable_cell(x, "parameter_modrange", p, e && t < 2 && p->modmode == PARAM_MOD_ABSOLUTE);
    enable_cell(x, "parameter_mval", p, e && t < 4);
    enable_cell(x, "parameter_lval", p, e && t < 4);
    enable_cell(x, "parameter_speedlim", p, e && t < 3);
    enable_cell(x, "parameter_defer", p, e && t < 3);
    // Depends on the device and on the parameter being automated, not on its type or readonly
    // state.
    enable_cell(x, "parameter_mapping_index", p,
                in_tarsk_device(x->hub) && p->invisible == PARAM_VISIBLE_AUTOMATED);
}

// Adds one row for a parameter that arrives after the box was attached. A bogus parameter gets a
// row that is disabled as a whole, and its cells are left alone until param_modified finds the
// mark gone.
void add_row(t_param_hub_windata *x, t_param_object *p)
{
    jdataview_addrow(x->dv, p);
    jdataview_enablerow(x->dv, p, p->bogus == 0);
    if (p->bogus == 0)
        enable_cells(x, p, p->type < 3);
}

// ---- Cell texts and values ----

void copy_text(char *dest, long size, const char *src)
{
    if (!dest || size < 1)
        return;
    // Cuts the text to size - 1 characters and always ends it with a zero; a null source gives an
    // empty text.
    std::snprintf(dest, (size_t)size, "%s", src ? src : "");
}

std::string atoms_text(long n, atom *av)
{
    if (n < 1 || !av)
        return "";
    char *t = nullptr;
    long size = 0;
    // atom_gettext allocates the text because t and size start empty. It is copied into the string
    // and freed here, so the caller has nothing to release.
    atom_gettext(n, av, &size, &t, 0);
    std::string s = t ? t : "";
    sysmem_freeptr(t);
    return s;
}

// A dictionary value shows its entry count; a "pattrstorage" owner counts
// the slots of the storage it keeps.
std::string dictionary_text(t_param_object *p, t_dictionary *d)
{
    // Stays 0 when the storage or its slots are missing, so such a value reads as "0 entries"
    // rather than failing.
    long count = 0;
    if (p->owner && object_classname(p->owner) == _sym_pattrstorage) {
        object *storage = nullptr, *slots = nullptr;
        if (dictionary_getdictionary(d, _sym_pattrstorage, &storage) == 0 && storage &&
            dictionary_getdictionary((t_dictionary *)storage, _sym_slots, &slots) == 0 && slots)
            count = dictionary_getentrycount((t_dictionary *)slots);
    } else {
        count = dictionary_getentrycount(d);
    }
    if (count == 1)
        return gensym_tr("1 entry")->name;
    char buf[64];
    // The translated text is used as the format, so each translation has to keep exactly one %ld.
    std::snprintf(buf, sizeof buf, gensym_tr("%ld entries")->name, count);
    return buf;
}

// Owns the atom array that reading an attribute allocates and frees it at the end of the scope,
// whichever return is taken. Copying is deleted because two copies would free the same array. n
// stays 0 when the read yields nothing, so check it before using av.
struct Value {
    long n = 0;
    atom *av = nullptr;
    Value(t_param_object *p, symbol *attr) { object_attr_getvalueof(p, attr, &n, &av); }
    ~Value() { sysmem_freeptr(av); }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
    // Looks at the first atom and gives its dictionary, or null for anything else. The pointer is
    // borrowed: the destructor frees the atom array, not the dictionary.
    t_dictionary *dictionary() const
    {
        return n > 0 && atom_gettype(av) == ATOM_OBJ && atom_getobj(av) &&
                       object_classname(atom_getobj(av)) == _sym_dictionary
                   ? (t_dictionary *)atom_getobj(av)
                   : nullptr;
    }
};

// The text of a cell, shared by the text and value callbacks. Number types show a label or their
// atoms. A Blob or File may also have cells that do not apply, which are blank, and cells that
// apply but hold nothing, which read "empty".
std::string cell_text(t_param_object *p, symbol *col)
{
    if (col == _sym_tool)
        return "";
    if (p->type >= PARAM_TYPE_BLOB) {
        // Answered before shown_for and before any attribute is read, since the type itself is in
        // the object.
        if (col == S("parameter_type"))
            return label_of(kTypeSet, p->type)->name;
        if (!shown_for(p, col))
            return "";
        Value v(p, col);
        // Tested before the atoms are turned into text, so a dictionary appears as its entry count
        // and not as an object atom.
        if (t_dictionary *d = v.dictionary())
            return dictionary_text(p, d);
        if (v.n < 1)
            return gensym_tr("empty")->name;
        // Within this branch this serves a Blob's visibility; the other labelled columns have been
        // answered or left blank by now.
        if (const LabelSet *set = label_set(col))
            return label_of(*set, (long)atom_getlong(v.av))->name;
        return atoms_text(v.n, v.av);
    }
    if (const LabelSet *set = label_set(col))
        return label_of(*set, (long)object_attr_getlong(p, col))->name;
    Value v(p, col);
    return atoms_text(v.n, v.av);
}

void windata_getcelltext(t_param_hub_windata *, symbol *col, void *row, char *text, long maxlen)
{
    t_param_object *p = row_param(row);
    copy_text(text, maxlen, p ? cell_text(p, col).c_str() : "");
}

void windata_getcellvalue(t_param_hub_windata *, symbol *col, void *row, long *argc, atom *argv)
{
    t_param_object *p = row_param(row);
    if (!argc)
        return;
    // argc carries the capacity in and the count out. It is cleared at once so that each early
    // return reports no atoms.
    long capacity = *argc;
    *argc = 0;
    const ColumnDef *def = column_def(col);
    if (!p || !argv || capacity < 1 || !def)
        return;
    long n = 0;
    const bool blobby = p->type >= PARAM_TYPE_BLOB;
    // Labelled columns answer with the translated label as one symbol, for example "Percent" for
    // unit style 5. For a Blob or File this applies to the type alone; a Blob's visibility goes
    // through the next branch and answers its number.
    if (label_set(col) && (!blobby || col == S("parameter_type"))) {
        atom_setsym(argv, gensym(cell_text(p, col).c_str()));
        n = 1;
    } else if (!blobby || shown_for(p, col)) {
        Value v(p, col);
        if (t_dictionary *d = v.dictionary()) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%lld entries", (long long)dictionary_getentrycount(d));
            atom_setsym(argv, gensym(buf));
            n = 1;
        } else {
            // Copies what fits; atoms beyond the caller's capacity are dropped.
            for (; n < v.n && n < capacity; n++)
                argv[n] = v.av[n];
        }
    }
    // A known column of a valid row answers at least one atom. For a Blob, "Steps" gives 0 because
    // it is numeric, and "Range" gives the word "empty".
    if (n == 0) {
        if (def->numeric)
            atom_setlong(argv, 0);
        else
            atom_setsym(argv, gensym_tr("empty"));
        n = 1;
    }
    *argc = n;
}

// ---- Menus ----

struct MenuItem {
    symbol *label;
    bool enabled;
};

// Fills parallel lists: labels into argv, one enabled flag per label, and the index of the ticked
// item. The flag array is allocated here and not freed here; it passes to the caller. With no
// menu, *argc is 0 and *enabled is null.
void windata_getcellmenu(t_param_hub_windata *, symbol *col, void *row, long *argc, atom *argv,
                         char **enabled, long *current)
{
    t_param_object *p = row_param(row);
    long capacity = argc ? *argc : 0;
    if (argc)
        *argc = 0;
    if (enabled)
        *enabled = nullptr;
    if (!p || !argc || !argv)
        return;
    // add does not check for room, so this size must cover the longest menu. That is the unit
    // styles with 11 items.
    MenuItem items[16];
    long n = 0;
    long ticked = -1;
    auto add = [&](symbol *label, bool on) { items[n++] = {label, on}; };
    if (col == S("parameter_unitstyle")) {
        for (long i = 0; i < kUnitStyleSet.count; i++)
            add(gensym_tr(kUnitStyleLabels[i]), true);
        ticked = p->unitstyle;
    } else if (col == S("parameter_type")) {
        // A locked type offers no menu at all instead of one with every item disabled.
        const long te = type_enable(p);
        if (!te)
            return;
        for (long i = 0; i < 3; i++)
            add(gensym_tr(kTypeLabels[i]), true);
        // "Blob" needs the higher enable level. "File" is listed so that a File's value can be
        // ticked, but it cannot be chosen. The items keep the order of kTypeLabels, so the type is
        // also the index of the tick.
        add(gensym_tr("Blob"), te > 1);
        add(gensym_tr("File"), false);
        ticked = p->type;
    } else if (col == S("parameter_modmode")) {
        // "None" and "Absolute" are open to each type; the three modes between them need a Float
        // parameter.
        for (long i = 0; i < kModModeSet.count; i++)
            add(gensym_tr(kModModeLabels[i]),
                i == PARAM_MOD_NONE || i == PARAM_MOD_ABSOLUTE || p->type == PARAM_TYPE_FLOAT);
        ticked = (long)object_attr_getlong(p, col);
    } else if (col == S("parameter_invisible")) {
        // The first choice, automation, is disabled for a Blob or File.
        for (long i = 0; i < kVisibilitySet.count; i++)
            add(gensym_tr(kVisibilityLabels[i]), i != 0 || p->type < 3);
        ticked = (long)object_attr_getlong(p, col);
    } else if (col == _sym_tool) {
        // The positions in this menu are the numbers windata_tool_setvalue switches on: 0 reveals,
        // 1 is the separator, 2 sets the initial value, 3 updates it. Adding or moving an item
        // means changing both places.
        add(gensym_tr("Reveal in Patcher"), true);
        add(_sym_dash, false);
        add(gensym_tr("Set to Initial Value"),
            p->initial_value && atomarray_getsize(p->initial_value) > 0);
        add(gensym_tr("Update Initial Value"), !p->readonly);
    } else {
        return;
    }
    if (n > capacity)
        n = capacity;
    // At least one byte is requested, so the size passed on is never zero, even for an empty menu.
    char *flags = enabled ? (char *)sysmem_newptr(n > 0 ? n : 1) : nullptr;
    for (long i = 0; i < n; i++) {
        atom_setsym(argv + i, items[i].label);
        if (flags)
            flags[i] = items[i].enabled ? 1 : 0;
    }
    if (enabled)
        *enabled = flags;
    // A ticked index outside the items delivered becomes -1, meaning no tick. With room for 8
    // items, unit style 10 is cut off and answers -1.
    if (current)
        *current = ticked >= 0 && ticked < n ? ticked : -1;
    *argc = n;
}

// ---- Colours and editability ----

bool always_editable(symbol *col)
{
    // These cells ignore readonly and type: windata_getcelleditable says yes to them before it
    // looks at either, and the colour callback does not grey them.
    return col == S("parameter_longname") || col == S("parameter_shortname") ||
           col == S("parameter_order");
}

void windata_getcelltextcolor(t_param_hub_windata *, symbol *col, void *row, t_jrgba *c)
{
    t_param_object *p = row_param(row);
    if (!p || !c)
        return;
    static const t_jrgba kLinked = {0.2, 0.2, 0.5, 1};
    static const t_jrgba kGrey = {0.5, 0.5, 0.5, 1};
    // The window is white: its text is black where nothing greys it.
    static const t_jrgba kText = {0, 0, 0, 1};
    *c = kText;
    // Comes before the always_editable test, which would otherwise return with plain black for the
    // name of a linked parameter.
    if (col == S("parameter_longname") && p->linknames) {
        *c = kLinked;
        return;
    }
    if (always_editable(col))
        return;
    // Grey marks what cannot be edited here: a readonly parameter, a locked type, or a cell that
    // does not apply to a Blob or File.
    if (p->readonly || (col == S("parameter_type") && !type_enable(p)) ||
        (p->type >= PARAM_TYPE_BLOB && !shown_for(p, col)))
        *c = kGrey;
}

// The tests run from general to special and the first match decides: names and order, then
// readonly, then the type lock, then the number types, which allow the rest. What remains is Blob
// and File, where a cell must be one that type shows.
long windata_getcelleditable(t_param_hub_windata *, symbol *col, void *row)
{
    t_param_object *p = row_param(row);
    if (!p)
        return 0;
    if (always_editable(col))
        return 1;
    if (p->readonly)
        return 0;
    if (col == S("parameter_type"))
        return type_enable(p) ? 1 : 0;
    if (p->type < PARAM_TYPE_BLOB)
        return 1;
    if (col == S("parameter_invisible"))
        return p->type == PARAM_TYPE_BLOB ? 1 : 0;
    return shown_for(p, col) ? 1 : 0;
}

// ---- Edits ----

// Every cell edit is one undoable step of the owner patcher's controller.
void send_edit(t_param_object *p, symbol *attr, long n, atom *av)
{
    // The patcher is looked up from the parameter's owner. If owner, patcher or controller is
    // missing, the edit is dropped without a message.
    object *patcher = nullptr;
    if (!p || !p->owner || object_obex_lookup(p->owner, _sym_pound_P, &patcher) != 0 || !patcher)
        return;
    object *controller = jpatcher_get_controller(patcher);
    if (!controller)
        return;
    // The parameter is named by its long name, not by pointer: the controller looks it up again in
    // the hub through the parameter_find_byname hook. An edit of the long name itself therefore
    // still passes the old name here.
    jpatchercontroller_setparameterattr(controller, p->longname, attr, n, av);
}

// The common end of the generated _setvalue handlers: convert the edited atoms by the column's
// kind, then send them as the attribute of the same name. Choosing "Bipolar" under "Mod Mode"
// sends parameter_modmode with 2. Atoms beyond PARAM_TEXT_SIZE are dropped by the conversion.
void column_setvalue(t_param_hub_windata *, const ColumnDef &def, void *row, long argc, atom *argv)
{
    t_param_object *p = row_param(row);
    if (!p)
        return;
    atom out[PARAM_TEXT_SIZE];
    long n = param_window_convert(def.conversion, argc, argv, PARAM_TEXT_SIZE, out);
    send_edit(p, S(def.name), n, out);
}

// The editor depends on the column alone, so each row of a column answers the same kind.
void column_rowcomponent(const ColumnDef &def, long *kind, long *options)
{
    if (kind)
        *kind = def.editor;
    if (options)
        *options = 0;
}

// The column's index is fixed at compile time: each table row gets its own function, so the
// handler needs no lookup to know which column was edited.
template <size_t I>
void setvalue_of(t_param_hub_windata *x, symbol *, void *row, long argc, atom *argv)
{
    column_setvalue(x, kColumns[I], row, argc, argv);
}

// Paired with setvalue_of; both are registered together for the same index in add_column_messages.
template <size_t I>
void rowcomponent_of(t_param_hub_windata *, symbol *, void *, long *kind, long *options, symbol **)
{
    column_rowcomponent(kColumns[I], kind, options);
}

// ---- The tool column ----

void windata_tool_rowcomponent(t_param_hub_windata *, symbol *, void *, long *kind, long *options,
                               symbol **)
{
    if (kind)
        *kind = JCOLUMN_COMPONENT_MENU;
    if (options)
        *options = 13;
}

// Runs a command from the tool menu. The commands act directly on the owner or the parameter and
// do not pass through send_edit and the patcher's controller as attribute edits do.
void windata_tool_setvalue(t_param_hub_windata *, symbol *, void *row, long argc, atom *argv)
{
    t_param_object *p = row_param(row);
    if (!p || argc < 1 || !argv || !p->owner)
        return;
    // The number is the item's position in the menu built by windata_getcellmenu; 1, the
    // separator, falls to the default and does nothing.
    switch ((long)atom_getlong(argv)) {
    case 0:
        if (g_layer_hooks.object_reveal)
            g_layer_hooks.object_reveal(p->owner, 1);
        break;
    case 2:
        // Asks for initial_enable as well as a stored value, while the menu item is enabled by the
        // stored value alone. With the initial value switched off, choosing the item changes
        // nothing.
        if (p->initial_enable && p->initial_value && atomarray_getsize(p->initial_value) > 0) {
            long n = 0;
            atom *av = nullptr;
            // av comes from the parameter's own atom array and is not freed here, unlike the
            // arrays that Value reads.
            atomarray_getatoms(p->initial_value, &n, &av);
            object_attr_setvalueof(p->owner, S("valueof"), n, av);
        }
        break;
    case 3:
        // With an initial value in use, the current value replaces it; otherwise this switches the
        // initial value on.
        if (p->initial_enable)
            object_parameter_current_to_initial(p->owner);
        else
            object_attr_setlong(p, S("parameter_initial_enable"), 1);
        break;
    default:
        break;
    }
}

void windata_tool_paint(t_param_hub_windata *x, object *pv, symbol *, void *row, long, long,
                        double width, double)
{
    t_param_object *p = row_param(row);
    t_jgraphics *g = pv ? patcherview_get_jgraphics(pv) : nullptr;
    if (!p || !g)
        return;
    // Both coordinates are derived from the width, so the disc keeps its place whatever the row
    // height. At the column's 21 pixels it starts at 21 / 2 - 8 = 2.5 and ends at 15.5.
    const double w = width;
    if (p->bogus)
        jgraphics_set_source_rgba(g, 0.5, 0.5, 0.5, 1);
    else
        jgraphics_set_source_rgba(g, 0.239, 0.643, 0.710, 1);
    jgraphics_ellipse(g, w / 2 - 8, w / 2 - 8, 13, 13);
    jgraphics_fill(g);
    // One layout serves all rows, since each shows the same letter. Its position comes from the
    // width at the first paint and is not computed again, which relies on the "tool" column having
    // a fixed width.
    if (!x->tool_layout) {
        x->tool_layout = jtextlayout_create();
        t_jfont *font = jfont_create("Arial", 1, 1, 10);
        jtextlayout_set(x->tool_layout, "p", font, w / 2 - 5, w / 2 - 10, 20, 20, 0, 0);
        t_jrgba white = {1, 1, 1, 1};
        jtextlayout_settextcolor(x->tool_layout, &white);
        // The font is needed just to set up the layout, so it is released here while the layout
        // lives on until windata_free.
        jfont_destroy(font);
    }
    jtextlayout_draw(x->tool_layout, g);
}

// ---- Rows of the view ----

object *windata_getrowobject(t_param_hub_windata *, void *row) { return (object *)row; }

// Selecting a row also points out the parameter's owner in its patcher, with 0 where the menu
// command "Reveal in Patcher" passes 1. The hook may be unset, and then selecting has no further
// effect.
void windata_selectedrow(t_param_hub_windata *, void *row)
{
    t_param_object *p = row_param(row);
    if (p && p->owner && g_layer_hooks.object_reveal)
        g_layer_hooks.object_reveal(p->owner, 0);
}

// The sort by order runs without its client: the hub being sorted is kept
// here for the comparisons of one sort.
t_param_hub_windata *g_sorting = nullptr;

// Has to run before the comparisons of a sort: it records which box is being sorted and, for the
// order column, the direction. Without it windata_order_sort would use the hub and direction of an
// earlier sort.
void windata_sortdata(t_param_hub_windata *x, symbol *col, t_jdataview_psr *psr)
{
    g_sorting = x;
    if (psr && col == S("parameter_order"))
        x->order_fwd = psr->p_fwd;
}

// The parameter's position in the hub's current list, which is what the order sort compares.
// Without a hub or list the answer is -1 for each row, so they count as equal and none is placed
// before another.
long list_index(t_param_object *p)
{
    t_param_hub *hub = g_sorting ? g_sorting->hub : nullptr;
    t_linklist *list = hub && hub->current ? hub->current->list : nullptr;
    return list ? linklist_objptr2index(list, p) : -1;
}

// Answers whether a belongs before b. For positions 2 and 5 that is 1 going forward and 0 going
// backward. Both directions use a strict comparison, so equal positions give 0 either way, as a
// sort needs.
long windata_order_sort(void *a, void *b)
{
    long ia = list_index(row_param(a)), ib = list_index(row_param(b));
    bool fwd = !g_sorting || g_sorting->order_fwd;
    return fwd ? ia < ib : ib < ia;
}

// Answers with a lookup key instead of finished text: the headline is a fixed word, the text is
// the column's name, and ismessage is set to 1. Both strings are fresh copies handed to the
// caller, and each output may be null.
void clue(const char *col, char **headline, char **text, char *ismessage)
{
    if (headline)
        *headline = newstr("paramswindow");
    if (text)
        *text = newstr(col ? col : "");
    if (ismessage)
        *ismessage = 1;
}

void windata_cellclue(t_param_hub_windata *, symbol *col, void *, char **headline, char **text,
                      char *ismessage, char *)
{
    clue(col ? col->name : "", headline, text, ismessage);
}

void windata_columnclue(t_param_hub_windata *, t_jcolumn *col, long, char **headline, char **text,
                        char *ismessage)
{
    // Headers and cells give the same key for a column, so one clue covers both.
    symbol *name = col ? jcolumn_getname(col) : nullptr;
    clue(name ? name->name : "", headline, text, ismessage);
}

// ---- Notifications ----

// The hub names the parameter whose attribute changed, not the attribute:
// the row's state, cells and texts are all brought up to date.
void param_modified(t_param_hub_windata *x, t_param_object *p)
{
    // Enabled states are set before the redraw so that the row is painted in its new state. A
    // bogus row is disabled as a whole and its cells are skipped.
    jdataview_enablerow(x->dv, p, p->bogus == 0);
    if (p->bogus == 0)
        enable_cells(x, p, p->type < 3);
    jdataview_redrawrow(x->dv, p);
    // The changed value may belong to the sorted column, so the row may have to move. A negative
    // sort column means no sort is active and the rows stay put.
    if (jdataview_getsortcolumn(x->dv) >= 0)
        jdataview_resort(x->dv);
}

// Hub messages are handled first and end here; what is neither from the hub nor the view's
// visibility message goes on to the box's standard handler. data is checked by row_param before it
// is used as a parameter.
long windata_notify(t_param_hub_windata *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (x->hub && sender == x->hub) {
        if (msg == S("param_add")) {
            if (t_param_object *p = row_param(data)) {
                add_row(x, p);
                jdataview_resort(x->dv);
            }
        } else if (msg == S("param_remove")) {
            // row_param reads the object, so the hub has to send this while the parameter is still
            // alive.
            if (t_param_object *p = row_param(data))
                jdataview_deleterow(x->dv, p);
        } else if (msg == S("param_modify")) {
            if (t_param_object *p = row_param(data))
                param_modified(x, p);
        } else if (msg == _sym_free) {
            // Clears the pointer to a hub that is going away, so that no later callback reads it.
            param_hub_windata_detach(&x->box.b_ob);
        }
        return 0;
    }
    // After a change of visibility the cell states of each row are set again from the parameters.
    // Bogus rows are left out, as they are disabled as a whole.
    if (sender == x->dv && msg == _sym_visibilitychanged) {
        long n = jdataview_getnumrows(x->dv);
        for (long i = 0; i < n; i++)
            if (t_param_object *p =
                    row_param(jdataview_id2row(x->dv, jdataview_defaultsection(x->dv), i)))
                if (p->bogus == 0)
                    enable_cells(x, p, p->type < 3);
        return 0;
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

// ---- The box ----

void windata_newpatcherview(t_param_hub_windata *x, object *pv)
{
    // Each patcher view that shows the box is announced to the data view here and taken back in
    // windata_freepatcherview, so the two calls must stay paired.
    jdataview_patchervis(x->dv, pv, &x->box.b_ob);
}

void windata_freepatcherview(t_param_hub_windata *x, object *pv)
{
    jdataview_patcherinvis(x->dv, pv);
}

long windata_containersizechange(t_param_hub_windata *x, double *neww, double *newh, double width,
                                 double height)
{
    return jdataview_containersizechange(&x->box.b_ob, neww, newh, 1, 1, width, height);
}

// Paints the background alone; the rows and headers belong to the data view. The rectangle starts
// at 0, 0 because drawing is relative to the box, so just the width and height of the patching
// rectangle are used.
void windata_paint(t_param_hub_windata *x, object *pv)
{
    t_jgraphics *g = patcherview_get_jgraphics(pv);
    t_rect r;
    if (!g || jbox_get_patching_rect(&x->box.b_ob, &r) != 0)
        return;
    jgraphics_set_source_jrgba(g, &x->brgba);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

// Does nothing if the column does not exist, which can happen because make_dataview skips a column
// it could not add.
void set_column_visible(t_jdataview *dv, const char *name, bool on)
{
    if (t_jcolumn *c = jdataview_getnamedcolumn(dv, S(name)))
        jcolumn_setvisible(c, on ? 1 : 0);
}

// Builds the view from kColumns. It reads the row height, font name and font size from the box, so
// windata_new must have processed the attributes before calling it.
void make_dataview(t_param_hub_windata *x)
{
    t_jdataview *dv = x->dv = jdataview_new();
    jdataview_setclient(dv, &x->box.b_ob);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setautosizerightcolumn(dv, 1);
    // Rounds to whole pixels: 18.4 gives 18 and 18.5 gives 19.
    jdataview_setheight(dv, (long)(x->rowheight + 0.5));
    jdataview_setcolumnheadercluemsg(dv, _sym_columnclue);
    t_jrgba select = {0.8, 0.8, 0, 0.5};
    jdataview_setselectcolor(dv, &select);
    if (x->box.b_fontname)
        jdataview_setfontname(dv, x->box.b_fontname);
    if (x->box.b_fontsize > 0)
        jdataview_setfontsize(dv, x->box.b_fontsize);
    for (const ColumnDef &def : kColumns) {
        symbol *name = S(def.name);
        t_jcolumn *c = def.hidden ? jdataview_addcolumn_hidden(dv, name, nullptr)
                                  : jdataview_addcolumn(dv, name, nullptr);
        if (!c)
            continue;
        jcolumn_setlabel(c, def.label[0] ? gensym_tr(def.label) : _sym_nothing);
        if (def.width > 0) {
            // Equal minimum and maximum keep the user from resizing the column. They are set
            // before the width itself.
            if (def.fixed) {
                jcolumn_setminwidth(c, def.width);
                jcolumn_setmaxwidth(c, def.width);
            }
            jcolumn_setwidth(c, def.width);
        }
        // Comes after the fixed case, so a nonzero maxwidth would override the limit set there; no
        // fixed column in the table has one.
        if (def.maxwidth)
            jcolumn_setmaxwidth(c, def.maxwidth);
        jcolumn_setnumeric(c, def.numeric ? 1 : 0);
        jcolumn_setsortable(c, def.sortable ? 1 : 0);
        jcolumn_sethideable(c, def.hideable ? 1 : 0);
        jcolumn_setcellcluemsg(c, _sym_cellclue);
        if (def.textcolor)
            jcolumn_setcelltextcolormsg(c, S("getcelltextcolor"));
        // Cuts the prefix to build the message names: "parameter_range" gives "range_rowcomponent"
        // and "range_setvalue". add_column_messages cuts the same way when it registers the
        // handlers; if the two differ, the view asks for messages nobody answers.
        std::string shortname =
            std::strncmp(def.name, "parameter_", 10) == 0 ? def.name + 10 : def.name;
        jcolumn_setrowcomponentmsg(c, S((shortname + "_rowcomponent").c_str()));
        jcolumn_setvaluemsg(c, S((shortname + "_setvalue").c_str()), nullptr, nullptr);
        if (name == _sym_tool)
            jcolumn_setcustompaint(c, _sym_tool_paint);
        // This column sorts by position in the hub's list, through windata_order_sort, instead of
        // by the cells' contents.
        if (name == S("parameter_order"))
            jcolumn_setcustomsort(c, S("order_sort"));
    }
    // Shown only in a host's device: set again when a hub attaches.
    set_column_visible(dv, "parameter_mapping_index", false);
}

void *windata_new(symbol *, long argc, atom *argv)
{
    // The class takes its arguments as a dictionary, passed as the first atom. Without one no box
    // is made.
    t_dictionary *d = argc > 0 && argv ? (t_dictionary *)atom_getobj(argv) : nullptr;
    if (!d)
        return nullptr;
    auto *x = (t_param_hub_windata *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // Defaults are set before attr_dictionary_process, so values in the dictionary win over them.
    // The class attributes declare the same defaults as text, and the two should be changed
    // together.
    x->brgba = {1, 1, 1, 1};
    x->frgba = {0.95, 0.95, 0.95, 1};
    x->rowheight = 18;
    x->order_fwd = 1;
    long err = jbox_new(&x->box, 71, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Must come before make_dataview, which copies row height and font into the view.
    attr_dictionary_process(x, d);
    make_dataview(x);
    // The box is declared ready after its view exists, and not at all if jbox_new reported an
    // error.
    if (err == 0)
        jbox_ready(&x->box);
    return x;
}

// Detaches first, so the hub sends nothing to a half-freed box. x->dv is still there while
// jbox_free runs and is released afterwards.
void windata_free(t_param_hub_windata *x)
{
    param_hub_windata_detach(&x->box.b_ob);
    // The sort functions read this pointer, so it must not outlive the box it names.
    if (g_sorting == x)
        g_sorting = nullptr;
    jbox_free(&x->box);
    if (x->dv)
        object_free(x->dv);
    if (x->tool_layout)
        jtextlayout_destroy(x->tool_layout);
}

// Refuses each write. As the setter of the "dv" attribute it lets others read the view but not
// replace it.
long readonly_set(void *, void *, long, atom *) { return KIV_ERR_GENERIC; }

// Walks the column indices at compile time and registers two handlers per column. For I = 8,
// "parameter_range", these are "range_rowcomponent" and "range_setvalue", bound to
// rowcomponent_of<8> and setvalue_of<8>. The test I > 0 relies on "tool" staying the first table
// row.
template <size_t... I> void add_column_messages(kivclass *c, std::index_sequence<I...>)
{
    auto add = [c](const char *name, const char *suffix, method m) {
        std::string shortname = std::strncmp(name, "parameter_", 10) == 0 ? name + 10 : name;
        class_addmethod(c, m, (shortname + suffix).c_str(), ATOM_CANT, 0);
    };
    // "tool" (row 0) has messages of its own.
    ((I > 0 ? (add(kColumns[I].name, "_rowcomponent", as_method(rowcomponent_of<I>)),
               add(kColumns[I].name, "_setvalue", as_method(setvalue_of<I>)))
            : void()),
     ...);
}

}  // namespace

// Turns edited atoms into what the attribute expects. The single-value kinds write exactly one
// atom even for an empty edit, so clearing a number cell sends 0. The atoms kind may write none.
long param_window_convert(long conv, long argc, const atom *argv, long capacity, atom *out)
{
    if (capacity < 1 || !out)
        return 0;
    // One test covers both a zero count and a null array; the single-value cases then need to
    // check just this pointer.
    const atom *first = argc > 0 && argv ? argv : nullptr;
    switch (conv) {
    case PWC_LONG:
        atom_setlong(out, first ? atom_getlong(first) : 0);
        return 1;
    case PWC_FLOAT:
        atom_setfloat(out, first ? atom_getfloat(first) : 0.);
        return 1;
    case PWC_SYMBOL: {
        // Joins all edited atoms into one symbol, so units typed as two words, such as beats and
        // min, stay together as "beats min" instead of losing the second.
        std::string text = first ? atoms_text(argc, (atom *)argv) : "";
        atom_setsym(out, gensym(text.c_str()));
        return 1;
    }
    case PWC_TYPE:
        // A null or unmatched label becomes the set's fallback: 0 for type, modulation mode and
        // visibility, the native style for units.
        atom_setlong(out, value_of_label(kTypeSet, first));
        return 1;
    case PWC_MODMODE:
        atom_setlong(out, value_of_label(kModModeSet, first));
        return 1;
    case PWC_VISIBILITY:
        atom_setlong(out, value_of_label(kVisibilitySet, first));
        return 1;
    case PWC_UNITSTYLE:
        atom_setlong(out, value_of_label(kUnitStyleSet, first));
        return 1;
    default: {
        // Copies the smaller of the two counts: 3 atoms with room for 2 give 2. A negative argc
        // copies nothing and answers 0.
        long n = argc < capacity ? argc : capacity;
        for (long i = 0; i < n; i++)
            out[i] = argv[i];
        return n > 0 ? n : 0;
    }
    }
}

void param_hub_windata_attach(object *windata, t_param_hub *hub)
{
    auto *x = (t_param_hub_windata *)windata;
    // Attaching the same hub again is a no-op, which keeps its parameters from being added as rows
    // twice.
    if (!x || !hub || x->hub == hub)
        return;
    param_hub_windata_detach(windata);
    x->hub = hub;
    // From here windata_notify hears the hub. This comes before the list is read and before the
    // return for an empty list, so an empty hub can still fill the table later through
    // "param_add".
    object_attach_byptr_register(x, hub, _sym_nobox);
    set_column_visible(x->dv, "parameter_mapping_index", in_tarsk_device(hub));
    t_linklist *list = hub->current ? hub->current->list : nullptr;
    long n = list ? linklist_getsize(list) : 0;
    if (n < 1)
        return;
    // Sized for the whole list; count can end up smaller because entries that are not parameter
    // objects are skipped.
    void **rows = (void **)sysmem_newptr(n * (long)sizeof(void *));
    long count = 0;
    for (long i = 0; i < n; i++)
        if (t_param_object *p = row_param(linklist_getindex(list, i)))
            rows[count++] = p;
    // The rows go in with one call, and their states are set afterwards, since a row has to exist
    // in the view before it can be enabled.
    jdataview_addrows(x->dv, count, rows);
    for (long i = 0; i < count; i++) {
        auto *p = (t_param_object *)rows[i];
        jdataview_enablerow(x->dv, p, p->bogus == 0);
        if (p->bogus == 0)
            enable_cells(x, p, p->type < 3);
    }
    sysmem_freeptr(rows);
}

// Can be called repeatedly: without a hub it returns at once. That matters because the window, a
// new attach, the hub's end and windata_free each call it. The pointer is cleared after the
// detach, which still needs it.
void param_hub_windata_detach(object *windata)
{
    auto *x = (t_param_hub_windata *)windata;
    if (!x || !x->hub)
        return;
    object_detach_byptr(x, x->hub);
    x->hub = nullptr;
}

void param_hub_windata_initclass(void)
{
    if (g_class)
        return;
    jdataview_initclass();
    kivclass *c = class_new("param_hub_windata", as_method(windata_new), as_method(windata_free),
                            sizeof(t_param_hub_windata), nullptr, ATOM_GIMME, 0);
    // Makes the constructor receive a dictionary, which windata_new requires.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_COLOR);
    const class_methodentry messages[] = {
        {"paint", as_method(windata_paint), ATOM_CANT},
        {"newpatcherview", as_method(windata_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(windata_freepatcherview), ATOM_CANT},
        {"containersizechange", as_method(windata_containersizechange), ATOM_CANT},
        {"notify", as_method(windata_notify), ATOM_CANT},
        {"getcelltext", as_method(windata_getcelltext), ATOM_CANT},
        {"getcellmenu", as_method(windata_getcellmenu), ATOM_CANT},
        {"getcellvalue", as_method(windata_getcellvalue), ATOM_CANT},
        {"getcelleditable", as_method(windata_getcelleditable), ATOM_CANT},
        {"getcelltextcolor", as_method(windata_getcelltextcolor), ATOM_CANT},
        {"getrowobject", as_method(windata_getrowobject), ATOM_CANT},
        {"selectedrow", as_method(windata_selectedrow), ATOM_CANT},
        {"order_sort", as_method(windata_order_sort), ATOM_CANT},
        {"sortdata", as_method(windata_sortdata), ATOM_CANT},
        {"columnclue", as_method(windata_columnclue), ATOM_CANT},
        {"cellclue", as_method(windata_cellclue), ATOM_CANT},
        {"tool_paint", as_method(windata_tool_paint), ATOM_CANT},
        {"tool_rowcomponent", as_method(windata_tool_rowcomponent), ATOM_CANT},
        {"tool_setvalue", as_method(windata_tool_setvalue), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // Registers the handlers of the other columns; the tool column's are in the table above.
    add_column_messages(c, std::make_index_sequence<kColumnCount>{});
    // Exposes the data view as an object attribute by its offset in the struct, with a setter that
    // refuses writes.
    if (t_attr *a = attr_offset_new("dv", _sym_object, 0, nullptr, as_method(readonly_set),
                                    (long)offsetof(t_param_hub_windata, dv)))
        class_addattr(c, (object *)a);
    // Both colours are arrays of four doubles at an offset in the struct and differ in name and
    // default text, so one loop declares them.
    for (auto [name, offset, def] :
         {std::tuple{"brgba", offsetof(t_param_hub_windata, brgba), "1. 1. 1. 1."},
          std::tuple{"frgba", offsetof(t_param_hub_windata, frgba), "0.95 0.95 0.95 1."}}) {
        if (t_attr *a = attr_offset_array_new(name, _sym_float64, 4, 0, nullptr,
                                              as_method(jgraphics_attr_setrgba), 0, (long)offset))
            class_addattr(c, (object *)a);
        class_attr_addattr_parse(c, S(name), "default", _sym_float64, 0, def);
    }
    if (t_attr *a = attr_offset_new("rowheight", _sym_float64, 0, nullptr, nullptr,
                                    (long)offsetof(t_param_hub_windata, rowheight)))
        class_addattr(c, (object *)a);
    class_attr_addattr_parse(c, S("rowheight"), "default", _sym_float64, 0, "18");
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    // Registered among the boxes, which is where the window's patcher finds the class when it
    // makes the box by name.
    class_register(_sym_box, c);
    g_class = c;
}
