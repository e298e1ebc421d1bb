// For the tests: the calendar window over a patcher view, as the toolbar's
// calendar item opens and closes it (the probes are declared in
// tests/probes/probes.h).

#include "jpatcherlib/view/popups/calendarwindow.h"
#include "tests/probes/probes.h"

KIV_EXPORT long calendarwindow_toggleprobe(object *view)
{
    return calendarwindow_toggle(view) ? 1 : 0;
}

KIV_EXPORT long calendarwindow_isopenprobe(object *view)
{
    return calendarwindow_isopen(view) ? 1 : 0;
}

KIV_EXPORT object *calendarwindow_patcherprobe(object *view)
{
    return calendarwindow_patcher(view);
}

KIV_EXPORT object *calendarwindow_popupprobe(object *view)
{
    return calendarwindow_popupview(view);
}
