// The patcher's side of unsaved-work recovery: the state a top-level patcher
// hands the recovery service ("getkivworkspacedata": its file or name, its
// undo logs, saved serial numbers and windows, with those of its
// sub-patchers under their box paths), the rebuilding of a patcher from that
// state ("restorefromkivworkspace", marked "##wasrestored##"), and the notice
// that a tracked patcher changed. Main thread only.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_views.h"
#include "kiv/console.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/pathname.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/workspace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The obex key with which restore_into marks a patcher and which msg_restorefromworkspace looks up
// later, so that one open patcher doesn't take two saved states.
symbol *sym_wasrestored() { return gensym("##wasrestored##"); }

bool has_text(symbol *s) { return s && *s->name; }

// Answers false when no object is bound to the symbol. Both append_entries and
// msg_getworkspacedata ask it, so undo data and never-saved patchers drop out of the state
// together at quit.
bool quitting()
{
    object *kiv = _sym_kiv->thing;
    return kiv && object_attr_getlong(kiv, _sym_quitting) != 0;
}

// The box that shows a sub-patcher: its own, or for an instance patcher
// that has none (as those of a poly~ box), its associated object's "#B",
// else that of the associated object's owner.
object *holding_box(jpatcher_record *p)
{
    if (p->vnewobj)
        return p->vnewobj;
    if (!p->assoc)
        return nullptr;
    object *box = nullptr;
    if (object_obex_lookup(p->assoc, _sym_pound_B, &box) == 0 && box)
        return box;
    object *owner = (object *)object_attr_getobj(p->assoc, _sym_owner);
    if (owner && object_obex_lookup(owner, _sym_pound_B, &box) == 0 && box)
        return box;
    return nullptr;
}

// The views a patcher lists: each one that is its own root view, and none
// for a patcher shown in place inside its box.
void append_views(jpatcher_record *p, t_dictionary *into)
{
    object *box = holding_box(p);
    static symbol *const s_boxview = gensym("getboxview");
    // A box that lacks the method, or answers null, lets the listing go on. Otherwise no "views"
    // key is written, and restore_views then leaves the patcher's views as they are.
    if (box && zgetfn(box, s_boxview) && object_method(box, s_boxview))
        return;
    std::vector<atom> views;
    static symbol *const s_root = gensym("rootpatcherview");
    for (long i = 0; object *view = jpatcher_getnthview(&p->ob, i); i++) {
        // A view without this method counts as its own root. One whose root is another view is
        // passed over, so that it doesn't come back as a window of its own.
        if (zgetfn(view, s_root) && object_method(view, s_root) != view)
            continue;
        t_dictionary *v = dictionary_new();
        dictionary_appendlong(v, _sym_visible, object_attr_getlong(view, _sym_visible));
        // Starting from a zero count and a null pointer makes the getter allocate the atoms. They
        // are freed below even when fewer than four came back and no rectangle was recorded.
        long n = 0;
        atom *rect = nullptr;
        if (object_attr_getvalueof(view, _sym_rect, &n, &rect) == 0 && n >= 4)
            dictionary_appendatoms(v, _sym_rect, 4, rect);
        if (rect)
            sysmem_freeptr(rect);
        dictionary_appendlong(v, _sym_presentation, object_attr_getlong(view, _sym_presentation));
        dictionary_appendlong(v, _sym_locked, object_attr_getlong(view, _sym_locked));
        if (symbol *title = object_attr_getsym(view, _sym_title))
            dictionary_appendsym(v, _sym_title, title);
        atom a;
        atom_setobj(&a, v);
        views.push_back(a);
    }
    if (!views.empty())
        dictionary_appendatoms(into, _sym_views, (long)views.size(), views.data());
}

// One patcher's own entries: its undo log and saved serial number (not
// while quitting), the edited-in-place mark, its title and its windows.
void append_entries(jpatcher_record *p, t_dictionary *into)
{
    // Without a controller nothing at all is written, and append_subpatchers then discards the
    // empty entry.
    object *ctl = jpatcher_get_controller(&p->ob);
    if (!ctl)
        return;
    if (!quitting()) {
        short folder = 0;
        char log[KIV_PATH_MAX] = "";
        jpatchercontroller_getlogfile(ctl, &folder, log);
        if (*log)
            dictionary_appendsym(into, gensym("logfilename"), gensym(log));
        // Written even when there is no log name, so outside quitting a sub-patcher with a
        // controller has at least this one entry and is kept.
        dictionary_appendlong(into, gensym("savedserialnumber"),
                              jpatchercontroller_getsavedserialnumber(ctl));
    }
    // For a sub-patcher, restore_into reads this mark back and sends it "allowmod" before its
    // changes are replayed.
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (e && e->abstraction && e->editedabstraction)
        dictionary_appendlong(into, _sym_allowmod, 1);
    if (has_text(p->title))
        dictionary_appendsym(into, _sym_title, p->title);
    static symbol *const s_intarsk = gensym("isintarsk");
    // Found in a top-level state, this mark makes msg_restorefromworkspace stop before it opens or
    // creates a patcher.
    if (zgetfn(&p->ob, s_intarsk) && object_method(&p->ob, s_intarsk))
        dictionary_appendlong(into, gensym("tarskowner"), 1);
    append_views(p, into);
}

// The key of a sub-patcher: its box path, with ".<n>" for the instance
// patchers of a box whose object numbers them ("getindex").
symbol *subpatcher_key(jpatcher_record *p)
{
    // A null result means that no box path leads to the patcher. The caller then writes no entry
    // for it, but still descends into it.
    object *box = holding_box(p);
    symbol *path = box ? jbox_get_boxpath(box) : nullptr;
    if (!has_text(path))
        return nullptr;
    static symbol *const s_getindex = _sym_getindex;
    if (p->assoc && zgetfn(p->assoc, s_getindex)) {
        // If the object answers 3 for a box at path "a", the key is "a.3". restore_into turns it
        // back into box "a" and the zero-based index 2. A negative answer leaves the plain path.
        const long index = (long)(intptr_t)object_method(p->assoc, s_getindex, &p->ob);
        if (index >= 0) {
            char key[KIV_PATH_MAX * 2];
            snprintf(key, sizeof key, "%s.%lld", path->name, (long long)index);
            return gensym(key);
        }
    }
    return path;
}

// Walks the boxes depth first and puts the entries of all levels into one flat dictionary under
// the top patcher's state. That dictionary is passed by address, so the first level that has
// something to record creates it and the others share it.
void append_subpatchers(jpatcher_record *p, t_dictionary *top, t_dictionary **subs)
{
    for (object *b = jpatcher_get_firstobject(&p->ob); b; b = jbox_get_nextobject(b)) {
        long index = 0;
        // One box can hold several sub-patchers. The index carries the position from call to call,
        // and a null result ends the loop.
        while (object *sub = object_subpatcher(jbox_get_object(b), &index, nullptr)) {
            jpatcher_record *q = jpatcher_cast(sub);
            // Skipping the patcher itself keeps the recursion from entering it again without end.
            if (!q || q == p)
                continue;
            if (symbol *key = subpatcher_key(q)) {
                t_dictionary *entry = dictionary_new();
                append_entries(q, entry);
                if (dictionary_getentrycount(entry) > 0) {
                    // Created only for the first entry worth keeping, so a patcher with nothing to
                    // record below it has no "subpatchers" key.
                    if (!*subs) {
                        *subs = dictionary_new();
                        dictionary_appenddictionary(top, gensym("subpatchers"), &(*subs)->ob);
                    }
                    dictionary_appenddictionary(*subs, key, &entry->ob);
                } else {
                    // The entry was not handed to any dictionary, so it still has to be freed
                    // here.
                    object_free(entry);
                }
            }
            // Runs after q's own entry is added, so an outer patcher precedes those inside it. It
            // also runs when q had no key or an empty entry.
            append_subpatchers(q, top, subs);
        }
    }
}

// Returns 0 when d holds the state and -1 when the patcher isn't to be recorded. Each refusal
// comes before the first append, so d is then left untouched. A patcher with an associated object
// is refused here, as is one without views.
long msg_getworkspacedata(jpatcher_record *p, t_dictionary *d)
{
    if (!d || p->assoc || jpatcher_getnumviews(&p->ob) == 0)
        return -1;
    if (object *view = jpatcher_getfirstview(&p->ob)) {
        object *owner = (object *)object_attr_getobj(view, _sym_owner);
        static symbol *const s_allows = gensym("allowsavetokivworkspace");
        if (owner && zgetfn(owner, s_allows)) {
            // Starts at 1, so an owner whose method doesn't write to it gives its consent. Only a
            // zero written there refuses.
            long allowed = 1;
            object_method(owner, s_allows, &allowed);
            if (!allowed)
                return -1;
        }
    }
    symbol *filepath = jpatcher_getfilepath(&p->ob);
    // A patcher lacking a file name or path can only be recorded by name, and only if it has
    // unsaved changes and the application isn't quitting. One with a file is recorded even when it
    // has no changes.
    if (!has_text(p->filename) || !has_text(filepath)) {
        if (quitting() || !jpatcher_isdirty(&p->ob))
            return -1;
        dictionary_appendsym(d, _sym_name, p->name ? p->name : _sym_nothing);
    } else {
        dictionary_appendsym(d, _sym_filepath, filepath);
    }
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (e && e->project) {
        symbol *projectpath = object_attr_getsym(e->project, _sym_filepath);
        if (has_text(projectpath))
            dictionary_appendsym(d, gensym("projectfilepath"), projectpath);
    }
    append_entries(p, d);
    t_dictionary *subs = nullptr;
    append_subpatchers(p, d, &subs);
    return 0;
}

// The views of a restored patcher: its first view takes the first record,
// a new "patcherview" each further one.
void restore_views(jpatcher_record *p, t_dictionary *from)
{
    long n = 0;
    atom *views = nullptr;
    if (dictionary_getatoms(from, _sym_views, &n, &views) != 0)
        return;
    // The test for the first view goes by record position, not by the number of views restored. If
    // record 0 is no dictionary, record 1 still makes a new view.
    for (long i = 0; i < n; i++) {
        t_dictionary *v = atom_gettype(views + i) == ATOM_OBJ
                              ? (t_dictionary *)object_dictionaryarg(1, views + i)
                              : nullptr;
        if (!v)
            continue;
        object *view = i == 0 ? jpatcher_getfirstview(&p->ob) : nullptr;
        if (!view) {
            atom arg;
            atom_setobj(&arg, &p->ob);
            view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 1, &arg);
        }
        if (!view)
            continue;
        long count = 0;
        atom *rect = nullptr;
        if (dictionary_getatoms(v, _sym_rect, &count, &rect) == 0 && count >= 4)
            object_attr_setvalueof(view, _sym_rect, 4, rect);
        // A missing key leaves the view's own setting alone, since the attribute is set only when
        // the lookup succeeds.
        int64_t flag = 0;
        if (dictionary_getlong(v, _sym_presentation, &flag) == 0)
            object_attr_setlong(view, _sym_presentation, flag);
        if (dictionary_getlong(v, _sym_locked, &flag) == 0)
            object_attr_setlong(view, _sym_locked, flag);
        // Preset to 1 so that a record without this key is shown. The message goes out after the
        // rectangle and both flags are set, so these are in place before the patcher is made
        // visible.
        int64_t visible = 1;
        dictionary_getlong(v, _sym_visible, &visible);
        if (visible)
            object_method(&p->ob, _sym_vis);
    }
}

// The undo log and saved serial number of one restored patcher, then its
// views, then the log's changes replayed.
void restore_entries(jpatcher_record *p, t_dictionary *from)
{
    // Without a controller only the views are restored. The log must be set before the recover
    // call at the end, because that call is given nothing but the controller.
    object *ctl = jpatcher_get_controller(&p->ob);
    symbol *log = nullptr;
    if (ctl && dictionary_getsym(from, gensym("logfilename"), &log) == 0 && has_text(log))
        jpatchercontroller_setlogfile(ctl, log->name);
    int64_t serial = 0;
    if (ctl && dictionary_getlong(from, gensym("savedserialnumber"), &serial) == 0)
        jpatchercontroller_setsavedserialnumber(ctl, serial);
    restore_views(p, from);
    if (ctl && has_text(log))
        jpatchercontroller_recover(ctl);
}

// The state's own entries are restored first, then those of the sub-patchers, and last the change
// is announced upwards. The mark is set before any of this.
void restore_into(jpatcher_record *p, t_dictionary *d)
{
    object_obex_storelong(&p->ob, sym_wasrestored(), 1);
    // Present only for a patcher recorded without a file; for others the key is missing and the
    // name stays.
    symbol *name = nullptr;
    if (dictionary_getsym(d, _sym_name, &name) == 0 && has_text(name))
        object_attr_setsym(&p->ob, _sym_name, name);
    // Must come before the sub-patchers: their keys are looked up among p's boxes, and the
    // replayed log may be what brings those boxes back.
    restore_entries(p, d);
    object *subs = nullptr;
    if (dictionary_getdictionary(d, gensym("subpatchers"), &subs) == 0 && subs) {
        long n = 0;
        symbol **keys = nullptr;
        // Outer patchers were added before the ones nested in them, and a nested key can resolve
        // only once the outer patcher has its boxes again, so the order of this walk matters.
        dictionary_getkeys_ordered((t_dictionary *)subs, &n, &keys);
        for (long i = 0; i < n; i++) {
            object *entry = nullptr;
            if (dictionary_getdictionary((t_dictionary *)subs, keys[i], &entry) != 0 || !entry)
                continue;
            // "path.<n>" names the n-th instance patcher (from 1) of that box.
            std::string key = keys[i]->name;
            long index = 0;
            // The whole key is tried as a path first, so a box whose own path ends in a dot and a
            // number is still found. Only then is it split at the last dot: "a.b.2" gives box
            // "a.b" and index 1. A plain key keeps index 0.
            object *box = jpatcher_resolvebox_boxpath(&p->ob, keys[i]);
            const size_t dot = key.rfind('.');
            if (!box && dot != std::string::npos) {
                index = std::atol(key.c_str() + dot + 1) - 1;
                box = jpatcher_resolvebox_boxpath(&p->ob, gensym(key.substr(0, dot).c_str()));
            }
            jpatcher_record *q =
                box ? jpatcher_cast(jpatcher_subpatcherfrombox(box, index)) : nullptr;
            // An entry whose box or patcher can't be found is dropped, and the rest are still
            // restored.
            if (!q)
                continue;
            int64_t allowmod = 0;
            // Sent before the entries are restored, so the replay works on a patcher that has
            // already been told it may be modified.
            if (dictionary_getlong((t_dictionary *)entry, _sym_allowmod, &allowmod) == 0 &&
                allowmod)
                object_method(&q->ob, _sym_allowmod);
            restore_entries(q, (t_dictionary *)entry);
        }
        if (keys)
            dictionary_freekeys((t_dictionary *)subs, n, keys);
    }
    // Announces the change to p and then to each parent, up to and including the nearest one with
    // a file name. A file name on p itself doesn't end the walk.
    for (jpatcher_record *up = p; up; up = jpatcher_cast(up->parent)) {
        jpatcher_patchernotify(&up->ob, _sym_dirty);
        if (up != p && has_text(up->filename))
            break;
    }
}

// An open top-level patcher read from that file, found through the open
// windows.
struct OpenSearch {
    symbol *filepath;
    object *found;
};

long find_open(object *patcher, OpenSearch *s)
{
    // Paths are compared by address, which works because equal names share one symbol. Patchers
    // held in a box are ignored, and the first match is kept however many more windows are
    // visited.
    if (!s->found && !jpatcher_get_box(patcher) && jpatcher_getfilepath(patcher) == s->filepath)
        s->found = patcher;
    return 0;
}

// Returns the patcher that took the state, or null if there was none. The receiver plays no part;
// everything comes from d.
object *msg_restorefromworkspace(jpatcher_record *, t_dictionary *d)
{
    if (!d)
        return nullptr;
    symbol *filepath = nullptr;
    char file[KIV_PATH_MAX] = "";
    short folder = 0;
    if (dictionary_getsym(d, _sym_filepath, &filepath) == 0 && has_text(filepath))
        path_frompathname(filepath->name, &folder, file);
    int64_t tarsk = 0;
    if (dictionary_getlong(d, gensym("tarskowner"), &tarsk) == 0 && tarsk) {
        // A device's patcher is rebuilt by its host: keep the state for it.
        if (has_text(filepath))
            kivworkspace_setdata(kivworkspace_get(), filepath, dictionary_clone(d));
        return nullptr;
    }
    object *target = nullptr;
    // With a file, an open patcher is reused or the file is loaded. With no path recorded, an
    // empty patcher is made. A path that yields no file name leaves the target null, so nothing is
    // restored.
    if (*file) {
        OpenSearch s{filepath, nullptr};
        patcher_eachdo(as_method(find_open), &s);
        long restored = 0;
        // With two states for one file, the first goes to the open patcher and marks it. The
        // second finds the mark and loads the file again.
        if (s.found && object_obex_lookuplong(s.found, sym_wasrestored(), &restored) == 0 &&
            restored)
            s.found = nullptr;  // restored once already: a second copy gets the state
        target = s.found ? s.found : fileload(file, folder);
    } else if (!has_text(filepath)) {
        target = (object *)object_new_typed(_sym_nobox, _sym_jpatcher, 0, nullptr);
    }
    jpatcher_record *p = jpatcher_cast(target);
    if (p)
        restore_into(p, d);
    return target;
}

void msg_notifyworkspacechange(jpatcher_record *p)
{
    // A change inside a sub-patcher is reported for its top-level patcher, since that is what the
    // service tracks. Untracked patchers are passed over.
    object *top = jpatcher_get_toppatcher(&p->ob);
    t_kivworkspace *w = kivworkspace_get();
    if (top && w && kivworkspace_istracked(w, top))
        kivworkspace_notifychange(w, top);
}

}  // namespace

void jpatcher_addrecoverymessages(kivclass *c)
{
    // The first two take a dictionary pointer as a C argument, hence ATOM_CANT. The last one takes
    // no argument.
    const jpatcher_message messages[] = {
        {"getkivworkspacedata", as_method(msg_getworkspacedata), ATOM_CANT},
        {"restorefromkivworkspace", as_method(msg_restorefromworkspace), ATOM_CANT},
        {"notifykivworkspacechange", as_method(msg_notifyworkspacechange), 0},
    };
    jpatcher_addmessagetable(c, messages);
}
