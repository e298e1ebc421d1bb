/* The undo history of a patcher's edit controller: invocations (one
   recorded message with owned atoms, always addressed to the controller),
   command groups (one named user step: a do list and an undo list) and the
   undo manager (an undo and a redo stack of groups with serial numbers that
   name document states). The edit controller (kiv/jedit.h) is the only
   client. Main thread only; the editor-log write is deferred to the
   low-priority queue. */
#ifndef KIV_JUNDO_H
#define KIV_JUNDO_H

#include "kiv/dictionary.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _invocation t_invocation;
typedef struct _undoable_command t_undoable_command;
typedef struct _undomanager t_undomanager;

/* True when two invocations (the one in the list, the new one) describe the
   same target state. */
typedef long (*t_invocation_compare)(t_invocation *in_list, t_invocation *fresh);

/* Invocations. The atoms pass into the invocation as they are: object atoms
   belong to it from now on. Null when memory runs out. */
KIV_EXPORT t_invocation *jundo_command_new(object *target, symbol *message, long argc, atom *argv);
/* A deep copy (object atoms cloned). */
KIV_EXPORT t_invocation *invocation_clone(t_invocation *x);
/* Sends the message with the arguments to the target by typed dispatch; the
   result is dropped. */
KIV_EXPORT void invocation_invoke(t_invocation *x);
KIV_EXPORT void invocation_free(t_invocation *x);
KIV_EXPORT symbol *invocation_getmessage(t_invocation *x);
KIV_EXPORT long invocation_getargs(t_invocation *x, atom **argv);

/* Command groups. */
KIV_EXPORT t_undoable_command *undoable_command_new(const char *name);
KIV_EXPORT void undoable_command_free(t_undoable_command *x);
KIV_EXPORT void undoable_command_setname(t_undoable_command *x, const char *name);
KIV_EXPORT const char *undoable_command_getname(t_undoable_command *x);
KIV_EXPORT int64_t undoable_command_getserialnumber(t_undoable_command *x);
/* Adds an invocation (the group owns it). Flag 2 (or flag 1 on the do list)
   lets it replace the first match of the comparison; otherwise a match
   keeps its place and the new one is freed. Unmatched invocations are
   appended to the do list and put in front of the undo list. */
KIV_EXPORT void undoable_command_add(t_undoable_command *x, long do_list, long flags,
                                     t_invocation *inv, t_invocation_compare compare);
KIV_EXPORT void undoable_command_adddo(t_undoable_command *x, t_invocation *inv,
                                       t_invocation_compare compare);
KIV_EXPORT void undoable_command_addundo(t_undoable_command *x, t_invocation *inv,
                                         t_invocation_compare compare);
/* Clones of the other group's undo invocations go in front of this group's,
   keeping their order; clones of its do invocations are appended. */
KIV_EXPORT void undoable_command_appendundos(t_undoable_command *x, t_undoable_command *other);
KIV_EXPORT void undoable_command_appenddos(t_undoable_command *x, t_undoable_command *other);
KIV_EXPORT void undoable_command_do(t_undoable_command *x);
KIV_EXPORT void undoable_command_undo(t_undoable_command *x);
KIV_EXPORT long undoable_command_getdocount(t_undoable_command *x);
KIV_EXPORT long undoable_command_getundocount(t_undoable_command *x);
/* The index-th invocation of the do (or undo) list, or null. */
KIV_EXPORT t_invocation *undoable_command_getinvocation(t_undoable_command *x, long do_list,
                                                        long index);

/* The undo manager of an edit controller. */
KIV_EXPORT t_undomanager *jundo_new(object *owner);
KIV_EXPORT void jundo_free(t_undomanager *x);
/* Gives the group the next serial number, puts it on top of the undo
   stack, empties the redo stack and schedules a log write. */
KIV_EXPORT void jundo_pushcommand(t_undomanager *x, t_undoable_command *group);
/* 0, or -1 when the stack is empty (nothing changes then). */
KIV_EXPORT long jundo_undo(t_undomanager *x);
KIV_EXPORT long jundo_redo(t_undomanager *x);
KIV_EXPORT long jundo_canundo(t_undomanager *x);
KIV_EXPORT long jundo_canredo(t_undomanager *x);
/* The top group's name, or "" (never null). */
KIV_EXPORT const char *jundo_topundoname(t_undomanager *x);
KIV_EXPORT const char *jundo_topredoname(t_undomanager *x);
KIV_EXPORT long jundo_getundosize(t_undomanager *x);
KIV_EXPORT long jundo_getredosize(t_undomanager *x);
/* The top undo group's serial number, or the base serial number. */
KIV_EXPORT int64_t jundo_topserialnumber(t_undomanager *x);
KIV_EXPORT long jundo_insideundo(t_undomanager *x);
KIV_EXPORT long jundo_insideredo(t_undomanager *x);
KIV_EXPORT long jundo_insideundoorredo(t_undomanager *x);
KIV_EXPORT long jundo_isrestoring(t_undomanager *x);
KIV_EXPORT t_undoable_command *jundo_getcurrentcontext(t_undomanager *x);
/* Sets the log task; the write runs later from the low-priority queue. */
KIV_EXPORT void jundo_schedulelog(t_undomanager *x);
/* Sends a group's undo invocations as an undo would, without moving it
   (the cancel of a transaction). */
KIV_EXPORT void jundo_rollback(t_undomanager *x, t_undoable_command *group);

/* The editor log. With all set, both stacks whole; otherwise only the
   groups between the saved and the current serial number (-1 and nothing
   added when there are none). */
KIV_EXPORT long jundo_appendtodictionary(t_undomanager *x, t_dictionary *d, long all,
                                         int64_t saved_serial);
/* Rebuilds both stacks from the "undo" entry of d; -1 when it has none. */
KIV_EXPORT long jundo_fromdictionary(t_undomanager *x, t_dictionary *d);
/* Writes (or deletes) the owner's log file now. */
KIV_EXPORT void jundo_writelog(t_undomanager *x);
/* Reads the owner's log and brings the document from the saved state to the
   logged one. */
KIV_EXPORT void jundo_recover(t_undomanager *x, int64_t saved_serial);

KIV_END_C

#endif
