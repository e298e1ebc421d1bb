// The run-only program's event timer (see KivApplicationTimer.h).

#include "runtime/KivApplicationTimer.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"

int KivApplicationTimer::currentEventInterval()
{
    object *kiv = _sym_kiv->thing;
    long ms = kiv ? object_attr_getlong(kiv, _sym_eventinterval) : 0;
    // The attribute keeps itself to 1-100 ms; a "kiv" object not yet made
    // leaves the timer at its shortest.
    return ms > 0 ? (int)ms : 1;
}

void KivApplicationTimer::start()
{
    interval = currentEventInterval();
    startTimer(interval);
}

void KivApplicationTimer::timerCallback()
{
    if (currentEventInterval() != interval)
        start();
    kiv_tick();
}
