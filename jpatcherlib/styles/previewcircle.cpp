// The play circle of a result row in the audio browser. The audio owner's
// preview asks the interface layer for one circle per row through the hooks
// registered here and tells the circle of the file playing its progress. The
// row owns its circle and deletes it when the list lets the row go, while the
// owner may still name it: the hooks act only on circles that are alive.
// Main thread only, like the rows and the owner's progress updates.

#include "jpatcherlib/styles/PlayCircleComponent.h"
#include "jpatcherlib/styles/paletteboxes.h"

#include "core/internal/filedb.h"

#include <unordered_set>

namespace {

std::unordered_set<juce::Component *> &live_circles()
{
    static std::unordered_set<juce::Component *> circles;
    return circles;
}

class PreviewCircle : public PlayCircleComponent
{
public:
    explicit PreviewCircle(object *audioOwner) : PlayCircleComponent(audioOwner)
    {
        live_circles().insert(this);
    }
    ~PreviewCircle() override { live_circles().erase(this); }
};

// The rows take what the owner answers as a component.
void *preview_make(object *owner)
{
    return static_cast<juce::Component *>(new PreviewCircle(owner));
}

PreviewCircle *live_circle(void *component)
{
    auto *c = static_cast<juce::Component *>(component);
    return c && live_circles().count(c) ? static_cast<PreviewCircle *>(c) : nullptr;
}

void preview_setprogress(void *component, double progress)
{
    if (PreviewCircle *c = live_circle(component))
        c->setProgress(progress);
}

void preview_reset(void *component)
{
    if (PreviewCircle *c = live_circle(component))
        c->reset();
}

}  // namespace

void previewcircle_register(void)
{
    static const previewcomponent_hooks hooks = {preview_make, preview_setprogress, preview_reset};
    audio_setpreviewhooks(&hooks);
}
