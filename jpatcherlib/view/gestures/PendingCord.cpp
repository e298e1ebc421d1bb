// Connecting cords: a pending cord whose loose end follows the mouse, the
// choice of the inlet or outlet it would plug into (the drag direction's
// wedge, the vertical filter, what may connect), its completion through
// the edit controller and its retraction when dropped.

#include "jpatcherlib/document/jpatchline_internal.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/CordHandles.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/gestures/PendingCord_shared.h"
#include "jpatcherlib/view/gestures/Selection.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_animate.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/object.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/wiretap.h"

#include <cmath>

namespace {}  // namespace

void pendingcord_takeappearance(object *pending, object *old, bool sourceMoves, double x, double y,
                                bool withWiretap)
{
    jpatchline_record *from = jpatchline_cast(old);
    if (!jpatchline_cast(pending) || !from)
        return;
    object_attr_setsym(pending, S("defpaintmethod"), from->defpaintmethod);
    // The bend points stay where they were; the loose end's point, which
    // follows the mouse, joins them at the moved end.
    if (std::vector<double> m = midpoints(old); !m.empty()) {
        if (sourceMoves)
            m.insert(m.begin(), {x, y});
        else
            m.insert(m.end(), {x, y});
        set_midpoints(pending, m);
    }
    // Only a colour of the cord's own is carried: a cord in the default
    // colour follows the patcher's default after the move too.
    if (from->owncolor)
        jpatchline_setcolor(pending, &from->color);
    jpatchline_set_hidden(pending, from->hidden);
    // The watchpoint keeps its number; the cord makes it when plugged in.
    if (object *w = withWiretap ? jpatchline_wiretap(from) : nullptr)
        jpatchline_addwiretap(pending, wiretap_get_id(w), wiretap_get_flags(w));
    if (from->disabled)
        jpatchline_set_disabled(pending, 1);
}
