// Start-up of the built-in object classes. Each class joins the list in the
// place it has among the built-in objects once it exists; a class this build
// does not have is simply not registered, so a patcher naming it reports the
// missing class instead of getting a box that does nothing.

#include "kiv/internals.h"

#include "kiv/pvar.h"

KIV_EXPORT void internals_initclass(void)
{
    pvar_initclass();
    loadbang_initclass();
    closebang_initclass();
}
