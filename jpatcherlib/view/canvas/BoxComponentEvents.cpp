// Box component mouse events: each asks the patcher component first (it
// selects, moves, sizes and connects), and when it answers so, the object
// gets the event with the point relative to the box's rectangle. This is
// how a locked patcher is played. A box whose own component holds child
// components, played in an unlocked view, hands the click to the child
// under the press (the mouse target) until the release.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/BoxTextEditor.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/objects/callcast.h"

#include "kiv/gesture.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/mess.h"
#include "kiv/patcher.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

namespace {

// The process-wide point the drag deltas of "mousedragdelta" start from.
juce::Point<int> s_lastorigin;

using MouseFn = long (*)(object *, object *, t_pt, long);

// One constant token stands for all boxes, so owning the gesture means that some box's press has
// it open, not which box.
void *gesture_owner() { return (void *)1; }

}  // namespace

// The event's position in this component is turned into canvas units, then the origin of the box's
// rectangle in this view is taken off. A canvas point of (130, 85) over a box at (100, 60) gives
// (30, 25). A drag that leaves the box by the left or top gives negative values.
void BoxComponent::getMouseCoordinatesAndModifiers(const juce::MouseEvent &e, t_pt &pt,
                                                   long &modifiers)
{
    PatcherComponent &pc = getPatcherComponent();
    double cx = 0, cy = 0;
    const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
    pc.componentPositionToCanvas(*this, p.x, p.y, cx, cy);
    t_rect r = {};
    jbox_get_rect_for_view(box, pc.getView(), &r);
    pt = {cx - r.x, cy - r.y};
    modifiers = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
}

// Returns the object's own answer, or 0 when the box has no method or no target for the selector,
// so callers can read 0 as a refusal. A user gesture is open from before "mousedown" is heard
// until after "mouseup" has returned.
long BoxComponent::sendMouseMessage(const juce::MouseEvent &e, symbol *selector)
{
    t_pt pt;
    long mods = 0;
    getMouseCoordinatesAndModifiers(e, pt, mods);
    static symbol *const down = gensym("mousedown"), *const up = gensym("mouseup");
    // A gesture left open by an earlier press is closed first, so that two presses don't share
    // one.
    if (selector == down) {
        if (usergesture_isowner(gesture_owner()))
            usergesture_end();
        usergesture_begin(gesture_owner());
    }
    long r = 0;
    object *target = object_method_direct_getobject(box, selector);
    if (method m = object_method_direct_getmethod(box, selector); m && target)
        r = as_fn<MouseFn>(m)(target, getPatcherComponent().getView(), pt, mods);
    // Ended only after the method has run, so that what the object does on release still belongs
    // to the gesture.
    if (selector == up && usergesture_isowner(gesture_owner()))
        usergesture_end();
    return r;
}

void BoxComponent::mouseDown(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    PatcherComponent &pc = getPatcherComponent();
    PatcherMouse &mouse = pc.getMouse();
    long hit = 0, index = 0;
    // Cleared first: a press that ends early below, or goes to a child, must not be followed by a
    // "mouseup" to the object.
    gotMouseDown = false;
    bool unlockedPlay = false;
    if (!pc.getLocked() && !mouse.hasPendingLines() &&
        sendMouseMessage(e, gensym("wantsunlockedinteraction")) != 0) {
        unlockedPlay = true;
        const juce::Point<int> w = e.getEventRelativeTo(&pc.getWorldComponent()).getPosition();
        double cx, cy;
        pc.worldToCanvas(w.x, w.y, cx, cy);
        // In unlocked play the hit and index found here go on to boxDown. Hit codes 2 and 3 cancel
        // the play instead, and boxDown then gets zeros, as it does when the object refused or was
        // not asked.
        jbox_hittest(box, pc.getView(), kiv_modifiers_from_juce_modifier_keys(e.mods, 0), &hit,
                     &index, cx, cy);
        if (hit != 2 && hit != 3) {
            pc.setSelectedBoxes({});
            pc.setSelectedLines({});
            if (contained)
                contained->setWantsKeyboardFocus(true);
            // handleFocusLost compares this with its own box to know that there is unlocked play
            // to end.
            mouse.setCurrentUseBox(this);
        } else {
            hit = index = 0;
            unlockedPlay = false;
        }
    }
    // The pointer is tested after boxDown has run, since handling the press may delete this
    // component.
    if (!mouse.boxDown(e, *this, (int)hit, (int)index, true) || !self)
        return;
    // The click took the keyboard focus before the press was known to
    // play the object: the object hears of it now.
    if (unlockedPlay && hasKeyboardFocus(true))
        handleFocusGained(juce::Component::focusChangedByMouseClick);
    if (!self)
        return;
    if (pc.getLocked()) {
        // With help in locked patchers, Option with the popup click asks
        // for help instead of the object's own menu.
        const bool help = preferences_getlong("helpinlockedpatchers") && e.mods.isAltDown();
        // An object that answers nonzero has used the popup click. The press ends here with
        // gotMouseDown still false, so no "mouseup" follows.
        if (e.mods.isPopupMenu() && !help && sendMouseMessage(e, gensym("boxcontextmenu")) != 0)
            return;
    } else if (TextfieldComponent *tf = getTextfieldComponent(); tf && !isViewHolder()) {
        // There is no return after this: the editor gets the press and the object still gets its
        // "mousedown" below.
        tf->mouseDown(e.getEventRelativeTo(tf));
    } else if (passToContainedChild(e, unlockedPlay)) {
        return;
    }
    if (!self)
        return;
    gotMouseDown = true;
    // Taken before the object hears the press, since its method may set another cursor.
    savedCursor = getMouseCursor();
    sendMouseMessage(e, gensym("mousedown"));
    // gotMouseDown is read again because a release handled while the object was busy with
    // "mousedown" clears it. Hiding the cursor then would leave no release to bring it back.
    if (self && jbox_get_mousedragdelta(box) && gotMouseDown) {
        s_lastorigin = e.getMouseDownScreenPosition();
        savedCursor = getMouseCursor();
        setMouseCursor(juce::MouseCursor::NoCursor);
    }
}

// True means the press is dealt with, either by a child or because the box was deleted meanwhile,
// and the caller must stop. False leaves it to the object, as when Command and Shift are both
// held.
bool BoxComponent::passToContainedChild(const juce::MouseEvent &e, bool unlockedPlay)
{
    if (!contained || !(containedClicks || containedChildClicks) ||
        (e.mods.isCommandDown() && e.mods.isShiftDown()))
        return false;
    // getComponentAt honours these flags, so they are set before the lookup. If no child is found
    // they go off again; otherwise they stay on until the release or the loss of focus turns them
    // off.
    contained->setInterceptsMouseClicks(containedClicks, containedChildClicks);
    juce::Component *child = getComponentAt(e.getPosition());
    if (!child || child == this) {
        contained->setInterceptsMouseClicks(false, false);
        return false;
    }
    juce::Component::SafePointer<BoxComponent> self(this);
    // Set before the child hears the press, so that drags and the release that follow find it.
    mouseTarget = child;
    if (unlockedPlay)
        child->toFront(true);
    child->mouseDown(e.getEventRelativeTo(child));
    if (!self)
        return true;
    savedCursor = getMouseCursor();
    // Read again from the weak pointer, because the child may have gone while it handled the
    // press.
    if (juce::Component *target = mouseTarget.getComponent())
        setMouseCursor(target->getMouseCursor());
    return true;
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    // While a child holds the press it gets the drags alone; neither the patcher's mouse nor the
    // object hears them.
    if (juce::Component *target = mouseTarget.getComponent()) {
        target->mouseDrag(e.getEventRelativeTo(target));
        if (juce::Component *still = mouseTarget.getComponent())
            setMouseCursor(still->getMouseCursor());
        return;
    }
    if (!getPatcherComponent().getMouse().boxDrag(e, *this))
        return;
    if (!jbox_get_mousedragdelta(box)) {
        sendMouseMessage(e, gensym("mousedrag"));
        return;
    }
    const juce::Point<int> now = e.getScreenPosition();
    // The delta is in screen pixels, not canvas units. From (400, 300) to (403, 298) the object
    // gets (3, -2).
    const juce::Point<int> d = now - s_lastorigin;
    s_lastorigin = now;
    // This also swallows the event that moving the cursor to the centre may cause, as its position
    // equals the new origin.
    if (d.x == 0 && d.y == 0)
        return;
    long mods = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
    symbol *s = gensym("mousedragdelta");
    object *target = object_method_direct_getobject(box, s);
    if (method m = object_method_direct_getmethod(box, s); m && target)
        as_fn<MouseFn>(m)(target, getPatcherComponent().getView(), t_pt{(double)d.x, (double)d.y},
                          mods);
    // An endless relative drag: the hidden cursor is kept away from the
    // screen's edges.
    juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
                                    e.getMouseDownScreenPosition())
                                    ? juce::Desktop::getInstance()
                                          .getDisplays()
                                          .getDisplayForPoint(e.getMouseDownScreenPosition())
                                          ->userArea
                                    : juce::Rectangle<int>();
    // A user area of 1920 by 1080 at (0, 0) shrinks to 1900 by 1060 at (10, 10), with its centre
    // at (960, 540). With no display found the area is empty and the cursor is left alone.
    area = area.reduced(10);
    if (!area.isEmpty() && !area.contains(now)) {
        const juce::Point<int> centre(area.getX() + area.getWidth() / 2,
                                      area.getY() + area.getHeight() / 2);
        jmouse_setposition_global(centre.x, centre.y);
        // The origin moves with the cursor; otherwise a jump from (1915, 500) to (960, 540) would
        // reach the object as a drag of (-955, 40).
        s_lastorigin = centre;
    }
}

void BoxComponent::mouseUp(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    if (juce::Component *target = mouseTarget.getComponent()) {
        target->mouseUp(e.getEventRelativeTo(target));
        if (!self)
            return;
        static symbol *const continuous = gensym("unlockedinteraction_continuousfocus");
        // An object that answers nonzero here keeps the child as mouse target after the release,
        // until handleFocusLost clears it.
        const bool keep = zgetfn(box, continuous) && object_method(box, continuous) != nullptr;
        if (!keep) {
            PatcherComponent &pc = getPatcherComponent();
            mouseTarget = nullptr;
            if (t_patcherview *v = patcherview_cast(pc.getView()))
                v->unlockedinteraction = 0;
            pc.getMouse().setCurrentUseBox(nullptr);
            if (contained && !pc.getLocked())
                contained->setInterceptsMouseClicks(false, false);
            setMouseCursor(savedCursor);
            pc.getMouse().boxUp(e, *this);
            return;
        }
    }
    // A refusal means no "mouseup" is sent, so the gesture that sendMouseMessage would have ended
    // is ended here.
    if (!getPatcherComponent().getMouse().boxUp(e, *this)) {
        if (usergesture_isowner(gesture_owner()))
            usergesture_end();
        return;
    }
    // Only an object that was sent "mousedown" gets the matching "mouseup".
    if (!self || !gotMouseDown)
        return;
    if (jbox_get_mousedragdelta(box)) {
        // The cursor reappears where it was pressed, and the object is told of a release at that
        // same point rather than where the hidden cursor ended.
        jmouse_setposition_global(e.getMouseDownScreenPosition().x,
                                  e.getMouseDownScreenPosition().y);
        setMouseCursor(savedCursor);
        sendMouseMessage(e.withNewPosition(e.getMouseDownPosition()), gensym("mouseup"));
    } else {
        sendMouseMessage(e, gensym("mouseup"));
    }
    if (self)
        gotMouseDown = false;
}

void BoxComponent::mouseMove(const juce::MouseEvent &e)
{
    if (getPatcherComponent().getMouse().boxMove(e, *this))
        sendMouseMessage(e, gensym("mousemove"));
}

void BoxComponent::mouseEnter(const juce::MouseEvent &e)
{
    if (getPatcherComponent().getMouse().boxEnter(e, *this))
        sendMouseMessage(e, gensym("mouseenter"));
}

void BoxComponent::mouseExit(const juce::MouseEvent &e)
{
    if (getPatcherComponent().getMouse().boxExit(e, *this))
        sendMouseMessage(e, gensym("mouseleave"));
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    if (getPatcherComponent().getMouse().boxDoubleClick(e, *this))
        sendMouseMessage(e, gensym("mousedoubleclick"));
}

void BoxComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w)
{
    PatcherComponent &pc = getPatcherComponent();
    if (!pc.getMouse().boxWheel(e, *this)) {
        // An object played in an unlocked view may take the wheel itself.
        static symbol *const direct = gensym("mousewheeldirect");
        // Looked up on the box itself and handed the JUCE event by pointer, which is good only
        // during the call.
        method m = zgetfn(box, direct);
        if (m && !pc.getLocked() && !pc.getMouse().hasPendingLines() &&
            sendMouseMessage(e, gensym("wantsunlockedinteraction")) != 0) {
            as_fn<void (*)(object *, object *, const juce::MouseEvent *, double, double)>(m)(
                box, pc.getView(), &e, (double)w.deltaX, (double)w.deltaY);
            return;
        }
        // Otherwise the patcher around the box scrolls.
        juce::Component::mouseWheelMove(e, w);
        return;
    }
    symbol *s = gensym("mousewheel");
    object *target = object_method_direct_getobject(box, s);
    method m = object_method_direct_getmethod(box, s);
    // Without a usable method the wheel goes to JUCE's default, which passes it to the parent
    // component.
    if (!m || !target || !zgetfn(target, s)) {
        juce::Component::mouseWheelMove(e, w);
        return;
    }
    t_pt pt;
    long mods = 0;
    // Called directly rather than through sendMouseMessage, because this method takes two more
    // arguments, the wheel deltas.
    getMouseCoordinatesAndModifiers(e, pt, mods);
    as_fn<long (*)(object *, object *, t_pt, long, double, double)>(m)(
        target, pc.getView(), pt, mods, (double)w.deltaX, (double)w.deltaY);
}
