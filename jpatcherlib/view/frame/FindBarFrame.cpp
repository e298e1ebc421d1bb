// The patcher frame's find bar (see FindBar.h). The frame makes it with
// itself and puts the bar in its find-bar place; the view's find messages
// reach the bar through it, and showing or hiding it slides the bar and
// lays the frame out again. Main thread.

#include "jpatcherlib/view/frame/FindBar.h"
#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/patcherview.h"

PatcherFrameFindHost::PatcherFrameFindHost(PatcherFrameComponent &f, object *v) : frame(f), view(v)
{
    if (view)
        patcherview_setfindhost(view, this);
}

PatcherFrameFindHost::~PatcherFrameFindHost()
{
    // A view that is being freed has let go of its host already.
    if (view)
        patcherview_releasefindhost(view, this);
}

void PatcherFrameFindHost::setFindVisible(bool visible, bool selectAll)
{
    bar.setSelectAllVisible(selectAll);
    frame.setFindVisible(visible, selectAll);
    bar.activateFind(visible);
}

FindComponent *PatcherFrameComponent::getFindComponent() const
{
    return findHost ? &findHost->getFindComponent() : nullptr;
}
