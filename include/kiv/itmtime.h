/* Time values: a time attribute of an object whose value may be given in any
   unit (a note value such as "4n", bars.beats.units such as 1.2.0, 500 ms,
   2 hz). It converts between units, follows the tempo and signature of its
   owner's time base and schedules the owner's tick task after or at its value,
   quantized to another time value when asked. Used on the thread of the
   owner's scheduler. */
#ifndef KIV_ITMTIME_H
#define KIV_ITMTIME_H

#include "kiv/itm.h"

KIV_BEGIN_C

typedef struct _timeobject t_timeobject;

/* Creation flags. */
enum {
  TIME_FLAGS_LOCATION = 1, /* bars.beats.units are positions (with 128: schedule there) */
  TIME_FLAGS_TICKSONLY = 2,
  TIME_FLAGS_FIXEDONLY = 4,
  TIME_FLAGS_LOOKAHEAD = 8,
  TIME_FLAGS_USECLOCK = 16,   /* make the clocks */
  TIME_FLAGS_USEQUEUE = 32,   /* the clocks call time_tick; a "defer" attribute */
  TIME_FLAGS_FIXED = 64,      /* the current unit is fixed (kept by parsing) */
  TIME_FLAGS_PERMANENT = 128, /* schedule whenever set; permanent time-base clock */
  TIME_FLAGS_TRANSPORT = 0x100,
  TIME_FLAGS_EVENTLIST = 0x200,
  TIME_FLAGS_CHECKSCHEDULE = 0x400,
  TIME_FLAGS_LISTENTICKS = 0x800,
  TIME_FLAGS_NOUNITS = 0x1000,
  TIME_FLAGS_BBUSOURCE = 0x2000, /* the value was given as bars.beats.units */
  TIME_FLAGS_POSITIVE = 0x4000
};

/* The tick task is called as task(owner, defer flag). */
KIV_EXPORT t_timeobject *time_new(object *owner, symbol *attrname, method ticktask, long flags);
KIV_EXPORT void time_free(t_timeobject *x);
/* A selector other than "list" is read as the first atom: "4n" sets 4n. */
KIV_EXPORT long time_setvalue(t_timeobject *x, symbol *s, long argc, atom *argv);
/* The value formatted in its unit (atoms allocated when *argv is null or too
   short; the caller frees them). */
KIV_EXPORT long time_getvalue(t_timeobject *x, long *argc, atom **argv);
KIV_EXPORT double time_getticks(t_timeobject *x);
KIV_EXPORT double time_getms(t_timeobject *x);
KIV_EXPORT long time_isfixedunit(t_timeobject *x);
KIV_EXPORT symbol *time_getunit(t_timeobject *x);
KIV_EXPORT void time_getphase(t_timeobject *x, double *phase, double *slope, double *ticks);
KIV_EXPORT double time_calcquantize(t_timeobject *x, t_itm *tb, t_timeobject *quantize);
KIV_EXPORT void time_schedule(t_timeobject *x, t_timeobject *quantize);
KIV_EXPORT void time_schedule_limit(t_timeobject *x, t_timeobject *quantize);
KIV_EXPORT void time_now(t_timeobject *x, t_timeobject *quantize);
KIV_EXPORT void time_stop(t_timeobject *x);
KIV_EXPORT void time_tick(t_timeobject *x);
KIV_EXPORT void time_listen(t_timeobject *x, symbol *attribute, long flags);
KIV_EXPORT void time_setclock(t_timeobject *x, symbol *name);
KIV_EXPORT void time_setdefer(t_timeobject *x, long on);
KIV_EXPORT void time_seteventlist(t_timeobject *x, symbol *name);
KIV_EXPORT t_itm *time_getitm(t_timeobject *x);
KIV_EXPORT t_timeobject *time_getnamed(object *owner, symbol *attrname);
/* Gives quantize and transport attributes of the owner disabled for a fixed
   unit, enabled otherwise. */
KIV_EXPORT void time_enable_attributes(t_timeobject *x);

/* A time attribute on a class: up to 10 atoms read and written as a time value
   of the owner by the same name (made with time_new), with the attribute
   attributes "style" time, "label", "units" and "category"; the flags add the
   companions "lookahead" (8), "defer" (32), "transport" (0x100) and
   "eventlist" (0x200). Setting "transport" moves all of the owner's time
   values to the named time base and sends the owner "reschedule" with each. */
KIV_EXPORT long class_time_addattr(kivclass *c, const char *attrname, const char *attrlabel,
                                   long flags);
KIV_EXPORT long time_attr_getvalue(object *owner, void *attr, long *count, atom **atoms);
KIV_EXPORT long time_attr_setvalue(object *owner, void *attr, long count, atom *atoms);

KIV_END_C

#endif
