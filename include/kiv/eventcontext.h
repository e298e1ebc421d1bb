/* Event contexts: per thread, the record of what the thread is serving now
   (start-up, a user-interface event, a queue element, a clock, MIDI input, a
   document load, ...), for which object, and which context it interrupted.
   Begin and end come in strict pairs on one thread; records come from a
   shared pool of 32 claimed lock-free, or from the heap when the pool is
   taken. Only the thread that began a record reads or writes it. */
#ifndef KIV_EVENTCONTEXT_H
#define KIV_EVENTCONTEXT_H

#include <stddef.h>
#include <stdint.h>

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _eventcontext {
  int64_t kind;                   /* EVENTCONTEXT_CLASS_... */
  int64_t variant;                /* EVENTCONTEXT_VARIANT_..., 0 when not refined */
  intptr_t detail;                /* the beginner's own value; the system passes 0 */
  object *object;                 /* on whose behalf; not owned; may be null */
  struct _eventcontext *previous; /* the context current when this one began */
  int32_t inuse;                  /* 1 while a pool record is taken; heap records keep 0 */
} t_eventcontext;

KIV_STATIC_ASSERT(sizeof(t_eventcontext) == 48, "eventcontext size");
KIV_STATIC_ASSERT(offsetof(t_eventcontext, variant) == 8, "eventcontext.variant");
KIV_STATIC_ASSERT(offsetof(t_eventcontext, detail) == 16, "eventcontext.detail");
KIV_STATIC_ASSERT(offsetof(t_eventcontext, object) == 24, "eventcontext.object");
KIV_STATIC_ASSERT(offsetof(t_eventcontext, previous) == 32, "eventcontext.previous");
KIV_STATIC_ASSERT(offsetof(t_eventcontext, inuse) == 40, "eventcontext.inuse");

/* Kinds. */
enum {
  EVENTCONTEXT_CLASS_UNKNOWN = 0,
  EVENTCONTEXT_CLASS_STARTUP = 1,
  EVENTCONTEXT_CLASS_UI = 2,
  EVENTCONTEXT_CLASS_QUEUE = 3,
  EVENTCONTEXT_CLASS_SCHEDULER = 4,
  EVENTCONTEXT_CLASS_SYSQUEUE = 5,
  EVENTCONTEXT_CLASS_AUDIO = 6,
  EVENTCONTEXT_CLASS_MIDI = 7,
  EVENTCONTEXT_CLASS_LOADING = 8,
  EVENTCONTEXT_CLASS_COLLECTIVELOAD = 10 /* a patcher read from a collective; the object is it */
};

/* Variants. */
enum {
  EVENTCONTEXT_VARIANT_NONE = 0,
  EVENTCONTEXT_VARIANT_COMMAND = 256,
  EVENTCONTEXT_VARIANT_MOUSE = 512,
  EVENTCONTEXT_VARIANT_KEYBOARD = 768,
  EVENTCONTEXT_VARIANT_ENTERTEXT = 769,
  EVENTCONTEXT_VARIANT_PAINT = 770,
  EVENTCONTEXT_VARIANT_WINDOW = 771,
  EVENTCONTEXT_VARIANT_CONSTRUCTION = 1024,
  EVENTCONTEXT_VARIANT_LOADBANG = 1025,
  EVENTCONTEXT_VARIANT_KIVTILDE = 1026,
  EVENTCONTEXT_VARIANT_AKVD = 1027
};

/* Begins a context on the calling thread and returns it; null (and nothing
   changed) when no record could be had. */
KIV_EXPORT t_eventcontext *eventcontext_begin(int64_t kind, int64_t variant, intptr_t detail,
                                              object *x);
/* Ends the current context: its previous one is current again. */
KIV_EXPORT void eventcontext_end(void);
/* The calling thread's current context, or null. */
KIV_EXPORT t_eventcontext *eventcontext_get(void);
/* Makes the record (or null) current and returns the former one; links and
   releases nothing, so a caller can run work outside any context and put the
   saved record back. */
KIV_EXPORT t_eventcontext *eventcontext_set(t_eventcontext *context);
/* Zeroes the pool; once, before the start-up context is begun. */
KIV_EXPORT void eventcontext_startup(void);
/* Nothing to prepare: the chain is thread-local. Kept for callers that
   asked for the thread-specific key it once lived under. */
KIV_EXPORT void eventcontext_init(void);

/* The "eventreporter" box: any message makes it send "event" with the
   current context's kind and variant texts, detail, class, patcher and
   project names. */
KIV_EXPORT void eventreporter_init(void);

KIV_END_C

#endif
