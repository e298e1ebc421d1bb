// The box components of a patcher view as the tests drive them: keys, the
// key filter, focus, tooltips, the mouse over a box and its wheel, a
// contained component whose child counts the presses it is given, the
// progress bar, and the last area a box had repainted inside its frame.

#include "jpatcherlib/view/canvas/LayerRunComponent.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/boxcomponent_internal.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherGestureHandler.h"
#include "jpatcherlib/view/canvas/MouseHider.h"
#include "jpatcherlib/view/canvas/PatcherKeys.h"
#include "jpatcherlib/view/canvas/boxlayer.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "core/internal/callcast.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/gesture.h"
#include "kiv/jbox.h"
#include "kiv/jboxlayer.h"
#include "kiv/jclue.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcherview.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"
#include "kiv/variant.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "tests/probes/probes.h"

namespace {

// A box's own component with one child: the child counts the presses,
// drags and releases it is given.
class ProbeChild : public juce::Component
{
public:
    void mouseDown(const juce::MouseEvent &) override { downs++; }
    void mouseDrag(const juce::MouseEvent &) override { drags++; }
    void mouseUp(const juce::MouseEvent &) override { ups++; }
    // Nothing here sets these back to zero, so a test compares readings taken before and after, or
    // contains a fresh component.
    int downs = 0, drags = 0, ups = 0;
};

// The child is a member, so it lives and dies with this component; addAndMakeVisible links it in
// without taking ownership.
class ProbeContained : public juce::Component
{
public:
    ProbeContained() { addAndMakeVisible(child); }
    ProbeChild child;
};

// A null view, a null box and a box the view has no component for all come out as null.
BoxComponent *box_component(object *view, object *box)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    return pc && box ? pc->boxComponentFromBox(box) : nullptr;
}

}  // namespace

// The last inset repaint is one record and not one per box, so its component is compared first: if
// another box was repainted since, the answer is -1 and not that box's area. The caller must have
// room for all seven values, as nothing is written in part.
KIV_EXPORT long patcherview_boxrepaintprobe(object *view, object *box, double *out, long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    BoxComponent *bc = pc && box ? pc->boxComponentFromBox(box) : nullptr;
    if (!bc || !out || n < 7 || boxcomponent_lastinsetrepaint().component != bc)
        return -1;
    const juce::Rectangle<int> &a = boxcomponent_lastinsetrepaint().area;
    const double values[] = {(double)a.getX(),
                             (double)a.getY(),
                             (double)a.getWidth(),
                             (double)a.getHeight(),
                             (double)bc->getWidth(),
                             (double)bc->getHeight(),
                             (double)bc->getScaledMargin()};
    for (int i = 0; i < 7; i++)
        out[i] = values[i];
    return 7;
}

// The io array carries arguments in and answers out, so a caller must fill it again before each
// call. A word whose arguments are missing or too few matches no branch and ends at -1, just as an
// unknown word does. Words that only act return 0.
KIV_EXPORT long patcherview_boxevents_probe(object *view, object *box, const char *what, double *io,
                                            long n, char *text, long size)
{
    BoxComponent *bc = box_component(view, box);
    if (!bc || !what)
        return -1;
    const std::string w = what;
    // Writes from io[0] on and returns how many values fitted: three answers with n at 2 store two
    // and return 2. With a null io nothing is stored and the return is 0.
    auto answer = [&](std::initializer_list<double> values) {
        long i = 0;
        for (double v : values)
            if (io && i < n)
                io[i++] = v;
        return i;
    };
    // io[0] is the key code and io[1] the character; the key is sent without modifiers.
    if (w == "key" && io && n >= 2) {
        const juce::KeyPress key((int)io[0], juce::ModifierKeys(), (juce::juce_wchar)io[1]);
        return answer({bc->keyPressed(key) ? 1.0 : 0.0});
    }
    if (w == "filter" && io && n >= 3) {
        // The key is not const and is read back after the filter, so the last three answers show
        // it as the filter left it.
        juce::KeyPress key = patcherkeys_keypress((long)io[0], (long)io[1], (long)io[2]);
        const bool pass = bc->keyPressedFilter(key);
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
        // Set again after the handover, so the component covers the whole box whatever
        // setContainedComponent did to its bounds.
        c->setBounds(bc->getLocalBounds());
        return 0;
    }
    if (w == "child") {
        // A box with no contained component, or one of another class, gives -1, which a test can
        // tell from a child that counted nothing.
        auto *c = dynamic_cast<ProbeContained *>(bc->getContainedComponent());
        if (!c)
            return -1;
        // The fourth value tells whether the box's mouse target is this very child.
        return answer({(double)c->child.downs, (double)c->child.drags, (double)c->child.ups,
                       bc->getMouseTarget() == &c->child ? 1.0 : 0.0});
    }
    if (w == "grabfocus") {
        bc->grabKeyboardFocus();
        // Passing true also counts focus held by a child of the box component.
        return answer({bc->hasKeyboardFocus(true) ? 1.0 : 0.0});
    }
    if (w == "keysreleased")
        return answer({bc->keyStateChanged(false) ? 1.0 : 0.0});
    if (w == "focusgained")
        bc->handleFocusGained(juce::Component::focusChangedDirectly);
    else if (w == "focuslost") {
        // Losing focus takes two calls, in this order, while gaining it above takes only the
        // handler.
        bc->focusLost(juce::Component::focusChangedDirectly);
        bc->handleFocusLost(juce::Component::focusChangedDirectly);
    } else if (w == "hasfocus")
        return answer({bc->hasObjectFocus() ? 1.0 : 0.0});
    else if (w == "wantsfocus")
        return answer({bc->getWantsKeyboardFocus() ? 1.0 : 0.0});
    else if (w == "tooltip") {
        // The answer is the length of the whole tip in characters, while the copy is cut to fit
        // and stays terminated: with size 8, a tip of 20 plain letters leaves 7 in text and
        // answers 20.
        const juce::String tip = bc->getTooltip();
        if (text && size > 0)
            std::snprintf(text, (size_t)size, "%s", tip.toRawUTF8());
        return answer({(double)tip.length()});
    } else if (w == "tipdelay")
        return answer({(double)bc->getDelayBeforeTipAppears()});
    else if (w == "tipplace" && io && n >= 6) {
        // The first four inputs are a rectangle, the last two the width and height of an area
        // starting at 0, 0. Only the position of the result is answered, over io[0] and io[1].
        const juce::Rectangle<int> r = boxtip_place(
            {(int)io[0], (int)io[1], (int)io[2], (int)io[3]}, {0, 0, (int)io[4], (int)io[5]});
        return answer({(double)r.getX(), (double)r.getY()});
    } else if (w == "hover" && io && n >= 1) {
        // The mouse listener hears an enter (0), a move (1) or an exit (2).
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {},
                                 juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, bc, bc,
                                 juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1,
                                 false);
        // The listener is called directly with a made-up event, so the real pointer need not be
        // over the box. Values other than 0 and 1 count as an exit.
        juce::MouseListener *l = bc->getBoxMouseListener();
        if (io[0] == 0)
            l->mouseEnter(e);
        else if (io[0] == 1)
            l->mouseMove(e);
        else
            l->mouseExit(e);
    } else if (w == "mouse" && io && n >= 1) {
        // The mouse comes over the box (0) or leaves it (1).
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {},
                                 juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, bc, bc,
                                 juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1,
                                 false);
        // Any value but 0 counts as leaving. The annotation is asked about afterwards, so the
        // answer reflects this event.
        if (io[0] == 0)
            bc->mouseEnter(e);
        else
            bc->mouseExit(e);
        return answer({bc->isAnnotationShown() ? 1.0 : 0.0});
    } else if (w == "wheel" && io && n >= 3) {
        // The wheel at a canvas point over the box, turned by io[2].
        PatcherComponent &pc = bc->getPatcherComponent();
        // The point changes space twice, from canvas to the world component and from there to the
        // box, because the event needs a position local to the box. The middle step is in whole
        // pixels, so fractions of a canvas point can be lost.
        int wx = 0, wy = 0;
        pc.canvasToWorld(io[0], io[1], wx, wy);
        const juce::Point<float> at =
            bc->getLocalPoint(&pc.getWorldComponent(), juce::Point<int>(wx, wy)).toFloat();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, bc, bc,
                                 juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1,
                                 false);
        // The turn goes in as the vertical delta; the horizontal one stays 0, and the reversed,
        // smooth and inertial flags are off.
        juce::MouseWheelDetails wheel{0.0f, (float)io[2], false, false, false};
        bc->mouseWheelMove(e, wheel);
    } else if (w == "progress") {
        // Without a bar there is a single 0; with one, a 1 is followed by its bounds and the box's
        // scaled margin, six values in all.
        juce::ProgressBar *bar = bc->getProgressBar();
        if (!bar)
            return answer({0.0});
        const juce::Rectangle<int> b = bar->getBounds();
        return answer({1.0, (double)b.getX(), (double)b.getY(), (double)b.getWidth(),
                       (double)b.getHeight(), (double)bc->getScaledMargin()});
    } else
        return -1;
    // Reached by the words that act without answering, such as "focusgained", "hover" and "wheel".
    return 0;
}
