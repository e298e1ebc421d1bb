/* Patch cord animation and probes: the patcher animator that steps timed
   animations about every 33 ms, a cord's own animation (the completion
   wiggle of a cord just plugged in, the retraction of an abandoned pending
   cord), the shared animator that redraws every cord while the curved-cords
   preference changes, the painters of typed cords and the dash animation of
   a probed signal cord. Main thread only. */
#ifndef KIV_JPATCHLINE_ANIMATE_H
#define KIV_JPATCHLINE_ANIMATE_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The patcher animator: one per patcher ("jpatcheranimator", kept in the
   patcher's extension and freed with it), made on first use; objects that
   can hold no extension share one. */
KIV_EXPORT object *jpatcheranimator_get(object *patcher);
/* Calls target's "animate" (record, finished, fraction) about every 33 ms,
   from the frame after the call (at once when nothing else runs), until
   duration ms have passed; the last call has finished 1 and fraction 1. A
   target without "animate" is dropped at the next frame. animator is the
   animator or its patcher. */
KIV_EXPORT long jpatcheranimator_add(object *animator, object *target, void *record,
                                     double duration);
/* Removes target's running entries; they are not called again. */
KIV_EXPORT void jpatcheranimator_remove(object *animator, object *target);
/* How many entries are running (all patchers). */
KIV_EXPORT long jpatcheranimator_count(void);

/* The loose end of an abandoned pending cord travels back to the attached
   end, and the cord frees itself when it arrives. */
KIV_EXPORT long jpatchline_startretractanimation(object *line, long duration);
/* The end just completed moves in from the drop point (when it is more than
   10 pixels away) and the cord wiggles to rest; which: 1 the end, 0 the
   start. */
KIV_EXPORT long jpatchline_startcompletionanimation(object *line, long duration, double dropx,
                                                    double dropy, long which);
KIV_EXPORT void jpatchline_stopanimation(object *line);
/* 1 while the cord has an animation record. */
KIV_EXPORT long jpatchline_isanimating(object *line);

/* The curved-cords animator: its progress (0 to 1) and whether it runs. */
KIV_EXPORT double jpatchlineanimator_getprogress(void);
KIV_EXPORT long jpatchlineanimator_isrunning(void);
/* Its duration in ms for a change of the preference to on (1) or off (0)
   with these modifiers (bit 2, Shift, gives the slow motion 2500 ms). */
KIV_EXPORT long jpatchlineanimator_duration(long on, long modifiers);

/* A painter for cords whose outlet has the type: called with (cord,
   graphics, selected, mouse-over) in place of plain painting. */
typedef void (*jpatchline_paintfn)(object *line, t_jgraphics *g, long selected, long mouseover);
KIV_EXPORT void jpatchline_addpaintmethod(symbol *type, jpatchline_paintfn fn, double a, double b);

/* The signal probe: a non-zero value advances the phase (0 to 31); the
   redraw flag says whether the cord must be drawn again. */
KIV_EXPORT void jpatchline_showprobe(object *line, long *redraw, double value);
KIV_EXPORT void jpatchline_exitprobe(object *line, long *redraw);
KIV_EXPORT long jpatchline_getprobephase(object *line);

KIV_END_C

#endif
