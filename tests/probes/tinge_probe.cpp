// The tinge highlights of a patcher view as the tests see them: how many
// are shown, their alpha and bounds, one pixel of one painted alone, and a
// step of their fade.

#include "jpatcherlib/view/canvas/TingeComponent.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include <cstring>
#include <vector>
#include "tests/probes/probes.h"

namespace {

// Gathers the TingeComponent children of the feedback layer in child order, so the last entry is
// the one drawn on top. Other kinds of component in that layer fail the cast and are passed over.
std::vector<TingeComponent *> tinges_of(PatcherComponent &pc)
{
    std::vector<TingeComponent *> out;
    juce::Component &layer = pc.getLayer(PatcherComponent::feedback);
    for (int i = 0; i < layer.getNumChildComponents(); i++)
        if (auto *t = dynamic_cast<TingeComponent *>(layer.getChildComponent(i)))
            out.push_back(t);
    return out;
}

}  // namespace

// Returns how many values were written to out, or -1 for a bad argument, an unknown question, too
// small an n, or a question about a tinge when none is shown. For "pixel" out is input as well: it
// brings the x and y of the pixel and takes back the alpha in out[0].
KIV_EXPORT long patcherview_tingeprobe(object *view, const char *what, double *out, long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !what || !out || n < 1)
        return -1;
    std::vector<TingeComponent *> all = tinges_of(*pc);
    auto is = [what](const char *name) { return std::strcmp(what, name) == 0; };
    if (is("count")) {
        out[0] = (double)all.size();
        return 1;
    }
    if (is("tick")) {
        for (TingeComponent *t : all)
            t->tick();
        // The layer is scanned again instead of taking all.size(), so a tinge that its step
        // removed from the layer is no longer counted.
        out[0] = (double)tinges_of(*pc).size();
        return 1;
    }
    if (all.empty())
        return -1;
    TingeComponent *t = all.back();
    if (is("alpha")) {
        out[0] = t->getAlpha();
        return 1;
    }
    if (is("bounds") && n >= 4) {
        double x, y, w, h;
        t->getBoundsCanvasRelative(x, y, w, h);
        out[0] = x;
        out[1] = y;
        out[2] = w;
        out[3] = h;
        return 4;
    }
    if (is("pixel") && n >= 2) {
        // The alpha of one pixel of the tinge painted alone.
        juce::Image image(juce::Image::ARGB, juce::jmax(1, t->getWidth()),
                          juce::jmax(1, t->getHeight()), true);
        {
            // The Graphics goes out of scope before the pixel is read, so that the drawing is
            // finished by then. Passing false keeps the component's own alpha in the picture, so a
            // half-faded tinge gives a fainter pixel.
            juce::Graphics g(image);
            t->paintEntireComponent(g, false);
        }
        out[0] = image.getPixelAt((int)out[0], (int)out[1]).getFloatAlpha();
        return 1;
    }
    return -1;
}
