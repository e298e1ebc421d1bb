// For the tests: the patcher browser panel's content patcher and popup view
// (the probes are declared in tests/probes/probes.h).

#include "jpatcherlib/browser/patcherbrowser.h"
#include "tests/probes/probes.h"

KIV_EXPORT object *patcherbrowser_patcherprobe(object *panel)
{
    return patcherbrowser_contentpatcher(panel);
}

KIV_EXPORT object *patcherbrowser_popupprobe(object *panel)
{
    return patcherbrowser_popupview(panel);
}
