// Read-only answers about a view's components for the tests, which reach
// the library through its C functions only.

#include "jpatcherlib/view/canvas/LayerRunComponent.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/canvas/boxlayer.h"
#include "jpatcherlib/view/patcherview.h"
#include "tests/probes/probe_answer.h"
#include "tests/probes/probes.h"

#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <cstring>

namespace {

using probes::answer;

// A null component gives -1, so a lookup that found nothing can be passed straight in. The four
// values go through answer, which cuts them to n: a caller with n of 2 gets x and y and the count
// 2.
long bounds(double *out, long n, const juce::Component *c)
{
    if (!c)
        return -1;
    const juce::Rectangle<int> r = LayerRunComponent::boundsInLayer(*c);
    return answer(
        out, n, {(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()});
}

}  // namespace

// The object asked about is looked up both as a box and as a cord before the question is read, and
// a null one leaves both pointers null. Each question then returns from its own branch, and an
// unknown word falls through to the last -1. Since out also carries the input of some questions, n
// must cover what they read as well as what they write.
KIV_EXPORT long patcherview_probe(object *view, const char *what, object *about, double *out,
                                  long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !what || !out || n < 1)
        return -1;
    auto is = [what](const char *name) { return std::strcmp(what, name) == 0; };
    BoxComponent *bc = about ? pc->boxComponentFromBox(about) : nullptr;
    PatchlineComponent *lc = about ? pc->lineComponentFromLine(about) : nullptr;
    if (is("boxcount"))
        return answer(out, n, {(double)pc->getNumBoxComponents()});
    if (is("linecount"))
        return answer(out, n, {(double)pc->getNumLineComponents()});
    if (is("boxbounds"))
        return bounds(out, n, bc);
    if (is("linebounds"))
        return bounds(out, n, lc);
    if (is("cached"))
        return bc ? answer(out, n, {bc->getCachedComponentImage() ? 1.0 : 0.0}) : -1;
    if (is("visible")) {
        // The casts give both arms one type. A box is taken first, and c is null only when the
        // object is neither a box nor a cord of this view.
        juce::Component *c = bc ? (juce::Component *)bc : (juce::Component *)lc;
        return c ? answer(out, n, {c->isVisible() ? 1.0 : 0.0}) : -1;
    }
    if (is("layer")) {
        if (!bc)
            return -1;
        // Layers are tried in index order and the first that holds the box is the answer; a box in
        // none of them gives -1, not a count.
        for (int i = 0; i < PatcherComponent::numLayers; i++)
            if (pc->getLayer((PatcherComponent::Layer)i).holds(*bc))
                return answer(out, n, {(double)i});
        return -1;
    }
    if (is("margin")) {
        if (pc->getNumBoxComponents() == 0)
            return -1;
        // The margin is read from the first box component, so the question has no answer in a view
        // without boxes.
        return answer(out, n, {(double)pc->getBoxComponent(0)->getScaledMargin()});
    }
    if (is("hittolerance"))
        return answer(out, n, {(double)PatchlineComponent::hitTolerance(pc->getZoomFactor())});
    if (is("linehit")) {
        if (!lc || n < 2)
            return -1;
        const juce::Point<int> at = LayerRunComponent::boundsInLayer(*lc).getPosition();
        // The input has to be read here, before answer overwrites out[0]. hitTest takes
        // coordinates local to the cord, so its corner is subtracted: world point (110, 57) on a
        // cord whose bounds start at (100, 50) is tested at (10, 7).
        const int x = (int)out[0] - at.x, y = (int)out[1] - at.y;
        return answer(out, n, {lc->hitTest(x, y, nullptr) ? 1.0 : 0.0});
    }
    if (is("gridbrush")) {
        PatcherContentComponent &c = pc->getContentComponent();
        // This runs before the values are read, so the build count includes a build that this very
        // call caused.
        c.makeGridBrushImageCurrent();
        const juce::Image &b = c.getGridBrush();
        return answer(out, n,
                      {(double)b.getWidth(), (double)b.getHeight(), c.getDriftX(), c.getDriftY(),
                       c.getGridCellWidth(), c.getGridCellHeight(),
                       (double)c.getGridBrushBuilds()});
    }
    if (is("cordslayerabove")) {
        juce::Component &world = pc->getWorldComponent();
        // Both layers are children of the same world component, and JUCE paints children in index
        // order, so the higher index is the one on top.
        const int cords = world.getIndexOfChildComponent(&pc->getLayer(PatcherComponent::cords));
        const int boxes =
            world.getIndexOfChildComponent(&pc->getLayer(PatcherComponent::foreground));
        return answer(out, n, {cords > boxes ? 1.0 : 0.0});
    }
    if (is("animation"))
        return lc ? answer(out, n, {lc->getAnimation() ? 1.0 : 0.0}) : -1;
    if (is("framelayervalid")) {
        object *layer = bc ? bc->getLayer(gensym("#framelayer"), false) : nullptr;
        // A box without the layer gives -1 here, whereas "framelayer" answers 0 for it. The flag
        // is turned round: invalid set reads as 0.
        return layer ? answer(out, n, {((t_boxlayer *)layer)->invalid ? 0.0 : 1.0}) : -1;
    }
    // The one action: what the inlet and outlet listeners will do.
    if (is("setiohilite")) {
        if (!bc || n < 2)
            return -1;
        // Success is 0 rather than a count, and out is left as it was.
        bc->setIOHilite((int)out[0], out[1] != 0);
        return 0;
    }
    if (is("paintcount")) {
        if (lc)
            return answer(out, n, {(double)lc->getPaintCount()});
        return bc ? answer(out, n, {(double)bc->getPaintCount()}) : -1;
    }
    if (is("framelayer"))
        return bc ? answer(out, n, {bc->getLayer(gensym("#framelayer"), false) ? 1.0 : 0.0}) : -1;
    return -1;
}
