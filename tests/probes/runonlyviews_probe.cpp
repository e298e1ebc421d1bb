// Makes what the run-only views' tests need the way the program does: a
// drawer controller as a view's frame makes one, and the project window's
// tree box class as the first project window registers it, and the view
// class's run-only attributes as the run-only start-up gives them; and tells
// which box caption bubble is on the screen.

#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "runtime/editor/CaptionBubbleComponent.h"
#include "runtime/editor/RunOnlyWindowBars.h"
#include "tests/probes/probes.h"

#include <cstdio>

void projectview_initclass();
void patcherview_runonly_addattrs();

KIV_EXPORT object *drawercontroller_probe_new(object *view)
{
    return g_patcherview_frame_hooks.drawer_new ? g_patcherview_frame_hooks.drawer_new(view)
                                                : nullptr;
}

KIV_EXPORT void projectview_probe_initclass(void) { projectview_initclass(); }

KIV_EXPORT void patcherview_probe_runonlyattrs(void) { patcherview_runonly_addattrs(); }

KIV_EXPORT long runonly_statusbar_probe(object *view, long update)
{
    t_patcherview *v = patcherview_cast(view);
    auto *frame = v ? dynamic_cast<PatcherFrameComponent *>(v->frame) : nullptr;
    auto *bars = frame ? dynamic_cast<RunOnlyWindowBars *>(frame->getWindowBars()) : nullptr;
    if (!bars)
        return -1;
    if (update)
        bars->getStatusBar().update();
    return bars->getStatusBar().isUpdatePending() ? 1 : 0;
}

KIV_EXPORT long runonly_caption_probe(char *text, long size)
{
    // The bubble seen at the last call, forgotten when it is deleted: a new
    // bubble at the same address is still a new one.
    static juce::Component::SafePointer<juce::Component> last;
    CaptionBubbleComponent *shown = nullptr;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents() && !shown; i++)
        shown = dynamic_cast<CaptionBubbleComponent *>(desktop.getComponent(i));
    if (text && size > 0)
        snprintf(text, (size_t)size, "%s", shown ? shown->getText().toRawUTF8() : "");
    const bool same = shown && last.getComponent() == shown;
    last = shown;
    return shown ? (same ? 1 : 0) : -1;
}
