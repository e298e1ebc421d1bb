// The edit controller of a patcher: one per patcher, made on the first edit
// and freed with the patcher. It opens and closes named transactions,
// pushes each finished one as a step on its undo manager, answers undo and
// redo, keeps the saved serial number the dirty test compares with, and
// resolves monikers. Its operations are in jedit_ops.cpp, its log file in
// jundo_log.cpp. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "core/internal/callcast.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/msgstack.h"
#include "kiv/object.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

// Null until controller_initclass has built and registered the class. jpatchercontroller_cast also
// reads it: while it is null no controller can exist, so the cast answers null.
kivclass *g_controller_class = nullptr;

// Patcher -> its controller. The patcher record has no room of its own for
// one; the patcher's free tells us to drop the entry.
std::unordered_map<object *, jpatchercontroller_record *> &controllers()
{
    // Built on the first call, so it does not depend on the order in which static objects of other
    // sources are constructed.
    static std::unordered_map<object *, jpatchercontroller_record *> table;
    return table;
}

void *controller_new(symbol *, long argc, atom *argv)
{
    // The one argument must be an object atom that holds a patcher; with anything else the
    // constructor gives null and jpatcher_get_controller stores no entry.
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ || !jpatcher_cast((object *)atom_getobj(argv)))
        return nullptr;
    // The record comes from object_alloc, not from new, so no C++ constructor runs on it and each
    // field is set by hand. A field added to the record needs its line here too.
    auto *c = (jpatchercontroller_record *)object_alloc(g_controller_class);
    if (!c)
        return nullptr;
    c->patcher = (object *)atom_getobj(argv);
    c->undo = jundo_new(&c->ob);
    c->open = nullptr;
    c->nesting = 0;
    c->view = nullptr;
    c->pasteoffset[0] = c->pasteoffset[1] = 0;
    c->offsetdisabled = 0;
    c->keepnewobjects = 0;
    c->savedserial = 0;
    c->logpath = 0;
    c->logname[0] = 0;
    // Held by pointer because the record is not built by a constructor; controller_free deletes
    // both vectors.
    c->selboxes = new std::vector<object *>();
    c->sellines = new std::vector<object *>();
    c->savebox = c->savetext = nullptr;
    c->savedtextbox = nullptr;
    c->autoeditnext = c->positioned = 0;
    c->protoname = nullptr;
    c->position[0] = c->position[1] = 0;
    return c;
}

// Runs from object_free, which jpatchercontroller_patcherfreed calls after it has dropped the
// table entry. The log file and the open group go before the undo manager, which is freed near the
// end.
void controller_free(jpatchercontroller_record *c)
{
    // A transaction may still be open when the patcher goes. Its group was never pushed, so the
    // undo manager does not hold it and it is freed here.
    undoable_command_free(c->open);
    c->open = nullptr;
    jedit_forgettext(c);
    jpatchercontroller_deletelogfile(&c->ob, 0);
    jundo_free(c->undo);
    c->undo = nullptr;
    delete c->selboxes;
    delete c->sellines;
}

// Tells the views about a transaction. A view set with jpatchercontroller_setpatcherview gets the
// message alone; without one, the views of the patcher all get it.
void notify_views(jpatchercontroller_record *c, const char *what)
{
    if (c->view)
        object_notify(c->view, gensym(what), c->patcher);
    else
        jpatcher_notifyviews(c->patcher, _sym_patchernotify, gensym(what), c->patcher);
}

// Builds the class once and returns it from then on. Null means class_new failed; the global stays
// null in that case, so the next call tries again.
kivclass *controller_initclass()
{
    if (g_controller_class)
        return g_controller_class;
    kivclass *c =
        class_new("jpatchercontroller", as_method(controller_new), as_method(controller_free),
                  sizeof(jpatchercontroller_record), nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    class_obexoffset_set(c, (long)offsetof(jpatchercontroller_record, obex));
    // The transaction and undo entries, for callers that reach the
    // controller by message; each answers as its C entry does.
    const std::pair<const char *, method> direct[] = {
        {"begintransaction", as_method(jpatchercontroller_begintransaction)},
        {"endtransaction", as_method(jpatchercontroller_endtransaction)},
        {"canceltransaction", as_method(jpatchercontroller_canceltransaction)},
        {"canundo", as_method(jpatchercontroller_canundo)},
        {"canredo", as_method(jpatchercontroller_canredo)},
        {"topundoname", as_method(jpatchercontroller_topundoname)},
        {"topredoname", as_method(jpatchercontroller_topredoname)},
        {"topserialnumber", as_method(jpatchercontroller_topserialnumber)},
        {"undo", as_method(jpatchercontroller_undo)},
        {"redo", as_method(jpatchercontroller_redo)},
        {"createobject", as_method(jpatchercontroller_createobject)},
        {"connectobjects", as_method(jpatchercontroller_connectobjects)},
    };
    for (const auto &[name, fn] : direct)
        class_addmethod(c, fn, name, ATOM_CANT, 0);
    // The operations are added before class_register, so the class is complete by the time it can
    // be found by name.
    jedit_addoperations(c);
    class_register(_sym_nobox, c);
    // Set last: a non-null value means that the methods are in place and the class is registered.
    g_controller_class = c;
    return c;
}

}  // namespace

// Gives the record behind an object, or null if it is not a controller. The magic number is tested
// before the class name is asked for, and names are compared as symbol pointers. The object must
// still be readable memory, since the test looks inside it.
jpatchercontroller_record *jpatchercontroller_cast(object *x)
{
    return x && g_controller_class && x->magic == OBJECT_MAGIC &&
                   object_classname(x) == _sym_jpatchercontroller
               ? (jpatchercontroller_record *)x
               : nullptr;
}

// True while the undo manager is running a step back or forward.
// jpatchercontroller_applyboxprototype asks this before it opens a transaction of its own.
bool jedit_replaying(jpatchercontroller_record *c) { return c && jundo_insideundoorredo(c->undo); }

// Finds the patcher's controller or makes one. The table keeps ownership, so callers must not free
// the result. A patcher that is being freed gets null, so no entry is added for it this late.
KIV_EXPORT object *jpatcher_get_controller(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || p->freeing || !controller_initclass())
        return nullptr;
    auto it = controllers().find(patcher);
    if (it != controllers().end())
        return &it->second->ob;
    atom a;
    atom_setobj(&a, patcher);
    auto *c =
        (jpatchercontroller_record *)object_new_typed(_sym_nobox, _sym_jpatchercontroller, 1, &a);
    if (!c)
        return nullptr;
    // Stored only after construction succeeded, so an entry in the table has a finished controller
    // behind it.
    controllers()[patcher] = c;
    return &c->ob;
}

// Called when the patcher is freed; a patcher that was never edited has no entry and nothing
// happens.
KIV_EXPORT void jpatchercontroller_patcherfreed(object *patcher)
{
    auto it = controllers().find(patcher);
    if (it == controllers().end())
        return;
    jpatchercontroller_record *c = it->second;
    // The entry goes first, so a lookup made while the controller is being torn down cannot find
    // it.
    controllers().erase(it);
    object_free(c);
}

KIV_EXPORT object *jpatchercontroller_getpatcher(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    return c ? c->patcher : nullptr;
}

KIV_EXPORT t_undomanager *jpatchercontroller_getundomanager(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    return c ? c->undo : nullptr;
}

// ---- Transactions ----

KIV_EXPORT long jpatchercontroller_begintransaction(object *controller, const char *name)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    // Only the outermost call makes a group, names it and tells the views. Begin "a", begin "b",
    // end, end takes the count through 1, 2, 1, 0 and leaves one step named "a"; the name "b" is
    // not used.
    if (!c->open) {
        c->open = undoable_command_new(name);
        c->nesting = 1;
        notify_views(c, "begintransaction");
    } else {
        c->nesting++;
    }
    return 0;
}

KIV_EXPORT long jpatchercontroller_endtransaction(object *controller)
{
    // A call without a matching begin is refused with -1, so the count cannot drop below zero.
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || c->nesting < 1)
        return -1;
    if (--c->nesting > 0)
        return 0;
    // Detached before it is pushed, so the controller no longer counts as being in a transaction,
    // and a change recorded from here on cannot join the finished group.
    t_undoable_command *g = c->open;
    c->open = nullptr;
    // The count covers the do entries. A group without one has nothing to redo, so it is freed and
    // adds no empty step to the history.
    if (g && undoable_command_getdocount(g) > 0) {
        // From here the undo manager owns the group, which is why this branch does not free it.
        // The dirty state is worked out after the push because it compares the new top serial
        // number.
        jundo_pushcommand(c->undo, g);
        jpatcher_updatedirty(c->patcher);
        notify_views(c, "endtransaction");
    } else {
        undoable_command_free(g);
    }
    return 0;
}

// Closes one level like jpatchercontroller_endtransaction, but drops the group when the outermost
// level is reached. A nonzero undo also takes back the changes recorded so far.
KIV_EXPORT long jpatchercontroller_canceltransaction(object *controller, char undo)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !c->open)
        return -1;
    // An inner cancel only lowers the count. The group stays open with its entries, and the call
    // that closes the outermost level decides what becomes of it.
    if (--c->nesting > 0)
        return 0;
    t_undoable_command *g = c->open;
    c->open = nullptr;
    c->nesting = 0;
    // Rolling back reads the group's entries, so it must come before the group is freed.
    if (undo)
        jundo_rollback(c->undo, g);
    undoable_command_free(g);
    return 0;
}

// Renames the group that is open now, whatever the nesting level; with no open group it returns
// -1. This lets a caller name a step after finding out what it did.
KIV_EXPORT long jpatchercontroller_settransactionname(object *controller, const char *name)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !c->open)
        return -1;
    undoable_command_setname(c->open, name);
    return 0;
}

KIV_EXPORT long jpatchercontroller_intransaction(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    return c && c->open ? 1 : 0;
}

// Uses the same do count as jpatchercontroller_endtransaction, so 1 for an open transaction means
// that ending it now would add no step. No controller or no open transaction also counts as empty.
KIV_EXPORT long jpatchercontroller_toptransactionisempty(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    return !c || !c->open || undoable_command_getdocount(c->open) == 0 ? 1 : 0;
}

// The group is lent, not given. The pointer is good only until the transaction ends or is
// cancelled, as either may free the group.
KIV_EXPORT t_undoable_command *jpatchercontroller_opengroup(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    return c ? c->open : nullptr;
}

// ---- Undo and redo ----

#define UNDO_OF(controller)                                                                        \
    (jpatchercontroller_cast(controller) ? jpatchercontroller_cast(controller)->undo : nullptr)

// For an object that is not a controller, this entry and the ones below pass a null manager on and
// return whatever the undo manager answers to that.
KIV_EXPORT long jpatchercontroller_canundo(object *controller)
{
    return jundo_canundo(UNDO_OF(controller));
}
KIV_EXPORT long jpatchercontroller_canredo(object *controller)
{
    return jundo_canredo(UNDO_OF(controller));
}
KIV_EXPORT const char *jpatchercontroller_topundoname(object *controller)
{
    return jundo_topundoname(UNDO_OF(controller));
}
KIV_EXPORT const char *jpatchercontroller_topredoname(object *controller)
{
    return jundo_topredoname(UNDO_OF(controller));
}
KIV_EXPORT int64_t jpatchercontroller_topserialnumber(object *controller)
{
    return jundo_topserialnumber(UNDO_OF(controller));
}
KIV_EXPORT long jpatchercontroller_getundosize(object *controller)
{
    return jundo_getundosize(UNDO_OF(controller));
}
KIV_EXPORT long jpatchercontroller_getredosize(object *controller)
{
    return jundo_getredosize(UNDO_OF(controller));
}
KIV_EXPORT void jpatchercontroller_schedulelog(object *controller)
{
    jundo_schedulelog(UNDO_OF(controller));
}

KIV_EXPORT void jpatchercontroller_undo(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return;
    jundo_undo(c->undo);
    // A step back or forward can change the top serial number, so the dirty state is worked out
    // again afterwards, for this patcher and the ones around it.
    jpatcher_updatedirty(c->patcher);
}

KIV_EXPORT void jpatchercontroller_redo(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return;
    jundo_redo(c->undo);
    jpatcher_updatedirty(c->patcher);
}

// Sets the one view that transaction messages go to; null sends them to the patcher's views again.
// The pointer is kept as it is, so it must be cleared before the view is freed.
KIV_EXPORT void jpatchercontroller_setpatcherview(object *controller, object *view)
{
    if (jpatchercontroller_record *c = jpatchercontroller_cast(controller))
        c->view = view;
}

KIV_EXPORT void jpatchercontroller_setkeepnewobjects(object *controller, long flag)
{
    if (jpatchercontroller_record *c = jpatchercontroller_cast(controller))
        c->keepnewobjects = flag;
}

// Returns the previous flag, so that a caller can switch offsets off for a while and then put the
// old value back.
KIV_EXPORT long jpatchercontroller_disableoffset(object *controller, long flag)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return 0;
    long old = c->offsetdisabled;
    c->offsetdisabled = flag;
    return old;
}

// ---- Dirty state ----

KIV_EXPORT int64_t jpatchercontroller_getsavedserialnumber(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    return c ? c->savedserial : 0;
}

KIV_EXPORT void jpatchercontroller_setsavedserialnumber(object *controller, int64_t serial)
{
    if (jpatchercontroller_record *c = jpatchercontroller_cast(controller))
        c->savedserial = serial;
}

KIV_EXPORT void jpatcher_markclean(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    // Looks in the table instead of calling jpatcher_get_controller, which would make a controller
    // just to mark the patcher clean.
    auto it = controllers().find(patcher);
    if (it == controllers().end()) {
        // Never edited: nothing can differ from the saved state.
        p->dirty = 0;
        return;
    }
    jpatchercontroller_record *c = it->second;
    // The present top step becomes the saved state. This must precede jpatcher_updatedirty, which
    // compares against it; the patcher may still come out dirty if a patcher inside it has unsaved
    // edits.
    c->savedserial = jundo_topserialnumber(c->undo);
    jpatcher_updatedirty(patcher);
    // What is saved needs no recovery: the log holds only unsaved steps.
    jundo_schedulelog(c->undo);
}

// A patcher is dirty if its own top serial number differs from the saved one, or if a patcher
// inside one of its boxes is dirty. With 7 saved, a top of 8 is dirty and a top back at 7 is not.
KIV_EXPORT long jpatcher_isdirty(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return 0;
    auto it = controllers().find(patcher);
    if (it != controllers().end() &&
        jundo_topserialnumber(it->second->undo) != it->second->savedserial)
        return 1;
    // An item may be a box that stands for another object; the inner object is then the one asked
    // for patchers.
    for (object *box : jpatcher_items(p->boxes)) {
        object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
        long index = 0;
        // One object can hold several patchers. The index carries the position from call to call
        // until null ends the list, and the test against the patcher itself keeps an object that
        // reports its own patcher from causing endless recursion.
        while (object *sub = object_subpatcher(o, &index, nullptr))
            if (sub != patcher && jpatcher_isdirty(sub))
                return 1;
    }
    return 0;
}

// Works outwards from the changed patcher, storing the flag and telling the views at each level,
// since an edit inside makes the patchers around it dirty too.
KIV_EXPORT void jpatcher_updatedirty(object *patcher)
{
    for (object *q = patcher; jpatcher_record *p = jpatcher_cast(q); q = p->parent) {
        p->dirty = jpatcher_isdirty(q) ? 1 : 0;
        jpatcher_notifyviews(q, _sym_patchernotify, _sym_dirty, q);
        // A patcher with a file name of its own is the last one updated; its parents keep their
        // flags. A subpatcher without a name passes the change on to its parent.
        if (p->filename && p->filename->name[0])
            break;
    }
}

// ---- Monikers ----

KIV_EXPORT t_dictionary *jpatchercontroller_monikerforobject(object *controller, object *o)
{
    (void)controller;
    // Describes an object by ids instead of by pointer. A cord from outlet 0 of box obj-1 to inlet
    // 1 of box obj-2 becomes its type, the two ids and the numbers 0 and 1. The caller gets a new
    // dictionary, or null if the object has no such description.
    t_dictionary *d = nullptr;
    if (jbox_isbox(o) && jbox_get_id(o)) {
        d = dictionary_new();
        dictionary_appendsym(d, _sym_type, _sym_jbox);
        dictionary_appendsym(d, _sym_id, jbox_get_id(o));
    } else if (jpatchline_cast(o)) {
        object *b1 = jpatchline_get_box1(o), *b2 = jpatchline_get_box2(o);
        // A cord can be named only through both of its boxes. This test comes before the
        // dictionary is made, so returning here leaves nothing to free.
        if (!b1 || !b2 || !jbox_get_id(b1) || !jbox_get_id(b2))
            return nullptr;
        d = dictionary_new();
        dictionary_appendsym(d, _sym_type, _sym_jpatchline);
        dictionary_appendsym(d, _sym_box1, jbox_get_id(b1));
        dictionary_appendlong(d, _sym_outletnum, jpatchline_get_outletnum(o));
        dictionary_appendsym(d, _sym_box2, jbox_get_id(b2));
        dictionary_appendlong(d, _sym_inletnum, jpatchline_get_inletnum(o));
    }
    return d;
}

// The reverse of jpatchercontroller_monikerforobject: looks the ids up in this controller's
// patcher. Null means that the object is not there now.
KIV_EXPORT object *jpatchercontroller_objectformoniker(object *controller, t_dictionary *m)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    symbol *type = nullptr;
    if (!c || !m || dictionary_getsym(m, _sym_type, &type) != 0)
        return nullptr;
    if (type == _sym_jbox) {
        symbol *id = nullptr;
        dictionary_getsym(m, _sym_id, &id);
        return id ? jpatcher_getboxfromid(c->patcher, id) : nullptr;
    }
    if (type == _sym_jpatchline) {
        symbol *id1 = nullptr, *id2 = nullptr;
        // A number missing from the moniker stays at -1, which matches no cord whose outlet and
        // inlet count from zero.
        int64_t outnum = -1, innum = -1;
        dictionary_getsym(m, _sym_box1, &id1);
        dictionary_getsym(m, _sym_box2, &id2);
        dictionary_getlong(m, _sym_outletnum, &outnum);
        dictionary_getlong(m, _sym_inletnum, &innum);
        object *b1 = id1 ? jpatcher_getboxfromid(c->patcher, id1) : nullptr;
        object *b2 = id2 ? jpatcher_getboxfromid(c->patcher, id2) : nullptr;
        // If either box is gone the loop does not start. Otherwise a cord must match in both boxes
        // and both numbers, and the first match is returned.
        for (object *l = jpatcher_get_firstline(c->patcher); b1 && b2 && l;
             l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) == b1 && jpatchline_get_box2(l) == b2 &&
                jpatchline_get_outletnum(l) == outnum && jpatchline_get_inletnum(l) == innum)
                return l;
    }
    return nullptr;
}

// Accepts a box in three forms: its id as a symbol, the box object itself, or a moniker
// dictionary.
KIV_EXPORT object *jpatchercontroller_boxfromatom(object *controller, const atom *a)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !a)
        return nullptr;
    if (atom_gettype(a) == ATOM_SYM)
        return jpatcher_getboxfromid(c->patcher, atom_getsym(a));
    if (atom_gettype(a) != ATOM_OBJ || !atom_getobj(a))
        return nullptr;
    object *o = (object *)atom_getobj(a);
    if (o->magic != OBJECT_MAGIC)
        return nullptr;
    if (object_classname(o) == _sym_dictionary)
        o = jpatchercontroller_objectformoniker(controller, (t_dictionary *)o);
    // Only the patcher's own boxes: a recorded step never reaches elsewhere.
    return o && jbox_isbox(o) && jbox_get_patcher(o) == c->patcher ? o : nullptr;
}

// Recorded steps store this moniker and not a pointer, so they still find a box that was deleted
// and made again with the same id. An object without a moniker gives an atom that holds null.
atom jedit_moniker_atom(jpatchercontroller_record *c, object *o)
{
    atom a;
    atom_setobj(&a, jpatchercontroller_monikerforobject(&c->ob, o));
    return a;
}

// Resolves the atoms to boxes in their given order. Atoms that lead to no box of this patcher are
// skipped and repeats are dropped, so a, b, a gives a, b and an operation does not treat a box
// twice.
std::vector<object *> jedit_boxes(jpatchercontroller_record *c, long argc, atom *argv)
{
    std::vector<object *> out;
    for (long i = 0; i < argc; i++)
        if (object *b = jpatchercontroller_boxfromatom(&c->ob, argv + i))
            if (std::find(out.begin(), out.end(), b) == out.end())
                out.push_back(b);
    return out;
}

// Records into whichever group is current. The caller's argument list is empty afterwards.
void jedit_record(jpatchercontroller_record *c, bool do_list, symbol *message,
                  std::vector<atom> &args, t_invocation_compare compare, long flags)
{
    jedit_recordinto(c, nullptr, do_list, message, args, compare, flags);
}

void jedit_recordinto(jpatchercontroller_record *c, t_undoable_command *group, bool do_list,
                      symbol *message, std::vector<atom> &args, t_invocation_compare compare,
                      long flags)
{
    t_invocation *inv = jundo_command_new(&c->ob, message, (long)args.size(), args.data());
    // Emptied on each path, including those that record nothing, so the caller can fill the same
    // vector for its next entry.
    args.clear();
    // A group passed in comes first, then the open transaction, then the context the undo manager
    // is working in.
    t_undoable_command *g = group ? group : c->open ? c->open : jundo_getcurrentcontext(c->undo);
    if (!inv)
        return;
    // Nothing is open to record into, so the change stays out of the history and the invocation
    // made above has to be freed here.
    if (!g) {
        invocation_free(inv);
        return;
    }
    // Flags of 0 mean the default, 2 for a do entry and 4 for an undo entry, so a caller cannot
    // ask for 0 itself.
    undoable_command_add(g, do_list ? 1 : 0, flags ? flags : (do_list ? 2 : 4), inv, compare);
}

// Puts a fresh list in the patcher's slot for newly made boxes while this guard lives, so its
// owner can see which boxes an operation made. The former list is kept in saved, which lets guards
// nest.
jedit_boxlog::jedit_boxlog(object *p) : patcher(p), saved(nullptr), log(nullptr)
{
    jpatcher_record *r = jpatcher_cast(p);
    if (!r)
        return;
    saved = r->newobjlog;
    log = linklist_new();
    // The list only refers to the boxes; freeing it in the destructor must leave them alive in the
    // patcher.
    linklist_flags(log, CONTAINER_FLAG_REFERENCE);
    r->newobjlog = log;
}

jedit_boxlog::~jedit_boxlog()
{
    // The patcher is checked again, and the slot is reset only if it still holds this guard's
    // list, so a list put there by someone else is not overwritten.
    if (jpatcher_record *r = jpatcher_cast(patcher))
        if (r->newobjlog == log)
            r->newobjlog = saved;
    if (log)
        object_free(log);
}

// Returns a copy, so the caller may delete or change boxes while walking the result.
std::vector<object *> jedit_boxlog::boxes() const
{
    return log ? jpatcher_items(log) : std::vector<object *>();
}

// Collects the attached cords first and frees them afterwards, because freeing a cord during the
// walk would lose the link to the next one. A cord with both ends on this box is listed once, so
// it is freed once.
void jedit_freebox(object *patcher, object *box)
{
    std::vector<object *> lines;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == box || jpatchline_get_box2(l) == box)
            lines.push_back(l);
    for (object *l : lines)
        object_free(l);
    // The box goes last, when no cord refers to it any more.
    jpatcher_deleteobj(patcher, box);
}

KIV_EXPORT long jpatchercontroller_checkdebugstack(object *controller, long argc, atom *argv,
                                                   const char *name)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return 0;
    long result = 0;
    // Goes through all the boxes after a hit as well, so that each busy one is reported. The
    // result is -1 if at least one was found.
    for (object *box : jedit_boxes(c, argc, argv)) {
        object *o = jbox_get_object(box);
        // Either the box or the object it stands for may be on the message stack, so both are
        // checked.
        if ((o && msg_stack_contains_object(o)) || msg_stack_contains_object(box)) {
            object_error(o ? o : box, "%s: object in use by debugger", name ? name : "");
            result = -1;
        }
    }
    return result;
}
