// The message bar of a view's window frame: whether it is shown, and its
// clear button pressed.

#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "tests/probes/probes.h"

#include "kiv/method.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdio>
#include <string>

KIV_EXPORT long patcherview_messagebarprobe(object *view, const char *what, char *out, long size)
{
    PatcherFrameComponent *frame = nullptr;
    if (view)
        object_method(view, gensym("getframecomponent"), &frame);
    if (!frame || !what || !out || size <= 0)
        return -1;
    // The bar's own clear button: it dismisses the first error shown.
    if (std::string(what) == "clear")
        frame->messageBarClearButtonClicked(nullptr);
    const int n = std::snprintf(out, (size_t)size, "shown=%d\n", frame->isMessageBarVisible());
    return n < 0 ? -1 : std::min<long>(n, size - 1);
}
