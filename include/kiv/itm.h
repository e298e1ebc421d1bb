/* Time bases: named musical transports. A time base holds a position in ticks
   (480 per quarter note) that advances at its tempo, a time signature with an
   origin, a running or paused state and lists of events that fire when the
   position reaches them. Its position comes from a clock source: the internal
   one counts from the scheduler's time, outside ones report their own. A time
   base belongs to one scheduler and is used on that scheduler's thread. */
#ifndef KIV_ITM_H
#define KIV_ITM_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _itm t_itm;
typedef struct _itm_clocksource t_itm_clocksource;

/* What a clock source answers; an outside object that drives a source
   replaces these. A missing sample-rate function answers 0. */
typedef void (*itm_getticks_fn)(t_itm_clocksource *source, t_itm *tb, double *ticks);
typedef long (*itm_getstate_fn)(t_itm_clocksource *source, t_itm *tb);
typedef void (*itm_gettempo_fn)(t_itm_clocksource *source, t_itm *tb, double *bpm);
typedef void (*itm_gettimesignature_fn)(t_itm_clocksource *source, t_itm *tb, long *numerator,
                                        long *denominator);
typedef void (*itm_getsr_fn)(t_itm_clocksource *source, t_itm *tb, double *rate);

/* Flags of itm_parse and itm_format. */
enum {
  ITM_FLAG_POSITION = 1,        /* bars.beats.units are positions (bar 1, beat 1 is tick 0) */
  ITM_FLAG_TICKS = 2,           /* the caller wants ticks */
  ITM_FLAG_MS = 4,              /* the caller wants ms */
  ITM_FLAG_NOUNIT = 0x1000,     /* format without the trailing unit symbol */
  ITM_FLAG_NONNEGATIVE = 0x4000 /* negative results become 0 */
};

/* Registry and life. The empty symbol and "<default>" name "internal". */
KIV_EXPORT t_itm *itm_getglobal(void);
KIV_EXPORT t_itm *itm_getnamed(symbol *name, void *scheduler, symbol *clocksource_name,
                               long create);
KIV_EXPORT t_itm *itm_getfromarg(object *x, symbol *name);
KIV_EXPORT t_itm *itm_new(symbol *name, void *scheduler, symbol *clocksource_name);
KIV_EXPORT void itm_reference(t_itm *tb);
KIV_EXPORT void itm_dereference(t_itm *tb);
KIV_EXPORT symbol *itm_getname(t_itm *tb);
KIV_EXPORT void itm_initclass(void);
/* The keys answered are the caller's to free with sysmem_freeptr. */
KIV_EXPORT void itm_getclocksources(long *count, symbol ***names);
KIV_EXPORT void itm_geteventlistnames(t_itm *tb, long *count, symbol ***names);
KIV_EXPORT t_itm_clocksource *itm_clocksource_getnamed(symbol *name, long create);
KIV_EXPORT void itm_clocksource_setfunctions(t_itm_clocksource *source, itm_getticks_fn getticks,
                                             itm_getstate_fn getstate, itm_gettempo_fn gettempo,
                                             itm_gettimesignature_fn gettimesignature,
                                             itm_getsr_fn getsr);
KIV_EXPORT long itm_clocksource_assign(t_itm *tb, symbol *name);
KIV_EXPORT symbol *itm_getclocksourcename(t_itm *tb);

/* Reading. */
KIV_EXPORT double itm_getticks(t_itm *tb);
KIV_EXPORT double itm_gettempo(t_itm *tb);
KIV_EXPORT double itm_getsr(t_itm *tb);
KIV_EXPORT void itm_gettimesignature(t_itm *tb, long *numerator, long *denominator);
KIV_EXPORT long itm_getstate(t_itm *tb);
KIV_EXPORT double itm_gettime(void);
KIV_EXPORT long itm_getresolution(void);
KIV_EXPORT void itm_setresolution(long resolution);
KIV_EXPORT double itm_nextunit(t_itm *tb, double unit_ticks);
KIV_EXPORT double itm_nextbeat(t_itm *tb);
KIV_EXPORT void itm_dump(t_itm *tb);
KIV_EXPORT long itm_isunitfixed(symbol *unit);

/* Conversions at the time base's tempo, sample rate and signature. */
KIV_EXPORT double itm_tickstoms(t_itm *tb, double ticks);
KIV_EXPORT double itm_mstoticks(t_itm *tb, double ms);
KIV_EXPORT double itm_mstosamps(t_itm *tb, double ms);
KIV_EXPORT double itm_sampstoms(t_itm *tb, double samples);
KIV_EXPORT void itm_tickstobarbeatunits_timesig(long numerator, long denominator, long *bars,
                                                long *beats, double *units, char position,
                                                double ticks);
KIV_EXPORT void itm_barbeatunitstoticks_timesig(long numerator, long denominator, long bars,
                                                long beats, double *ticks, char position,
                                                double units);
KIV_EXPORT void itm_tickstobarbeatunits(t_itm *tb, long *bars, long *beats, double *units,
                                        char position, double ticks);
KIV_EXPORT void itm_barbeatunitstoticks(t_itm *tb, long bars, long beats, double *ticks,
                                        char position, double units);
/* Writes the value in the unit into *atoms (allocated with sysmem_newptr when
   null or shorter than needed; the caller frees it). Answers 0, or -1 for an
   unknown unit. */
KIV_EXPORT long itm_format(t_itm *tb, long flags, symbol *unit, long *count, atom **atoms,
                           double ms, double ticks);
/* Reads a time from atoms; bbu receives three integers. Answers 0, or -1 when
   nothing could be read (the outputs are then 0). */
KIV_EXPORT long itm_parse(t_itm *tb, long count, atom *atoms, long flags, double *ticks, double *ms,
                          symbol **unit, long *bbu, char *bbu_given);
/* The ticks of a note value ("4n", "8nt", "128nd"), 0 for a name not known. */
KIV_EXPORT double itm_notevalue_ticks(symbol *name);
KIV_EXPORT symbol *itm_notevalue_name(long ticks);

/* Control. */
KIV_EXPORT void itm_pause(t_itm *tb);
KIV_EXPORT void itm_resume(t_itm *tb);
KIV_EXPORT void itm_seek(t_itm *tb, long flag, double old_ticks, double new_ticks);
KIV_EXPORT void itm_settimesignature(t_itm *tb, long numerator, long denominator, long flags);
KIV_EXPORT void itm_sync(t_itm *tb);
/* The tempo as the "tempo" attribute sets it: 0 or less is refused with the
   console error and answers -1. */
KIV_EXPORT long itm_settempo(t_itm *tb, double bpm);
KIV_EXPORT void itm_setresetbarcount(t_itm *tb, long on);
KIV_EXPORT void itm_switcheventlist(t_itm *tb, symbol *name);
KIV_EXPORT void itm_deleteeventlist(t_itm *tb, symbol *name);
KIV_EXPORT void itm_eventlistseek(t_itm *tb);

KIV_END_C

#endif
