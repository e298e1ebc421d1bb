// Drags on a patcher view as the tests make them: they reach the library
// through its C functions only, so patcherview_dragprobe runs one stage of
// a drag on a view's component (or the box under a canvas point) as the
// toolkit would, and reads the drag-over badges.

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/patcherview.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherDrop_shared.h"

#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_services.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/patcher.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/probes/probes.h"

namespace {

// One stage of a drag on the box under the canvas point, at the point the
// box component sees; -1 when no box is there.
long box_stage(PatcherComponent &pc, const char *stage, const juce::String &text, double x,
               double y)
{
    uint32_t kind = 0;
    object *box = nullptr;
    long index = 0;
    jpatcher_hittest(pc.getPatcher(), pc.getView(), &kind, &box, &index, x, y);
    BoxComponent *bc = box ? pc.boxComponentFromBox(box) : nullptr;
    if (!bc)
        return -1;
    int wx = 0, wy = 0;
    pc.canvasToWorld(x, y, wx, wy);
    const juce::Point<int> at =
        bc->getLocalPoint(&pc.getWorldComponent(), juce::Point<int>(wx, wy));
    auto is = [stage](const char *name) { return std::strcmp(stage, name) == 0; };
    if (is("interested"))
        return bc->isInterested(text, &pc) ? 1 : 0;
    if (is("enter"))
        bc->dragEnter(text, &pc, at.x, at.y);
    else if (is("exit"))
        bc->dragExit(text, &pc);
    else if (is("drop"))
        bc->dropped(text, &pc, at.x, at.y);
    else
        return -1;
    return 0;
}

}  // namespace

KIV_EXPORT long patcherview_dragprobe(object *view, const char *stage, const char *description,
                                      double x, double y)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !stage)
        return -1;
    const juce::String text = juce::String::fromUTF8(description ? description : "");
    auto is = [stage](const char *name) { return std::strcmp(stage, name) == 0; };
    const int ix = (int)x, iy = (int)y;
    // File stages take the paths one a line.
    juce::StringArray files;
    files.addLines(text);
    files.removeEmptyStrings();
    if (std::strncmp(stage, "box", 3) == 0)
        return box_stage(*pc, stage + 3, text, x, y);
    if (is("interested"))
        return pc->isInterested(text, pc) ? 1 : 0;
    if (is("enter"))
        pc->dragEnter(text, pc, ix, iy);
    else if (is("move"))
        pc->dragMove(text, pc, ix, iy);
    else if (is("exit"))
        pc->dragExit(text, pc);
    else if (is("drop"))
        pc->dropped(text, pc, ix, iy);
    else if (is("dropoutside"))
        pc->dropped(text, nullptr, ix, iy);
    else if (is("hovering"))
        return pc->isHovering() ? 1 : 0;
    else if (is("movebox") || is("movedone")) {
        // The box named by id is being moved: badges are brought up to date
        // as after a step of the move, or as when it ends.
        object *box = jpatcher_getboxfromid(pc->getPatcher(), gensym(text.toRawUTF8()));
        BoxComponent *bc = box ? pc->boxComponentFromBox(box) : nullptr;
        if (!bc)
            return -1;
        const bool done = is("movedone");
        bc->getProperties().set("dragging_box", true);
        pc->updateDragoverFeedback(done);
        if (done)
            bc->getProperties().remove("dragging_box");
    } else if (is("badgex") || is("badgey") || is("badgesize")) {
        object *box = jpatcher_getboxfromid(pc->getPatcher(), gensym(text.toRawUTF8()));
        auto *badge =
            box ? dynamic_cast<ZoomableComponent *>(
                      pc->getLayer(PatcherComponent::badges).findChildWithID(badge_id(box)))
                : nullptr;
        if (!badge)
            return -1;
        double bx, by, bw, bh;
        badge->getBoundsCanvasRelative(bx, by, bw, bh);
        return (long)(is("badgex") ? bx : is("badgey") ? by : bw);
    } else if (is("fileinterested"))
        return pc->isInterestedInFileDrag(files) ? 1 : 0;
    else if (is("fileenter"))
        pc->fileDragEnter(files, ix, iy);
    else if (is("filemove"))
        pc->fileDragMove(files, ix, iy);
    else if (is("fileexit"))
        pc->fileDragExit(files);
    else if (is("filedrop"))
        pc->filesDropped(files, ix, iy);
    else
        return -1;
    return 0;
}
