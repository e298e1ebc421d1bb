// The dependency viewer of a patcher: a "dependencies" controller kept in
// the patcher's object extension under "dependencies_editor", a locked
// window patcher and one "dpviewer" box filling it, whose data view lists
// the patcher's dependencies (name, type, sources). Externals and files
// known only from a listed folder are hidden unless asked for; explicit
// entries always show. The window's rectangle and both options live in a
// "dependencyprefrences" object in the patcher's extension while the
// patcher lives. The entries of the patcher's own list are added, renamed
// and removed through the patcher's edit controller, so each edit is an undo
// step of the patcher. Main thread only.

#include "kiv/dependencyviewer.h"

#include "jpatcherlib/projectwindows/toolviewer.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/projects/commandtable.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dependencylist.h"
#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kivproject::Command;
using kivproject::commands_update;

// Fills a table window from a patcher's dependency list and turns clicks and edits in it back into
// changes of the patcher. update is the hub: it refreshes the list, picks the visible records into
// rows and adjusts the table's row count. The table then asks the viewer functions for texts and
// editability by row id, which row_record turns back into a record. Edits go to the patcher's own
// list first and end in update, so the table is read again from the patcher. initclasses has to
// run before a controller is made.
struct t_dependencies;

using t_dpviewer = ToolViewer;

// What the controller remembers of a closed window.
struct t_dependencyprefs {
    // Stays the first member: keep_prefs stores the address of this field, and stored_prefs casts
    // the pointer it gets back to the whole struct.
    object ob;
    double rect[4];
    char showobjects, showfoldercontents;
};

// The head comes first because the shared tool window code works on a ToolController pointer that
// is cast to this type and back. The pointers in rows are borrowed from list, so they are good
// only until the list is refreshed or freed; update rebuilds them right after each refresh.
struct t_dependencies {
    ToolController head;
    t_dependencylist *list;
    std::vector<t_dependency *> *rows;  // the visible records; row id = position + 1
    char showobjects, showfoldercontents;
};

// g_controller is assigned last in initclasses, so once it is set the other two have been assigned
// as well.
kivclass *g_controller = nullptr, *g_viewer = nullptr, *g_prefs = nullptr;

// ---- Rows ----

bool hidden(const t_dependencies *x, const t_dependency *d)
{
    // Tested before the options, so an external the user entered by hand shows even while
    // showobjects is off.
    if (d->flags & DEPENDENCY_FLAG_EXPLICIT)
        return false;
    // The three type codes treated as externals.
    if (!x->showobjects && (d->type == FOUR_CHAR_CODE('i', 'L', 'a', 'F') ||
                            d->type == FOUR_CHAR_CODE('i', 'L', 'a', 'X') ||
                            d->type == FOUR_CHAR_CODE('k', 'v', '6', '4')))
        return true;
    // The two options act independently: an external known only from a folder needs both of them
    // on, since passing the type test still leaves this one.
    return !x->showfoldercontents && (d->flags & DEPENDENCY_FLAG_FROMONLYFOLDER);
}

// Row ids start at 1, so id 3 gives element 2, and a null row gives no record. The cast to an
// unsigned type makes a negative id huge, which the upper bound then rejects. Callers have to
// expect null.
t_dependency *row_record(t_dependencies *x, void *row)
{
    auto id = (size_t)(intptr_t)row;
    return x && id >= 1 && id <= x->rows->size() ? (*x->rows)[id - 1] : nullptr;
}

void update(t_dependencies *x)
{
    // The list is made on the first update and kept after that. With neither a list nor an owner
    // the rows simply end up empty.
    if (x->list)
        dependencylist_refresh(x->list);
    else if (x->head.owner)
        x->list = dependencylist_new(x->head.owner);
    // Cleared straight after the refresh because the old pointers may no longer match the list's
    // records.
    x->rows->clear();
    for (long i = 0, n = x->list ? dependencylist_getsize(x->list) : 0; i < n; i++)
        if (t_dependency *d = dependencylist_getindex(x->list, i); d && !hidden(x, d))
            x->rows->push_back(d);
    // The records are collected even when there is no table, so row_record agrees with the list in
    // any case.
    t_jdataview *dv = x->head.viewer ? x->head.viewer->dv : nullptr;
    if (!dv)
        return;
    // Only the difference in count is added or deleted, as ids are plain positions. Going from 3
    // rows to 5 adds ids 4 and 5; going from 5 to 3 deletes 5 and then 4, which leaves 1 to 3
    // without a gap.
    long shown = jdataview_getnumrows(dv), wanted = (long)x->rows->size();
    for (long i = shown; i < wanted; i++)
        jdataview_addrow(dv, (void *)(intptr_t)(i + 1));
    for (long i = shown; i > wanted; i--)
        jdataview_deleterow(dv, (void *)(intptr_t)i);
    // With equal counts nothing was added or deleted, yet an id may now stand for another record
    // or a changed name, so the rows are redrawn explicitly.
    if (shown == wanted)
        for (long i = 1; i <= wanted; i++)
            jdataview_redrawrow(dv, (void *)(intptr_t)i);
    // Comes last, when the rows and the records behind them agree, because the sort order depends
    // on the cell contents.
    jdataview_resort(dv);
}

// ---- Cell texts ----

std::string sources_text(const t_dependency *d)
{
    // Joins the source names with single spaces, each cut at its patcher extension: "main.kivpat"
    // and "voice.kivpat" become "main voice". A record without sources gives an empty text.
    std::string out;
    long n = 0;
    atom *av = nullptr;
    if (d->sources)
        atomarray_getatoms(d->sources, &n, &av);
    for (long i = 0; i < n; i++) {
        std::string s = atom_getsym(av + i)->name;
        if (size_t cut = s.find(".kivpat"); cut != std::string::npos)
            s.resize(cut);
        if (!out.empty())
            out += ' ';
        out += s;
    }
    return out;
}

std::string type_text(const t_dependency *d)
{
    // A path of zero means the entry was not located, and there is no file whose kind could be
    // looked up. A folder is still called a folder then; anything else is reported as missing.
    if (!d->path)
        return gensym_tr(d->type == FOUR_CHAR_CODE('f', 'o', 'l', 'd') ? "folder" : "missing")
            ->name;
    symbol *kind = nullptr;
    // A failed lookup, a null symbol and an empty name all end in "unknown", so a located file
    // never has a blank type cell.
    if (filekind_getname(d->name->name, d->path, &kind) != 0 || !kind || !kind->name[0])
        return gensym_tr("unknown")->name;
    if (kind == _sym_object)
        return gensym_tr("object (third-party)")->name;
    return kind->name;
}

// The column symbols compared here have to match the names in kColumns; a column that is not known
// gives an empty cell.
std::string dependency_celltext(t_dependency *d, symbol *column)
{
    if (column == _sym_name)
        return d->name ? d->name->name : "";
    if (column == _sym_type)
        return type_text(d);
    if (column == S("sources"))
        return sources_text(d);
    return {};
}

void viewer_getcelltext(t_dpviewer *x, symbol *column, void *row, char *text, long maxlen)
{
    t_dependency *d = row_record((t_dependencies *)x->controller, row);
    // The name goes in as an argument of "%s", so a percent sign in a file name is printed as it
    // is. The temporary string lives until snprintf returns. A row without a record gets an empty
    // text.
    std::snprintf(text, (size_t)maxlen, "%s", d ? dependency_celltext(d, column).c_str() : "");
}

constexpr t_fourcc kFolder = FOUR_CHAR_CODE('f', 'o', 'l', 'd');

// Accepts null, so callers can pass the result of row_record or first_selected without a test of
// their own.
bool is_explicit(const t_dependency *d) { return d && (d->flags & DEPENDENCY_FLAG_EXPLICIT); }

// Only the entries of the patcher's own list can be renamed in place.
void viewer_name_rowcomponent(t_dpviewer *x, symbol *, void *row, long *kind, long *options,
                              symbol **)
{
    // Both outputs are set for each row, to zero where the name belongs to no entry of the
    // patcher's own list, such as a file found by scanning.
    bool editable = is_explicit(row_record((t_dependencies *)x->controller, row));
    *kind = editable ? 2 : 0;
    *options = editable ? 25 : 0;
}

// An explicit folder's name cell takes folders; the caller frees the types.
void viewer_getcellfiletypes(t_dpviewer *x, symbol *column, void *row, long *count,
                             uint32_t **types, char *alloc)
{
    t_dependency *d = row_record((t_dependencies *)x->controller, row);
    // On an early return the outputs stay as the caller set them, which is also what happens when
    // the allocation below fails.
    if (column != _sym_name || !is_explicit(d) || d->type != kFolder || !types)
        return;
    *types = (uint32_t *)sysmem_newptr(sizeof(uint32_t));
    if (!*types)
        return;
    **types = kFolder;
    *count = 1;
    *alloc = 1;
}

// The name stored for what the user typed: the last part of a path when
// the search path finds it by that part (so a dependency stays a bare name
// that moves with the patcher), else the text as typed.
symbol *stored_name(symbol *typed, t_fourcc type)
{
    std::string name = typed->name;
    // Slash, colon and backslash all count as separators: "samples/kick.wav" becomes "kick.wav". A
    // bare name passes through whole and is still looked up.
    if (size_t cut = name.find_last_of("/:\\"); cut != std::string::npos)
        name.erase(0, cut + 1);
    // A text that ends in a separator, such as "samples/", leaves nothing to search for and is
    // stored as typed.
    if (name.empty())
        return typed;
    short path = 0;
    if (type == kFolder)
        return nameinpath(name.c_str(), &path) == 0 ? gensym(name.c_str()) : typed;
    // The lookup works on a writable buffer, and what that buffer holds afterwards is the name
    // stored.
    char found[KIV_PATH_MAX];
    std::snprintf(found, sizeof found, "%s", name.c_str());
    t_fourcc outtype = 0;
    // The type narrows the search only when it is known; with type 0 no type list is passed.
    if (locatefile_extended(found, &path, &outtype, type ? &type : nullptr, type ? 1 : 0) == 0)
        return gensym(found);
    return typed;
}

void viewer_name_setvalue(t_dpviewer *x, symbol *, void *row, long argc, atom *argv)
{
    t_dependencies *c = (t_dependencies *)x->controller;
    t_dependency *d = row_record(c, row);
    // Anything but a symbol in the first atom counts as no input, and the test below then leaves
    // the entry alone.
    symbol *typed =
        argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    if (!is_explicit(d) || !typed || !typed->name[0] || !c->head.owner)
        return;
    t_fourcc type = d->type;
    // A folder entry stays a folder whatever is typed. For a file the type is worked out again
    // from the new name, because its extension may have changed; it stays 0 when none is found.
    if (type != kFolder) {
        type = 0;
        fileformat_type(typed->name, &type);
    }
    // The entry is found by its old name and type, since the patcher's list is numbered
    // differently from the rows, which also hold scanned files and leave out hidden ones.
    long index = jpatcher_getdependencyindex(c->head.owner, d->name, d->type);
    if (index >= 0)
        jpatchercontroller_setdependencyat(jpatcher_get_controller(c->head.owner), index,
                                           stored_name(typed, type), type);
    object_attr_setsym(d, _sym_name, typed);
    // Refreshes the list, so d must not be used after this call.
    update(c);
}

const ToolColumn kColumns[] = {
    {"name", "Name", 250, 450}, {"type", "Type", 120, 250}, {"sources", "Sources", 120, 250}};

void *viewer_new(symbol *, long argc, atom *argv)
{
    ToolViewer *x = toolwindow_viewer_new(g_viewer, argc, argv, kColumns);
    if (!x)
        return nullptr;
    // Only the name column gets a component and a setter, so the other two cannot be edited. The
    // two symbols have to match the message names that initclasses gives the viewer class.
    if (t_jcolumn *name = x->dv ? jdataview_getnamedcolumn(x->dv, _sym_name) : nullptr) {
        jcolumn_setrowcomponentmsg(name, _sym_name_rowcomponent);
        jcolumn_setvaluemsg(name, _sym_name_setvalue, nullptr, nullptr);
    }
    return x;
}

// ---- The controller ----

t_dependencyprefs *stored_prefs(object *owner)
{
    return (t_dependencyprefs *)toolwindow_stored(owner, "dependencies_editor_prefs", g_prefs);
}

void controller_free(t_dependencies *x)
{
    // The window is let go first, while the list and the rows still exist, because the viewer's
    // functions reach both through the controller.
    toolwindow_release(&x->head, "dependencies_editor");
    if (x->list)
        object_free(x->list);
    // Frees the vector alone; the records it pointed to belonged to the list.
    delete x->rows;
}

// The window keeps its rectangle and options for the next opening.
void keep_prefs(ToolController *head)
{
    // Nothing can be kept without a window to measure and an owner to store the result in, so both
    // must still be set when this is called.
    auto *x = (t_dependencies *)head;
    if (!x->head.owner || !x->head.window)
        return;
    auto *prefs = (t_dependencyprefs *)object_alloc(g_prefs);
    if (!prefs)
        return;
    const double fallback[4] = {200, 100, 585, 380};
    // Written first so that the rectangle holds usable numbers even if toolwindow_getrect leaves
    // it untouched.
    std::memcpy(prefs->rect, fallback, sizeof fallback);
    toolwindow_getrect(x->head.window, prefs->rect);
    prefs->showobjects = x->showobjects;
    prefs->showfoldercontents = x->showfoldercontents;
    // Storing over the last rectangle releases it.
    object_obex_store(x->head.owner, S("dependencies_editor_prefs"), &prefs->ob);
}

long controller_notify(t_dependencies *x, symbol *, symbol *msg, void *sender, void *)
{
    // Passes keep_prefs along, so the shared code can have the window's rectangle and options
    // stored in the owner.
    toolwindow_freed(&x->head, msg, sender, keep_prefs);
    return 0;
}

long do_update(t_dependencies *x, symbol *, long, atom *, atom *)
{
    update(x);
    return 0;
}

long do_showobjects(t_dependencies *x, symbol *, long, atom *, atom *)
{
    // The command is a toggle without an argument; update then adds or removes the rows concerned.
    x->showobjects = !x->showobjects;
    update(x);
    return 0;
}

long do_showfoldercontents(t_dependencies *x, symbol *, long, atom *, atom *)
{
    x->showfoldercontents = !x->showfoldercontents;
    update(x);
    return 0;
}

// The first selected row that names a found file.
long do_revealinfinder(t_dependencies *x, symbol *, long, atom *, atom *)
{
    // The array of selected ids is this function's to free, which happens below whether or not a
    // row could be revealed.
    void **rows = x->head.viewer && x->head.viewer->dv
                      ? jdataview_getselectedrows(x->head.viewer->dv)
                      : nullptr;
    for (long i = 0, n = toolwindow_selectedcount(&x->head); rows && i < n; i++)
        if (t_dependency *d = row_record(x, rows[i]); d && d->path) {
            toolwindow_reveal(d->path, d->name);
            break;
        }
    if (rows)
        sysmem_freeptr(rows);
    return 0;
}

// The new entry is numbered from the patcher's own list, not the rows shown.
void add_numbered(t_dependencies *x, const char *pattern, t_fourcc type)
{
    if (!x->head.owner)
        return;
    // The count covers files and folders together: with one file and one folder listed, the next
    // folder is called "Folder_3".
    char name[64];
    std::snprintf(name, sizeof name, pattern, jpatcher_getnumdependencies(x->head.owner) + 1);
    jpatchercontroller_adddependency(jpatcher_get_controller(x->head.owner), gensym(name),
                                     (long)type);
    update(x);
}

long do_addfiledependency(t_dependencies *x, symbol *, long, atom *, atom *)
{
    add_numbered(x, "Dependency_%ld", 0);
    return 0;
}

long do_addfolderdependency(t_dependencies *x, symbol *, long, atom *, atom *)
{
    add_numbered(x, "Folder_%ld", kFolder);
    return 0;
}

t_dependency *first_selected(t_dependencies *x)
{
    return row_record(x, toolwindow_firstselected(&x->head));
}

long do_removedependency(t_dependencies *x, symbol *, long, atom *, atom *)
{
    t_dependency *d = first_selected(x);
    if (!is_explicit(d) || !x->head.owner)
        return 0;
    // The selected row's position is no index into the patcher's list, so the index is looked up
    // by name and type. If it is negative nothing is removed and the table is only refreshed.
    long index = jpatcher_getdependencyindex(x->head.owner, d->name, d->type);
    if (index >= 0)
        jpatchercontroller_removedependencyat(jpatcher_get_controller(x->head.owner), index);
    update(x);
    return 0;
}

// Undo and redo are the owner's: its view runs and enables them; a patcher
// shown in no view has its history in its controller alone.
long do_history(t_dependencies *x, symbol *s, long argc, atom *argv, atom *)
{
    if (!x->head.owner)
        return 0;
    // The received symbol is passed on as the message, which lets one function serve both undo and
    // redo.
    if (object *view = jpatcher_get_firstview(x->head.owner)) {
        atom rv{};
        object_method_typed(view, s, argc, argv, &rv);
    } else if (object *c = jpatcher_get_controller(x->head.owner)) {
        s == _sym_undo ? jpatchercontroller_undo(c) : jpatchercontroller_redo(c);
    }
    // The step may have added, renamed or removed entries, so the table is read again.
    update(x);
    return 0;
}

long history_enabled(t_dependencies *x, symbol *s)
{
    if (!x->head.owner)
        return 0;
    // Asks the same object that do_history would send the command to, so the enabled state and the
    // action agree.
    if (object *view = jpatcher_get_firstview(x->head.owner))
        return (long)(intptr_t)object_method(view, _sym_updatecommand, s);
    object *c = jpatcher_get_controller(x->head.owner);
    return c && (s == _sym_undo ? jpatchercontroller_canundo(c) : jpatchercontroller_canredo(c));
}

// The same test that do_removedependency makes, so the command is disabled for a scanned file,
// which it would ignore.
long removable(t_dependencies *x, symbol *) { return is_explicit(first_selected(x)) ? 1 : 0; }

long always(t_dependencies *, symbol *) { return 1; }

// Each line holds a command's name, the function that runs it and the one that tells whether it is
// enabled. Undo and redo share both functions and are told apart by the symbol passed in.
const Command kCommands[] = {
    {"addfiledependency", as_method(do_addfiledependency), as_method(always)},
    {"addfolderdependency", as_method(do_addfolderdependency), as_method(always)},
    {"removedependency", as_method(do_removedependency), as_method(removable)},
    {"updatedependencies", as_method(do_update), as_method(always)},
    {"showobjects", as_method(do_showobjects), as_method(always)},
    {"showfoldercontents", as_method(do_showfoldercontents), as_method(always)},
    {"revealinfinder", as_method(do_revealinfinder), as_method(toolwindow_withselection)},
    {"undo", as_method(do_history), as_method(history_enabled)},
    {"redo", as_method(do_history), as_method(history_enabled)},
};

long controller_updatecommand(t_dependencies *x, symbol *command, long *handled)
{
    return commands_update(&x->head.ob, kCommands, command, handled);
}

void *controller_alloc(symbol *, long, atom *) { return object_alloc(g_controller); }

void initclasses()
{
    // Makes repeated calls harmless: dependencies_initclass and each dependencies_show come
    // through here.
    if (g_controller)
        return;
    dependency_initclass();
    dependencylist_initclass();
    jdataview_initclass();
    g_prefs =
        class_new("dependencyprefrences", nullptr, nullptr, sizeof(t_dependencyprefs), nullptr, 0);
    class_register(_sym_nobox, g_prefs);

    const class_methodentry viewer_messages[] = {
        {"getcelltext", as_method(viewer_getcelltext), ATOM_CANT},
        {"name_rowcomponent", as_method(viewer_name_rowcomponent), ATOM_CANT},
        {"getcellfiletypes", as_method(viewer_getcellfiletypes), ATOM_CANT},
        {"name_setvalue", as_method(viewer_name_setvalue), ATOM_CANT},
    };
    g_viewer = toolwindow_viewerclass("dpviewer", as_method(viewer_new), viewer_messages);

    const class_methodentry messages[] = {
        {"notify", as_method(controller_notify), ATOM_CANT},
        {"updatecommand", as_method(controller_updatecommand), ATOM_CANT},
    };
    g_controller = toolwindow_controllerclass("dependencies", as_method(controller_alloc),
                                              as_method(controller_free), sizeof(t_dependencies),
                                              messages, kCommands);
}

t_dependencies *controller_new(object *owner)
{
    auto *x = (t_dependencies *)object_new_typed(_sym_nobox, S("dependencies"), 0, nullptr);
    if (!x)
        return nullptr;
    // Has to exist before the window opens, because row_record uses it without a test and the new
    // table may ask for cells.
    x->rows = new std::vector<t_dependency *>;
    // The same numbers as the fallback in keep_prefs; a stored rectangle replaces them.
    double rect[4] = {200, 100, 585, 380};
    if (t_dependencyprefs *prefs = stored_prefs(owner)) {
        std::memcpy(rect, prefs->rect, sizeof rect);
        x->showobjects = prefs->showobjects;
        x->showfoldercontents = prefs->showfoldercontents;
    }
    char title[1024];
    std::snprintf(title, sizeof title, gensym_tr("%s Dependencies")->name,
                  toolwindow_ownername(owner)->name);
    // Freeing the controller runs controller_free, which also deletes the rows made above.
    if (!toolwindow_open(&x->head, owner, rect, "dependencieswindow", title, "dpviewer")) {
        object_free(x);
        return nullptr;
    }
    return x;
}

}  // namespace

void dependencies_initclass(void) { initclasses(); }

KIV_EXPORT void dependencies_show(object *patcher)
{
    if (!patcher)
        return;
    initclasses();
    auto make = [](object *owner) { return (ToolController *)controller_new(owner); };
    // controller_new does not fill the table; this update builds the list and adds the first rows.
    if (ToolController *x = toolwindow_show(patcher, "dependencies_editor", g_controller, make))
        update((t_dependencies *)x);
}

namespace {

// The initialiser runs with the other static objects and puts dependencies_show into the hook
// table, so the patcher view can open the window through that pointer.
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_patcherview_popup_hooks.dependencies_show = dependencies_show;
    return true;
}();

}  // namespace
