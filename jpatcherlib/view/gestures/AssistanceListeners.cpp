// The editing aids that watch a patcher component's mouse (see
// PatcherComponentListener.h): the inlet or outlet under the pointer lights
// up and, after a pause, a bubble tells what it does; a readout follows a
// move or resize; a cord under the pointer gets its hover look; a signal
// cord shows its value and a level meter. Each patcher component's mouse
// editor is made here with one of each, and each aid deletes itself when
// the component goes. Main thread only.

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponentListener.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/gestures/AssistanceListeners_shared.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/gestures/CordHandles.h"
#include "jpatcherlib/view/gestures/ScaleTool.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/widgets/MyBubbleMessageComponent.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcherview.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/variant.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns on the hover look of boxes and the highlight of ports. The command key holds back only the
// turning on. The turning off always goes ahead, so pressing the key while something is lit does
// not keep it lit.
class BoxIOComponentListener : public PatcherComponentListener
{
public:
    void freeingPatcherComponent(PatcherComponent &) override { delete this; }
    void mouseEnterOutletArea(PatcherComponent &pc) override { hilite(pc, true, true); }
    void mouseEnterInletArea(PatcherComponent &pc) override { hilite(pc, false, true); }
    void mouseExitOutletArea(PatcherComponent &pc) override { hilite(pc, true, false); }
    void mouseExitInletArea(PatcherComponent &pc) override { hilite(pc, false, false); }
    void mouseEnterBox(PatcherComponent &pc) override
    {
        if (command_down())
            return;
        if (BoxComponent *bc = near_box(pc)) {
            bc->setHover(true);
            bc->repaint();
            // Kept because the box near the pointer may be another one, or none, by the time of
            // the exit call. The exit works on this pointer and does not ask the mouse editor
            // again.
            hovered = bc;
        }
    }
    void mouseExitBox(PatcherComponent &) override
    {
        if (BoxComponent *bc = hovered.getComponent()) {
            bc->setHover(false);
            bc->repaint();
        }
        hovered = nullptr;
    }

private:
    void hilite(PatcherComponent &pc, bool outlet, bool on)
    {
        // Only switching on is refused. A highlight made before the key went down must still be
        // cleared.
        if (on && command_down())
            return;
        // An index of -1 stands for no port, so the same call lights the port under the pointer or
        // clears the highlight.
        if (BoxComponent *bc = near_box(pc))
            bc->setIOHilite(on ? PatcherMouse::of(pc).getMouseNearIndex() : -1, outlet);
    }

    // Becomes null by itself if the box component is deleted under the pointer, so the exit call
    // then has nothing to reset.
    juce::Component::SafePointer<BoxComponent> hovered;
};

// Holds the hover state of at most one cord: its look, the canvas cursor and, in the run-only
// program, a menu button. Every way out of the hover goes through endHover, which undoes all three
// and may be called when nothing is hovered.
class PatchlinePatcherComponentListener : public PatcherComponentListener, private juce::Timer
{
public:
    void freeingPatcherComponent(PatcherComponent &) override { delete this; }
    void mouseEnterLine(PatcherComponent &pc) override
    {
        // Ends a hover that is still waiting out its 150 ms, so two cords are never marked at once
        // and the old timer cannot end the new hover.
        endHover();
        auto *lc = dynamic_cast<PatchlineComponent *>(PatcherMouse::of(pc).getMouseNearComponent());
        if (!lc)
            return;
        lc->setMouseIsOver(true);
        hovered = lc;
        content = &pc.getContentComponent();
        // The button is made only with the hook set and no more than one cord selected.
        if (kiv_isrunonly() && g_patcherview_runonly_hooks.cordbuttonrect &&
            pc.getSelectedLines().size() <= 1) {
            auto *b = new PatchlineMenuButtonComponent(pc, *lc);
            pc.getLayer(PatcherComponent::feedback).addAndMakeVisible(b);
            b->updateComponentBounds();
            menuButton = b;
        }
        // The midpoints are a flat list of x, y pairs and the index counts segments from 0. With 6
        // atoms there are 3 points: segment 1 reads atoms 0 to 3, segment 2 reads atoms 2 to 5,
        // and 3 fails the test against n / 2. Segment 0 and the last one touch the cord's ends, so
        // they keep the normal cursor.
        long n = 0;
        atom *mid = nullptr;
        const long i = PatcherMouse::of(pc).getMouseNearIndex();
        if (object_attr_getvalueof(lc->getObject(), _sym_midpoints, &n, &mid) == 0 && i >= 1 &&
            i < n / 2) {
            const double x0 = atom_getfloat(mid + 2 * (i - 1)), y0 = atom_getfloat(mid + 2 * i - 1),
                         x1 = atom_getfloat(mid + 2 * i), y1 = atom_getfloat(mid + 2 * i + 1);
            // A vertical segment (equal x) shows the left-right cursor, a horizontal one the
            // up-down cursor, and a slanted one the cursor for all directions.
            content->setMouseCursor(x0 == x1   ? juce::MouseCursor::LeftRightResizeCursor
                                    : y0 == y1 ? juce::MouseCursor::UpDownResizeCursor
                                               : juce::MouseCursor::UpDownLeftRightResizeCursor);
        }
        // The attribute call hands over an allocated array. It is freed outside the test above, so
        // it also goes when the index is out of range.
        if (mid)
            sysmem_freeptr(mid);
    }
    // Going onto a port or a box ends the hover at once, without the delay that leaving the cord
    // gives.
    void mouseEnterOutletArea(PatcherComponent &) override { endHover(); }
    void mouseEnterInletArea(PatcherComponent &) override { endHover(); }
    void mouseEnterBox(PatcherComponent &) override { endHover(); }
    void mouseExitLine(PatcherComponent &) override
    {
        // The delay gives the pointer time to reach the menu button, which is a component of its
        // own and so takes the pointer off the cord.
        if (hovered)
            startTimer(150);
    }
    void freeingLine(PatcherComponent &, juce::Component *line) override
    {
        // Other cords may be freed while this one is hovered; only the hovered one matters.
        if (line == hovered.getComponent())
            endHover();
    }

private:
    // The pointer may have gone from the cord onto its menu button: the
    // hover lasts until it leaves that too.
    void timerCallback() override
    {
        // The timer repeats, so returning here just asks again 150 ms later, for as long as the
        // pointer stays on the button.
        if (PatchlineMenuButtonComponent *b = menuButton.getComponent(); b && b->isHovered())
            return;
        endHover();
    }
    void endHover()
    {
        // The button belongs to this listener, not to the layer it was added to. It may already be
        // gone, in which case this deletes null, which does nothing.
        delete menuButton.getComponent();
        menuButton = nullptr;
        if (PatchlineComponent *lc = hovered.getComponent())
            lc->setMouseIsOver(false);
        hovered = nullptr;
        if (juce::Component *c = content.getComponent())
            c->setMouseCursor(juce::MouseCursor::NormalCursor);
        stopTimer();
    }

    juce::Component::SafePointer<PatchlineComponent> hovered;
    juce::Component::SafePointer<juce::Component> content;
    juce::Component::SafePointer<PatchlineMenuButtonComponent> menuButton;
};

// Follows one cord from start to stop in one of two ways, chosen by the "probeenable" preference:
// with it on, a bubble shows the value and a meter; with it off, the cord's object is sent
// "showprobe" and the cord is repainted if it asks for that.
class SignalProbePatcherComponentListener : public PatcherComponentListener, private juce::Timer
{
public:
    void freeingPatcherComponent(PatcherComponent &) override
    {
        // The bubble is a desktop window and the safe pointer does not own it, so it must be
        // closed before this object goes.
        stop();
        delete this;
    }
    void mouseEnterLine(PatcherComponent &pc) override { start(pc); }
    void mouseEnterLineLocked(PatcherComponent &pc) override { start(pc); }
    void mouseExitLine(PatcherComponent &) override { stop(); }
    void mouseExitLineLocked(PatcherComponent &) override { stop(); }
    void freeingLine(PatcherComponent &, juce::Component *line) override
    {
        if (line == cord.getComponent())
            stop();
    }

private:
    // Read afresh at each use, so a change of the preference during a hover takes effect at the
    // next tick.
    static bool probing() { return preferences_getlong("probeenable") != 0; }

    object *line() const
    {
        PatchlineComponent *lc = cord.getComponent();
        return lc ? lc->getObject() : nullptr;
    }

    // The cord's current value, and its text when asked.
    double probeValue(std::string *text)
    {
        // The count goes in as the room in the array and comes back as the number of atoms filled.
        // The first atom is the value to show, the second the level for the meter.
        atom values[16];
        long n = 16;
        object *l = line();
        if (!l || !zgetfn(l, _sym_getprobevalue))
            return 0;
        object_method(l, _sym_getprobevalue, (void *)0, &n, values);
        if (text) {
            if (n >= 1 &&
                (atom_gettype(values) == ATOM_LONG || atom_gettype(values) == ATOM_FLOAT)) {
                char number[64];
                // A number gets four decimals, so 0.5 reads "0.5000". Anything else becomes the
                // text of all the atoms, cut at 64 bytes.
                snprintf(number, sizeof number, "%.4f", atom_getfloat(values));
                *text = number;
            } else if (n >= 1) {
                long size = 0;
                char *words = nullptr;
                if (atom_gettext(n, values, &size, &words, 0) == 0 && words)
                    *text = std::string(words).substr(0, 64);
                if (words)
                    sysmem_freeptr(words);
            }
        }
        // The level counts only when it is a float; otherwise the meter gets 0 and stays dark.
        return n >= 2 && atom_gettype(values + 1) == ATOM_FLOAT ? atom_getfloat(values + 1) : 0;
    }

    void start(PatcherComponent &pc)
    {
        // The run-only program probes only when asked to, and then only by
        // the bubble.
        if (kiv_isrunonly() && !probing())
            return;
        auto *lc = dynamic_cast<PatchlineComponent *>(PatcherMouse::of(pc).getMouseNearComponent());
        object *l = lc ? lc->getObject() : nullptr;
        if (!l || !zgetfn(l, _sym_startprobe))
            return;
        // Starts at -1 so that an object which leaves it alone counts as refusing the probe.
        long index = -1;
        object_method(l, _sym_startprobe, &index);
        if (index < 0)
            return;
        // Must be set before show or probeValue, since both find the object through this pointer.
        cord = lc;
        if (!probing()) {
            show();
            return;
        }
        // Only the objects behind signal outlets answer "startprobe" with an
        // index, so a cord that got this far carries signal.
        if (can_show_windows()) {
            auto *b = new SignalBubbleMessageComponent();
            b->setFadeTimes(250, 250);
            b->setRound(8.0);
            b->setMargins(12, 8, 10);
            b->setMinimumWidth(53);
            b->addToDesktop(kBubbleStyle);
            std::string text;
            b->value = probeValue(&text);
            const juce::Point<int> at = juce::Desktop::getMousePosition();
            // A 32 by 32 area centred on the pointer: at (200, 100) it runs from (184, 84) to
            // (216, 116).
            b->showAt(juce::Rectangle<int>(at.x - 16, at.y - 16, 32, 32),
                      juce::String::fromUTF8(text.c_str()));
            bubble = b;
        }
        startTimer(100);
    }
    void show()
    {
        object *l = line();
        long flag = 0;
        const double value = probeValue(nullptr);
        if (l && zgetfn(l, gensym("showprobe")))
            object_method(l, gensym("showprobe"), &flag, (void *)&value);
        // The object sets the flag when it wants its cord redrawn; only then is the timer started
        // from here.
        if (flag) {
            startTimer(100);
            if (PatchlineComponent *lc = cord.getComponent())
                lc->repaint();
        }
    }
    void timerCallback() override
    {
        if (!probing()) {
            if (!kiv_isrunonly())
                show();
            return;
        }
        SignalBubbleMessageComponent *b = bubble.getComponent();
        if (!b)
            return;
        std::string text;
        b->value = probeValue(&text);
        // The level is read at each 100 ms tick but the text changes only at every third one, as
        // the counter runs 1, 2, 3 and back to 0. This keeps the digits readable while the meter
        // moves. The counter is shared by all patcher components.
        static int ticks = 1;
        if (++ticks > 2) {
            b->setText(juce::String::fromUTF8(text.c_str()));
            ticks = 0;
        }
        b->repaint();
    }
    void stop()
    {
        stopTimer();
        // Fetched before the cord is cleared at the end, because the closing messages below still
        // need the object. A second call finds no object and sends nothing.
        object *l = line();
        if (!probing() && l && zgetfn(l, gensym("exitprobe"))) {
            long flag = 0;
            object_method(l, gensym("exitprobe"), &flag);
            // The object was reached through the cord just above, so the component is still there.
            if (flag)
                cord.getComponent()->repaint();
        }
        if ((bubble.getComponent() || notSignal) && l && zgetfn(l, _sym_endprobe))
            object_method(l, _sym_endprobe);
        if (SignalBubbleMessageComponent *b = bubble.getComponent())
            b->deleteMe();
        bubble = nullptr;
        notSignal = false;
        cord = nullptr;
    }

    juce::Component::SafePointer<SignalBubbleMessageComponent> bubble;
    juce::Component::SafePointer<PatchlineComponent> cord;
    bool notSignal = false;
};

// A new patcher component's mouse editor, with one of each editing aid; the
// canvas makes it through PatcherGestureHandler::make.
PatcherGestureHandler *make_mouse(PatcherComponent &pc)
{
    auto *mouse = new PatcherMouse(pc);
    // The aids are added as listeners in this order. Each is made with plain new and frees itself
    // in freeingPatcherComponent, so nothing else may delete them.
    pc.editingAids = {new AssistancePatcherComponentListener(),
                      new SizingPatcherComponentListener(),
                      new SignalProbePatcherComponentListener(),
                      new PatchlinePatcherComponentListener(), new BoxIOComponentListener()};
    for (PatcherComponentListener *l : pc.editingAids)
        mouse->addListener(l);
    return mouse;
}

// The constant exists for its initialiser, which installs the factory when the static objects are
// set up. Its value is not read.
const bool registered = [] {
    PatcherGestureHandler::make = make_mouse;
    return true;
}();

}  // namespace
