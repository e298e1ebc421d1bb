// For the tests: the patcher browser panel's content patcher and popup view,
// and the closing of popups at quit (the probes are declared in
// tests/probes/probes.h).

#include "jpatcherlib/browser/patcherbrowser.h"
#include "jpatcherlib/view/popups/toolbarpopup.h"
#include "tests/probes/probes.h"

#include "core/internal/methodtable.h"

KIV_EXPORT object *patcherbrowser_patcherprobe(object *panel)
{
    return patcherbrowser_contentpatcher(panel);
}

KIV_EXPORT object *patcherbrowser_popupprobe(object *panel)
{
    return patcherbrowser_popupview(panel);
}

KIV_EXPORT long patcherbrowser_quitprobe(object *panel)
{
    toolbarpopup_closepending();
    return object_islive(panel) ? 1 : 0;
}
