// The browser panel's part of the view's tool hooks (the panel sits a layer
// above the view): a drag that becomes active in a view, a row dragged out
// of the panel among them, shrinks the panel open on that view, so that the
// canvas under it can take the drop.

#include "jpatcherlib/view/patcherview_hooks.h"

#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherbrowser.h"
#include "kiv/symbol.h"

namespace {

void shrink_panel(object *view)
{
    if (object *panel = patcherbrowser_findforview(view))
        object_method(panel, gensym("shrink"));
}

[[maybe_unused]] const bool g_hooks = [] {
    g_view_tool_hooks.browserpanel_shrink = shrink_panel;
    return true;
}();

}  // namespace
