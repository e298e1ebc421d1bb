// The File Preferences window: the user's own search folders, a row per
// slot (number, name, folder, whether subfolders are searched), which the
// user adds, edits and removes; every change goes at once into the user
// search-folder table and the search path. Given an owner (a project), the
// same window asks the owner for its slots and tells it every change
// instead. A locked patcher holds one "fpviewer" box that shows the table;
// a "filepreferences" object owns the window. Rows are the slot numbers 1
// to N. Main thread.

#include "jpatcherlib/shell/filepreferences_window.h"
#include "jpatcherlib/clue/jclue_store.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "core/internal/kivobj.h"
#include "jpatcherlib/shell/listwindow.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/filedialog.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jed.h"
#include "kiv/fileops.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The owner field picks the source of the slots: null means the user table, anything else is asked
// by "pathslot_" messages. The object header has to stay the first member, because the code casts
// between object pointers and this type. A null window.patcher means that no window is open.
struct t_filepreferences {
    object ob;
    void *obex;
    object *owner;
    symbol *title;
    t_listwindow window;
};

// The base has to stay first, because viewer_of casts the window's viewer pointer straight to this
// type. The colours, the row height and the owner are also attributes registered by field offset
// in initviewerclass.
struct t_fpviewer {
    t_listviewer base;
    t_jrgba brgba;
    t_jrgba frgba;
    t_jrgba frgba2;
    double rowheight;
    object *owner;  // the "filepreferences" object
    t_jrgba text;
};

// Doubles as the mark that both classes are registered, and as the type check before an object is
// cast to t_filepreferences.
kivclass *g_class = nullptr;
kivclass *g_viewer_class = nullptr;
t_filepreferences *g_global = nullptr;  // the user's own search folders
t_fpviewer *g_viewer = nullptr;         // the current viewer

// Stands for an empty name or folder. It is compared by pointer, so code that stores "no folder"
// has to store this very symbol, not null or an empty one.
symbol *none() { return _sym_bracket_none; }

// A row handle is the slot number itself cast to a pointer, so slot 5 is the pointer value 5 and
// must never be dereferenced. Numbering from 1 leaves null free to mean no row, as first_selected
// takes it.
long slot_of(void *row) { return (long)(intptr_t)row; }
void *row_of(long slot) { return (void *)(intptr_t)slot; }

// Checks the class before the cast and gives null for a viewer without a fitting owner. The slot
// functions below accept that null and then read the user table.
t_filepreferences *prefs_of(t_fpviewer *x)
{
    return x && x->owner && object_class(x->owner) == g_class ? (t_filepreferences *)x->owner
                                                              : nullptr;
}

// ---- The slots, from the owner or the user table ----

long slot_count(t_filepreferences *x)
{
    // The owner returns the number itself in the pointer-sized result, not the address of one.
    if (x && x->owner)
        return (long)(intptr_t)object_method(x->owner, S("pathslot_getprefsize"));
    return path_getprefsize(PATH_LIST_SEARCH);
}

// Never returns null: the result starts null, and a source that leaves it so counts as an empty
// name. Callers rely on this when they read s->name or compare with none().
symbol *slot_name(t_filepreferences *x, long slot)
{
    symbol *s = nullptr;
    if (x && x->owner)
        object_method(x->owner, S("pathslot_getname"), (void *)(intptr_t)slot, &s);
    else
        path_getpreflabel(0, slot, &s);
    return s ? s : none();
}

// Gives none() for a slot without a folder, so callers can compare by pointer without a null test.
symbol *slot_path(t_filepreferences *x, long slot)
{
    symbol *s = nullptr;
    if (x && x->owner)
        object_method(x->owner, S("pathslot_getpath"), (void *)(intptr_t)slot, &s);
    else
        path_getprefstring(PATH_LIST_SEARCH, slot, &s);
    return s ? s : none();
}

long slot_flags(t_filepreferences *x, long slot)
{
    // Stays 0 when the source writes nothing. Bit 0 says that subfolders are searched.
    long flags = 0;
    if (x && x->owner)
        object_method(x->owner, S("pathslot_getflags"), (void *)(intptr_t)slot, &flags);
    else
        path_getprefflags(0, slot, &flags);
    return flags;
}

// The first three rows of the user table are the program's own.
bool slot_readonly(t_filepreferences *x, long slot)
{
    // For an owner any non-zero answer makes the slot fixed.
    if (x && x->owner)
        return object_method(x->owner, S("pathslot_isreadonly"), (void *)(intptr_t)slot) != nullptr;
    // Slot 0, which first_selected gives for no selection, is not reported as fixed here, so
    // callers have to test for slot >= 1 themselves.
    return slot >= 1 && slot <= 3;
}

// The user's rows are kept in the preferences folder as the messages that
// set them again, so the next start-up finds the table as the user left it.
constexpr const char *kPathsFile = "kivsearchpaths.txt";
// Has to stay one above the last fixed slot in slot_readonly; otherwise the program's own rows
// would be saved as the user's, or a user row would be left out.
constexpr long kFirstUserSlot = 4;

// Writes the whole file anew from the table, so it has to run after the table has changed. Emptied
// slots are written too: with slots 4 to 6 and 5 empty, three messages go out and the folder of
// slot 6 keeps its number.
void save_user_rows()
{
    t_binbuf *b = textpreferences_open();
    const long n = path_getprefsize(PATH_LIST_SEARCH);
    for (long slot = kFirstUserSlot; slot <= n; slot++) {
        symbol *path = none(), *label = none();
        long flags = 0;
        path_getprefstring(PATH_LIST_SEARCH, slot, &path);
        path_getpreflabel(PATH_LIST_SEARCH, slot, &label);
        path_getprefflags(PATH_LIST_SEARCH, slot, &flags);
        // The flag is carried by the message name, not by an argument: slot 5 with bit 0 set
        // becomes "setsearchpath 5", then its folder and its name.
        textpreferences_add(b, "slss",
                            S(flags & 1 ? "setsearchpath" : "setsearchpath_nonrecursive"), slot,
                            path ? path : none(), label ? label : none());
    }
    textpreferences_close(b, kPathsFile, 0);
}

// For the user table only. It replaces folder, flags and name together, so a caller changing one
// of them has to read the other two first and pass them back. The folders actually searched are
// not touched here; callers adjust those with path_removenamed and path_addnamed.
void store(long slot, symbol *path, long flags, symbol *name)
{
    path_setprefstring(PATH_LIST_SEARCH, slot, path, flags, name, 0);
    save_user_rows();
}

// ---- Rows ----

t_fpviewer *viewer_of(t_filepreferences *x) { return x ? (t_fpviewer *)x->window.viewer : nullptr; }

// Brings the number of rows in line with the number of slots. With 5 rows and 7 slots it adds rows
// 6 and 7; with 7 rows and 5 slots it deletes 7, then 6. This works because the rows are always
// the numbers 1 to N, so only the end can differ. Equal counts lead to a redraw. Without a viewer
// it does nothing.
void update_rows(t_filepreferences *x)
{
    t_fpviewer *v = viewer_of(x);
    t_jdataview *dv = v ? v->base.dv : nullptr;
    if (!dv)
        return;
    long n = slot_count(x), rows = jdataview_getnumrows(dv);
    if (rows < n) {
        for (long slot = rows + 1; slot <= n; slot++) {
            jdataview_addrow(dv, row_of(slot));
            jdataview_showrow(dv, row_of(slot));
        }
    } else if (rows > n) {
        for (long slot = rows; slot > n; slot--)
            jdataview_deleterow(dv, row_of(slot));
    } else {
        jdataview_redrawrow(dv, nullptr);
    }
}

// After an edit: a project's window refreshes itself; the user table's
// store refreshes the global window.
void edited(t_filepreferences *x)
{
    if (x && x->owner && x->window.patcher)
        update_rows(x);
}

// Gives the first entry of the selection and ignores the rest, so the commands act on one slot
// even when several rows are selected. The result is 0 without a window, a data view or a
// selection. The array is freed here, after the slot has been read from it.
long first_selected(t_filepreferences *x)
{
    t_fpviewer *v = viewer_of(x);
    void **rows = v && v->base.dv ? jdataview_getselectedrows(v->base.dv) : nullptr;
    long slot = rows && rows[0] ? slot_of(rows[0]) : 0;
    sysmem_freeptr(rows);
    return slot;
}

// ---- The viewer's cells ----

void fpviewer_getcelltext(t_fpviewer *x, symbol *col, void *row, char *text, long maxlen)
{
    t_filepreferences *p = prefs_of(x);
    long slot = slot_of(row);
    char buf[32];
    if (col == S("slot")) {
        std::snprintf(buf, sizeof buf, "%ld", slot);
        listwindow_copytext(text, maxlen, buf);
    } else if (col == _sym_name || col == _sym_path) {
        symbol *s = col == _sym_name ? slot_name(p, slot) : slot_path(p, slot);
        listwindow_copytext(text, maxlen, s == none() ? "None" : s->name);
    } else {
        // The "recursive" column ends here with empty text, as its cell is a check box fed by
        // fpviewer_getcellvalue.
        listwindow_copytext(text, maxlen, "");
    }
}

// Answers with a number for the two numeric columns. The count is set to 0 first and to 1 only
// after a value is written, so the other columns answer with no value.
void fpviewer_getcellvalue(t_fpviewer *x, symbol *col, void *row, long *argc, atom *argv)
{
    if (!argc)
        return;
    *argc = 0;
    if (!argv)
        return;
    if (col == S("slot"))
        atom_setlong(argv, slot_of(row));
    else if (col == S("recursive"))
        atom_setlong(argv, slot_flags(prefs_of(x), slot_of(row)) & 1);
    else
        return;
    *argc = 1;
}

void fpviewer_getcellfiletypes(t_fpviewer *, symbol *col, void *, long *count, uint32_t **types,
                               char *alloc)
{
    // Only the folder column has a file type, the one for folders. The count is written after the
    // allocation has succeeded, so a failure leaves the caller's count as it was.
    if (col != _sym_path || !count || !types)
        return;
    *types = (uint32_t *)sysmem_newptr(sizeof(uint32_t));
    if (!*types)
        return;
    **types = FILEDIALOG_FOLDERKEY;
    *count = 1;
    if (alloc)
        *alloc = 1;
}

// Hover help for a column, header or cell alike, is the clue named after
// the column in this window's set of the clue file.
void fpviewer_columnclue(t_fpviewer *, t_jcolumn *col, long, char **headline, char **text,
                         char *ismessage)
{
    symbol *name = col ? jcolumn_getname(col) : nullptr;
    jclue_answernamed("filepreferenceswindow", name ? name->name : "", headline, text, ismessage);
}

void fpviewer_cellclue(t_fpviewer *, symbol *col, void *, char **headline, char **text,
                       char *ismessage, char *isusertext)
{
    jclue_answernamed("filepreferenceswindow", col ? col->name : "", headline, text, ismessage);
    if (isusertext)
        *isusertext = 0;
}

void fpviewer_textcolor(t_fpviewer *x, symbol *, void *, t_jrgba *c)
{
    if (c)
        *c = x->text;
}

void fpviewer_name_rowcomponent(t_fpviewer *, symbol *, void *, long *kind, long *options)
{
    *kind = JCOLUMN_COMPONENT_TEXTEDITOR;
    *options = 1;
}

void fpviewer_path_rowcomponent(t_fpviewer *x, symbol *, void *row, long *kind, long *options)
{
    // A fixed row gets no editor in its folder cell. The name and subfolder cells have their
    // component on every row, and there editable_slot turns the edit away.
    bool fixed = slot_readonly(prefs_of(x), slot_of(row));
    *kind = fixed ? JCOLUMN_COMPONENT_NONE : JCOLUMN_COMPONENT_TEXTEDITOR;
    *options = fixed ? 0 : 25;
}

void fpviewer_recursive_rowcomponent(t_fpviewer *, symbol *, void *, long *kind, long *options)
{
    *kind = JCOLUMN_COMPONENT_CHECKBOX;
    *options = 0;
}

// Turns what a cell sends into a symbol that is never null: no atom or an empty symbol gives
// none(), a symbol is taken as it is, and a number such as 2024 becomes the symbol "2024".
symbol *value_symbol(long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return none();
    if (atom_gettype(argv) == ATOM_SYM)
        return atom_getsym(argv)->name[0] ? atom_getsym(argv) : none();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld", (long)atom_getlong(argv));
    return S(buf);
}

// The slot an edit is for, or 0 for a fixed one, which ignores every edit.
long editable_slot(t_filepreferences *p, void *row)
{
    long slot = slot_of(row);
    return slot_readonly(p, slot) ? 0 : slot;
}

// A new name leaves the searched folders alone, so for the user table the slot's present folder
// and flags are simply stored again beside it.
void fpviewer_name_setvalue(t_fpviewer *x, symbol *, void *row, long argc, atom *argv)
{
    t_filepreferences *p = prefs_of(x);
    long slot = editable_slot(p, row);
    if (!slot)
        return;
    symbol *name = value_symbol(argc, argv);
    if (p && p->owner)
        object_method(p->owner, S("pathslot_setname"), (void *)(intptr_t)slot, name);
    else
        store(slot, slot_path(p, slot), slot_flags(p, slot), name);
    edited(p);
}

void fpviewer_recursive_setvalue(t_fpviewer *x, symbol *, void *row, long argc, atom *argv)
{
    t_filepreferences *p = prefs_of(x);
    long slot = editable_slot(p, row);
    if (!slot)
        return;
    // Any non-zero value becomes 1; a missing value counts as 0.
    long flags = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    if (p && p->owner) {
        object_method(p->owner, S("pathslot_setflags"), (void *)(intptr_t)slot,
                      (void *)(intptr_t)flags);
        edited(p);
        return;
    }
    symbol *path = slot_path(p, slot);
    // Read before the store, which overwrites it; afterwards old and new would compare equal and
    // the folder would never be added again with its new setting.
    long old = slot_flags(p, slot);
    store(slot, path, flags, slot_name(p, slot));
    // The folder is searched again, with or without its subfolders.
    if (old != flags && path != none()) {
        path_removenamed(1, path->name);
        path_addnamed(PATH_LIST_SEARCH, path->name, flags, 0);
    }
}

// Changes the slot first and then, for the user table, the folders being searched. Going from
// folder A to B removes A and adds B; from none() to B only adds; from A to none() only removes;
// the same folder again does neither.
void fpviewer_path_setvalue(t_fpviewer *x, symbol *, void *row, long argc, atom *argv)
{
    t_filepreferences *p = prefs_of(x);
    long slot = editable_slot(p, row);
    if (!slot)
        return;
    symbol *path = value_symbol(argc, argv);
    if (p && p->owner) {
        object_method(p->owner, S("pathslot_setpath"), (void *)(intptr_t)slot, path);
        edited(p);
        return;
    }
    long flags = slot_flags(p, slot);
    // Has to be read before the store, since the table then no longer knows which folder to take
    // out of the search.
    symbol *old = slot_path(p, slot);
    store(slot, path, flags, slot_name(p, slot));
    if (old != path) {
        if (old != none())
            path_removenamed(1, old->name);
        if (path != none())
            path_addnamed(PATH_LIST_SEARCH, path->name, flags & 1, 0);
    }
}

void fpviewer_doubleclick(t_fpviewer *) {}

// The component and value entries are names of messages and have to match those registered in
// initviewerclass. Null leaves a column without an editor or a setter, as for the slot number.
struct ColumnRow {
    const char *name;
    const char *label;
    long width, minimum, maximum;
    bool numeric, hideable;
    const char *component, *value;
};

// The first string is the column's identity: the cell functions compare against it and the hover
// help is looked up by it, so renaming one means changing those places too.
const ColumnRow kColumns[] = {
    {"slot", "#", 35, 20, 100, true, false, nullptr, nullptr},
    {"name", "Name", 120, 35, 250, false, true, "name_rowcomponent", "name_setvalue"},
    {"path", "Path", 350, 35, 1000, false, false, "path_rowcomponent", "path_setvalue"},
    {"recursive", "Subfolders", 60, 20, 100, true, false, "recursive_rowcomponent",
     "recursive_setvalue"},
};

void *fpviewer_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = argc > 0 && argv ? (t_dictionary *)atom_getobj(argv) : nullptr;
    // The viewer is built from the dictionary in the first argument; without one, no viewer is
    // made.
    if (!d)
        return nullptr;
    auto *x = (t_fpviewer *)object_alloc(g_viewer_class);
    if (!x)
        return nullptr;
    // The default comes before listwindow_newviewer, which receives the arguments, and the data
    // view is made after it, so a height set from the arguments would replace 14 in time.
    x->rowheight = 14;
    long err = listwindow_newviewer(&x->base, d, argc, argv);
    listwindow_lookcolour("inspector_background", &x->brgba, {1, 1, 1, 1});
    listwindow_lookcolour("refbar_stripe2", &x->frgba, {0.95, 0.95, 0.95, 1});
    listwindow_lookcolour("inspector_selectedrow", &x->frgba2, {0.7, 0.8, 0.95, 1});
    listwindow_lookcolour("kivwindow_posttext", &x->text, {0, 0, 0, 1});
    t_jdataview *dv = listwindow_newdataview(&x->base, x->rowheight);
    jdataview_setselectcolor(dv, &x->frgba2);
    jdataview_setrowcolor1(dv, &x->brgba);
    jdataview_setrowcolor2(dv, &x->frgba);
    jdataview_setcanselectmultiple(dv, 1);
    jdataview_setcolumnheadercluemsg(dv, _sym_columnclue);
    jdataview_setautosizerightcolumn(dv, 1);
    for (const ColumnRow &row : kColumns) {
        t_jcolumn *c = jdataview_addcolumn(dv, S(row.name), nullptr);
        if (!c)
            continue;
        // Only "slot" starts with an s, so its "#" is used as it stands and the other labels are
        // translated. A new column whose name starts with s would lose its translation.
        jcolumn_setlabel(c, row.name[0] == 's' ? S(row.label) : gensym_tr(row.label));
        jcolumn_setminwidth(c, row.minimum);
        jcolumn_setmaxwidth(c, row.maximum);
        jcolumn_setwidth(c, row.width);
        jcolumn_setnumeric(c, row.numeric ? 1 : 0);
        jcolumn_sethideable(c, row.hideable ? 1 : 0);
        jcolumn_setcellcluemsg(c, _sym_cellclue);
        jcolumn_setcelltextcolormsg(c, _sym_textcolor);
        if (row.component)
            jcolumn_setrowcomponentmsg(c, S(row.component));
        if (row.value)
            jcolumn_setvaluemsg(c, S(row.value), nullptr, nullptr);
    }
    g_viewer = x;
    // The viewer is returned even when its set-up reported an error, but then it is not announced
    // as ready.
    if (err == 0)
        jbox_ready(&x->base.box);
    return x;
}

void fpviewer_free(t_fpviewer *x)
{
    // A newer viewer may already have taken this place, so it is cleared only when it still points
    // here.
    if (g_viewer == x)
        g_viewer = nullptr;
    jbox_free(&x->base.box);
    object_free(x->base.dv);
}

// ---- The owner object and its commands ----

void *filepreferences_notify(t_filepreferences *x, symbol *, symbol *msg, void *sender, void *)
{
    // The window closed: its clients hear it, and the next show makes a new
    // one; the object itself stays.
    if (listwindow_gone(&x->window, &x->ob, msg, sender))
        object_notify(x, _sym_wclose, nullptr);
    return nullptr;
}

// Adds a slot after the last: with 5 slots the new one is 6. In the user table it starts as
// "userpath_6" without a folder and with subfolders on; nothing new is searched until
// fpviewer_path_setvalue gives it a folder.
long addpath(t_filepreferences *x, symbol *, long, atom *, atom *)
{
    long slot = slot_count(x) + 1;
    if (x->owner) {
        object_method(x->owner, S("pathslot_addslot"), (void *)(intptr_t)slot, nullptr,
                      (void *)(intptr_t)1, nullptr, nullptr);
        if (x->window.patcher)
            update_rows(x);
        return 0;
    }
    char name[64];
    std::snprintf(name, sizeof name, "userpath_%ld", slot);
    store(slot, none(), 1, S(name));
    return 0;
}

// Slots are known by number, so the user table cannot close a gap. Of 6 slots, removing 5 only
// empties its folder and keeps its row, name and flags, so 6 stays 6; removing 6 takes the row
// away and stores a blank slot. An owner does its own removal, and the rows are then matched to
// its count.
long removepath(t_filepreferences *x, symbol *, long, atom *, atom *)
{
    long slot = first_selected(x);
    if (slot < 1 || slot_readonly(x, slot))
        return 0;
    if (x->owner) {
        object_method(x->owner, S("pathslot_removeslot"), (void *)(intptr_t)slot);
        if (x->window.patcher)
            update_rows(x);
        return 0;
    }
    // Folder, name and flags are read while the slot still holds them; the store calls below
    // overwrite it.
    symbol *path = slot_path(x, slot), *name = slot_name(x, slot);
    long flags = slot_flags(x, slot);
    if (path != none())
        path_removenamed(1, path->name);
    if (slot < slot_count(x)) {
        store(slot, none(), flags, name);
        if (t_fpviewer *v = viewer_of(x))
            jdataview_redrawrow(v->base.dv, row_of(slot));
    } else {
        // The row goes before the store, so that a refresh started by the store does not meet a
        // row for a slot that is gone.
        if (t_fpviewer *v = viewer_of(x))
            jdataview_deleterow(v->base.dv, row_of(slot));
        store(slot, none(), 0, none());
    }
    return 0;
}

// Lists the folders being searched, one per line, rather than the slots of the table. An id of 0
// or a non-zero result ends the walk, and a folder without a full path is skipped.
std::string global_path_list()
{
    std::string text;
    // A local copy of the list's head, since path_getnext moves the pointer it is given; the
    // shared head stays put.
    t_pathlink *list = g_path_pathlist_search;
    short id = 0;
    while (path_getnext(&list, &id) == 0 && id) {
        char full[KIV_PATH_MAX] = "";
        if (path_topathname(id, "", full) == 0 && *full)
            text += std::string(full) + "\n";
    }
    return text;
}

long listpaths(t_filepreferences *x, symbol *, long, atom *, atom *)
{
    std::string text;
    if (x->owner) {
        // The owner hands over a handle that has to be freed here, so its text is copied first. A
        // null handle or an empty one leaves the list empty.
        if (auto *h = (char **)object_method(x->owner, S("pathslot_listpaths"))) {
            if (*h)
                text = *h;
            sysmem_freehandle(h);
        }
    } else {
        text = global_path_list();
    }
    // The editor is made hidden and shown only after its text and title are set.
    object *ed = jed_new(nullptr, JED_NEW_HIDDEN);
    if (!ed)
        return 0;
    object_method(ed, _sym_settext, text.c_str(), _sym_utf_8);
    object_attr_setsym(ed, _sym_title, gensym_tr("Path List"));
    object_method(ed, _sym_vis);
    return 0;
}

long revealinfinder(t_filepreferences *x, symbol *, long, atom *, atom *)
{
    long slot = first_selected(x);
    // With no selection the slot is 0, and none() takes the place of a folder, so nothing is
    // revealed.
    symbol *path = slot >= 1 ? slot_path(x, slot) : none();
    if (path != none() && *path->name)
        kiv_revealfolder(path->name);
    return 0;
}

long always(t_filepreferences *, symbol *) { return 1; }
// Makes the same test as removepath, which repeats it when run; a change to one belongs in the
// other.
long removable(t_filepreferences *x, symbol *)
{
    long slot = first_selected(x);
    return slot >= 1 && !slot_readonly(x, slot);
}
long selected(t_filepreferences *x, symbol *) { return first_selected(x) >= 1; }

long filepreferences_updatecommand(t_filepreferences *x, void *item, long *enabled)
{
    // The item pointer is the command's name as a symbol, with the empty symbol in place of null.
    // The answer comes from the test registered beside each command in filepreferences_initclass.
    if (enabled)
        *enabled = object_commandenabled(&x->ob, item ? (symbol *)item : _sym_nothing);
    return 1;
}

void filepreferences_free(t_filepreferences *x)
{
    // Without this the next filepreferences_show would use the freed object instead of making a
    // new one.
    if (g_global == x)
        g_global = nullptr;
    listwindow_release(&x->window, &x->ob);
}

void *filepreferences_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_filepreferences *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // Only an object as first argument becomes the owner. filepreferences_show passes no
    // arguments, which makes its window the one for the user table.
    x->owner =
        argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    x->title = gensym_tr("File Preferences");
    // The two null pointers mark the window as not yet made, which is what filepreferences_doshow
    // tests.
    x->window = {nullptr, nullptr, {200, 100, 585, 380}};
    return x;
}

void initviewerclass()
{
    kivclass *c = class_new("fpviewer", as_method(fpviewer_new), as_method(fpviewer_free),
                            sizeof(t_fpviewer), nullptr, ATOM_GIMME, 0);
    listwindow_initviewerclass(c, (long)offsetof(t_fpviewer, rowheight));
    const class_methodentry messages[] = {
        {"getcelltext", as_method(fpviewer_getcelltext), ATOM_CANT},
        {"getcellvalue", as_method(fpviewer_getcellvalue), ATOM_CANT},
        {"getcellfiletypes", as_method(fpviewer_getcellfiletypes), ATOM_CANT},
        {"columnclue", as_method(fpviewer_columnclue), ATOM_CANT},
        {"cellclue", as_method(fpviewer_cellclue), ATOM_CANT},
        {"textcolor", as_method(fpviewer_textcolor), ATOM_CANT},
        {"name_rowcomponent", as_method(fpviewer_name_rowcomponent), ATOM_CANT},
        {"path_rowcomponent", as_method(fpviewer_path_rowcomponent), ATOM_CANT},
        {"recursive_rowcomponent", as_method(fpviewer_recursive_rowcomponent), ATOM_CANT},
        {"name_setvalue", as_method(fpviewer_name_setvalue), ATOM_CANT},
        {"path_setvalue", as_method(fpviewer_path_setvalue), ATOM_CANT},
        {"recursive_setvalue", as_method(fpviewer_recursive_setvalue), ATOM_CANT},
        {"doubleclick", as_method(fpviewer_doubleclick), ATOM_CANT},
    };
    // The data view reaches these functions by name, through the messages set in fpviewer_new, so
    // a name changed here has to change there or in kColumns as well.
    class_addmethods(c, messages);
    listwindow_addcolour(c, "brgba", (long)offsetof(t_fpviewer, brgba), nullptr);
    listwindow_addcolour(c, "frgba", (long)offsetof(t_fpviewer, frgba), nullptr);
    listwindow_addcolour(c, "frgba2", (long)offsetof(t_fpviewer, frgba2), nullptr);
    // filepreferences_doshow sets this attribute on the viewer, and prefs_of reads the field
    // behind it.
    class_addattr(c, (object *)attr_offset_new("owner", _sym_object, 512, nullptr, nullptr,
                                               (long)offsetof(t_fpviewer, owner)));
    class_attr_addattr_parse(c, S("rowheight"), "default", _sym_float64, 0, "14");
    class_register(_sym_box, c);
    g_viewer_class = c;
}

}  // namespace

void filepreferences_readpaths(void) { textpreferences_read(kPathsFile, 0, 0); }

void filepreferences_initclass(void)
{
    // Makes repeated calls harmless, so every function that shows a window can call this first.
    if (g_class)
        return;
    kivclass *c = class_new("filepreferences", as_method(filepreferences_new),
                            as_method(filepreferences_free), sizeof(t_filepreferences), nullptr,
                            ATOM_GIMME, 0);
    class_obexoffset_set(c, (long)offsetof(t_filepreferences, obex));
    class_addmethod(c, as_method(filepreferences_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(filepreferences_updatecommand), "updatecommand", ATOM_CANT, 0);
    // An owner (a project) shows its window by message.
    class_addmethod(c, as_method(filepreferences_doshow), "vis", 0);
    class_addcommand(c, as_method(addpath), as_method(always), nullptr, "addpath");
    class_addcommand(c, as_method(removepath), as_method(removable), nullptr, "removepath");
    class_addcommand(c, as_method(listpaths), as_method(always), nullptr, "listpaths");
    class_addcommand(c, as_method(revealinfinder), as_method(selected), nullptr, "revealinfinder");
    class_addattr(c, (object *)attr_offset_new("owner", _sym_object, 512, nullptr, nullptr,
                                               (long)offsetof(t_filepreferences, owner)));
    class_addattr(c, (object *)attr_offset_new("title", _sym_symbol, 0, nullptr, nullptr,
                                               (long)offsetof(t_filepreferences, title)));
    class_register(_sym_nobox, c);
    g_class = c;
    initviewerclass();
}

void filepreferences_doshow(object *o)
{
    filepreferences_initclass();
    // This also runs as the "vis" message, so the object is checked before the cast.
    if (!o || object_class(o) != g_class)
        return;
    auto *x = (t_filepreferences *)o;
    // The window is built on the first show and after it has been closed; otherwise the existing
    // one is brought up again.
    if (!x->window.patcher) {
        if (listwindow_make(&x->window, &x->ob, x->title->name, "fpviewer",
                            "@fontsize 14. @rowheight 22.") != 0)
            return;
        // Has to come before the rows are filled: until then prefs_of finds no owner, and the
        // cells of a project's window would show the user table.
        if (x->window.viewer)
            object_attr_setobj(x->window.viewer, _sym_owner, &x->ob);
    }
    object_method(x->window.patcher, _sym_vis);
    if (object *view = jpatcher_get_firstview(x->window.patcher))
        object_attr_setobj(view, _sym_owner, &x->ob);
    // A new data view has no rows, so this adds one per slot; a window shown again catches up with
    // slots changed meanwhile.
    update_rows(x);
}

void filepreferences_show(void)
{
    filepreferences_initclass();
    if (!g_global)
        g_global =
            (t_filepreferences *)object_new_typed(_sym_nobox, S("filepreferences"), 0, nullptr);
    if (g_global)
        filepreferences_doshow(&g_global->ob);
}

// Refreshes the user table's window only, and never creates it. Windows with an owner are
// refreshed through edited and the commands.
void filepreferences_update(void)
{
    if (g_global && g_global->window.patcher)
        update_rows(g_global);
}
