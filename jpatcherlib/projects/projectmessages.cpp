// What the project answers beyond its document and lookup: the folder
// watchers' "filechanged", the commands its window's menus and toolbar send,
// the notifications it gives its clients ("add", "delete", "modified", with
// the item's location), and the protocol through which the project window's
// tree ("projectview" box) reads and edits it: categories by their name
// symbol, items by their index within the category. Main thread only.

#include "jpatcherlib/projects/project_record.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/projects/commandtable.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dependencylist.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/eventcontext.h"
#include "kiv/jpatcher_save.h"
#include "kiv/filedialog.h"
#include "kiv/filetypes.h"
#include "kiv/fileops.h"
#include "kiv/sysfile.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace kivproject {

// Tells the project's clients about one item. Dependents receive a t_project_itemlocation, not the
// Item, with the name and folder that locate_item finds now. When the file can't be found they
// still get the item's own name, with folder left at 0 from the zero initialisation, so a receiver
// has to be ready for folder 0.
void notify_item(t_project *p, symbol *what, Item *item)
{
    t_project_itemlocation where = {};
    short folder = 0;
    // A copy, because locate_item writes back which version it found. Passing item->local itself
    // would let a mere notification change the item's chosen version.
    bool local = item->local;
    if (locate_item(p, item, where.name, &folder, &local) == 0)
        where.folder = folder;
    else
        std::snprintf(where.name, sizeof where.name, "%s", item->name.c_str());
    object_notify(&p->ob, what, &where);
    request_refresh(p);
}

namespace {

// Runs from the qelem that request_refresh sets, so some time may pass between request and call.
// The view is tested again here because it may have gone in between.
void refresh_task(t_project *p)
{
    if (p->state && p->state->view)
        object_method(p->state->view, _sym_refresh);
}

// The item at the view's (category, index), or null.
Item *item_at(t_project *p, symbol *category, long index)
{
    // category_named gives -1 for a name it doesn't know, and a null category is treated the same
    // way. The index comes from the view and may be out of date, so it is checked against the
    // present list.
    long c = category ? category_named(category->name) : -1;
    if (c < 0 || index < 0 || index >= (long)p->state->items[c].size())
        return nullptr;
    // A borrowed pointer: the list's unique_ptr keeps ownership. It is good until the item is
    // removed, so callers look it up afresh for each message and don't store it.
    return p->state->items[c][(size_t)index].get();
}

// ---- Watchers ----

void msg_filechanged(t_project *p, const char *name, long)
{
    if (name && *name) {
        Item *item = find_item(p, name);
        if (!item)
            return;
        gather_dependencies(p, item);
        notify_item(p, _sym_modified, item);
        return;
    }
    // With auto-organize on, a nonzero result from project_organize ends the handling here. On
    // zero the code falls through to the plain rebuild below.
    if (p->state->autoorganize && project_organize(&p->ob, 0))
        return;
    // The watchers are stopped for the length of the rebuild and started again last. The order in
    // between matters too: update_locations comes after rebuild_cache so that it works with the
    // new cache, and the refresh is requested once the locations are up to date.
    filewatchers_stop(p);
    rebuild_cache(p);
    update_locations(p);
    request_refresh(p);
    filewatchers_start(p);
}

// ---- Commands ----

long has_folder(t_project *p, symbol *) { return p->folder ? 1 : 0; }
long always(t_project *, symbol *) { return 1; }

// The consolidate, deconsolidate and snapshot commands share project_consolidate and differ in its
// two flags: 1,0 to consolidate, 0,0 to undo it and 1,1 for a snapshot.
long do_consolidate(t_project *p, symbol *, long, atom *, atom *)
{
    project_consolidate(&p->ob, 1, 0);
    return 0;
}

long do_deconsolidate(t_project *p, symbol *, long, atom *, atom *)
{
    project_consolidate(&p->ob, 0, 0);
    return 0;
}

long do_snapshot(t_project *p, symbol *, long, atom *, atom *)
{
    project_consolidate(&p->ob, 1, 1);
    return 0;
}

long do_showprojectfolder(t_project *p, symbol *, long, atom *, atom *)
{
    char name[KIV_PATH_MAX] = "";
    short parent = 0;
    // Splits the project folder into its parent and its own name, so that the file manager shows
    // the folder as an entry in its parent. If there is no parent, nothing is shown.
    if (!p->folder || path_getname(p->folder, name, &parent) != 0 || !parent)
        return 0;
    if (object *ws = (object *)object_new(_sym_nobox, _sym_workspace)) {
        object_method(ws, _sym_revealinfinder, (void *)(intptr_t)parent, S(name));
        object_free(ws);
    }
    return 0;
}

long do_showopenactions(t_project *p, symbol *, long, atom *, atom *)
{
    if (!p->folder)
        return 0;
    // The file is made empty on first use, so that there is something to reveal. An existing one
    // is left untouched, since creating it again could lose its contents.
    if (!path_exists(p->folder, "openactions.txt")) {
        char name[] = "openactions.txt";
        t_filehandle fh = nullptr;
        if (path_createsysfile(name, p->folder, FOUR_CHAR_CODE('T', 'E', 'X', 'T'), &fh) == 0)
            sysfile_close(fh);
    }
    // Shown in the file manager, to be edited there.
    if (object *ws = (object *)object_new(_sym_nobox, _sym_workspace)) {
        object_method(ws, _sym_revealinfinder, (void *)(intptr_t)p->folder, S("openactions.txt"));
        object_free(ws);
    }
    return 0;
}

// Asks for an existing file and adds it, into the category given (or by
// its kind).
long add_existing(t_project *p)
{
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    t_fourcc type = 0;
    // A nonzero result means no file was chosen, and the project stays as it was. The -1 given to
    // project_add_file below stands for no particular position in the list.
    if (open_dialog(name, &folder, &type, nullptr, 0) != 0)
        return 0;
    project_add_file(&p->ob, name, folder, -1, nullptr);
    request_refresh(p);
    return 0;
}

// Asks for a name and place, creates the file, adds it to the project and opens it. The dialog
// starts in the given category's folder, or in the project folder when there is no category, as
// with the "addnewfile" command. The user may still choose another folder, and the result in name,
// folder and type is what counts from then on.
long add_new(t_project *p, symbol *category)
{
    char name[KIV_PATH_MAX] = "New File.kivpat";
    short folder = category ? project_getpathforcategory(&p->ob, category->name) : p->folder;
    // The first entry is the patcher format. Later tests against types[0] decide whether the file
    // gets an empty patcher as its content and whether its view is unlocked.
    t_fourcc types[] = {FOUR_CHAR_CODE('J', 'S', 'O', 'N'), FOUR_CHAR_CODE('T', 'E', 'X', 'T')};
    t_fourcc type = types[0];
    dialog_setkey(FOUR_CHAR_CODE('p', 's', 'p', 'j'));
    if (folder)
        saveasdialog_pathset(folder, 1);
    if (saveasdialog_extended(name, &folder, &type, types, 2) != 0)
        return 0;
    t_filehandle fh = nullptr;
    if (path_createsysfile(name, folder, type, &fh) != 0) {
        object_error(&p->ob, "could not create file %s", name);
        return 0;
    }
    // A patcher must hold valid JSON to be opened, so a minimal one without boxes or lines is
    // written. A text file is left at zero length.
    if (type == types[0]) {
        const char *empty =
            "{\n\t\"patcher\" : {\n\t\t\"boxes\" : [],\n\t\t\"lines\" : []\n\t}\n}\n";
        uint64_t n = std::strlen(empty);
        sysfile_write(fh, &n, empty);
    }
    // Closed before the project looks at it: the steps below add and open the file by name, and
    // need the content to be on disk.
    sysfile_close(fh);
    // The cache comes first, so that the lookups made while adding, organizing and opening the
    // item can find the file just created.
    rebuild_cache(p);
    project_add_file(&p->ob, name, folder, -1, nullptr);
    project_organize_setup(&p->ob, 0);
    // The new file is there to be worked on: it opens, a patcher unlocked.
    if (Item *item = find_item(p, name))
        if (object *doc = item_open(p, item, true); doc && type == types[0])
            if (object *view = jpatcher_get_firstview(doc))
                if (object_attr_getlong(view, _sym_locked))
                    object_method(view, _sym_lock);
    request_refresh(p);
    return 0;
}

long do_addexistingfile(t_project *p, symbol *, long, atom *, atom *) { return add_existing(p); }
long do_addnewfile(t_project *p, symbol *, long, atom *, atom *) { return add_new(p, nullptr); }

long do_showitemdetails(t_project *p, symbol *, long, atom *, atom *)
{
    // The flag lives in the project's state, so the change is marked with touched before the
    // window is laid out again to show or hide the pane.
    p->state->detailsvisible = !p->state->detailsvisible;
    touched(p);
    window_layout(p);
    return 0;
}

long do_projectsearchpaths(t_project *p, symbol *, long, atom *, atom *)
{
    searchwindow_show(p);
    return 0;
}

// The inspector is found by its class name: it lives in a layer above this.
long do_showprojectinspector(t_project *p, symbol *, long, atom *, atom *)
{
    object_new(_sym_nobox, _sym_singleinspector, &p->ob);
    return 0;
}

long do_reloadproject(t_project *p, symbol *, long, atom *, atom *)
{
    project_reload(&p->ob);
    return 0;
}

// Each entry holds a command name, the function that runs it and the function that tells whether
// it is enabled. Commands that work on the project folder are tied to has_folder, so they are
// disabled for a project without one. The same table serves msg_updatecommand and the registration
// in project_addmessages, so a new command needs just one entry here.
const Command kCommands[] = {
    {"showprojectfolder", as_method(do_showprojectfolder), as_method(has_folder)},
    {"showopenactions", as_method(do_showopenactions), as_method(has_folder)},
    {"consolidate", as_method(do_consolidate), as_method(has_folder)},
    {"snapshot", as_method(do_snapshot), as_method(has_folder)},
    {"deconsolidate", as_method(do_deconsolidate), as_method(has_folder)},
    {"addnewfile", as_method(do_addnewfile), as_method(always)},
    {"addexistingfile", as_method(do_addexistingfile), as_method(always)},
    {"showitemdetails", as_method(do_showitemdetails), as_method(always)},
    {"projectsearchpaths", as_method(do_projectsearchpaths), as_method(always)},
    {"showprojectinspector", as_method(do_showprojectinspector), as_method(always)},
    {"reloadproject", as_method(do_reloadproject), as_method(has_folder)},
    {"exportakvd", as_method(do_exportakvd), as_method(exportakvd_enabled)},
    {"choosecoverimage", as_method(do_choosecoverimage), as_method(coverimage_enabled)},
};

long msg_updatecommand(t_project *p, symbol *command, long *handled)
{
    return commands_update(&p->ob, kCommands, command, handled);
}

// ---- The view's protocol ----

long msg_getnumcategories(t_project *) { return kCategoryCount; }

// Turns a position into the name symbol by which the other view messages address a category. The
// valid range is 0 to kCategoryCount - 1; outside it the answer is null.
symbol *msg_getcategoryreference(t_project *, long index)
{
    return index >= 0 && index < kCategoryCount ? S(category_name(index)) : nullptr;
}

// An unknown or null category counts as empty, so a view looping over the items simply finds none.
long msg_getnumitemsforcategory(t_project *p, symbol *category)
{
    long c = category ? category_named(category->name) : -1;
    return c < 0 ? 0 : (long)p->state->items[c].size();
}

// Name and kind go into buffers of KIV_PATH_MAX and 256 bytes.
long msg_getitemincategory(t_project *p, symbol *category, long index, char *name, char *kind,
                           long *flags)
{
    Item *item = item_at(p, category, index);
    if (!item)
        return 0;
    if (name)
        std::snprintf(name, KIV_PATH_MAX, "%s", item->name.c_str());
    if (kind)
        std::snprintf(kind, 256, "%s", item->kind.c_str());
    if (flags)
        *flags = item->flags();
    return 1;
}

// The header text: the category's name with its first letter upper-case,
// into a buffer of 256 bytes.
void msg_getcategoryheadername(t_project *, symbol *category, char *out)
{
    if (!out)
        return;
    std::snprintf(out, 256, "%s", category ? category->name : "");
    // The cast matters: toupper is undefined for negative values, which a plain char holding a
    // non-ASCII byte can have. With a null category the text is empty and this only turns the
    // terminator into itself.
    out[0] = (char)toupper((unsigned char)out[0]);
}

void msg_categoryitemdoubleclicked(t_project *p, symbol *category, long index)
{
    if (Item *item = item_at(p, category, index))
        item_open(p, item, true);
}

void msg_categoryitemselected(t_project *p, symbol *category, long index)
{
    // Marks set by msg_linkaction are dropped when the user selects something else. While
    // state->selected holds a name, a selection is waiting to be restored, and the marks are kept.
    if (p->state->selected.empty())
        for (auto &list : p->state->items)
            for (auto &it : list)
                it->marked = false;
    project_setdetails(p, category ? category_named(category->name) : -1,
                       item_at(p, category, index));
}

void msg_headeritemselected(t_project *p, symbol *category)
{
    project_setdetails(p, category ? category_named(category->name) : -1, nullptr);
}

// The details pane's link: "show parent(s)" marks every parent of the
// selected item.
void msg_linkaction(t_project *p, long argc, atom *argv)
{
    // Only the "showparents" link written by project_setdetails is answered. The view is needed
    // because the link itself doesn't say which item it belongs to.
    if (argc < 1 || atom_getsym(argv) != S("showparents") || !p->state->view)
        return;
    symbol *category = nullptr;
    long index = -1;
    // The view fills in category and index. If it leaves them alone, the null category and the
    // index of -1 make item_at return null and nothing is marked.
    object_method(p->state->view, S("getselection"), &category, &index);
    Item *item = item_at(p, category, index);
    if (!item)
        return;
    for (Item *parent : item->parents)
        parent->marked = true;
    request_refresh(p);
}

// Returns the text for an item's path: the full path when the file is found, the bare name for a
// missing or embedded item, otherwise a translated "unable to locate" message. The string belongs
// to the project's state and is overwritten by the next call, so a caller that wants to keep it
// has to copy it. An invalid row gives an empty string, not null.
const char *msg_getitempathname(t_project *p, symbol *category, long index)
{
    Item *item = item_at(p, category, index);
    std::string &out = p->state->pathname_answer;
    out.clear();
    if (!item)
        return out.c_str();
    char name[KIV_PATH_MAX];
    short folder = 0;
    bool local = item->local;
    if (item->missing || item->folder == PROJECT_EMBEDDED_FOLDER) {
        out = item->name;
    } else if (locate_item(p, item, name, &folder, &local) == 0) {
        char full[KIV_PATH_MAX] = "";
        path_topathname(folder, name, full);
        out = full;
    } else {
        char text[KIV_PATH_MAX + 64];
        std::snprintf(text, sizeof text, gensym_tr("unable to locate %s")->name,
                      item->name.c_str());
        out = text;
    }
    return out.c_str();
}

// Before the tree is rebuilt, the selection is kept as the item's lower-case name instead of its
// index, because rows can shift in the rebuild. msg_regenerate_restoreselection is the other half
// and uses it up.
void msg_regenerate_cacheselection(t_project *p, symbol *category, long index)
{
    Item *item = item_at(p, category, index);
    p->state->selected = item ? item->lname : std::string();
}

void msg_regenerate_restoreselection(t_project *p)
{
    std::string wanted = p->state->selected;
    // Cleared before the view is called. The view may answer with a selection message, and
    // msg_categoryitemselected takes a non-empty name to mean that a restore is still pending.
    p->state->selected.clear();
    if (wanted.empty() || !p->state->view)
        return;
    for (long c = 0; c < kCategoryCount; c++)
        for (size_t i = 0; i < p->state->items[c].size(); i++)
            if (p->state->items[c][i]->lname == wanted) {
                // The index is widened to pointer size because object_method passes its arguments
                // untyped. The search ends at the first match; if the item no longer exists,
                // nothing is selected.
                object_method(p->state->view, S("restoreselection"), S(category_name(c)),
                              (void *)(intptr_t)i);
                return;
            }
}

// 1 when the category takes every dropped file's kind.
long msg_candropfiles(t_project *p, symbol *category, long, long count, atom *paths)
{
    // Two different negatives: -2 means no category was named, so any known kind will do, while -1
    // is an unknown name, which equals no file's category and so refuses the drop.
    long c = category ? category_named(category->name) : -2;
    for (long i = 0; i < count; i++) {
        symbol *kind = nullptr;
        const char *path = atom_getsym(paths + i)->name;
        filekind_getname_fromfilename(path, 0, &kind);
        // A file of unrecognised kind is treated as a plain "file", the same fallback that
        // msg_addfiletype uses.
        long wanted = category_of(kind && kind->name[0] ? kind->name : "file");
        if (wanted < 0 || (c != -2 && wanted != c))
            return 0;
    }
    (void)p;
    // An empty drop is refused: the loop has found nothing against it, but there is nothing to
    // take either.
    return count > 0 ? 1 : 0;
}

// Adds dropped files and folders and returns 1 if at least one was taken; it is a yes or no, not a
// count. A path that can't be resolved is skipped and the rest still go in.
long msg_dropfiles(t_project *p, symbol *category, long index, long count, atom *paths)
{
    long added = 0;
    for (long i = 0; i < count; i++) {
        char filename[KIV_PATH_MAX] = "";
        short folder = 0;
        if (path_frompathname(atom_getsym(paths + i)->name, &folder, filename) != 0)
            continue;
        // An empty file name after path_frompathname means that the path is a folder. It goes to
        // the project's own "addfolder" message instead of being added as an item.
        if (!filename[0]) {
            if (object_method(p, _sym_addfolder, (void *)(intptr_t)folder))
                added = 1;
            continue;
        }
        // The drop index has a meaning only within a named category. Without one, -1 is passed and
        // the index is ignored.
        if (project_add_file(&p->ob, filename, folder, category ? index : -1, nullptr))
            added = 1;
    }
    if (added)
        request_refresh(p);
    return added;
}

// ---- File-usage callbacks ----
// Objects asked "fileusage" report their files as "#CX" messages; bound to
// a project, these land here. Unless flag bit 0 says the file stays where it
// is, a file is copied into its category's folder when that folder does not
// hold it yet; either way it becomes an item of the project.

long msg_addfiletype(t_project *p, long flags, symbol *name, long folder, symbol *type)
{
    if (!name || !name->name[0])
        return 0;
    t_fourcc fourcc = 0;
    if (type && type->name[0])
        fileformat_symtofiletype(type, &fourcc);
    symbol *kind = nullptr;
    // The reported type is tried first, along with the name. If there is none, or it leads to no
    // kind, the file itself is asked through its folder.
    if (!fourcc || filekind_getname_fromfilename(name->name, fourcc, &kind) != 0 || !kind ||
        !kind->name[0])
        filekind_getname(name->name, (short)folder, &kind);
    long c = category_of(kind && kind->name[0] ? kind->name : "file");
    if (c < 0)
        return 0;
    // A file the category's folder holds already is not copied again (the
    // copy refuses it); the item then points at the file as reported.
    short where = (short)folder;
    // Bit 0 of flags is tested first, so with flags 1 no copy is tried and the folder stays as
    // reported, while flags 0 or 2 lead to a copy. On success project_copylocalfile puts the new
    // folder into where; on failure where is set back, as the call may have changed it.
    if (!(flags & 1) &&
        project_copylocalfile(&p->ob, category_name(c), name->name, (short)folder, &where) != 0)
        where = (short)folder;
    long added = project_add_file(&p->ob, name->name, where, -1, nullptr);
    if (added)
        request_refresh(p);
    return added;
}

long msg_addfile(t_project *p, long flags, symbol *name, long folder)
{
    return msg_addfiletype(p, flags, name, folder, nullptr);
}

// A bare name is looked up through the project first.
long msg_addfilename(t_project *p, long flags, symbol *name)
{
    if (!name || !name->name[0])
        return 0;
    // A writable copy, since the lookup may rewrite the name and a symbol's text is shared. The
    // name and folder found are what msg_addfiletype gets; a name that can't be found is not
    // added.
    char found[KIV_PATH_MAX];
    std::snprintf(found, sizeof found, "%s", name->name);
    short folder = 0;
    t_fourcc type = 0;
    long local = 1;
    if (project_locatefile_flags(&p->ob, found, &folder, &type, nullptr, 0, &local, 0) != 0)
        return 0;
    return msg_addfiletype(p, flags, gensym(found), folder, nullptr);
}

// The category the drag goes to: the one named, or the first that takes it.
long drag_category(symbol *category, t_jdrag *drag)
{
    // A named category is taken at its word, without trying others, and an unknown name gives -1.
    // Whether it accepts the drag is for the caller to test.
    if (category)
        return category_named(category->name);
    for (long c = 0; c < kCategoryCount; c++)
        if (category_takes_drag(c, drag))
            return c;
    return -1;
}

long msg_item_acceptsdrag(t_project *, symbol *category, long, t_jdrag *drag)
{
    return category_takes_drag(drag_category(category, drag), drag) ? 1 : 0;
}

// A row dropped: one of this project's own rows moves to the drop place;
// a row from elsewhere becomes an explicit item of the dragged name and
// role, after the row it was dropped on.
long msg_item_dragdrop(t_project *p, symbol *category, long index, t_jdrag *drag)
{
    long c = drag_category(category, drag);
    object *source = jdrag_getobject(drag, 0);
    // c can be -1 here, so the drag must be accepted before c is used as an index into the item
    // lists.
    if (!category_takes_drag(c, drag) || !source)
        return 0;
    symbol *name = jdrag_getitemsymbol(drag, 0);
    if (!name || !name->name[0])
        return 0;
    // Rows from this project's own view are moved; rows from another source are added. A row from
    // this view whose name isn't in the target category also takes the second path, since there is
    // nothing to move.
    bool own = p->state->view && source == p->state->view;
    if (!category)
        index = -1;
    auto &list = p->state->items[c];
    // Names are compared in lower case, as in lname and the byname map, so a different spelling of
    // the same name still finds the existing item.
    std::string lname = lowered(name->name);
    long found = -1;
    for (size_t i = 0; i < list.size(); i++)
        if (list[i]->lname == lname)
            found = (long)i;
    if (own && found >= 0) {
        // Only the owning pointer moves. The Item stays at its address, so other pointers to it,
        // such as those in byname, remain valid.
        std::unique_ptr<Item> moved = std::move(list[(size_t)found]);
        list.erase(list.begin() + found);
        // The places after it moved up by one.
        if (index > found)
            index--;
        // The row goes after the one it was dropped on. With A B C D and A (0) dropped on C (2),
        // erasing A gives B C D and index 1, so A goes in at 2: B C A D. An index of -1 or one
        // past the end puts it last.
        long at = index < 0 || index >= (long)list.size() ? (long)list.size() : index + 1;
        list.insert(list.begin() + at, std::move(moved));
    } else {
        // An item of that name dragged in from elsewhere takes the place of
        // this project's one.
        if (found >= 0) {
            free_item(p, list[(size_t)found].get());
            // free_item has taken the old row out of the list, so a drop place below it moves up
            // by one, as in the branch above.
            if (index > found)
                index--;
        }
        symbol *role = object_attr_getsym(source, _sym_dragrole);
        std::string kind = role && role->name[0] ? role->name : "file";
        // Computed after the old item is gone. The first item in category 0 becomes one that opens
        // with the project, and that includes an item that has just replaced the only one there.
        bool toplevel = c == 0 && list.empty();
        Item *item = make_item(p, name->name, kind.c_str(), true, true, toplevel, 0);
        if (add_item(p, item, index) != 0) {
            // Ownership passes to the project only when add_item succeeds; after a failure the
            // item is still ours to delete.
            delete item;
            return 0;
        }
        gather_dependencies(p, item);
    }
    touched(p);
    request_refresh(p);
    return 1;
}

// Only items the user put in are removed. Implicit items, which are there as dependencies, and
// items embedded in the project are left alone. The removal goes by name, so the index isn't
// needed after the lookup.
void msg_deleteitem(t_project *p, symbol *category, long index)
{
    if (Item *item = item_at(p, category, index))
        if (item->explicit_ && item->folder != PROJECT_EMBEDDED_FOLDER)
            project_remove_item(&p->ob, item->name.c_str());
}

long msg_getdragdescription(t_project *p, symbol *category, long index, symbol **name,
                            symbol **kind)
{
    Item *item = item_at(p, category, index);
    if (!item)
        return 0;
    if (name)
        *name = S(item->name.c_str());
    if (kind)
        *kind = S(item->kind.c_str());
    return 1;
}

// Where else an item's file is found: by the search without the project,
// by the project's own search folders, and whether that copy lies inside
// the project folder.
struct Versions {
    // inside says something only when project is true. A file can be found through the project's
    // search folders and still lie outside the project folder: project true, inside false.
    bool global = false, project = false, inside = false;
};

// Compares full path names as text. If either path can't be resolved, or there is no root, the
// answer is no.
bool inside_folder(short root, short folder)
{
    char rootname[KIV_PATH_MAX] = "", name[KIV_PATH_MAX] = "";
    if (!root || path_topathname(root, "", rootname) != 0 || path_topathname(folder, "", name) != 0)
        return false;
    size_t n = std::strlen(rootname);
    // Trailing slashes are removed so that n ends on the folder name itself, and the test below
    // can look for the separator at name[n].
    while (n > 1 && rootname[n - 1] == '/')
        rootname[--n] = 0;
    // The character after the prefix decides. With root "/a/proj" n is 7: "/a/proj" and
    // "/a/proj/media" match, while "/a/proj2" has '2' at that place and does not.
    return std::strncmp(rootname, name, n) == 0 && (name[n] == 0 || name[n] == '/');
}

Versions versions_of(t_project *p, Item *item)
{
    Versions v;
    std::vector<t_fourcc> types;
    typelist_of(item->kind, types);
    char name[KIV_PATH_MAX];
    short folder = 0;
    t_fourcc type = 0;
    std::snprintf(name, sizeof name, "%s", item->name.c_str());
    v.global = global_locate(name, &folder, &type, types.data(), (long)types.size(), 0) == 0;
    // The name and folder are set again because the first search may have changed both, and the
    // second has to start from the item's own name.
    std::snprintf(name, sizeof name, "%s", item->name.c_str());
    folder = 0;
    if (p->state->cache &&
        pathcache_fast_locatefile_noentry(p->state->cache, name, &folder, &type, types.data(),
                                          (long)types.size()) == 0) {
        v.project = true;
        v.inside = inside_folder(p->folder, folder);
    }
    return v;
}

// After the item's file changed place: its clients hear of it, its watcher
// follows the file, the view shows it.
void relocated(t_project *p, Item *item)
{
    touched(p);
    notify_item(p, _sym_modified, item);
    item_unwatch(item);
    item_watch(p, item);
}

// Copies the item's file into its category's folder (replacing a copy
// there when asked) and makes the item local. 0, or -1 when the file was
// not found or could not be copied.
long make_local(t_project *p, Item *item, bool replace)
{
    char name[KIV_PATH_MAX];
    short folder = 0;
    bool local = item->local;
    // A global item's copy is the one the search without the project finds.
    std::vector<t_fourcc> types;
    typelist_of(item->kind, types);
    t_fourcc type = 0;
    std::snprintf(name, sizeof name, "%s", item->name.c_str());
    // A local item is located in the usual way, through the project. For a global one the project
    // must be left out of the search, or a copy already inside the project could be found and
    // copied onto itself.
    if (item->local ? locate_item(p, item, name, &folder, &local) != 0
                    : global_locate(name, &folder, &type, types.data(), (long)types.size(), 0) != 0)
        return -1;
    long c = category_of(item->kind);
    // A kind that belongs to no category goes into the folder of the last one.
    const char *category = category_name(c < 0 ? kCategoryCount - 1 : c);
    long r = replace ? project_replacelocalfile(&p->ob, category, name, folder, nullptr)
                     : project_copylocalfile(&p->ob, category, name, folder, nullptr);
    if (r != 0) {
        object_error(&p->ob, "could not copy %s into the project", name);
        return -1;
    }
    // Set only after the copy has succeeded, so a failure leaves the item as it was. Folder 0
    // drops the remembered place, which was that of the old version.
    item->local = true;
    item->folder = 0;
    item->changed = false;
    return 0;
}

// Switches between the item's local and global version; a global item
// without a copy in the project gets one.
void switch_version(t_project *p, Item *item)
{
    bool wanted = !item->local;
    if (wanted) {
        Versions v = versions_of(p, item);
        // A copy is made only when the project has none. An existing one, even in a search folder
        // outside the project, is simply used. If the copy fails, the item stays global.
        if (!v.project && make_local(p, item, false) != 0)
            return;
    }
    item->local = wanted;
    item->folder = 0;
    item->changed = false;
    relocated(p, item);
}

// The backup's name: ".bak" before the extension, or after a name without
// one.
std::string backup_name(const std::string &name)
{
    size_t dot = name.rfind('.');
    // A dot at position 0 starts a hidden file's name, not an extension. So "a.kivpat" becomes
    // "a.bak.kivpat", "a" becomes "a.bak" and ".a" becomes ".a.bak".
    if (dot == std::string::npos || dot == 0)
        return name + ".bak";
    return name.substr(0, dot) + ".bak" + name.substr(dot);
}

// Rewrites a patcher item in the current format: a backup of the file is
// kept next to it, the patcher is read inside the project and saved as
// ".kivpat" (or ".kivhelp" for help files), the item takes the new name,
// and its dependencies are gathered again.
void update_dependencies(t_project *p, Item *item)
{
    char name[KIV_PATH_MAX];
    short folder = 0;
    bool local = item->local;
    if (locate_item(p, item, name, &folder, &local) != 0) {
        object_error(&p->ob, "unable to locate %s", item->name.c_str());
        return;
    }
    std::string old = name;
    std::string backup = backup_name(old);
    char native[KIV_PATH_MAX] = "";
    // std::filesystem needs a native path, which the folder id is not. Nothing has been changed up
    // to here, so returning leaves no trace.
    if (path_tonativefolder(folder, native, sizeof native) != 0)
        return;
    std::filesystem::path from = std::filesystem::path(native) / old;
    std::filesystem::path to = std::filesystem::path(native) / backup;
    std::error_code ec;
    // The watcher is off while this function writes to the folder, so that its own changes don't
    // come back as "filechanged". Both failure exits below put it back with item_watch, and the
    // successful one does so through relocated; a new exit must do the same.
    item_unwatch(item);
    // The backup must exist before the patcher is saved, since the save can replace the original
    // when the name stays the same. A backup from an earlier run is overwritten.
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                    ec)) {
        object_error(&p->ob, "could not back up %s", old.c_str());
        item_watch(p, item);
        return;
    }
    size_t dot = old.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? old : old.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : old.substr(dot);
    // Two tests, because ".help" is not contained in ".kivhelp": there the dot comes before "kiv".
    // For example "osc.help" becomes "osc.kivhelp" and "osc.json" becomes "osc.kivpat".
    bool help = ext.find(".help") != std::string::npos || ext.find(".kivhelp") != std::string::npos;
    std::string renamed = stem + (help ? ".kivhelp" : ".kivpat");
    // The patcher is loaded and saved with this project as the context, so that names in it are
    // looked up through the project. The context is ended only if it was begun, and after the
    // patcher has been freed.
    t_eventcontext *context = eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, 0, &p->ob);
    object *patcher = jpatcher_load(old.c_str(), folder, 0, nullptr);
    long saved = patcher ? jpatcher_saveto(patcher, nullptr, renamed.c_str(), folder, 0) : -1;
    if (patcher)
        object_free(patcher);
    if (context)
        eventcontext_end();
    if (saved != 0) {
        object_error(&p->ob, "could not update %s", old.c_str());
        item_watch(p, item);
        return;
    }
    if (renamed != item->name) {
        // The map is keyed by lname, so the old key has to go before the name changes. Otherwise
        // the old name would still lead to this item.
        p->state->byname.erase(item->lname);
        item->name = renamed;
        item->lname = lowered(renamed);
        item->kind = help ? "helpfile" : "patcher";
        p->state->byname[item->lname] = item;
    }
    // The cache must know the new file before dependencies are gathered from it, and relocated
    // comes last so that clients and the watcher get the final name.
    rebuild_cache(p);
    gather_dependencies(p, item);
    relocated(p, item);
}

// The item menu: entries starting with "(" are shown disabled, "-" is a
// separator. The list is owned by the caller (sysmem_freeptr).
long msg_getcontextualmenu(t_project *p, symbol *category, long index, long *count, symbol ***items)
{
    Item *item = item_at(p, category, index);
    if (!item || !count || !items)
        return 0;
    std::vector<const char *> entries;
    // Without a project folder or a file of its own, an item can only be removed. The short menu
    // keeps "Remove From Project" at position 3, as in the long one.
    if (!p->folder || item->missing || item->folder == PROJECT_EMBEDDED_FOLDER) {
        entries = {"(Open", "(Reveal in Finder", "-", "Remove From Project"};
    } else {
        bool patcher = item->kind == "patcher";
        entries = {"Open", "Reveal in Finder", "-",
                   item->explicit_ ? "Remove From Project" : "Include in Project",
                   patcher && item->explicit_
                       ? (item->toplevel ? "Don't Open on Project Load" : "Open on Project Load")
                       : "(Open on Project Load"};
        // Searches the disk for other copies, so it is done only for the long menu. The result
        // decides both the wording of entries 5 and 6 and whether they are enabled.
        Versions v = versions_of(p, item);
        if (item->local) {
            entries.push_back(v.global ? "Use Global Version" : "(Use Global Version");
            entries.push_back(item->missing || v.inside ? "(Overwrite Project-Local Version"
                                                        : "Create Project-Local Version");
        } else if (!v.project) {
            entries.push_back("Create Project-Local Version");
            entries.push_back("(Overwrite Project-Local Version");
        } else if (v.inside) {
            entries.push_back("Use Project-Local Version");
            entries.push_back("Overwrite Project-Local Version");
        } else {
            // The project finds a copy, but in a search folder outside its own. It can be used as
            // it is (5) or copied into the project (6).
            entries.push_back("Use Project-Searchpath Version");
            entries.push_back("Create Project-Local Version");
        }
        entries.push_back(patcher ? "Update Dependencies" : "(Update Dependencies");
    }
    *count = (long)entries.size();
    *items = (symbol **)sysmem_newptr((long)(sizeof(symbol *) * entries.size()));
    for (size_t i = 0; i < entries.size(); i++)
        (*items)[i] = gensym_tr(entries[i]);
    return 0;
}

// Acts on a position in the list built by msg_getcontextualmenu. The conditions are tested again
// here because a disabled entry is marked only in its text, and the item may have changed since
// the menu was shown.
void msg_contextualmenuresult(t_project *p, symbol *category, long index, long choice)
{
    Item *item = item_at(p, category, index);
    if (!item)
        return;
    if (choice == 0) {
        msg_categoryitemdoubleclicked(p, category, index);
    } else if (choice == 1) {
        char name[KIV_PATH_MAX];
        short folder = 0;
        bool local = false;
        if (locate_item(p, item, name, &folder, &local) == 0)
            if (object *ws = (object *)object_new(_sym_nobox, _sym_workspace)) {
                object_method(ws, _sym_revealinfinder, (void *)(intptr_t)folder, S(name));
                object_free(ws);
            }
    } else if (choice == 3) {
        // The view lets go of its selection first, because project_remove_item below may take away
        // the item that the selection stands for.
        if (p->state->view)
            object_method(p->state->view, S("deselect"));
        // An implicit item is made explicit, which keeps it in the project in its own right; an
        // explicit one is removed.
        if (!item->explicit_) {
            item->explicit_ = true;
            gather_dependencies(p, item);
            touched(p);
        } else {
            project_remove_item(&p->ob, item->name.c_str());
        }
        request_refresh(p);
    } else if (choice == 4 && item->kind == "patcher" && item->explicit_) {
        item->toplevel = !item->toplevel;
        touched(p);
        request_refresh(p);
    } else if (choice == 5 && p->folder && !item->missing) {
        switch_version(p, item);
    } else if (choice == 6 && p->folder && !item->missing) {
        // Entry 6 reads "Create" or "Overwrite" depending on the versions found, but the action is
        // the same: copy into the category's folder, replacing what is there.
        if (make_local(p, item, true) == 0)
            relocated(p, item);
    } else if (choice == 7 && item->kind == "patcher" && p->folder && !item->missing) {
        update_dependencies(p, item);
    }
}

long msg_getheadercontextualmenu(t_project *, symbol *, long *count, symbol ***items)
{
    if (!count || !items)
        return 0;
    *count = 2;
    *items = (symbol **)sysmem_newptr((long)(2 * sizeof(symbol *)));
    (*items)[0] = gensym_tr("Add Existing File...");
    (*items)[1] = gensym_tr("Add New File...");
    return 0;
}

// The positions match the two entries of msg_getheadercontextualmenu. Only a new file makes use of
// the category, as the folder where its dialog starts; an existing file is sorted in by its kind.
void msg_headercontextualmenuresult(t_project *p, symbol *category, long choice)
{
    if (choice == 0)
        add_existing(p);
    else if (choice == 1)
        add_new(p, category);
}

void msg_update(t_project *p) { request_refresh(p); }

void msg_unvis(t_project *p) { window_close(p); }

// Gets notifications from the windows, views and documents the project is attached to. The search
// window's closing and the project window's resizing are dealt with first, and of the rest only
// "free" matters.
long msg_notify(t_project *p, symbol *, symbol *msg, void *sender, void *data)
{
    if (searchwindow_closed(p, sender, msg) || window_resized(p, sender, msg, data))
        return 0;
    if (msg != _sym_free)
        return 0;
    // The window frees its view before its patcher goes: forgotten now, it is
    // not detached from later, when it is freed memory.
    if (sender && sender == p->state->firstview) {
        p->state->firstview = nullptr;
        return 0;
    }
    // The project lives while its window or one of its documents does.
    bool window = sender && sender == p->state->window;
    // item_documentfreed stands first so that it runs for every freed sender and can clear the
    // item's pointer to its document; after || it would be skipped for the window.
    if (item_documentfreed(p, (object *)sender) || window) {
        window_forget(p, (object *)sender);
        // Has to be the last use of p: if neither the window nor a document is left, the project
        // may be freed by this call.
        project_freewhenunused(p);
    }
    return 0;
}

void msg_noop(t_project *) {}

// The names are the protocol with the view, the window and the watchers. ATOM_CANT entries are
// called with plain C arguments that aren't checked, so a handler's parameters must agree with
// what the senders pass. Messages that need no action are bound to msg_noop, so that they are
// still understood.
const class_methodentry kMessages[] = {
    {"filechanged", as_method(msg_filechanged), ATOM_CANT},
    {"update", as_method(msg_update), ATOM_CANT},
    {"vis", as_method(msg_noop), ATOM_CANT},
    {"unvis", as_method(msg_unvis), ATOM_CANT},
    {"notify", as_method(msg_notify), ATOM_CANT},
    {"setakvdtype", as_method(msg_setakvdtype), ATOM_CANT},
    {"getakvdtype", as_method(msg_getakvdtype), ATOM_CANT},
    {"getcoverimage", as_method(msg_getcoverimage), ATOM_CANT},
    {"exportakvd_internal", as_method(msg_exportakvd_internal), ATOM_CANT},
    {"exportakvdenable_internal", as_method(msg_exportakvdenable_internal), ATOM_CANT},
    {"updatecommand", as_method(msg_updatecommand), ATOM_CANT},
    {"getnumcategories", as_method(msg_getnumcategories), ATOM_CANT},
    {"getcategoryreference", as_method(msg_getcategoryreference), ATOM_CANT},
    {"getnumitemsforcategory", as_method(msg_getnumitemsforcategory), ATOM_CANT},
    {"getitemincategory", as_method(msg_getitemincategory), ATOM_CANT},
    {"getcategoryheadername", as_method(msg_getcategoryheadername), ATOM_CANT},
    {"categoryitemclicked", as_method(msg_noop), ATOM_CANT},
    {"headeritemclicked", as_method(msg_noop), ATOM_CANT},
    {"headeritemselected", as_method(msg_headeritemselected), ATOM_CANT},
    {"linkaction", as_method(msg_linkaction), ATOM_CANT},
    {"categoryitemdoubleclicked", as_method(msg_categoryitemdoubleclicked), ATOM_CANT},
    {"categoryitemselected", as_method(msg_categoryitemselected), ATOM_CANT},
    {"getitempathname", as_method(msg_getitempathname), ATOM_CANT},
    {"regenerate_cacheselection", as_method(msg_regenerate_cacheselection), ATOM_CANT},
    {"regenerate_restoreselection", as_method(msg_regenerate_restoreselection), ATOM_CANT},
    {"candropfiles", as_method(msg_candropfiles), ATOM_CANT},
    {"dropfiles", as_method(msg_dropfiles), ATOM_CANT},
    // A project keeps no folders of an object's own.
    {"addpathname", as_method(msg_noop), ATOM_GIMME},
    {"copyfolder", as_method(msg_noop), ATOM_GIMME},
    {"makefolder", as_method(msg_noop), ATOM_GIMME},
    {"deleteitem", as_method(msg_deleteitem), ATOM_CANT},
    {"item_acceptsdrag", as_method(msg_item_acceptsdrag), ATOM_CANT},
    {"item_dragdrop", as_method(msg_item_dragdrop), ATOM_CANT},
    {"getdragdescription", as_method(msg_getdragdescription), ATOM_CANT},
    {"getcontextualmenu", as_method(msg_getcontextualmenu), ATOM_CANT},
    {"contextualmenuresult", as_method(msg_contextualmenuresult), ATOM_CANT},
    {"getheadercontextualmenu", as_method(msg_getheadercontextualmenu), ATOM_CANT},
    {"headercontextualmenuresult", as_method(msg_headercontextualmenuresult), ATOM_CANT},
    {"releaseresources", as_method(filewatchers_free), ATOM_CANT},
};

}  // namespace

// Fills the details pane: for an item its name, kind, path and role, for a category alone its
// name. With neither, the pane is left empty. Does nothing while the pane doesn't exist.
void project_setdetails(t_project *p, long category, Item *item)
{
    object *box = p->state->details ? jbox_get_object(p->state->details) : nullptr;
    if (!box)
        return;
    object_method_typed(box, _sym_set, 0, nullptr, nullptr);
    // Names and paths are the user's: escaped before they go into the tags.
    auto escaped = [box](const std::string &text) {
        // The box allocates the escaped text and leaves it to the caller, so it is copied into a
        // string and freed here.
        char *out = nullptr;
        object_method(box, S("escapedtext"), text.c_str(), &out);
        std::string e = out ? out : text;
        if (out)
            sysmem_freeptr(out);
        return e;
    };
    std::string text;
    if (item) {
        text = "<b>" + escaped(item->name) + "</b><br />";
        text += "Kind: <i>" + escaped(item->kind) + "</i><br />";
        char name[KIV_PATH_MAX];
        short folder = 0;
        bool local = item->local;
        if (item->missing || locate_item(p, item, name, &folder, &local) != 0) {
            text += "Path: <i><b>missing</b></i><br />";
        } else {
            char full[KIV_PATH_MAX] = "";
            path_topathname(folder, name, full);
            // local now tells which version locate_item found, not which one the item asks for. If
            // changed is set the two differ: a local file found is then labelled "expected
            // global", and a global one "expected project-local".
            text += "Path: <i>" + escaped(full) + "</i> (" + (local ? "project-local" : "global") +
                    ")" +
                    (item->changed ? (local ? " [expected global]" : " [expected project-local]")
                                   : "") +
                    "<br />";
        }
        // The showparents tag is the link that comes back as msg_linkaction. It is offered only
        // when there are parents to mark.
        if (!item->parents.empty())
            text += std::string("<i>") + (item->explicit_ ? "Explicit" : "Implicit") +
                    "</i> dependency [<showparents>show parent(s)</showparents>]<br />";
        if (item->kind == "patcher")
            text += std::string("Is") + (item->toplevel ? "" : " <i>not</i>") +
                    " opened on project load" + (item->opendoc ? " (currently open)" : "") +
                    "<br />";
    } else if (category >= 0 && category < kCategoryCount) {
        text = escaped(category_name(category));
    }
    object_method(box, S("prepend2"), text.c_str());
}

// Asks for a redraw of the tree without doing it on the spot, so it can be called in the middle of
// a change to the item lists. The qelem is made on first use and kept in the state for later
// requests. Without a view there is nothing to refresh.
void request_refresh(t_project *p)
{
    if (!p->state->view)
        return;
    if (!p->state->refresh)
        p->state->refresh = qelem_new(p, as_method(refresh_task));
    qelem_set(p->state->refresh);
}

// ---- The forwarder of file-usage reports to a dependency list ----
// Made with (owner, dependency list): reports that reach it by "#CX" go to
// the list; folders are not the list's business. Nothing here needs the
// owner, so it is not kept.

struct t_project_cx {
    object ob;
    t_dependencylist *list;
};

void *cx_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_project_cx *)object_alloc(project_cx_class());
    if (!x)
        return nullptr;
    // The list is the second argument. It is borrowed: the class is registered without a free
    // function, so freeing the forwarder leaves the list alone, and the list has to outlive it.
    x->list = argc > 1 ? (t_dependencylist *)atom_getobj(argv + 1) : nullptr;
    return x;
}

// The path arrives as a long because that is how typed message arguments are passed; the list
// takes a short folder id.
void cx_addfile(t_project_cx *x, long flags, symbol *name, long path)
{
    dependencylist_addfile(x->list, flags, name, (short)path);
}

void cx_addfiletype(t_project_cx *x, long flags, symbol *name, long path, symbol *type)
{
    dependencylist_addfiletype(x->list, flags, name, (short)path, type);
}

void cx_addfilename(t_project_cx *x, long flags, symbol *name)
{
    dependencylist_addfilename(x->list, flags, name);
}

// Takes the folder messages without doing anything, so that an object reporting its files can send
// them to this forwarder as it would to any other receiver.
void cx_nothing(t_project_cx *) {}

kivclass *project_cx_class()
{
    // The class is built and registered once, on the first call, and later calls return the same
    // pointer. cx_new calls this too, so it doesn't rely on anyone having kept the class.
    static kivclass *c = [] {
        kivclass *k = class_new("project_cx", as_method(cx_new), nullptr,
                                (long)sizeof(t_project_cx), nullptr, ATOM_GIMME, 0);
        class_addmethod(k, as_method(cx_addfile), "addfile", ATOM_LONG, ATOM_SYM, ATOM_LONG, 0);
        class_addmethod(k, as_method(cx_addfiletype), "addfiletype", ATOM_LONG, ATOM_SYM, ATOM_LONG,
                        ATOM_SYM, 0);
        class_addmethod(k, as_method(cx_addfilename), "addfilename", ATOM_LONG, ATOM_SYM, 0);
        // A path name goes to the list as a bare name, as the list takes it.
        class_addmethod(k, as_method(cx_addfilename), "addpathname", ATOM_LONG, ATOM_SYM, 0);
        class_addmethod(k, as_method(cx_nothing), "copyfolder", ATOM_GIMME, 0);
        class_addmethod(k, as_method(cx_nothing), "makefolder", ATOM_GIMME, 0);
        class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

// Call this once while the project's class is being set up. The three file-usage messages are
// added one by one because they declare argument types, which the table's single type field can't
// express.
void project_addmessages(kivclass *c)
{
    class_addmethods(c, kMessages);
    class_addmethod(c, as_method(msg_addfile), "addfile", ATOM_LONG, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, as_method(msg_addfiletype), "addfiletype", ATOM_LONG, ATOM_SYM, ATOM_LONG,
                    ATOM_SYM, 0);
    class_addmethod(c, as_method(msg_addfilename), "addfilename", ATOM_LONG, ATOM_SYM, 0);
    commands_add(c, kCommands);
}

}  // namespace kivproject
