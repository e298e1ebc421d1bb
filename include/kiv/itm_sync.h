/* The time-base record a plug-in host reads from the run-only program:
   filled from a time base by itm_syncproc. */
#ifndef KIV_ITM_SYNC_H
#define KIV_ITM_SYNC_H

#include "kiv/itm.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Fields valid in the record's flags. */
enum {
  ITM_SYNC_TIMESIG = 0x02,
  ITM_SYNC_POSITION = 0x04,
  ITM_SYNC_PPQ = 0x08,
  ITM_SYNC_TEMPO = 0x10
};

typedef struct _itm_hostsync {
  double reserved[3]; /* cleared */
  double hostvalue;   /* what the time base's host callback answers (0 without one) */
  long tsnumerator;
  long tsdenominator;
  double beatfraction; /* 4 / denominator */
  long bars;
  long beats;
  double units;       /* units / 480 */
  double ppqposition; /* ticks / 480: quarter notes */
  long flags;         /* ITM_SYNC_*: 0x1e */
  double tempo;
  double samplesperbeat; /* 2646000 / tempo: the run-only program assumes 44100 Hz */
} t_itm_hostsync;

/* Fills rec from the time base (the global one when tb is null). */
KIV_EXPORT void itm_syncproc(t_itm *tb, t_itm_hostsync *rec);

KIV_END_C

#endif
