/* The shared receive point of a name ("through"): what send, receive and
   value boxes, the MIDI input objects and remote sends use to reach the
   receivers of a name. Sends may come from any thread; receivers of an
   unchained scheduler get a copy on their own scheduler. */
#ifndef KIV_THROUGH_H
#define KIV_THROUGH_H

#include <stdint.h>

#include "kiv/atom.h"
#include "kiv/clock.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct t_through t_through;

/* The main object of the name, held once more; null after "%s: already
   exists" when the name is bound to an object of another class. */
KIV_EXPORT t_through *through_new(symbol *name);
/* Drops one hold; the last frees the object and unbinds the name. */
KIV_EXPORT void through_detach(t_through *x);
/* Connects / disconnects a receiver, on the peer of the scheduler (made on
   demand) or, with no scheduler, on the main object's own outlet. */
KIV_EXPORT void through_add(t_through *x, t_scheduler *s, void *receiver);
KIV_EXPORT void through_rm(t_through *x, t_scheduler *s, void *receiver);
/* The peer serving the scheduler, or null. */
KIV_EXPORT t_through *through_findpeer(t_through *x, t_scheduler *s);
/* Sends to every receiver of the name from scheduler s. Flags bit 0 skips
   receivers that would need a copy. The extended form calls done(arg)
   exactly once, after the last delivery. */
KIV_EXPORT void through_scheduler_sendit(t_through *x, t_scheduler *s, object *handler, long flags,
                                         symbol *selector, long argc, atom *argv);
KIV_EXPORT void through_scheduler_sendit_extended(t_through *x, t_scheduler *s, object *handler,
                                                  long flags, symbol *selector, long argc,
                                                  atom *argv, method done, void *done_arg);
KIV_EXPORT void through_scheduler_bang(t_through *x, t_scheduler *s, object *handler, long flags);
KIV_EXPORT void through_scheduler_int(t_through *x, t_scheduler *s, object *handler, long flags,
                                      int64_t n);
KIV_EXPORT void through_scheduler_float(t_through *x, t_scheduler *s, object *handler, long flags,
                                        double f);
KIV_EXPORT void through_scheduler_list(t_through *x, t_scheduler *s, object *handler, long flags,
                                       long argc, atom *argv);
KIV_EXPORT void through_scheduler_anything(t_through *x, t_scheduler *s, object *handler,
                                           long flags, symbol *selector, long argc, atom *argv);

KIV_END_C

#endif
