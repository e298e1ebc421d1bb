// Synthetic mouse input to a view and answers about its mouse editing
// state: the tests drive the patcher component through these, as they
// reach the library through its C functions only.

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/CordHandles.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/gestures/ScaleTool.h"
#include "jpatcherlib/view/gestures/Selection.h"
#include "jpatcherlib/view/gestures/SnapGuides.h"
#include "jpatcherlib/view/patcherview.h"
#include "tests/probes/probe_answer.h"
#include "tests/probes/probes.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

using probes::answer;

// Translates the modifier bits the tests pass: 1 or 4 gives Ctrl, 2 Shift, 8 Alt, and 32 picks the
// right button instead of the left. Bit 32 counts only when button is true, so 34 gives Shift with
// the right button during a press but Shift alone during a move.
juce::ModifierKeys juce_mods(long m, bool button)
{
    int flags = 0;
    if (m & (1 | 4))
        flags |= juce::ModifierKeys::ctrlModifier;  // Command is Ctrl here
    if (m & 2)
        flags |= juce::ModifierKeys::shiftModifier;
    if (m & 8)
        flags |= juce::ModifierKeys::altModifier;
    if (button)
        flags |= (m & 32) ? juce::ModifierKeys::rightButtonModifier
                          : juce::ModifierKeys::leftButtonModifier;
    return juce::ModifierKeys(flags);
}

// The press a view's synthetic pointer holds.
struct Press {
    // Becomes null when the component is deleted during the gesture, so a later drag or up returns
    // -1 instead of calling a component that is gone.
    juce::Component::SafePointer<juce::Component> target;
    // Held in screen pixels because the target may itself move while it is dragged; every event
    // converts it again to the target's current coordinates.
    juce::Point<int> downScreen;
    juce::Time downTime;
    // Set by the first drag and kept until the up, whose event then reports that the mouse was
    // dragged.
    bool dragged = false;
    // The modifiers given with the down. The up tests bit 32 here to decide whether its own event
    // names a button.
    long mods = 0;
};

// One entry per view, so gestures in different views do not disturb each other. Looking a view up
// creates its entry with a null target, which is why a drag or up without a press is answered with
// -1.
std::map<object *, Press> &presses()
{
    static std::map<object *, Press> p;
    return p;
}

}  // namespace

KIV_EXPORT long patcherview_mouseevent(object *view, const char *what, double x, double y,
                                       long modifiers, long clicks)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !what)
        return -1;
    std::string kind = what;
    // "screendown" is a "down" whose x and y are screen pixels; without the prefix they are canvas
    // coordinates.
    const bool screen = kind.rfind("screen", 0) == 0;
    if (screen)
        kind = kind.substr(6);
    // Everything goes through the content component's pixels: the toolkit
    // picks the component there, as it would for a real pointer.
    juce::Component &content = pc->getContentComponent();
    juce::Point<int> local;
    if (screen) {
        local = content.getLocalPoint(nullptr, juce::Point<int>((int)x, (int)y));
    } else {
        int lx = 0, ly = 0;
        pc->canvasToComponentPosition(content, x, y, lx, ly);
        local = {lx, ly};
    }
    // Both kinds of input end as a screen point, so a press given in canvas coordinates can be
    // followed by drags given in screen pixels.
    const juce::Point<int> screenPoint = content.localPointToGlobal(local);
    // This reference stays valid while other views gain entries, but not past the erase of this
    // view's entry in the up branch below.
    Press &p = presses()[view];
    juce::Component *target = nullptr;
    if (kind == "down" || kind == "move") {
        // Only a down or a move looks for the component under the point. A drag or up goes to the
        // component that took the press, even when the pointer has left it.
        target = content.getComponentAt(local);
        if (!target)
            return -1;
    } else if (kind == "drag" || kind == "up") {
        target = p.target.getComponent();
        if (!target)
            return -1;
    } else {
        return -1;
    }
    const bool button = kind == "down" || kind == "drag";
    // The press is recorded before the event is built, so the down event already carries its own
    // position and time as the press.
    if (kind == "down") {
        p.target = target;
        p.downScreen = screenPoint;
        p.downTime = juce::Time::getCurrentTime();
        p.dragged = false;
        p.mods = modifiers;
    }
    if (kind == "drag")
        p.dragged = true;
    const juce::Point<float> pos = target->getLocalPoint(nullptr, screenPoint).toFloat();
    // A move has no press behind it, so its own position and time stand in for those of the press.
    const juce::Point<float> down =
        kind == "move" ? pos : target->getLocalPoint(nullptr, p.downScreen).toFloat();
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), pos,
                             juce_mods(modifiers, button || (kind == "up" && (p.mods & 32))), 1.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, target, target, juce::Time::getCurrentTime(),
                             down, kind == "move" ? juce::Time::getCurrentTime() : p.downTime,
                             (int)std::max(1L, clicks), p.dragged);
    if (kind == "down")
        target->mouseDown(e);
    else if (kind == "drag")
        target->mouseDrag(e);
    else if (kind == "move")
        target->mouseMove(e);
    else {
        // The entry goes before the handler runs, so a press begun from inside mouseUp would not
        // be wiped afterwards. The event already holds its copies of the press data, and p must
        // not be used from here on.
        presses().erase(view);
        target->mouseUp(e);
    }
    return 0;
}

// Here out carries input as well as the answer: some questions read an index or flags from it, so
// the caller must set out[0] before every call. The result is -1 for an unknown question or an
// index out of range.
KIV_EXPORT long patcherview_mouseprobe(object *view, const char *what, object *about, double *out,
                                       long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !what || !out || n < 1)
        return -1;
    PatcherMouse &m = PatcherMouse::of(*pc);
    auto is = [what](const char *name) { return std::strcmp(what, name) == 0; };
    // Read before any answer overwrites out. The check on n above guarantees that this element
    // exists.
    const int index = (int)out[0];
    if (is("nearstate"))
        return answer(out, n, {(double)m.getMouseNearState(), (double)m.getMouseNearIndex()});
    if (is("nearbox"))
        return answer(out, n,
                      {m.getMouseNearComponent() &&
                               m.getMouseNearComponent() == pc->boxComponentFromBox(about)
                           ? 1.0
                           : 0.0});
    if (is("pending"))
        return answer(out, n, {(double)m.getPendingLines().size()});
    if (is("segmented"))
        return answer(out, n, {m.isSegmented() ? 1.0 : 0.0});
    if (is("bandactive"))
        return answer(out, n, {m.isRubberBandActive() ? 1.0 : 0.0});
    if (is("inpress"))
        return answer(out, n, {m.isInPress() ? 1.0 : 0.0});
    if (is("usebox"))
        return answer(
            out, n,
            {m.getCurrentUseBox() && m.getCurrentUseBox() == pc->boxComponentFromBox(about) ? 1.0
                                                                                            : 0.0});
    if (is("sizinghandles"))
        return answer(out, n, {(double)m.getNumSizingHandles()});
    if (is("sizinghandle")) {
        // Valid indexes run from 0 to one less than the count that "sizinghandles" answers.
        if (index < 0 || index >= m.getNumSizingHandles())
            return -1;
        BoxSizingComponent *h = m.getSizingHandle(index);
        double x, y, w, hh;
        h->getBoundsCanvasRelative(x, y, w, hh);
        return answer(out, n, {(double)h->getPosition(), (double)h->getMode(), x, y, w, hh});
    }
    if (is("cordhandles"))
        return answer(out, n, {(double)m.getNumPatchlineHandles()});
    if (is("cordhandle")) {
        if (index < 0 || index >= m.getNumPatchlineHandles())
            return -1;
        PatchlineHandleComponent *h = m.getPatchlineHandle(index);
        double x, y, w, hh;
        h->getBoundsCanvasRelative(x, y, w, hh);
        return answer(out, n, {(double)h->getHandleIndex(), x, y, w, hh});
    }
    if (is("activehandle")) {
        // Whether a handle is under the mouse, which pending cord (if any)
        // it sits on, and its end.
        PatchlineHandleComponent *h = m.getActiveHandle();
        if (!h)
            return answer(out, n, {0.0});
        const std::vector<object *> &p = m.getPendingLines();
        PatchlineComponent *cord = h->getCord();
        // Stays -1 when the handle has no cord or its cord is not pending. With two pending cords
        // and the handle on the second, the answer is 1, 1 and the handle's index.
        double at = -1;
        for (size_t i = 0; cord && i < p.size(); i++)
            if (p[i] == cord->getObject())
                at = (double)i;
        return answer(out, n, {1.0, at, (double)h->getHandleIndex()});
    }
    // Answers how many selected cords are also pending, then how many are selected: 2 and 3 mean
    // that one selected cord is not pending.
    if (is("selectedpending")) {
        const std::vector<object *> &p = m.getPendingLines();
        double count = 0;
        for (object *l : pc->getSelectedLines())
            if (std::find(p.begin(), p.end(), l) != p.end())
                count++;
        return answer(out, n, {count, (double)pc->getSelectedLines().size()});
    }
    if (is("guides"))
        return answer(out, n, {(double)m.getNumGuides()});
    if (is("guide")) {
        if (index < 0 || index >= m.getNumGuides())
            return -1;
        double x, y, w, h;
        m.getGuide(index)->getBoundsCanvasRelative(x, y, w, h);
        return answer(out, n, {x, y, w, h});
    }
    if (is("scaletool")) {
        BoxScalingComponent *t = m.getScaleTool();
        // The leading number tells whether the tool exists, so a lone 0 is a successful answer and
        // not an error.
        if (!t)
            return answer(out, n, {0.0});
        const juce::Rectangle<double> f = t->getFrame();
        return answer(out, n, {1.0, f.getX(), f.getY(), f.getWidth(), f.getHeight()});
    }
    if (is("deleter")) {
        PatchlineDeleterComponent *d = m.getDeleter();
        if (!d)
            return answer(out, n, {0.0});
        // These are pixels within the deleter's parent, unlike the canvas coordinates answered for
        // handles and guides.
        const juce::Rectangle<int> b = d->getBounds();
        return answer(
            out, n,
            {1.0, (double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()});
    }
    // Takes two flags from out, nonzero meaning true. The second is read only when n allows it and
    // is otherwise false; both are read before the result replaces out[0].
    if (is("retraction"))
        return answer(out, n,
                      {(double)PatcherMouse::retractionTime(out[0] != 0, n > 1 && out[1] != 0)});
    if (is("snapmargin"))
        return answer(out, n, {(double)snap_margin()});
    return -1;
}
