/* The message stack and the message debugger. While tracing is on, every
   traced send out of an outlet records a node on its thread's message stack
   (selector, at most 256 atoms, sender, outlet number and, as each
   connection is served, the receiving object). A connection whose monitor
   stops (DLL_MONITOR_STOP), or a step the user asked for, holds execution:
   the "kivapplication" object is sent "run", a nested event loop, until the
   user steps, continues or aborts. Each thread has its own stack, whose
   mutex guards its links for readers elsewhere; the debugger's flags are
   process-wide and written on the main thread. */
#ifndef KIV_MSGSTACK_H
#define KIV_MSGSTACK_H

#include "kiv/outlet.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _msg_stack t_msg_stack;
typedef struct _msg_stack_node t_msg_stack_node;
typedef struct _msg_stack_stats t_msg_stack_stats;

/* Makes the classes and binds "__MSG_STACK_CURRENT__"; later calls do
   nothing. */
KIV_EXPORT void msg_stack_init(void);
/* The calling thread's stack, made and registered in "stack" on first use. */
KIV_EXPORT t_msg_stack *msg_stack_current(void);
KIV_EXPORT t_msg_stack_node *msg_stack_push(t_msg_stack *x, object *target, symbol *selector,
                                            long count, atom *atoms);
KIV_EXPORT void msg_stack_pop(t_msg_stack *x);
KIV_EXPORT void msg_stack_obliterate(t_msg_stack *x);
KIV_EXPORT t_msg_stack_node *msg_stack_top(t_msg_stack *x);

/* The hooks of the send operations. */
KIV_EXPORT t_msg_stack_node *message_debug_push_outlet(t_msg_stack *x, outlet *o, symbol *selector,
                                                       long count, atom *atoms);
KIV_EXPORT void message_debug_outlet_target(t_msg_stack *x, outlet *o, struct dll *connection);
KIV_EXPORT void message_debug_pop_outlet(t_msg_stack *x, outlet *o);
KIV_EXPORT void message_debug_abort_pop_check(t_msg_stack *x, outlet *o);
/* The hold: runs the nested loop of "kivapplication" once. */
KIV_EXPORT void msg_stack_traceloop(t_msg_stack *x);

/* The debugger's commands. */
KIV_EXPORT void msg_debug_step(void);
KIV_EXPORT void msg_debug_continue(void);
KIV_EXPORT void msg_debug_autocontinue(void);
KIV_EXPORT void msg_debug_abort(void);
KIV_EXPORT void msg_debug_pause(void);
KIV_EXPORT void msg_debug_setautostep(long on);

/* Queries. */
KIV_EXPORT long msg_debug_canstep(void);
KIV_EXPORT long msg_debug_canpause(void);
KIV_EXPORT long msg_stack_objectcount(void);
KIV_EXPORT long msg_stack_contains_object(object *x);

/* The profiler: a tree of message timings per stack. A push opens a record
   under the current one (at most 100000 in a run); the pop that closes a
   tree's root posts the tree. */
KIV_EXPORT t_msg_stack_stats *msg_stack_stats_push(t_msg_stack *x, object *o, symbol *selector,
                                                   long count, atom *atoms);
KIV_EXPORT void msg_stack_stats_pop(t_msg_stack *x);
KIV_EXPORT void msg_stack_stats_print(t_msg_stack_stats *record, long depth);

/* The tracing switch the debugger follows (watchpoints turn it on). While
   on, it holds one overdrive lock; switched off during a hold, it stays on
   until the held chain has run out. */
KIV_EXPORT void trace_enable(long on);
KIV_EXPORT long trace_isenabled(void);

KIV_END_C

#endif
