// Start-up of the built-in object classes. Each class joins the list in the
// place it has among the built-in objects once it exists; a class this build
// does not have is simply not registered, so a patcher naming it reports the
// missing class instead of getting a box that does nothing.

#include "kiv/internals.h"

#include "core/objects/callcast.h"
#include "internals/jsoundfile.h"
#include "internals/midiobjects.h"
#include "internals/midiseq.h"
#include "kiv/legacy.h"
#include "kiv/pvar.h"
#include "kiv/sysmidi.h"

KIV_EXPORT void internals_initclass(void)
{
    pvar_initclass();
    // The MIDI system comes up with the MIDI objects until the scheduler's
    // start-up step makes it; its settings are written when the kernel quits.
    sysmidi_init();
    quittask_install(as_method(sysmidi_stop), nullptr);
    midiobjects_initclass();
    midiseq_initclass();
    jsoundfile_initclass();
}
