// The run-only object palette's windows as the desktop has them: the patcher
// views of the holder windows now shown.

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "tests/probes/probes.h"

KIV_EXPORT long objectpalette_shownviews(object **views, long n)
{
    long count = 0;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); i++) {
        juce::Component *c = desktop.getComponent(i);
        auto *window = dynamic_cast<juce::ResizableWindow *>(c);
        if (!window || c->getName() != "PatcherHolder" || !c->isVisible())
            continue;
        if (auto *pc = dynamic_cast<PatcherComponent *>(window->getContentComponent())) {
            if (views && count < n)
                views[count] = pc->getView();
            count++;
        }
    }
    return count;
}
