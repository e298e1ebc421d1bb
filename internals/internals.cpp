// Start-up of the built-in object classes. Each class joins the list in the
// place it has among the built-in objects once it exists; a class this build
// does not have is simply not registered, so a patcher naming it reports the
// missing class instead of getting a box that does nothing.

#include "kiv/internals.h"

#include "internals/jsoundfile.h"
#include "internals/midiobjects.h"
#include "internals/midiseq.h"
#include "kiv/pvar.h"

KIV_EXPORT void internals_initclass(void)
{
    pvar_initclass();
    midiobjects_initclass();
    midiseq_initclass();
    follow_initclass();
    jsoundfile_initclass();
}
