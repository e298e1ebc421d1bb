// The edit controller's edits of a patcher's own dependency list, each one
// undo step: "adddependency", "removedependency", "setdependency" and
// "restoredependencies", and the C entries that send them. The dependency
// viewer edits explicit entries through these, so its changes undo with
// the patcher's other edits. The recorded argument layouts are stored in
// editor logs: keep them. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jundo.h"
#include "kiv/localize.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <vector>

namespace {

using Atoms = std::vector<atom>;

Atoms name_type(symbol *name, long type)
{
    Atoms v(2);
    atom_setsym(&v[0], name);
    atom_setlong(&v[1], type);
    return v;
}

void free_objects(Atoms &args)
{
    for (atom &a : args)
        if (atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a))
            object_free(atom_getobj(&a));
}

// A transaction named from the "transactions" table, holding the edit as
// done (for redo) and its inverse (for undo); the steps own the objects in
// their arguments. While the history replays a step the step already holds
// both, so nothing is recorded.
void record(object *controller, symbol *message, Atoms done, symbol *inverse, Atoms undo)
{
    t_undomanager *history = jpatchercontroller_getundomanager(controller);
    if (history && jundo_insideundoorredo(history)) {
        free_objects(done);
        free_objects(undo);
        return;
    }
    const char *title = nullptr;
    if (localize_lookupstring(gensym("transactions"), message, &title) != 0 || !title || !*title)
        title = message->name;
    jpatchercontroller_begintransaction(controller, title);
    if (t_undoable_command *g = jpatchercontroller_opengroup(controller)) {
        undoable_command_add(g, 1, 2,
                             jundo_command_new(controller, message, (long)done.size(), done.data()),
                             nullptr);
        undoable_command_add(g, 0, 4,
                             jundo_command_new(controller, inverse, (long)undo.size(), undo.data()),
                             nullptr);
    }
    jpatchercontroller_endtransaction(controller);
}

symbol *name_at(const atom *a)
{
    symbol *s = atom_gettype(a) == ATOM_SYM ? atom_getsym(a) : nullptr;
    return s && s->name[0] ? s : nullptr;
}

long type_at(long argc, const atom *argv, long i)
{
    return i < argc ? (long)atom_getlong(argv + i) : 0;
}

// The saved list's entries added to the patcher's list; a dictionary
// without "dependencies" empties it. A type is saved with its trailing
// spaces removed, so an entry without a type saves as "" and comes back
// without one (read as four spaces it would be another entry).
void restore_from(object *patcher, t_dictionary *d)
{
    long n = 0;
    atom *items = nullptr;
    if (dictionary_getatoms(d, gensym("dependencies"), &n, &items) != 0) {
        jpatcher_cleardependencies(patcher);
        return;
    }
    for (long i = 0; i < n; i++) {
        auto *one = (t_dictionary *)object_dictionaryarg(1, items + i);
        symbol *name = nullptr, *type = nullptr;
        if (!one || dictionary_getsym(one, _sym_name, &name) != 0 || !name ||
            dictionary_getsym(one, _sym_type, &type) != 0 || !type)
            continue;
        t_fourcc code = 0;
        if (type->name[0])
            fileformat_symtofiletype(type, &code);
        jpatcher_adddependency(patcher, name, code);
    }
}

long send(object *controller, const char *message, Atoms args)
{
    if (!controller)
        return -1;
    atom rv{};
    return object_method_typed(controller, gensym(message), (long)args.size(), args.data(), &rv)
               ? -1
               : 0;
}

}  // namespace

long jedit_op_adddependency(object *x, symbol *s, long argc, atom *argv, atom *)
{
    object *patcher = jpatchercontroller_getpatcher(x);
    symbol *name = argc > 0 ? name_at(argv) : nullptr;
    if (!patcher || !name)
        return -1;
    long type = type_at(argc, argv, 1);
    if (jpatcher_adddependency(patcher, name, (uint32_t)type) != 0)
        return -1;
    record(x, s, name_type(name, type), gensym("removedependency"), name_type(name, type));
    return 0;
}

long jedit_op_removedependency(object *x, symbol *s, long argc, atom *argv, atom *)
{
    object *patcher = jpatchercontroller_getpatcher(x);
    symbol *name = argc > 1 ? name_at(argv) : nullptr;
    if (!patcher || !name)
        return -1;
    long index = jpatcher_getdependencyindex(patcher, name, (uint32_t)type_at(argc, argv, 1));
    symbol *stored = nullptr;
    uint32_t type = 0;
    if (index < 0 || jpatcher_getdependencyat(patcher, index, &stored, &type) != 0 ||
        jpatcher_removedependencyat(patcher, index) != 0)
        return -1;
    record(x, s, name_type(stored, (long)type), gensym("adddependency"),
           name_type(stored, (long)type));
    return 0;
}

long jedit_op_setdependency(object *x, symbol *s, long argc, atom *argv, atom *)
{
    object *patcher = jpatchercontroller_getpatcher(x);
    symbol *oldname = argc > 3 ? name_at(argv) : nullptr;
    symbol *newname = argc > 3 ? name_at(argv + 2) : nullptr;
    if (!patcher || !oldname || !newname)
        return -1;
    long oldtype = type_at(argc, argv, 1), newtype = type_at(argc, argv, 3);
    long index = jpatcher_getdependencyindex(patcher, oldname, (uint32_t)oldtype);
    if (index < 0 || jpatcher_setdependencyat(patcher, index, newname, (uint32_t)newtype) != 0)
        return -1;
    Atoms done(argv, argv + 4), undo = name_type(newname, newtype);
    Atoms back = name_type(oldname, oldtype);
    undo.insert(undo.end(), back.begin(), back.end());
    record(x, s, done, s, undo);
    return 0;
}

long jedit_op_restoredependencies(object *x, symbol *s, long argc, atom *argv, atom *)
{
    object *patcher = jpatchercontroller_getpatcher(x);
    auto *d = argc > 0 ? (t_dictionary *)object_dictionaryarg(argc, argv) : nullptr;
    if (!patcher || !d)
        return -1;
    // The list as it stands is what undoing brings back; an empty list saves
    // as a dictionary without entries, which restores to an empty list.
    // Restoring adds to the list, so undoing empties it first: otherwise the
    // entries the step added would stay.
    t_dictionary *saved = dictionary_new();
    jpatcher_savedependencies(patcher, saved);
    t_undomanager *history = jpatchercontroller_getundomanager(x);
    if (history && jundo_insideundo(history))
        jpatcher_cleardependencies(patcher);
    restore_from(patcher, d);
    Atoms done(1), undo(1);
    atom_setobj(&done[0], dictionary_clone(d));
    atom_setobj(&undo[0], saved);
    record(x, s, done, s, undo);
    return 0;
}

KIV_EXPORT long jpatchercontroller_adddependency(object *controller, symbol *name, long type)
{
    return send(controller, "adddependency", name_type(name, type));
}

KIV_EXPORT long jpatchercontroller_setdependencyat(object *controller, long index, symbol *name,
                                                   long type)
{
    symbol *oldname = nullptr;
    uint32_t oldtype = 0;
    object *patcher = jpatchercontroller_getpatcher(controller);
    if (!patcher || jpatcher_getdependencyat(patcher, index, &oldname, &oldtype) != 0)
        return -1;
    Atoms args = name_type(oldname, (long)oldtype), to = name_type(name, type);
    args.insert(args.end(), to.begin(), to.end());
    return send(controller, "setdependency", args);
}

KIV_EXPORT long jpatchercontroller_removedependencyat(object *controller, long index)
{
    symbol *name = nullptr;
    uint32_t type = 0;
    object *patcher = jpatchercontroller_getpatcher(controller);
    if (!patcher || jpatcher_getdependencyat(patcher, index, &name, &type) != 0)
        return -1;
    return send(controller, "removedependency", name_type(name, (long)type));
}
