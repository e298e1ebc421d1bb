// Start-up of the built-in object classes. Each class joins the list in the
// place it has among the built-in objects once it exists; a class this build
// does not have is simply not registered, so a patcher naming it reports the
// missing class instead of getting a box that does nothing.

#include "kiv/internals.h"

#include "internals/dictobj.h"
#include "internals/dictview.h"
#include "internals/errorobj.h"
#include "internals/expr.h"
#include "internals/freebang.h"
#include "internals/ifthen.h"
#include "internals/jsoundfile.h"
#include "internals/lists.h"
#include "internals/menubar.h"
#include "internals/message.h"
#include "internals/midiobjects.h"
#include "internals/midiseq.h"
#include "internals/operators.h"
#include "internals/preset.h"
#include "internals/smallctl.h"
#include "internals/through.h"
#include "internals/utility.h"
#include "kiv/pvar.h"
#include "internals/grab.h"
#include "internals/pcontrol.h"
#include "internals/setclock.h"
#include "kiv/creation.h"
#include "kiv/thispatcher.h"

KIV_EXPORT void internals_initclass(void)
{
    operators_initclass();
    through_initclass();
    lists_initclass();
    expr_initclass();
    smallctl_initclass();
    ifthen_initclass();
    message_initclass();
    errorobj_initclass();
    utility_initclass();
    menubar_initclass();
    pvar_initclass();
    midiobjects_initclass();
    midiseq_initclass();
    follow_initclass();
    jsoundfile_initclass();
    loadbang_initclass();
    closebang_initclass();
    freebang_initclass();
    dictobj_initclass();
    setclock_initclass();
    thispatcher_initclass();
    pcontrol_initclass();
    grab_initclass();
    symbols_init();
    c_qnew();
    jpreset_initclass();
    dictionaryview_initclass();
    key_initclass();
    keyup_initclass();
}
