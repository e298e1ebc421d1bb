// What the edit controller does in the run-only program beside the main
// program's: edits of the patcher's own dependency list that take effect,
// each one undo step, and "copyjundo", which puts the undo history on the
// clipboard as a dictionary. The main program's controller refuses the
// dependency edits; the run-only start-up gives its controller class these
// messages in their place. Main thread.

#include "kiv/atom.h"
#include "kiv/class.h"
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
#include "kiv/runonly.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"
#include "core/objects/callcast.h"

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

// The controller's patcher; none outside the run-only program, whose
// controller refuses these edits.
object *runonly_patcher(object *controller)
{
    return kiv_isrunonly() ? jpatchercontroller_getpatcher(controller) : nullptr;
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

long adddependency(object *x, symbol *s, long argc, atom *argv, atom *)
{
    object *patcher = runonly_patcher(x);
    symbol *name = argc > 0 ? name_at(argv) : nullptr;
    if (!patcher || !name)
        return -1;
    long type = type_at(argc, argv, 1);
    if (jpatcher_adddependency(patcher, name, (uint32_t)type) != 0)
        return -1;
    record(x, s, name_type(name, type), gensym("removedependency"), name_type(name, type));
    return 0;
}

long removedependency(object *x, symbol *s, long argc, atom *argv, atom *)
{
    object *patcher = runonly_patcher(x);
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

long setdependency(object *x, symbol *s, long argc, atom *argv, atom *)
{
    object *patcher = runonly_patcher(x);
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

long restoredependencies(object *x, symbol *s, long argc, atom *argv, atom *)
{
    object *patcher = runonly_patcher(x);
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

long copyjundo(object *x, symbol *, long, atom *, atom *)
{
    t_undomanager *manager = kiv_isrunonly() ? jpatchercontroller_getundomanager(x) : nullptr;
    if (!manager)
        return -1;
    object *history = runonly_undo_fromundomanager(manager, jpatchercontroller_getpatcher(x));
    t_dictionary *d = dictionary_new();
    runonly_undo_appendtodictionary(history, d);
    if (object *clipboard = (object *)object_new(_sym_nobox, gensym("clipboard"))) {
        object_method(clipboard, gensym("fromdictionary"), d);
        object_free(clipboard);
    }
    object_free(d);
    object_free(history);
    return 0;
}

long send(object *controller, const char *message, Atoms args)
{
    if (!kiv_isrunonly() || !controller)
        return -1;
    atom rv{};
    return object_method_typed(controller, gensym(message), (long)args.size(), args.data(), &rv)
               ? -1
               : 0;
}

}  // namespace

KIV_EXPORT void runonly_controller_init(void)
{
    kivclass *c = class_findbyname(_sym_nobox, gensym("jpatchercontroller"));
    if (!c) {
        // The patcher library makes the class with the first controller a
        // patcher asks for.
        if (object *patcher = jpatcher_new_fromdictionary(nullptr)) {
            jpatcher_get_controller(patcher);
            object_free(patcher);
        }
        c = class_findbyname(_sym_nobox, gensym("jpatchercontroller"));
    }
    if (!c)
        return;
    const std::pair<const char *, method> kMessages[] = {
        {"adddependency", as_method(adddependency)},
        {"removedependency", as_method(removedependency)},
        {"setdependency", as_method(setdependency)},
        {"restoredependencies", as_method(restoredependencies)},
        {"copyjundo", as_method(copyjundo)},
    };
    for (const auto &[name, fn] : kMessages)
        class_addmethod(c, fn, name, ATOM_GIMMEBACK, 0);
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
    if (!kiv_isrunonly() || !patcher ||
        jpatcher_getdependencyat(patcher, index, &oldname, &oldtype) != 0)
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
    if (!kiv_isrunonly() || !patcher || jpatcher_getdependencyat(patcher, index, &name, &type) != 0)
        return -1;
    return send(controller, "removedependency", name_type(name, (long)type));
}
