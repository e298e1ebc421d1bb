// The conflicts window of a device patcher loaded from a collective: for
// each entry whose copy on disk differs, the date and size of both copies
// and a menu of what the merge is to do with it. A "resolveconflicts"
// controller is kept in the patcher's object extension under
// "resolveconflicts_editor", with a locked window patcher holding one
// "rcviewer" box; the actions chosen are stored in the collective's entries,
// where unfreezing the device reads them. The window's rectangle lives in an
// "rcpreferences" object while the patcher lives. Main thread only.

#include "kiv/dependencyviewer.h"

#include "jpatcherlib/projects/commandtable.h"
#include "jpatcherlib/projectwindows/toolviewer.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/recent.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using kivproject::Command;
using kivproject::commands_update;

// Shows the conflicting entries of a collective as table rows and writes the user's choice
// straight into them. resolveconflicts_show compares the entries with the disk, makes the classes
// and the controller, then calls refresh, which gives the table one row for each conflict. The
// rows hold nothing but ids: the cell functions fetch the entry through row_entry when they are
// asked, so text, menu, colour and style follow the entry's current merge action. Row id n stands
// for conflict n - 1, so refresh has to run whenever the number of conflicts changes.
struct t_resolveconflicts;

using t_rcviewer = ToolViewer;

// The object comes first because its address is what gets stored in the owner, and controller_new
// casts the stored pointer back to this struct.
struct t_rcprefs {
    object ob;
    double rect[4];
};

// The head must stay the first member, as pointers to it and to this struct are cast into each
// other.
struct t_resolveconflicts {
    ToolController head;
    t_xpcoll *collective;  // the owner's, as it was when the window opened
};

kivclass *g_controller = nullptr, *g_viewer = nullptr, *g_prefs = nullptr;

// The menu and cell texts, translated once when the classes are made.
struct Texts {
    // The last two still contain a "%s", which filled replaces for each row; the other four are
    // used as they stand.
    std::string choose, usedevice, usedisk, noaction, usedevicepattern, usediskpattern;
} g_texts;

// The arrows point at the column the version is shown in: kColumns puts the device to the left of
// the action and the disk to its right.
std::string arrowed_left(const char *text) { return std::string("\xE2\x86\x90 ") + text; }
std::string arrowed_right(const char *text) { return std::string(text) + " \xE2\x86\x92"; }

// Has to run before the first cell or menu is drawn, or their texts would be empty; initclasses
// calls it before any class is made.
void make_texts()
{
    g_texts.choose = gensym_tr("Choose...")->name;
    g_texts.usedevice = arrowed_left(gensym_tr("Use Device Version")->name);
    g_texts.usedisk = arrowed_right(gensym_tr("Use Disk Version")->name);
    g_texts.noaction = gensym_tr("No Action")->name;
    g_texts.usedevicepattern = arrowed_left(gensym_tr("Use (%s) Device Version")->name);
    g_texts.usediskpattern = arrowed_right(gensym_tr("Use (%s) Disk Version")->name);
}

constexpr t_fourcc kExternal = FOUR_CHAR_CODE('i', 'L', 'a', 'X');

// Id 1 is conflict 0, and a null row gives no entry. The entry is looked up afresh on each call
// and no pointer to it is kept, so a changed set of conflicts leaves no stale rows behind. Callers
// have to test for null.
t_xpcentry *row_entry(t_resolveconflicts *x, void *row)
{
    auto id = (long)(intptr_t)row;
    return x && x->collective && id >= 1 ? xpcoll_getnthconflict(x->collective, id - 1) : nullptr;
}

}  // namespace

// The date as local text, then the size in bytes, KB or MB (whole units,
// rounded down); an external bundle, a folder on disk, shows no size.
KIV_EXPORT void resolveconflicts_infostr(t_fourcc type, long date, uint64_t size, char *text,
                                         long maxlen)
{
    if (!text || maxlen <= 0)
        return;
    t_datetime when{};
    // The date is moved by the constant offset between the two epochs before it is split into
    // calendar fields.
    systime_secondstodate((uint64_t)date + SYSTIME_SECONDS_1904_TO_1970, &when);
    char stamp[256] = "";
    sysdateformat_formatdatetime(&when, 16, nullptr, stamp, sizeof stamp);
    // Returns before the size is looked at, so an external's text is the date alone.
    if (type == kExternal) {
        std::snprintf(text, (size_t)maxlen, "%s", stamp);
        return;
    }
    // The limits are powers of 1024: 1023 stays "1023 bytes", 1536 becomes "1 KB", 1048575 is
    // "1023 KB" and 1048576 is "1 MB".
    const char *form = " - %ld bytes";
    long amount = (long)size;
    if (size >= 1048576) {
        form = " - %ld MB";
        amount = (long)(size / 1048576);
    } else if (size >= 1024) {
        form = " - %ld KB";
        amount = (long)(size / 1024);
    }
    char sized[128];
    // The English form is also the key of the translation, so a translated text has to keep
    // exactly one "%ld".
    std::snprintf(sized, sizeof sized, gensym_tr(form)->name, amount);
    // A result longer than the buffer is cut off and still ends in a zero.
    std::snprintf(text, (size_t)maxlen, "%s%s", stamp, sized);
}

namespace {

// ---- Cells ----

std::string action_text(long action)
{
    // Any action other than the two decided ones reads as "Choose...", in step with unresolved
    // below.
    if (action == XPCENTRY_MERGE_USECOLLECTIVE)
        return g_texts.usedevice;
    if (action == XPCENTRY_MERGE_USEDISK)
        return g_texts.usedisk;
    return g_texts.choose;
}

bool unresolved(const t_xpcentry *e)
{
    // Tests for the two settled values rather than for the unknown one, so any other value also
    // counts as open.
    return e->mergeaction != XPCENTRY_MERGE_USECOLLECTIVE &&
           e->mergeaction != XPCENTRY_MERGE_USEDISK;
}

void viewer_getcelltext(t_rcviewer *x, symbol *column, void *row, char *text, long maxlen)
{
    if (!text || maxlen <= 0)
        return;
    // Emptied first, so a row without an entry and a column not listed below show a blank cell.
    text[0] = 0;
    t_xpcentry *e = row_entry((t_resolveconflicts *)x->controller, row);
    if (!e)
        return;
    if (column == _sym_name)
        std::snprintf(text, (size_t)maxlen, "%s", e->name->name);
    else if (column == S("device"))
        resolveconflicts_infostr(e->type, e->moddate, e->size, text, maxlen);
    else if (column == S("disk"))
        resolveconflicts_infostr(e->type, e->diskmoddate, e->disksize, text, maxlen);
    else if (column == _sym_action)
        std::snprintf(text, (size_t)maxlen, "%s", action_text(e->mergeaction).c_str());
}

std::string filled(const std::string &pattern, bool newer)
{
    char text[256];
    // The pattern itself is the format and takes one string, so a translation has to keep its
    // single "%s".
    std::snprintf(text, sizeof text, pattern.c_str(), gensym_tr(newer ? "Newer" : "Older")->name);
    return text;
}

void viewer_getcellmenu(t_rcviewer *x, symbol *column, void *row, long *argc, atom *argv,
                        char **enabled, long *)
{
    t_xpcentry *e = row_entry((t_resolveconflicts *)x->controller, row);
    // argc works both ways: it comes in as the room in argv and goes out as the number of items,
    // which is zero for any column but the action.
    if (!argc || !argv || column != _sym_action || !e) {
        if (argc)
            *argc = 0;
        return;
    }
    // The order is fixed: viewer_getcellvalue and viewer_action_setvalue use the same positions 0,
    // 1 and 2. If the device copy was changed later than the disk copy, item 1 says "Newer" and
    // item 2 says "Older".
    const std::string items[] = {g_texts.noaction,
                                 filled(g_texts.usedevicepattern, e->moddate > e->diskmoddate),
                                 filled(g_texts.usediskpattern, e->diskmoddate > e->moddate)};
    // Never writes more atoms than the caller has room for; with room for two, the disk item is
    // dropped.
    long n = *argc < 3 ? *argc : 3;
    for (long i = 0; i < n; i++)
        atom_setsym(argv + i, gensym(items[i].c_str()));
    *argc = n;
    if (enabled)
        *enabled = nullptr;  // every item enabled
}

void viewer_getcellvalue(t_rcviewer *x, symbol *column, void *row, long *argc, atom *argv)
{
    t_xpcentry *e = row_entry((t_resolveconflicts *)x->controller, row);
    if (!argc || !argv || *argc < 1 || column != _sym_action || !e) {
        if (argc)
            *argc = 0;
        return;
    }
    long action = e->mergeaction;
    // Gives the menu position of the current action. An open conflict gives 0, so the menu marks
    // "No Action" while the cell itself reads "Choose...".
    atom_setlong(argv, action == XPCENTRY_MERGE_USECOLLECTIVE ? 1
                       : action == XPCENTRY_MERGE_USEDISK     ? 2
                                                              : 0);
    *argc = 1;
}

void viewer_action_setvalue(t_rcviewer *x, symbol *, void *row, long argc, atom *argv)
{
    t_xpcentry *e = row_entry((t_resolveconflicts *)x->controller, row);
    if (!e || argc < 1 || !argv)
        return;
    // Indexed by menu position, in the order of the items in viewer_getcellmenu. Position 0 stores
    // the unknown action, which makes a settled conflict open again.
    const long actions[] = {XPCENTRY_MERGE_UNKNOWN, XPCENTRY_MERGE_USECOLLECTIVE,
                            XPCENTRY_MERGE_USEDISK};
    long choice = (long)atom_getlong(argv);
    // Anything outside the menu is ignored and the entry keeps its action; the array above has
    // only these three places.
    if (choice < 0 || choice > 2)
        return;
    // Written directly into the collective's entry, so the choice does not depend on the window
    // staying open.
    xpcentry_setmergeaction(e, actions[choice]);
    // The text, colour and weight of the action cell all follow from the action just stored, so
    // this one row is drawn again.
    if (x->dv)
        jdataview_redrawrow(x->dv, row);
}

void viewer_action_rowcomponent(t_rcviewer *, symbol *, void *, long *kind, long *options,
                                symbol **)
{
    *kind = 5;
    *options = 5;
}

// A conflict no action settles yet shows in red and bold; a settled one in
// the black of the other cells (the table's own default is white, for dark
// tables).
void viewer_getcelltextcolor(t_rcviewer *x, symbol *column, void *row, t_jrgba *c)
{
    t_xpcentry *e = row_entry((t_resolveconflicts *)x->controller, row);
    // For a missing entry or another column the colour stays as the caller passed it in.
    if (c && e && column == _sym_action)
        *c = unresolved(e) ? t_jrgba{1, 0, 0, 1} : t_jrgba{0, 0, 0, 1};
}

void viewer_getcelltextstyle(t_rcviewer *x, symbol *column, void *row, long *style, long *)
{
    t_xpcentry *e = row_entry((t_resolveconflicts *)x->controller, row);
    if (style && e && column == _sym_action && unresolved(e))
        *style = 1;
}

// The collective's copy or the disk's comes to the front, opened when no
// window shows it yet; a file that cannot be opened is passed over.
void viewer_doubleclick(t_rcviewer *x, symbol *column, void *row)
{
    t_xpcentry *e = row_entry((t_resolveconflicts *)x->controller, row);
    // A double click on the name or the action does nothing, as neither says which copy is meant.
    if (!e || (column != S("device") && column != S("disk")))
        return;
    const bool disk = column == S("disk");
    // The disk copy is opened from its own folder, the device copy from the collective's volume.
    // An entry was found above, which row_entry gives only when controller and collective are set,
    // so both can be used here without a test.
    short path =
        disk ? e->diskpath : xpcoll_getvol(((t_resolveconflicts *)x->controller)->collective);
    // Zero stands for no location, and there is nothing to open.
    if (!path)
        return;
    // Looked up by name and path together, since both copies have the same name and only the path
    // tells them apart.
    object *doc = jpatcher_windowalreadyopen(e->name->name, path);
    if (!doc)
        doc = fileload(e->name->name, path);
    if (!doc)
        return;
    object_method(doc, _sym_vis);
    // Only the disk copy enters the list of recent files; the device copy is shown without being
    // recorded.
    if (disk)
        recent_add(e->name->name, path, e->type);
}

// The first strings are the column names that the cell functions compare with, so renaming one
// here means changing it there too.
const ToolColumn kColumns[] = {{"name", "Name", 200, 450},
                               {"device", "Device Version", 160, 250},
                               {"action", "Action", 140, 250},
                               {"disk", "Disk Version", 160, 250}};

void *viewer_new(symbol *, long argc, atom *argv)
{
    ToolViewer *x = toolwindow_viewer_new(g_viewer, argc, argv, kColumns);
    if (!x)
        return nullptr;
    // Only the action column can be changed or coloured. The names set here have to match the
    // messages initclasses gives the viewer class.
    if (t_jcolumn *action = x->dv ? jdataview_getnamedcolumn(x->dv, _sym_action) : nullptr) {
        jcolumn_setrowcomponentmsg(action, _sym_action_rowcomponent);
        jcolumn_setvaluemsg(action, _sym_action_setvalue, nullptr, nullptr);
        jcolumn_setcelltextcolormsg(action, S("getcelltextcolor"));
        jcolumn_setcelltextstylemsg(action, S("getcelltextstyle"));
    }
    return x;
}

// ---- The controller ----

void refresh(t_resolveconflicts *x)
{
    t_jdataview *dv = x->head.viewer ? x->head.viewer->dv : nullptr;
    if (!dv)
        return;
    // Only the difference is added or deleted: from 2 rows to 4 adds ids 3 and 4, from 4 to 2
    // deletes 4 and then 3. The ids therefore always run from 1 to the number of conflicts, as
    // row_entry expects.
    long shown = jdataview_getnumrows(dv), wanted = xpcoll_numconflicts(x->collective);
    for (long i = shown; i < wanted; i++) {
        jdataview_addrow(dv, (void *)(intptr_t)(i + 1));
        jdataview_showrow(dv, (void *)(intptr_t)(i + 1));
    }
    for (long i = shown; i > wanted; i--)
        jdataview_deleterow(dv, (void *)(intptr_t)i);
    // No row was added or deleted in this case, but dates, sizes or actions may have changed
    // behind the same ids.
    if (shown == wanted)
        for (long i = 1; i <= wanted; i++)
            jdataview_redrawrow(dv, (void *)(intptr_t)i);
    jdataview_resort(dv);
}

// Releases the window side only. The collective belongs to the owner and is not freed here.
void controller_free(t_resolveconflicts *x)
{
    toolwindow_release(&x->head, "resolveconflicts_editor");
}

// The window keeps its rectangle for the next opening.
void keep_prefs(ToolController *x)
{
    // Without an owner to store it in or a window to measure, no object is made and nothing is
    // stored.
    auto *prefs = x->owner && x->window ? (t_rcprefs *)object_alloc(g_prefs) : nullptr;
    if (!prefs)
        return;
    const double fallback[4] = {200, 100, 660, 380};
    // Filled in first so the rectangle is defined even if toolwindow_getrect writes nothing.
    std::memcpy(prefs->rect, fallback, sizeof fallback);
    toolwindow_getrect(x->window, prefs->rect);
    object_obex_store(x->owner, S("resolveconflicts_editor_prefs"), &prefs->ob);
}

long controller_notify(t_resolveconflicts *x, symbol *, symbol *msg, void *sender, void *)
{
    // Hands over keep_prefs so that the rectangle can be stored while owner and window are still
    // set.
    toolwindow_freed(&x->head, msg, sender, keep_prefs);
    return 0;
}

t_xpcentry *first_selected(t_resolveconflicts *x)
{
    return row_entry(x, toolwindow_firstselected(&x->head));
}

long do_refresh(t_resolveconflicts *x, symbol *, long, atom *, atom *)
{
    refresh(x);
    return 0;
}

long do_list(t_resolveconflicts *x, symbol *, long, atom *, atom *)
{
    // Goes through the collective's order, not the order the table is sorted in. The printed
    // number is i + 1, the same as the row id.
    for (long i = 0, n = xpcoll_numconflicts(x->collective); i < n; i++) {
        t_xpcentry *e = xpcoll_getnthconflict(x->collective, i);
        char device[512], disk[512];
        resolveconflicts_infostr(e->type, e->moddate, e->size, device, sizeof device);
        resolveconflicts_infostr(e->type, e->diskmoddate, e->disksize, disk, sizeof disk);
        post("conflict %ld: %s: device (%s), disk (%s)", i + 1, e->name->name, device, disk);
    }
    return 0;
}

long do_revealinfinder(t_resolveconflicts *x, symbol *, long, atom *, atom *)
{
    t_xpcentry *e = first_selected(x);
    // An entry with no location on disk has nothing to reveal, although the command is enabled by
    // the selection alone.
    if (!e || !e->diskpath)
        return 0;
    toolwindow_reveal(e->diskpath, e->name);
    return 0;
}

long always(t_resolveconflicts *, symbol *) { return 1; }

const Command kCommands[] = {
    {"refreshconflicts", as_method(do_refresh), as_method(always)},
    {"listconflicts", as_method(do_list), as_method(always)},
    {"revealinfinder", as_method(do_revealinfinder), as_method(toolwindow_withselection)},
};

long controller_updatecommand(t_resolveconflicts *x, symbol *command, long *handled)
{
    return commands_update(&x->head.ob, kCommands, command, handled);
}

void *controller_alloc(symbol *, long, atom *) { return object_alloc(g_controller); }

void initclasses()
{
    // Both the init function and each opening of the window come through here; the classes and the
    // texts are made once.
    if (g_controller)
        return;
    jdataview_initclass();
    make_texts();
    g_prefs = class_new("rcpreferences", nullptr, nullptr, sizeof(t_rcprefs), nullptr, 0);
    class_register(_sym_nobox, g_prefs);

    const class_methodentry viewer_messages[] = {
        {"getcelltext", as_method(viewer_getcelltext), ATOM_CANT},
        {"getcellmenu", as_method(viewer_getcellmenu), ATOM_CANT},
        {"getcellvalue", as_method(viewer_getcellvalue), ATOM_CANT},
        {"getcelltextcolor", as_method(viewer_getcelltextcolor), ATOM_CANT},
        {"getcelltextstyle", as_method(viewer_getcelltextstyle), ATOM_CANT},
        {"action_setvalue", as_method(viewer_action_setvalue), ATOM_CANT},
        {"action_rowcomponent", as_method(viewer_action_rowcomponent), ATOM_CANT},
        {"doubleclick", as_method(viewer_doubleclick), ATOM_CANT},
    };
    g_viewer = toolwindow_viewerclass("rcviewer", as_method(viewer_new), viewer_messages);

    // The commands themselves are not listed here; they reach the class through kCommands, passed
    // below.
    const class_methodentry messages[] = {
        {"notify", as_method(controller_notify), ATOM_CANT},
        {"updatecommand", as_method(controller_updatecommand), ATOM_CANT},
    };
    g_controller = toolwindow_controllerclass("resolveconflicts", as_method(controller_alloc),
                                              as_method(controller_free),
                                              sizeof(t_resolveconflicts), messages, kCommands);
}

t_resolveconflicts *controller_new(object *owner)
{
    auto *x = (t_resolveconflicts *)object_new_typed(_sym_nobox, S("resolveconflicts"), 0, nullptr);
    if (!x)
        return nullptr;
    // Set before the window opens, since the table may ask for cells at once and row_entry finds
    // no entry without a collective.
    x->collective = (t_xpcoll *)object_attr_getobj(owner, _sym_collective);
    // The same numbers as the fallback in keep_prefs; they apply when the owner has no stored
    // rectangle.
    double rect[4] = {200, 100, 660, 380};
    if (auto *prefs =
            (t_rcprefs *)toolwindow_stored(owner, "resolveconflicts_editor_prefs", g_prefs))
        std::memcpy(rect, prefs->rect, sizeof rect);
    char title[1024];
    std::snprintf(title, sizeof title, gensym_tr("%s Conflicts")->name,
                  toolwindow_ownername(owner)->name);
    if (!toolwindow_open(&x->head, owner, rect, "resolveconflictswindow", title, "rcviewer")) {
        // Goes through controller_free, so whatever toolwindow_open had set up in the head is
        // released too.
        object_free(x);
        return nullptr;
    }
    return x;
}

}  // namespace

void resolveconflicts_initclass(void) { initclasses(); }

KIV_EXPORT void resolveconflicts_show(object *patcher)
{
    if (!patcher)
        return;
    // The rows are the entries whose copy on disk differs now: each is
    // compared again with the disk as the window opens (an action already
    // chosen for an unchanged copy stands).
    if (auto *coll = (t_xpcoll *)object_attr_getobj(patcher, _sym_collective))
        xpcoll_initmerge(coll, 0);
    // Must come before toolwindow_show, which is handed the value of g_controller and would
    // otherwise get null the first time.
    initclasses();
    auto make = [](object *owner) { return (ToolController *)controller_new(owner); };
    // controller_new opens the window without rows; this refresh adds them from the comparison
    // made above.
    if (ToolController *x = toolwindow_show(patcher, "resolveconflicts_editor", g_controller, make))
        refresh((t_resolveconflicts *)x);
}
