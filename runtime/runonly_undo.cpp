// The run-only program's undo history in the form it is copied out in: a
// history ("jundo") of two command groups, "undostack" and "redostack"; a
// group ("jundo_commandgroup") of named commands or nested groups, newest
// first; a command ("jundo_command") a name, a message and its arguments,
// executed by sending the message to a target. The "copyjundo" message of
// the edit controller fills one from the controller's own history and puts
// it on the clipboard as a dictionary. Main thread.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jundo.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "core/internal/callcast.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds, reads and writes out trees of undo steps whose nodes are kernel objects. The
// constructors register the three classes on first use, and the exported calls that take a node
// check its class before casting it. Ownership runs downwards: a history frees its two stacks, a
// group its entries, a command its name and arguments. To convert a controller's history, its log
// is written to a dictionary, copy_stack rebuilds each stack as groups of commands, and the log is
// then freed. Writing out goes the other way, each group asking its entries to describe themselves
// through their appendtodictionary method.
struct t_undocommand {
    object ob;
    char *name;
    symbol *message;
    long argc;
    atom *argv;
};

// The vector is made by runonly_undogroup_new and deleted by group_free. An entry is a command or
// another group, which runonly_undogroup_push enforces, so a walk over the entries needs no
// further class check.
struct t_undogroup {
    object ob;
    char *name;
    std::vector<object *> *entries;  // newest first; the group owns them
};

struct t_undohistory {
    object ob;
    // Kept as given and not freed with the history, unlike the two stacks.
    object *patcher;
    t_undogroup *undostack;
    t_undogroup *redostack;
};

// Null until runonly_undo_initclass has run. They also serve as type tags: as() compares an
// object's class with them.
kivclass *g_command = nullptr;
kivclass *g_group = nullptr;
kivclass *g_history = nullptr;

// Null stays null, so a missing name differs from an empty one; null also comes back when memory
// runs out. The size includes the terminator: "cut" takes 4 bytes.
char *copy_text(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char *p = (char *)sysmem_newptr((long)n);
    if (p)
        std::memcpy(p, text, n);
    return p;
}

// Takes the pointer by reference to clear it, so a second call on the same field does nothing.
void free_text(char *&text)
{
    if (text)
        sysmem_freeptr(text);
    text = nullptr;
}

void command_free(t_undocommand *x)
{
    free_text(x->name);
    if (x->argv)
        sysmem_freeptr(x->argv);
    x->argv = nullptr;
}

// Freeing an entry that is itself a group comes back here, so a whole tree goes with its root.
void group_free(t_undogroup *x)
{
    free_text(x->name);
    if (x->entries)
        for (object *o : *x->entries)
            object_free(o);
    delete x->entries;
    x->entries = nullptr;
}

void history_free(t_undohistory *x)
{
    if (x->undostack)
        object_free(x->undostack);
    if (x->redostack)
        object_free(x->redostack);
}

// The method the class registers. It only forwards to the exported call, so a message and a direct
// call write the same entry.
long command_appendtodictionary(t_undocommand *x, t_dictionary *d)
{
    return runonly_undocommand_appendtodictionary((object *)x, d);
}

long group_appendtodictionary(t_undogroup *x, t_dictionary *d)
{
    return runonly_undogroup_appendtodictionary((object *)x, d);
}

// The class must match exactly. A null object, an object of another class, or a class not yet
// registered gives null, which callers treat as a refusal.
template <typename T> T *as(object *x, kivclass *c)
{
    return x && c && object_class(x) == c ? (T *)x : nullptr;
}

t_undocommand *as_command(object *x) { return as<t_undocommand>(x, g_command); }
t_undogroup *as_group(object *x) { return as<t_undogroup>(x, g_group); }
t_undohistory *as_history(object *x) { return as<t_undohistory>(x, g_history); }

// A dictionary under key in d holding "name" (empty for none), for the
// entry's other keys.
t_dictionary *named_entry(t_dictionary *d, const char *key, const char *name)
{
    t_dictionary *entry = dictionary_new();
    dictionary_appendstring(entry, _sym_name, name ? name : "");
    dictionary_appenddictionary(d, gensym(key), &entry->ob);
    return entry;
}

// One stack of the controller's history as it writes it (groups, newest
// first, each with its invocations) into a run-only group: each step a group
// of its name holding the commands that take it back (undo stack) or do it
// again (redo stack).
void copy_stack(t_dictionary *log, symbol *key, const char *list, object *into)
{
    long n = 0;
    atom *groups = nullptr;
    if (dictionary_getatoms(log, key, &n, &groups) != 0)
        return;
    // The log is newest first and pushing puts an entry in front, so push
    // from the oldest.
    for (long i = n - 1; i >= 0; i--) {
        auto *gd = (t_dictionary *)object_dictionaryarg(1, groups + i);
        if (!gd)
            continue;
        const char *name = nullptr;
        dictionary_getstring(gd, _sym_name, &name);
        object *step = runonly_undogroup_new(name);
        long m = 0;
        atom *invs = nullptr;
        if (dictionary_getatoms(gd, gensym(list), &m, &invs) == 0) {
            // Each list runs front to back; kept in that order, front first.
            for (long k = m - 1; k >= 0; k--) {
                auto *id = (t_dictionary *)object_dictionaryarg(1, invs + k);
                symbol *message = nullptr;
                // An invocation without a message could not be executed, so it is left out and the
                // rest of the step is kept.
                if (!id || dictionary_getsym(id, _sym_message, &message) != 0 || !message)
                    continue;
                long argc = 0;
                atom *argv = nullptr;
                // The result is not checked: without arguments the count stays 0 and the command
                // is made with none.
                dictionary_getatoms(id, _sym_arguments, &argc, &argv);
                // Each command carries the name of its step, and the push hands it over to the
                // group.
                runonly_undogroup_push(step, runonly_undocommand_new(name, message, argc, argv));
            }
        }
        // Done even when the step had no usable invocations, so the stack keeps one group for each
        // dictionary in the log.
        runonly_undogroup_push(into, step);
    }
}

}  // namespace

KIV_EXPORT void runonly_undo_initclass(void)
{
    // g_history is assigned last, so once it is set the other two classes exist as well. This
    // makes the call cheap enough for every constructor to begin with it.
    if (g_history)
        return;
    g_command = class_new("jundo_command", nullptr, as_method(command_free), sizeof(t_undocommand),
                          nullptr, 0);
    class_addmethod(g_command, as_method(command_appendtodictionary), "appendtodictionary",
                    ATOM_CANT, 0);
    class_register(_sym_nobox, g_command);
    g_group = class_new("jundo_commandgroup", nullptr, as_method(group_free), sizeof(t_undogroup),
                        nullptr, 0);
    class_addmethod(g_group, as_method(group_appendtodictionary), "appendtodictionary", ATOM_CANT,
                    0);
    class_register(_sym_nobox, g_group);
    g_history =
        class_new("jundo", nullptr, as_method(history_free), sizeof(t_undohistory), nullptr, 0);
    class_register(_sym_nobox, g_history);
}

KIV_EXPORT object *runonly_undocommand_new(const char *name, symbol *message, long argc,
                                           const atom *argv)
{
    runonly_undo_initclass();
    auto *x = (t_undocommand *)object_alloc(g_command);
    if (!x)
        return nullptr;
    x->name = copy_text(name);
    x->message = message;
    x->argc = 0;
    x->argv = nullptr;
    // The command keeps its own copy of the atoms, so the caller may free its array afterwards. If
    // the copy fails the count goes back to 0, and the command exists without arguments.
    if (argc > 0 && argv && cloneatoms(argc, argv, &x->argc, &x->argv) != 0)
        x->argc = 0;
    return &x->ob;
}

KIV_EXPORT void runonly_undocommand_setname(object *command, const char *name)
{
    if (t_undocommand *x = as_command(command)) {
        free_text(x->name);
        x->name = copy_text(name);
    }
}

// The text belongs to the command: the pointer is good only until the command is renamed or freed.
KIV_EXPORT const char *runonly_undocommand_getname(object *command)
{
    t_undocommand *x = as_command(command);
    return x ? x->name : nullptr;
}

// Returns -1 without sending when the object is no command, the target is null or there is no
// message. Otherwise the target's own result is returned and the value left in rv is dropped.
KIV_EXPORT long runonly_undocommand_execute(object *command, object *target)
{
    t_undocommand *x = as_command(command);
    if (!x || !target || !x->message)
        return -1;
    atom rv{};
    return (long)object_method_typed(target, x->message, x->argc, x->argv, &rv);
}

KIV_EXPORT object *runonly_undogroup_new(const char *name)
{
    runonly_undo_initclass();
    auto *x = (t_undogroup *)object_alloc(g_group);
    if (!x)
        return nullptr;
    x->name = copy_text(name);
    x->entries = new std::vector<object *>();
    return &x->ob;
}

KIV_EXPORT long runonly_undogroup_push(object *group, object *entry)
{
    t_undogroup *x = as_group(group);
    // On success the group owns the entry. A refused entry is freed here if the group is valid, so
    // the caller must not use it again; if the group is not valid, the caller still owns it. A
    // group pushed into itself is refused but not freed.
    if (!x || !(as_command(entry) || as_group(entry)) || entry == group) {
        if (x && entry && entry != group)
            object_free(entry);
        return -1;
    }
    x->entries->insert(x->entries->begin(), entry);
    return 0;
}

KIV_EXPORT long runonly_undogroup_getsize(object *group)
{
    t_undogroup *x = as_group(group);
    return x ? (long)x->entries->size() : 0;
}

// Index 0 is the newest entry. The group still owns what is returned; an index outside the range
// gives null.
KIV_EXPORT object *runonly_undogroup_getindex(object *group, long index)
{
    t_undogroup *x = as_group(group);
    return x && index >= 0 && index < (long)x->entries->size() ? (*x->entries)[(size_t)index]
                                                               : nullptr;
}

KIV_EXPORT object *runonly_undo_new(object *patcher)
{
    runonly_undo_initclass();
    auto *x = (t_undohistory *)object_alloc(g_history);
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->undostack = (t_undogroup *)runonly_undogroup_new("undostack");
    x->redostack = (t_undogroup *)runonly_undogroup_new("redostack");
    return &x->ob;
}

KIV_EXPORT object *runonly_undo_getstack(object *history, long redo)
{
    t_undohistory *x = as_history(history);
    // Any nonzero redo picks the redo stack. The history keeps ownership of the group.
    return x ? (object *)(redo ? x->redostack : x->undostack) : nullptr;
}

KIV_EXPORT long runonly_undocommand_appendtodictionary(object *command, t_dictionary *d)
{
    t_undocommand *x = as_command(command);
    if (!x || !d)
        return -1;
    t_dictionary *c = named_entry(d, "command", x->name);
    dictionary_appendsym(c, _sym_message, x->message ? x->message : _sym_nothing);
    dictionary_appendatoms(c, _sym_argv, x->argc, x->argv);
    return 0;
}

KIV_EXPORT long runonly_undogroup_appendtodictionary(object *group, t_dictionary *d)
{
    t_undogroup *x = as_group(group);
    if (!x || !d)
        return -1;
    // The entry holds the name only; the members go beside it in d, under "commands".
    named_entry(d, "commandgroup", x->name);
    std::vector<atom> members;
    for (object *o : *x->entries) {
        t_dictionary *m = dictionary_new();
        // The appendtodictionary methods return 0 on success, seen here as null. A member that
        // fails is dropped with its dictionary and the others are still written.
        if (object_method(o, _sym_appendtodictionary, m) != nullptr) {
            object_free(m);
            continue;
        }
        atom a;
        atom_setobj(&a, m);
        members.push_back(a);
    }
    dictionary_appendatoms(d, _sym_commands, (long)members.size(), members.data());
    return 0;
}

KIV_EXPORT long runonly_undo_appendtodictionary(object *history, t_dictionary *d)
{
    t_undohistory *x = as_history(history);
    if (!x || !d)
        return -1;
    // Both stacks are written even when empty, giving d one "undo" dictionary with a dictionary
    // for each stack.
    t_dictionary *u = dictionary_new();
    const std::pair<symbol *, t_undogroup *> stacks[] = {{_sym_undostack, x->undostack},
                                                         {_sym_redostack, x->redostack}};
    for (const auto &[key, stack] : stacks) {
        t_dictionary *s = dictionary_new();
        runonly_undogroup_appendtodictionary(&stack->ob, s);
        dictionary_appenddictionary(u, key, &s->ob);
    }
    dictionary_appenddictionary(d, _sym_undo, &u->ob);
    return 0;
}

KIV_EXPORT object *runonly_undo_fromundomanager(t_undomanager *manager, object *patcher)
{
    object *history = runonly_undo_new(patcher);
    t_dictionary *log = dictionary_new();
    object *u = nullptr;
    // The conditions run in order, and a failure at any of them leaves the new history with two
    // empty stacks. Null is returned only when the history itself could not be made.
    if (history && manager && jundo_appendtodictionary(manager, log, 1, 0) == 0 &&
        dictionary_getdictionary(log, _sym_undo, &u) == 0 && u) {
        copy_stack((t_dictionary *)u, _sym_undostack, "undo_invocations",
                   runonly_undo_getstack(history, 0));
        copy_stack((t_dictionary *)u, _sym_redostack, "do_invocations",
                   runonly_undo_getstack(history, 1));
    }
    // The commands hold copies of their names and arguments, so nothing in the history depends on
    // the log.
    object_free(log);
    return history;
}
