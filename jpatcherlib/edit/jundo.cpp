// The undo manager of a patcher's edit controller, its command groups and
// their invocations (kiv/jundo.h). Groups live in exactly one stack once
// pushed; the top of each stack is its first element. Serial numbers are
// handed out once and never reused, so a state saved before an undo stays
// told apart from any later state. Main thread only; the log write runs
// from a queue element so that a burst of changes writes the log once.

#include "jpatcherlib/edit/jundo_internal.h"

#include "core/internal/callcast.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/atom.h"
#include "kiv/defer.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <algorithm>

namespace {

// Object atoms belong to the argument list, so each one is freed before the vector is emptied;
// clearing it leaves no pointer behind that could be freed twice.
void free_atoms(std::vector<atom> &args)
{
    for (atom &a : args)
        if (atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a))
            object_free(atom_getobj(&a));
    args.clear();
}

void free_list(std::deque<t_invocation *> &list)
{
    for (t_invocation *inv : list)
        invocation_free(inv);
    list.clear();
}

void free_stack(std::deque<t_undoable_command *> &stack)
{
    for (t_undoable_command *g : stack)
        undoable_command_free(g);
    stack.clear();
}

void send_list(std::deque<t_invocation *> &list)
{
    // A replayed invocation may add state to the group being replayed (the
    // removal of boxes keeps their dictionaries); walk a copy.
    std::vector<t_invocation *> snapshot(list.begin(), list.end());
    // The snapshot copies pointers, not invocations, so each invocation must outlive the walk. One
    // that is added meanwhile is not sent in this pass.
    for (t_invocation *inv : snapshot)
        invocation_invoke(inv);
}

void log_task(t_undomanager *x) { jundo_writelog(x); }

}  // namespace

// ---- Invocations ----

KIV_EXPORT t_invocation *jundo_command_new(object *target, symbol *message, long argc, atom *argv)
{
    t_invocation *x = new (std::nothrow) t_invocation;
    if (!x)
        return nullptr;
    x->target = target;
    x->message = message;
    // The atoms are copied as they are, without cloning: objects in them pass to the invocation,
    // while the array itself stays with the caller. A caller that wants to keep its objects passes
    // clones, as invocation_clone does.
    if (argc > 0 && argv)
        x->args.assign(argv, argv + argc);
    return x;
}

// Makes an independent copy with the same target and message. Objects in the arguments are cloned
// too, because each invocation frees its own.
KIV_EXPORT t_invocation *invocation_clone(t_invocation *x)
{
    if (!x)
        return nullptr;
    long n = 0;
    atom *copy = nullptr;
    if (!x->args.empty() &&
        cloneatoms((long)x->args.size(), x->args.data(), &n, &copy) != KIV_ERR_NONE)
        return nullptr;
    t_invocation *c = jundo_command_new(x->target, x->message, n, copy);
    // Only the array is released here; the cloned objects in it now belong to c.
    if (copy)
        sysmem_freeptr(copy);
    return c;
}

KIV_EXPORT void invocation_invoke(t_invocation *x)
{
    if (!x || !x->target || !x->message)
        return;
    atom rv{};
    object_method_typed(x->target, x->message, (long)x->args.size(), x->args.data(), &rv);
}

KIV_EXPORT void invocation_free(t_invocation *x)
{
    if (!x)
        return;
    free_atoms(x->args);
    delete x;
}

KIV_EXPORT symbol *invocation_getmessage(t_invocation *x) { return x ? x->message : nullptr; }

// Gives out a pointer into the invocation's own vector. The caller must not free it or use it
// after the invocation is gone.
KIV_EXPORT long invocation_getargs(t_invocation *x, atom **argv)
{
    if (!x) {
        if (argv)
            *argv = nullptr;
        return 0;
    }
    if (argv)
        *argv = x->args.data();
    return (long)x->args.size();
}

// ---- Command groups ----

KIV_EXPORT t_undoable_command *undoable_command_new(const char *name)
{
    t_undoable_command *x = new (std::nothrow) t_undoable_command;
    if (x)
        x->name = name ? name : "";
    return x;
}

KIV_EXPORT void undoable_command_free(t_undoable_command *x)
{
    if (!x)
        return;
    free_list(x->dos);
    free_list(x->undos);
    delete x;
}

KIV_EXPORT void undoable_command_setname(t_undoable_command *x, const char *name)
{
    if (x)
        x->name = name ? name : "";
}

KIV_EXPORT const char *undoable_command_getname(t_undoable_command *x)
{
    return x ? x->name.c_str() : "";
}

// The result is 0 for a null group as well as for one that was never pushed, since pushed serials
// start at 1.
KIV_EXPORT int64_t undoable_command_getserialnumber(t_undoable_command *x)
{
    return x ? x->serial : 0;
}

// Adds inv to the do or undo list, where compare, if given, looks for an entry that inv
// duplicates. Once both pointers are known to be non-null, inv is either stored or freed here, so
// the caller must not rely on it afterwards.
KIV_EXPORT void undoable_command_add(t_undoable_command *x, long do_list, long flags,
                                     t_invocation *inv, t_invocation_compare compare)
{
    if (!x || !inv)
        return;
    std::deque<t_invocation *> &list = do_list ? x->dos : x->undos;
    // Flag 2 replaces a matching entry in both lists, flag 1 only in the do list. With any other
    // value, such as the 4 passed for undos, the older entry wins and inv is freed.
    const bool replace = (flags & 2) || ((flags & 1) && do_list);
    if (compare) {
        // The loop variable is a reference to the list slot, so a replacement takes the old
        // entry's position and the sending order stays the same.
        for (t_invocation *&old : list) {
            if (!compare(old, inv))
                continue;
            if (replace) {
                invocation_free(old);
                old = inv;
            } else {
                invocation_free(inv);
            }
            return;
        }
    }
    // Dos are appended and undos prepended, because undoing must run backwards. Recording steps A
    // then B gives dos A, B and undos B, A.
    if (do_list)
        list.push_back(inv);
    else
        list.push_front(inv);
}

KIV_EXPORT void undoable_command_adddo(t_undoable_command *x, t_invocation *inv,
                                       t_invocation_compare compare)
{
    undoable_command_add(x, 1, 2, inv, compare);
}

// An undo that matches an earlier one is dropped, so the group goes back to the state before its
// first change. adddo does the opposite and keeps the latest.
KIV_EXPORT void undoable_command_addundo(t_undoable_command *x, t_invocation *inv,
                                         t_invocation_compare compare)
{
    undoable_command_add(x, 0, 4, inv, compare);
}

KIV_EXPORT void undoable_command_appendundos(t_undoable_command *x, t_undoable_command *other)
{
    if (!x || !other)
        return;
    // Each add prepends, so walking backwards keeps the order of other. With undos C, B, A in
    // other and Z in x, the result is C, B, A, Z: the later changes are undone first.
    for (auto it = other->undos.rbegin(); it != other->undos.rend(); ++it)
        undoable_command_add(x, 0, 4, invocation_clone(*it), nullptr);
}

KIV_EXPORT void undoable_command_appenddos(t_undoable_command *x, t_undoable_command *other)
{
    if (!x || !other)
        return;
    // Clones are added because both groups free their own invocations.
    for (t_invocation *inv : other->dos)
        undoable_command_add(x, 1, 2, invocation_clone(inv), nullptr);
}

KIV_EXPORT void undoable_command_do(t_undoable_command *x)
{
    if (x)
        send_list(x->dos);
}

KIV_EXPORT void undoable_command_undo(t_undoable_command *x)
{
    if (x)
        send_list(x->undos);
}

KIV_EXPORT long undoable_command_getdocount(t_undoable_command *x)
{
    return x ? (long)x->dos.size() : 0;
}

KIV_EXPORT long undoable_command_getundocount(t_undoable_command *x)
{
    return x ? (long)x->undos.size() : 0;
}

KIV_EXPORT t_invocation *undoable_command_getinvocation(t_undoable_command *x, long do_list,
                                                        long index)
{
    if (!x)
        return nullptr;
    std::deque<t_invocation *> &list = do_list ? x->dos : x->undos;
    return index >= 0 && index < (long)list.size() ? list[(size_t)index] : nullptr;
}

// ---- The undo manager ----

KIV_EXPORT t_undomanager *jundo_new(object *owner)
{
    t_undomanager *x = new (std::nothrow) t_undomanager;
    if (!x)
        return nullptr;
    x->owner = owner;
    x->logtask = qelem_new(x, as_method(log_task));
    return x;
}

KIV_EXPORT void jundo_free(t_undomanager *x)
{
    if (!x)
        return;
    // The queue element goes first, since its task reads the stacks that are freed next.
    if (x->logtask)
        qelem_free(x->logtask);
    free_stack(x->undostack);
    free_stack(x->redostack);
    delete x;
}

KIV_EXPORT void jundo_pushcommand(t_undomanager *x, t_undoable_command *group)
{
    if (!x || !group)
        return;
    // Counting up before assigning makes the first serial of a new manager 1, which keeps 0 free
    // for groups not yet pushed.
    group->serial = ++x->lastserial;
    x->undostack.push_front(group);
    // The undone groups start from a state that the new change has left behind, so they can no
    // longer be redone.
    free_stack(x->redostack);
    jundo_schedulelog(x);
}

// Sends one side of the top group of `from` and moves it onto `to`.
static long jundo_replay(t_undomanager *x, bool undo)
{
    if (!x)
        return -1;
    std::deque<t_undoable_command *> &from = undo ? x->undostack : x->redostack;
    std::deque<t_undoable_command *> &to = undo ? x->redostack : x->undostack;
    if (from.empty())
        return -1;
    t_undoable_command *g = from.front();
    // The group is taken off its stack before it is sent, so a push during the replay that clears
    // the redo stack can't free the group in use.
    from.pop_front();
    unsigned char &inside = undo ? x->insideundo : x->insideredo;
    // A depth count rather than a flag, so that the end of a nested replay doesn't mark the outer
    // one as finished.
    inside++;
    // The previous context is put back afterwards, which lets replays nest. Outside a replay or
    // rollback it is null.
    t_undoable_command *saved = x->context;
    x->context = g;
    if (undo)
        undoable_command_undo(g);
    else
        undoable_command_do(g);
    x->context = saved;
    inside--;
    // With undo stack 3, 2, 1 and an empty redo stack, one undo leaves 2, 1 and 3. The group keeps
    // its serial in both directions.
    to.push_front(g);
    jundo_schedulelog(x);
    return 0;
}

KIV_EXPORT long jundo_undo(t_undomanager *x) { return jundo_replay(x, true); }
KIV_EXPORT long jundo_redo(t_undomanager *x) { return jundo_replay(x, false); }

// Sends the undos of a group without touching either stack, the serials or the log. The group
// stays with the caller, who still has to push or free it.
KIV_EXPORT void jundo_rollback(t_undomanager *x, t_undoable_command *group)
{
    if (!x || !group)
        return;
    x->insideundo++;
    t_undoable_command *saved = x->context;
    x->context = group;
    undoable_command_undo(group);
    x->context = saved;
    x->insideundo--;
}

KIV_EXPORT long jundo_canundo(t_undomanager *x) { return x && !x->undostack.empty() ? 1 : 0; }
KIV_EXPORT long jundo_canredo(t_undomanager *x) { return x && !x->redostack.empty() ? 1 : 0; }

KIV_EXPORT const char *jundo_topundoname(t_undomanager *x)
{
    return x && !x->undostack.empty() ? x->undostack.front()->name.c_str() : "";
}

KIV_EXPORT const char *jundo_topredoname(t_undomanager *x)
{
    return x && !x->redostack.empty() ? x->redostack.front()->name.c_str() : "";
}

KIV_EXPORT long jundo_getundosize(t_undomanager *x) { return x ? (long)x->undostack.size() : 0; }
KIV_EXPORT long jundo_getredosize(t_undomanager *x) { return x ? (long)x->redostack.size() : 0; }

// Identifies the current state by the last group still applied. With groups 1 to 3 pushed and one
// undone this is 2; with all undone it is the base serial.
KIV_EXPORT int64_t jundo_topserialnumber(t_undomanager *x)
{
    if (!x)
        return 0;
    return x->undostack.empty() ? x->baseserial : x->undostack.front()->serial;
}

KIV_EXPORT long jundo_insideundo(t_undomanager *x) { return x ? x->insideundo : 0; }
KIV_EXPORT long jundo_insideredo(t_undomanager *x) { return x ? x->insideredo : 0; }

KIV_EXPORT long jundo_insideundoorredo(t_undomanager *x)
{
    return x && (x->insideundo || x->insideredo) ? 1 : 0;
}

KIV_EXPORT long jundo_isrestoring(t_undomanager *x) { return x ? x->restoring : 0; }

KIV_EXPORT t_undoable_command *jundo_getcurrentcontext(t_undomanager *x)
{
    return x ? x->context : nullptr;
}

KIV_EXPORT void jundo_schedulelog(t_undomanager *x)
{
    if (x && x->logtask)
        qelem_set(x->logtask);
}
