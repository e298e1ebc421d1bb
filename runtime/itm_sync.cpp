// The time-base record a plug-in host reads from the run-only program. Its
// samples per beat assume 44100 samples a second whatever the time base's
// rate, as hosts of the run-only program have always read it. Any thread.

#include "kiv/itm_sync.h"

#include <cstring>

KIV_EXPORT void itm_syncproc(t_itm *tb, t_itm_hostsync *rec)
{
    if (!rec)
        return;
    memset(rec, 0, sizeof *rec);
    if (!tb)
        tb = itm_getglobal();
    if (!tb)
        return;
    long numerator = 4, denominator = 4;
    itm_gettimesignature(tb, &numerator, &denominator);
    rec->tsnumerator = numerator;
    rec->tsdenominator = denominator;
    rec->beatfraction = denominator ? 4.0 / (double)denominator : 0.0;
    long bars = 0, beats = 0;
    double units = 0;
    const double ticks = itm_getticks(tb);
    itm_tickstobarbeatunits(tb, &bars, &beats, &units, 1, ticks);
    rec->bars = bars;
    rec->beats = beats;
    rec->units = units / 480.0;
    rec->ppqposition = ticks / 480.0;
    rec->flags = ITM_SYNC_TIMESIG | ITM_SYNC_POSITION | ITM_SYNC_PPQ | ITM_SYNC_TEMPO;
    rec->tempo = itm_gettempo(tb);
    rec->samplesperbeat = rec->tempo > 0 ? 2646000.0 / rec->tempo : 0.0;
}
