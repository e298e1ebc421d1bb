// Box component keys, focus, hint, progress bar and watchers: keys reach
// the object only when the patcher component lets them (a locked view, or
// the object played in an unlocked one), every key the object heard going
// down also goes up for it, the hint shows only where a player sees it,
// and the patcher's box listeners hear of the mouse over each box.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/BoxTextEditor.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/gestures/PatcherKeys.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/patcherview.h"

#include "core/objects/callcast.h"
#include "core/objects/methodtable.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if KIV_TEST_PROBES
#include "tests/probes/probes.h"
#endif

namespace {

symbol *S(const char *s) { return gensym(s); }

// Keys handed to an object as "key" whose "keyup" is still due; shared by
// all boxes (only one has the keyboard at a time).
std::vector<juce::KeyPress> &pressed_keys()
{
    // Built on first use and kept between calls, so a key recorded in keyPressed is still there
    // when releaseKeys looks for it.
    static std::vector<juce::KeyPress> keys;
    return keys;
}

// The typed character is left out of the comparison. The same key with and without Shift makes two
// entries, each with its own "keyup".
bool same_key(const juce::KeyPress &a, const juce::KeyPress &b)
{
    return a.getKeyCode() == b.getKeyCode() && a.getModifiers() == b.getModifiers();
}

}  // namespace

// True means the object took the key. False lets JUCE offer it elsewhere, whether the patcher held
// it back or the object did not want it.
bool BoxComponent::keyPressed(const juce::KeyPress &key)
{
    PatcherComponent &pc = getPatcherComponent();
    if (!pc.keyPressed(key, this))
        return false;
    std::vector<juce::KeyPress> &keys = pressed_keys();
    // A held key repeats, but is recorded once and so gets one "keyup". It is recorded before the
    // object hears it, so that if the object's method moves the focus away, focusLost already
    // finds the key.
    if (std::none_of(keys.begin(), keys.end(), [&](auto &k) { return same_key(k, key); }))
        keys.push_back(key);
    if (pc.sendKeyMessageToObject(jbox_get_object(box), key, S("key")))
        return true;
    // Escape that the object did not take leaves the box for the patcher.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        pc.getContentComponent().grabKeyboardFocus();
    return false;
}

// With onlyReleased, just the keys no longer physically down are ended; without it, all of them
// are. The walk goes backwards so that an erase doesn't shift the entries still to be visited:
// with a, s and d recorded and only d still held, s is ended first, then a.
void BoxComponent::releaseKeys(bool onlyReleased)
{
    std::vector<juce::KeyPress> &keys = pressed_keys();
    for (size_t i = keys.size(); i-- > 0;) {
        if (onlyReleased && juce::KeyPress::isKeyCurrentlyDown(keys[i].getKeyCode()))
            continue;
        // Copied and erased before the object is told, so that a nested call finds the key already
        // gone and doesn't send its "keyup" twice.
        const juce::KeyPress k = keys[i];
        keys.erase(keys.begin() + (long)i);
        getPatcherComponent().sendKeyMessageToObject(jbox_get_object(box), k, S("keyup"));
    }
}

// JUCE doesn't say which key changed, so the recorded keys are checked against the keyboard's
// present state. Returning false lets other components hear of the change too.
bool BoxComponent::keyStateChanged(bool)
{
    releaseKeys(true);
    return false;
}

// This ends the keys only. The object's "focuslost" message comes from handleFocusLost.
void BoxComponent::focusLost(FocusChangeType)
{
    // A key let go after the box lost the keyboard still ends for the object.
    releaseKeys(false);
}

void BoxComponent::focusOfChildComponentChanged(FocusChangeType cause)
{
    // The argument true counts components inside the box, so focus that moves from the box to its
    // own text editor is still held by the box.
    if (hasKeyboardFocus(true))
        handleFocusGained(cause);
    else
        handleFocusLost(cause);
}

// Reached from a change of focus, and also from mouseDown once an unlocked press is known to play
// the object.
void BoxComponent::handleFocusGained(FocusChangeType cause)
{
    PatcherComponent &pc = getPatcherComponent();
    // When the patcher refuses, the box is only redrawn. The object hears nothing and hasFocus
    // stays as it was, so this attempt alone brings no "focuslost" later.
    if (!pc.focusGained(cause, this)) {
        repaint();
        return;
    }
    object_method(box, S("focusgained"), pc.getView());
    // Records that the object was told, which is what handleFocusLost goes by.
    hasFocus = true;
    if (getTextfieldComponent() && !isViewHolder()) {
        object *tf = jbox_get_textfield(box);
        // A text field with "noactivate" set keeps the focus without opening the editor. When the
        // box has no text field object to ask, editing begins.
        if (!tf || !object_attr_getlong(tf, S("noactivate")))
            beginEdit(nullptr);
    }
}

void BoxComponent::handleFocusLost(FocusChangeType)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    PatcherComponent &pc = getPatcherComponent();
    // Losing the focus ends unlocked play even without a release, and it is also how play ends for
    // an object that asked to keep its child as target in mouseUp. The same state is undone as
    // there: click interception, target, view flag and current box.
    if (mouseTarget || pc.getMouse().getCurrentUseBox() == this) {
        if (contained && !pc.getLocked())
            contained->setInterceptsMouseClicks(false, false);
        mouseTarget = nullptr;
        if (t_patcherview *v = patcherview_cast(pc.getView()))
            v->unlockedinteraction = 0;
        pc.getMouse().setCurrentUseBox(nullptr);
    }
    // The component may have been deleted by the calls above, so its members are touched again
    // only after this test.
    if (!self)
        return;
    repaint();
    if (hasFocus) {
        // Cleared before the message, so that a nested loss of focus doesn't send "focuslost"
        // again.
        hasFocus = false;
        object_method(box, S("focuslost"), pc.getView());
    }
}

// ---- Hint ----

juce::String BoxComponent::getTooltip()
{
    // An empty string makes JUCE show no tip. An unlocked view, a disabled hint and a box without
    // a hint all end that way.
    if (!getPatcherComponent().getLocked() || object_attr_getlong(box, S("hint_disabled")))
        return {};
    const char *hint = jbox_get_hint(box);
    return hint ? juce::String::fromUTF8(hint) : juce::String();
}

int BoxComponent::getDelayBeforeTipAppears()
{
    // The object writes its delay through the pointer; one without the method leaves 0, so its tip
    // has no added delay.
    long ms = 0;
    if (object *o = jbox_get_object(box); o && zgetfn(o, S("gethintdelay")))
        object_method(o, S("gethintdelay"), &ms);
    return (int)ms;
}

void BoxComponent::setTooltipBounds(juce::Rectangle<int> &tip)
{
    // The incoming rectangle supplies only the tip's size; its position is replaced, in screen
    // coordinates.
    tip = boxtip_place(getScreenBounds(), tip);
}

// A box at (100, 50) of 80 by 20 and a tip of 60 by 16 give x = 100 + 40 - 30 = 110 and y = 70 + 8
// = 78. The tip's top edge thus lies half its height below the box. The result is not held within
// the screen here.
juce::Rectangle<int> boxtip_place(juce::Rectangle<int> box, juce::Rectangle<int> tip)
{
    // Centred under the box, its centre half its height below the bottom.
    return tip.withPosition(box.getX() + box.getWidth() / 2 - tip.getWidth() / 2,
                            box.getBottom() + tip.getHeight() / 2);
}

// ---- Progress bar ----

void BoxComponent::startProgress(double *progress)
{
    // A second start while a bar is showing is ignored, so the bar goes on following the first
    // value.
    if (progressBar || !progress)
        return;
    // The bar keeps a reference to the caller's number and reads it as it changes, so the number
    // must outlive the bar, that is, stay valid until stopProgress.
    progressBar = std::make_unique<juce::ProgressBar>(*progress);
    progressBar->setPercentageDisplay(false);
    t_jrgba bg = {1, 1, 1, 1};
    object_attr_getjrgba(box, S("bgcolor"), &bg);
    const juce::Colour fill = juce::Colour::fromFloatRGBA((float)bg.red, (float)bg.green,
                                                          (float)bg.blue, (float)bg.alpha);
    // An alpha of zero leaves the box visible behind the unfilled part. The filled part uses a
    // half transparent colour chosen to contrast with the box's background.
    progressBar->setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0x00ffffffu));
    progressBar->setColour(juce::ProgressBar::foregroundColourId,
                           fill.contrasting(1.0f).withAlpha(0.5f));
    // The bar shows the box; the box keeps the mouse.
    progressBar->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(progressBar.get());
    // The new bar has no size until it is laid out.
    layoutProgress();
}

void BoxComponent::stopProgress()
{
    if (!progressBar)
        return;
    // Taken out of the parent before it is destroyed. Resetting the pointer also lets
    // startProgress make a new bar.
    removeChildComponent(progressBar.get());
    progressBar.reset();
}

void BoxComponent::layoutProgress()
{
    if (progressBar) {
        const int m = getScaledMargin();
        // The margin comes off both sides: with a margin of 5, a box of 60 by 40 gives a bar of 50
        // by 30. A box 8 high would give -2, which is raised to 0.
        progressBar->setBounds(m, m, std::max(0, getWidth() - 2 * m),
                               std::max(0, getHeight() - 2 * m));
    }
}

object *BoxComponent::getDragReference() { return getPatcherComponent().getView(); }

// ---- Watchers ----

namespace {

// Adds itself to the box on construction and removes itself on destruction, so the box must still
// exist when the listener is destroyed. It hears the events beside the box's own handlers,
// whatever the patcher's mouse answers.
class BoxComponentMouseListener : public juce::MouseListener
{
public:
    explicit BoxComponentMouseListener(BoxComponent &b) : bc(b)
    {
        // The argument false leaves out events that happen on components inside the box.
        bc.addMouseListener(this, false);
    }
    ~BoxComponentMouseListener() override { bc.removeMouseListener(this); }

    void mouseMove(const juce::MouseEvent &) override
    {
        // Tested on each move and not just on entering, since the lock or the box's hint setting
        // may change while the mouse is over it. In a locked view, a box that doesn't track stops
        // any tracking still running.
        if (tracks()) {
            patcherview_set_tooltip_tracking(1);
            patcherview_track_tooltip_for_component(&bc);
        } else if (bc.getPatcherComponent().getLocked() && patcherview_get_tooltip_tracking())
            patcherview_stop_tooltip_tracking();
        // Told in locked and unlocked views alike; only the hint depends on the lock.
        tell(S("boxmousemove"));
    }
    void mouseEnter(const juce::MouseEvent &) override
    {
        if (tracks())
            patcherview_start_tooltip_tracking();
        tell(S("boxmouseenter"));
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        if (tracks())
            patcherview_stop_tooltip_tracking();
        tell(S("boxmouseleave"));
    }
    // A drag moves the hint along but sends the box listeners nothing.
    void mouseDrag(const juce::MouseEvent &) override
    {
        if (tracks())
            patcherview_track_tooltip_for_component(&bc);
    }

private:
    // In a locked view, a box whose hint follows the mouse.
    bool tracks() const
    {
        return bc.getPatcherComponent().getLocked() && jbox_get_hinttrack(bc.getObject());
    }
    void tell(symbol *what)
    {
        jpatcher_record *p = jpatcher_cast(bc.getPatcherComponent().getPatcher());
        // Without a patcher record there is no list, and nobody is told.
        t_linklist *listeners = p ? jpatcher_extra_get(p)->boxlisteners : nullptr;
        if (!listeners)
            return;
        // A listener may leave the list as it hears: the list is walked
        // from a copy.
        std::vector<object *> all;
        for (long i = 0; i < linklist_getsize(listeners); i++)
            all.push_back((object *)linklist_getindex(listeners, i));
        for (object *l : all)
            if (zgetfn(l, what))
                object_method(l, what, bc.getObject(), bc.getPatcherComponent().getView());
    }

    BoxComponent &bc;
};

// JUCE watches the parents as well, so the box is also reported when a component around it moves
// it within the window.
class MyComponentMovementWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit MyComponentMovementWatcher(BoxComponent &b) : juce::ComponentMovementWatcher(&b), bc(b)
    {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    // Moves and resizes end in the same message, so the two flags are not passed on.
    void componentMovedOrResized(bool, bool) override { bc.boxScreenRectChanged(); }
    // A new native window can put the box elsewhere on the screen without moving it in its parent,
    // so it counts as a move.
    void componentPeerChanged() override { componentMovedOrResized(true, false); }
    void componentVisibilityChanged() override
    {
        // The visible state travels as an integer of pointer size, 1 or 0, to fit the untyped
        // arguments of object_method.
        object *box = bc.getObject();
        if (zgetfn(box, S("boxvisibilitychanged")))
            object_method(box, S("boxvisibilitychanged"), bc.getPatcherComponent().getView(),
                          (void *)(intptr_t)(bc.isVisible() ? 1 : 0));
    }

private:
    BoxComponent &bc;
};

}  // namespace

// The choice is made once, when this runs: an object that gains one of these methods later gets no
// movement watcher.
void BoxComponent::initWatchers()
{
    mouseListener = std::make_unique<BoxComponentMouseListener>(*this);
    // Only objects that ask pay for being told of every move.
    if (zgetfn(box, S("boxscreenrectchanged")) || zgetfn(box, S("boxvisibilitychanged")))
        movementWatcher = std::make_unique<MyComponentMovementWatcher>(*this);
}

void BoxComponent::boxScreenRectChanged()
{
    // The method is tested again because the watcher also exists for objects that have only
    // "boxvisibilitychanged".
    if (movementWatcher && zgetfn(box, S("boxscreenrectchanged")))
        object_method(box, S("boxscreenrectchanged"), getPatcherComponent().getView());
}

// ---- The view's messages ----

namespace {

// A box's own component with one child, for the tests: the child counts
// the presses, drags and releases it is given.
class ProbeChild : public juce::Component
{
public:
    void mouseDown(const juce::MouseEvent &) override { downs++; }
    void mouseDrag(const juce::MouseEvent &) override { drags++; }
    void mouseUp(const juce::MouseEvent &) override { ups++; }
    int downs = 0, drags = 0, ups = 0;
};

// The child is a member, so it lives and dies with its parent and needs no separate delete.
class ProbeContained : public juce::Component
{
public:
    ProbeContained() { addAndMakeVisible(child); }
    ProbeChild child;
};

// Null when the view has no component or no box is given, so callers test the result before using
// it.
BoxComponent *box_component(object *view, object *box)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    return pc && box ? pc->boxComponentFromBox(box) : nullptr;
}

// The pointer goes on to the progress bar, so the caller must keep the number alive until
// "stopprogress".
void view_startprogress(object *view, object *box, double *progress)
{
    if (BoxComponent *bc = box_component(view, box))
        bc->startProgress(progress);
}

void view_stopprogress(object *view, object *box)
{
    if (BoxComponent *bc = box_component(view, box))
        bc->stopProgress();
}

// ATOM_CANT marks methods that take raw C arguments, here pointers, so they can be called only
// from code and not by a typed message.
const class_methodentry kBoxEventMethods[] = {
    {"startprogress", as_method(view_startprogress), ATOM_CANT},
    {"stopprogress", as_method(view_stopprogress), ATOM_CANT},
};

}  // namespace

void patcherview_boxevents_addmethods(kivclass *c) { class_addmethods(c, kBoxEventMethods); }

#if KIV_TEST_PROBES
// The word picks the action, and io carries numbers in and answers out. The result is the count of
// answers written, 0 for an action without any, or -1 for an unknown box, an unknown word or too
// few inputs.
KIV_EXPORT long patcherview_boxevents_probe(object *view, object *box, const char *what, double *io,
                                            long n, char *text, long size)
{
    BoxComponent *bc = box_component(view, box);
    if (!bc || !what)
        return -1;
    const std::string w = what;
    // Writes no more than n values: four answers with n = 2 write two and return 2. With no io the
    // result is 0.
    auto answer = [&](std::initializer_list<double> values) {
        long i = 0;
        for (double v : values)
            if (io && i < n)
                io[i++] = v;
        return i;
    };
    if (w == "key" && io && n >= 2) {
        const juce::KeyPress key((int)io[0], juce::ModifierKeys(), (juce::juce_wchar)io[1]);
        return answer({bc->keyPressed(key) ? 1.0 : 0.0});
    }
    if (w == "filter" && io && n >= 3) {
        juce::KeyPress key = patcherkeys_keypress((long)io[0], (long)io[1], (long)io[2]);
        const bool pass = bc->keyPressedFilter(key);
        // The key is read back after the filter has run, so any change the filter made to it shows
        // in the answers.
        return answer({pass ? 1.0 : 0.0, (double)patcherkeys_keycode(key),
                       (double)patcherkeys_modifiers(key, false),
                       (double)patcherkeys_character(key)});
    }
    if (w == "contain" && io && n >= 4) {
        // A contained component over the whole box, its child at (x, y, w,
        // h) in the box component.
        auto *c = new ProbeContained;
        c->setBounds(bc->getLocalBounds());
        c->child.setBounds((int)io[0], (int)io[1], (int)io[2], (int)io[3]);
        bc->setContainedComponent(c);
        // Set again after the hand-over, so that the component covers the box whatever that call
        // did to its bounds.
        c->setBounds(bc->getLocalBounds());
        return 0;
    }
    if (w == "child") {
        // The cast gives null when the box contains nothing or some other component, and the probe
        // then answers -1.
        auto *c = dynamic_cast<ProbeContained *>(bc->getContainedComponent());
        if (!c)
            return -1;
        // The fourth value tells whether the child still holds the press. One press and two drags
        // without a release read 1, 2, 0, 1.
        return answer({(double)c->child.downs, (double)c->child.drags, (double)c->child.ups,
                       bc->getMouseTarget() == &c->child ? 1.0 : 0.0});
    }
    if (w == "grabfocus") {
        bc->grabKeyboardFocus();
        return answer({bc->hasKeyboardFocus(true) ? 1.0 : 0.0});
    }
    if (w == "keysreleased")
        return answer({bc->keyStateChanged(false) ? 1.0 : 0.0});
    if (w == "focusgained")
        bc->handleFocusGained(juce::Component::focusChangedDirectly);
    else if (w == "focuslost") {
        // The keys are ended before the object hears "focuslost".
        bc->focusLost(juce::Component::focusChangedDirectly);
        bc->handleFocusLost(juce::Component::focusChangedDirectly);
    } else if (w == "hasfocus")
        return answer({bc->hasObjectFocus() ? 1.0 : 0.0});
    else if (w == "wantsfocus")
        return answer({bc->getWantsKeyboardFocus() ? 1.0 : 0.0});
    else if (w == "tooltip") {
        const juce::String tip = bc->getTooltip();
        if (text && size > 0)
            std::snprintf(text, (size_t)size, "%s", tip.toRawUTF8());
        // This is the length of the whole hint in characters, even when the text above was cut to
        // fit the buffer.
        return answer({(double)tip.length()});
    } else if (w == "tipdelay")
        return answer({(double)bc->getDelayBeforeTipAppears()});
    else if (w == "tipplace" && io && n >= 6) {
        // The tip starts at (0, 0) because only its size matters to the placing.
        const juce::Rectangle<int> r = boxtip_place(
            {(int)io[0], (int)io[1], (int)io[2], (int)io[3]}, {0, 0, (int)io[4], (int)io[5]});
        return answer({(double)r.getX(), (double)r.getY()});
    } else if (w == "hover" && io && n >= 1) {
        // The mouse listener hears an enter (0), a move (1) or an exit (2).
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {},
                                 juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, bc, bc,
                                 juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1,
                                 false);
        // The listener's handlers don't read the event, so one with an empty position is enough.
        juce::MouseListener *l = bc->getBoxMouseListener();
        if (io[0] == 0)
            l->mouseEnter(e);
        else if (io[0] == 1)
            l->mouseMove(e);
        else
            l->mouseExit(e);
    } else if (w == "wheel" && io && n >= 3) {
        // The wheel at a canvas point over the box, turned by io[2].
        PatcherComponent &pc = bc->getPatcherComponent();
        int wx = 0, wy = 0;
        // The point goes from canvas to world and then into the box component, since
        // mouseWheelMove expects an event in the box's own coordinates. World positions are whole
        // numbers, so a fraction may be lost.
        pc.canvasToWorld(io[0], io[1], wx, wy);
        const juce::Point<float> at =
            bc->getLocalPoint(&pc.getWorldComponent(), juce::Point<int>(wx, wy)).toFloat();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, bc, bc,
                                 juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1,
                                 false);
        // Only the vertical turn is set; the horizontal one stays 0.
        juce::MouseWheelDetails wheel{0.0f, (float)io[2], false, false, false};
        bc->mouseWheelMove(e, wheel);
    } else if (w == "progress") {
        juce::ProgressBar *bar = bc->getProgressBar();
        if (!bar)
            return answer({0.0});
        const juce::Rectangle<int> b = bar->getBounds();
        // With a bar there are six values: 1, its bounds and the margin used for them. Without one
        // there is a single 0.
        return answer({1.0, (double)b.getX(), (double)b.getY(), (double)b.getWidth(),
                       (double)b.getHeight(), (double)bc->getScaledMargin()});
    } else
        return -1;
    return 0;
}
#endif  // KIV_TEST_PROBES
