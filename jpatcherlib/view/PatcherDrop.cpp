// The patcher component as a drop target: its patcher receives the drag's
// stages with the view as reference, and a drop lands at the canvas point
// under the mouse. Also the tests' way in: they reach the library through
// its C functions only, so patcherview_dragprobe runs one stage of a drag
// on a view's component as the toolkit would.

#include "jpatcherlib/view/PatcherComponent.h"
#include "jpatcherlib/view/patcherview.h"

#include "kiv/jdrag.h"
#include "kiv/patcherview.h"

#include <cmath>
#include <cstring>

void PatcherComponent::dropped(const juce::String &description, juce::Component *source, int x,
                               int y)
{
    stopHover();
    t_jdrag *drag = getDrag(description);
    if (!drag)
        return;
    const juce::Point<int> screen = localPointToGlobal(juce::Point<int>(x, y));
    double cx = 0, cy = 0;
    componentPositionToCanvas(*this, x, y, cx, cy);
    jdrag_setglobalcoords(drag, screen.x, screen.y);
    // New boxes land at the canvas point, each coordinate truncated.
    sendDrop(drag, source, (int)cx, (int)cy);
}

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
    else if (is("fileinterested"))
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
