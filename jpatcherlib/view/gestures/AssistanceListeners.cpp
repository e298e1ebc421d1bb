// The editing aids that watch a patcher component's mouse (see
// PatcherComponentListener.h): the inlet or outlet under the pointer lights
// up and, after a pause, a bubble tells what it does; a readout follows a
// move or resize; a cord under the pointer gets its hover look; a signal
// cord shows its value and a level meter. The component makes one of each
// and each deletes itself when the component goes. Main thread only.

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

#if KIV_TEST_PROBES
#include "tests/probes/probes.h"
#endif

namespace {

#if KIV_TEST_PROBES
uint32_t g_fixed_time = 0;
uint32_t fixed_clock() { return g_fixed_time; }
#endif  // KIV_TEST_PROBES

}  // namespace

namespace {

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
        if (on && command_down())
            return;
        if (BoxComponent *bc = near_box(pc))
            bc->setIOHilite(on ? PatcherMouse::of(pc).getMouseNearIndex() : -1, outlet);
    }

    juce::Component::SafePointer<BoxComponent> hovered;
};

class PatchlinePatcherComponentListener : public PatcherComponentListener, private juce::Timer
{
public:
    void freeingPatcherComponent(PatcherComponent &) override { delete this; }
    void mouseEnterLine(PatcherComponent &pc) override
    {
        endHover();
        auto *lc = dynamic_cast<PatchlineComponent *>(PatcherMouse::of(pc).getMouseNearComponent());
        if (!lc)
            return;
        lc->setMouseIsOver(true);
        hovered = lc;
        content = &pc.getContentComponent();
        if (kiv_isrunonly() && g_patcherview_runonly_hooks.cordbuttonrect &&
            pc.getSelectedLines().size() <= 1) {
            auto *b = new PatchlineMenuButtonComponent(pc, *lc);
            pc.getLayer(PatcherComponent::feedback).addAndMakeVisible(b);
            b->updateComponentBounds();
            menuButton = b;
        }
        long n = 0;
        atom *mid = nullptr;
        const long i = PatcherMouse::of(pc).getMouseNearIndex();
        if (object_attr_getvalueof(lc->getObject(), _sym_midpoints, &n, &mid) == 0 && i >= 1 &&
            i < n / 2) {
            const double x0 = atom_getfloat(mid + 2 * (i - 1)), y0 = atom_getfloat(mid + 2 * i - 1),
                         x1 = atom_getfloat(mid + 2 * i), y1 = atom_getfloat(mid + 2 * i + 1);
            content->setMouseCursor(x0 == x1   ? juce::MouseCursor::LeftRightResizeCursor
                                    : y0 == y1 ? juce::MouseCursor::UpDownResizeCursor
                                               : juce::MouseCursor::UpDownLeftRightResizeCursor);
        }
        if (mid)
            sysmem_freeptr(mid);
    }
    void mouseEnterOutletArea(PatcherComponent &) override { endHover(); }
    void mouseEnterInletArea(PatcherComponent &) override { endHover(); }
    void mouseEnterBox(PatcherComponent &) override { endHover(); }
    void mouseExitLine(PatcherComponent &) override
    {
        if (hovered)
            startTimer(150);
    }
    void freeingLine(PatcherComponent &, juce::Component *line) override
    {
        if (line == hovered.getComponent())
            endHover();
    }

private:
    // The pointer may have gone from the cord onto its menu button: the
    // hover lasts until it leaves that too.
    void timerCallback() override
    {
        if (PatchlineMenuButtonComponent *b = menuButton.getComponent(); b && b->isHovered())
            return;
        endHover();
    }
    void endHover()
    {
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

class SignalProbePatcherComponentListener : public PatcherComponentListener, private juce::Timer
{
public:
    void freeingPatcherComponent(PatcherComponent &) override
    {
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
    static bool probing() { return preferences_getlong("probeenable") != 0; }

    object *line() const
    {
        PatchlineComponent *lc = cord.getComponent();
        return lc ? lc->getObject() : nullptr;
    }

    // The cord's current value, and its text when asked.
    double probeValue(std::string *text)
    {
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
        long index = -1;
        object_method(l, _sym_startprobe, &index);
        if (index < 0)
            return;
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
        object *l = line();
        if (!probing() && l && zgetfn(l, gensym("exitprobe"))) {
            long flag = 0;
            object_method(l, gensym("exitprobe"), &flag);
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
    pc.editingAids = {new AssistancePatcherComponentListener(),
                      new SizingPatcherComponentListener(),
                      new SignalProbePatcherComponentListener(),
                      new PatchlinePatcherComponentListener(), new BoxIOComponentListener()};
    for (PatcherComponentListener *l : pc.editingAids)
        mouse->addListener(l);
    return mouse;
}

const bool registered = [] {
    PatcherGestureHandler::make = make_mouse;
    return true;
}();

}  // namespace

// ---- Signal probe ----

#if KIV_TEST_PROBES
// ---- The tests' way in ----

namespace {

template <typename T> T *listener_of(PatcherComponent &pc)
{
    for (PatcherComponentListener *l : pc.getEditingAids())
        if (auto *t = dynamic_cast<T *>(l))
            return t;
    return nullptr;
}

std::string g_answer;

}  // namespace

KIV_EXPORT long patcherview_assistprobe(object *view, const char *what, object *about, long index,
                                        double *out, long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !what)
        return -1;
    auto is = [what](const char *name) { return std::strcmp(what, name) == 0; };
    BoxComponent *bc = about ? pc->boxComponentFromBox(about) : nullptr;
    auto *assistance = listener_of<AssistancePatcherComponentListener>(*pc);
    auto answer = [&](double v) {
        if (out && n > 0)
            out[0] = v;
        return 1L;
    };
    struct Event {
        const char *name;
        int hit;
        void (PatcherComponentListener::*call)(PatcherComponent &);
    } static const events[] = {
        {"enteroutlet", 3, &PatcherComponentListener::mouseEnterOutletArea},
        {"exitoutlet", 3, &PatcherComponentListener::mouseExitOutletArea},
        {"enterinlet", 2, &PatcherComponentListener::mouseEnterInletArea},
        {"exitinlet", 2, &PatcherComponentListener::mouseExitInletArea},
        {"enterbox", 1, &PatcherComponentListener::mouseEnterBox},
        {"exitbox", 1, &PatcherComponentListener::mouseExitBox},
        {"connectbegin", 0, &PatcherComponentListener::mouseConnectBegin},
        {"connectend", 0, &PatcherComponentListener::mouseConnectEnd},
    };
    for (const Event &e : events)
        if (is(e.name)) {
            // Pointing goes through the mouse editor's own state changes;
            // the gesture's start and end are told as its gestures tell them.
            const bool enter = !std::strncmp(e.name, "enter", 5);
            const bool exit = !std::strncmp(e.name, "exit", 4);
            if (enter)
                PatcherMouse::of(*pc).updateMouseNearParameters(e.hit, bc, (int)index);
            else if (exit)
                PatcherMouse::of(*pc).updateMouseNearParameters(0, nullptr, 0);
            else
                for (size_t i = pc->getEditingAids().size(); i-- > 0;)
                    (pc->getEditingAids()[i]->*(e.call))(*pc);
            return answer(assistance ? assistance->getDelay() : 0);
        }
    if (is("clock")) {
        g_fixed_time = (uint32_t)index;
        g_clock = fixed_clock;
        return 0;
    }
    if (is("inlethilite") && bc)
        return answer(bc->getHilitedInlet());
    if (is("outlethilite") && bc)
        return answer(bc->getHilitedOutlet());
    if (is("hover") && bc)
        return answer(bc->getHover() ? 1 : 0);
    if (is("meter"))
        return answer(SignalBubbleMessageComponent::litSegments(out ? out[0] : 0));
    if (is("listeners"))
        return answer((double)pc->getEditingAids().size());
    return -1;
}

KIV_EXPORT const char *patcherview_assisttext(object *view, const char *what)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    g_answer.clear();
    if (!pc || !what)
        return "";
    if (!std::strcmp(what, "clue"))
        if (auto *a = listener_of<AssistancePatcherComponentListener>(*pc))
            g_answer = a->getClue();
    if (!std::strcmp(what, "readout"))
        if (auto *s = listener_of<SizingPatcherComponentListener>(*pc))
            g_answer = s->getText();
    if (!std::strcmp(what, "scale"))
        if (BoxScalingComponent *t = PatcherMouse::of(*pc).getScaleTool())
            g_answer = t->getReadout();
    return g_answer.c_str();
}
#endif  // KIV_TEST_PROBES
