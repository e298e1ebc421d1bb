// The project's search folders as the search-folder window edits them: the
// window ("filepreferences" with the project as owner) numbers the folders
// from 1, the project folder first and fixed, and asks and tells the
// project through the "pathslot_" messages. Edits made while the window is
// open take effect in the file cache when it closes. Main thread only.

#include "jpatcherlib/projects/project_record.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kivproject {

namespace {

// Turns a slot number from the window into an entry of the project's slots vector, then answers
// from that entry or changes it. A number outside the list gives null: the getters then answer a
// default, and the setters do nothing, except that pathslot_setpath tries to add a folder instead.
// Successful changes pass through edited, which raises a flag that searchwindow_closed acts on
// later. The pointer slot_at returns is good only until the vector next grows or shrinks.
Slot *slot_at(t_project *p, long n)
{
    auto &slots = p->state->slots;
    return n >= 1 && n <= (long)slots.size() ? &slots[(size_t)n - 1] : nullptr;
}

// The flag holds the cache work back while touched still runs at each edit, so ten edits in one
// session cost a single rebuild.
void edited(t_project *p)
{
    p->state->searchedits = true;
    touched(p);
}

long pathslot_getprefsize(t_project *p) { return (long)p->state->slots.size(); }

void pathslot_getname(t_project *p, long n, symbol **out)
{
    if (!out)
        return;
    Slot *slot = slot_at(p, n);
    if (!slot) {
        *out = nullptr;
    } else if (n == 1) {
        *out = S("project default");
    } else if (slot->label && slot->label != _sym_nothing) {
        *out = slot->label;
    } else {
        // The default name counts from the first folder after the project's own, so slot 3 without
        // a label is answered as "project_searchpath_2".
        char name[64];
        std::snprintf(name, sizeof name, "project_searchpath_%ld", n - 1);
        *out = S(name);
    }
}

void pathslot_setname(t_project *p, long n, symbol *name)
{
    if (Slot *slot = slot_at(p, n)) {
        slot->label = name ? name : _sym_nothing;
        edited(p);
    }
}

void pathslot_getpath(t_project *p, long n, symbol **out)
{
    if (!out)
        return;
    Slot *slot = slot_at(p, n);
    *out = slot && slot->path ? slot->path : _sym_nothing;
}

// Replaces a folder by erasing its entry and adding the new path at the same index, so slot 3 is
// erased at index 2 and added again at index 2. The project's own slot is refused.
void pathslot_setpath(t_project *p, long n, symbol *path)
{
    Slot *slot = slot_at(p, n);
    if (slot && slot->own)
        return;
    // These are read before the erase, because slot points into the vector and no longer refers to
    // this entry afterwards. A number without a slot gets the defaults: not recursive, enabled, no
    // label.
    bool recursive = slot ? slot->recursive : false;
    bool enabled = slot ? slot->enabled : true;
    symbol *label = slot ? slot->label : nullptr;
    // The old folder stays when the new one cannot be found.
    Slot kept = slot ? *slot : Slot();
    if (slot)
        p->state->slots.erase(p->state->slots.begin() + (n - 1));
    if (slot_add(p, path, recursive, n - 1, enabled, label) != 0 && slot)
        p->state->slots.insert(p->state->slots.begin() + (n - 1), kept);
    edited(p);
}

void pathslot_getflags(t_project *p, long n, long *flags)
{
    if (flags)
        *flags = slot_at(p, n) && slot_at(p, n)->recursive ? 1 : 0;
}

void pathslot_setflags(t_project *p, long n, long flags)
{
    Slot *slot = slot_at(p, n);
    if (slot && !slot->own) {
        // Bit 0 alone counts: flags of 3 turn recursion on, flags of 2 turn it off.
        slot->recursive = (flags & 1) != 0;
        edited(p);
    }
}

long pathslot_isreadonly(t_project *, long n) { return n == 1 ? 1 : 0; }

void pathslot_addslot(t_project *p, long n, symbol *path, long flags, symbol *label)
{
    if (slot_add(p, path, flags & 1, n - 1, 1, label) == 0)
        edited(p);
}

void pathslot_removeslot(t_project *p, long n)
{
    Slot *slot = slot_at(p, n);
    if (slot && !slot->own) {
        p->state->slots.erase(p->state->slots.begin() + (n - 1));
        edited(p);
    }
}

void list_folder(std::string &text, short folder, int depth)
{
    // The first call has depth 0, so 33 levels of subfolders are listed before the walk stops,
    // even if folders lead back to themselves.
    if (depth > 32)
        return;
    for (short sub : subfolders(folder)) {
        char full[KIV_PATH_MAX] = "";
        if (path_tonativefolder(sub, full, sizeof full) == 0)
            text += std::string(full) + "\n";
        list_folder(text, sub, depth + 1);
    }
}

// One full path name a line, a recursive folder's subfolders after it.
char **pathslot_listpaths(t_project *p)
{
    if (p->state->slots.empty())
        return nullptr;
    std::string text;
    for (const Slot &slot : p->state->slots) {
        if (!slot.folder || !std::strcmp(slot.path->name, "<none>"))
            continue;
        char full[KIV_PATH_MAX] = "";
        if (path_tonativefolder(slot.folder, full, sizeof full) == 0)
            text += std::string(full) + "\n";
        if (slot.recursive)
            list_folder(text, slot.folder, 0);
    }
    // The extra byte holds the closing zero. If every slot was skipped the handle still carries an
    // empty string, while null means no slots or no memory.
    char **h = sysmem_newhandleclear((long)text.size() + 1);
    if (h)
        std::memcpy(*h, text.c_str(), text.size() + 1);
    return h;
}

const class_methodentry kSlotMessages[] = {
    {"pathslot_getprefsize", as_method(pathslot_getprefsize), ATOM_CANT},
    {"pathslot_getname", as_method(pathslot_getname), ATOM_CANT},
    {"pathslot_setname", as_method(pathslot_setname), ATOM_CANT},
    {"pathslot_getpath", as_method(pathslot_getpath), ATOM_CANT},
    {"pathslot_setpath", as_method(pathslot_setpath), ATOM_CANT},
    {"pathslot_getflags", as_method(pathslot_getflags), ATOM_CANT},
    {"pathslot_setflags", as_method(pathslot_setflags), ATOM_CANT},
    {"pathslot_isreadonly", as_method(pathslot_isreadonly), ATOM_CANT},
    {"pathslot_addslot", as_method(pathslot_addslot), ATOM_CANT},
    {"pathslot_removeslot", as_method(pathslot_removeslot), ATOM_CANT},
    {"pathslot_listpaths", as_method(pathslot_listpaths), ATOM_CANT},
};

}  // namespace

// The window is made once and its pointer outlives a close, so a later call only makes the same
// window visible again.
void searchwindow_show(t_project *p)
{
    if (!p->state->searchwindow) {
        // The window's class is the program's (made with its interface).
        atom owner;
        atom_setobj(&owner, &p->ob);
        object *w = (object *)object_new_typed(_sym_nobox, S("filepreferences"), 1, &owner);
        if (!w)
            return;
        object_attr_setsym(w, _sym_title, gensym_tr("Project Search Paths"));
        // Through this attachment the project hears the window's close, which searchwindow_closed
        // waits for.
        object_attach_byptr_register(p, w, _sym_nobox);
        p->state->searchwindow = w;
    }
    object_method(p->state->searchwindow, _sym_vis);
}

bool searchwindow_closed(t_project *p, void *sender, symbol *msg)
{
    if (!p->state->searchwindow || sender != p->state->searchwindow || msg != _sym_wclose)
        return false;
    if (p->state->searchedits) {
        // Lowered before the work starts, so an edit flagged during the rebuild stays pending for
        // the next close.
        p->state->searchedits = false;
        rebuild_cache(p);
        update_locations(p);
        request_refresh(p);
    }
    return true;
}

void searchwindow_free(t_project *p)
{
    if (object *w = p->state->searchwindow) {
        // Cleared before the window is freed, so a close message sent on the way out no longer
        // matches in searchwindow_closed and starts no rebuild.
        p->state->searchwindow = nullptr;
        object_detach_byptr(p, w);
        object_free(w);
    }
}

void project_addslotmessages(kivclass *c) { class_addmethods(c, kSlotMessages); }

}  // namespace kivproject
