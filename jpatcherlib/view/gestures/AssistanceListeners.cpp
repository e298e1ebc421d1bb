// The editing aids that watch a patcher component's mouse (see
// PatcherComponentListener.h): the inlet or outlet under the pointer lights
// up and, after a pause, a bubble tells what it does; a readout follows a
// move or resize; a cord under the pointer gets its hover look; a signal
// cord shows its value and a level meter. The component makes one of each
// and each deletes itself when the component goes. Main thread only.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponentListener.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/patcherview.h"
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

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if KIV_TEST_PROBES
#include "tests/probes/probes.h"
#endif

namespace {

// The clock the assistance delays are measured with; the tests' probe sets
// a clock of its own.
uint32_t (*g_clock)() = systime_ms;
#if KIV_TEST_PROBES
uint32_t g_fixed_time = 0;
uint32_t fixed_clock() { return g_fixed_time; }
#endif  // KIV_TEST_PROBES

bool command_down() { return juce::ModifierKeys::currentModifiers.isCommandDown(); }

// Bubbles are windows of their own; without a display there is none.
bool can_show_windows() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(); }

constexpr int kBubbleStyle = 1030;

juce::Colour ui_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c;
    return jcolor_getjucecolor(gensym(name), c) ? c : fallback;
}

BoxComponent *near_box(PatcherComponent &pc)
{
    return dynamic_cast<BoxComponent *>(pc.getMouse().getMouseNearComponent());
}

juce::Rectangle<int> canvas_to_screen(PatcherComponent &pc, const t_rect &r)
{
    int x1, y1, x2, y2;
    pc.canvasToScreen(r.x, r.y, x1, y1);
    pc.canvasToScreen(r.x + r.width, r.y + r.height, x2, y2);
    return {x1, y1, juce::jmax(0, x2 - x1), juce::jmax(0, y2 - y1)};
}

// The object's own words about one of its inlets (kind 1) or outlets (2).
std::string assist_text(object *box, long kind, long index)
{
    char text[512] = "";
    object *o = jbox_get_object(box);
    if (o && zgetfn(o, _sym_assist))
        object_method(o, _sym_assist, box, (void *)kind, (void *)index, text);
    text[sizeof text - 1] = 0;
    return text;
}

}  // namespace

// ---- Inlet and outlet assistance ----

class AssistanceComponent : public juce::Component
{
public:
    explicit AssistanceComponent(object *v) : view(v) { setInterceptsMouseClicks(false, false); }
    ~AssistanceComponent() override
    {
        if (MyBubbleMessageComponent *b = bubble.getComponent())
            b->deleteMe();
    }

    void show(PatcherComponent &pc)
    {
        BoxComponent *bc = near_box(pc);
        const int hit = pc.getMouse().getMouseNearState();
        if (!bc || (hit != 2 && hit != 3))
            return;
        object *box = bc->getObject();
        const bool outlet = hit == 3;
        const long index = pc.getMouse().getMouseNearIndex();
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        const juce::Rectangle<int> area = canvas_to_screen(pc, r);
        t_rect io{};
        double extra = 0;
        jbox_ioplacement(box, view, index, &io, &extra, outlet ? 1 : 0);
        int ax, ay;
        pc.canvasToScreen(r.x + io.x + io.width / 2, r.y + io.y + io.height / 2, ax, ay);
        text = assist_text(box, outlet ? 2 : 1, index);
        // Without the text's own word on it, inlets after the first are cold.
        const bool cold = !outlet && index > 0;
        const juce::Colour port = ui_colour(outlet ? "patcher_outlet"
                                            : cold ? "patcher_cool_inlet"
                                                   : "patcher_hot_inlet",
                                            juce::Colours::orange);
        const juce::Colour background =
            ui_colour("assistance_background", juce::Colour(0xfff2eecb));
        if (!can_show_windows())
            return;
        auto *b = new MyBubbleMessageComponent();
        bubble = b;
        b->addToDesktop(kBubbleStyle);
        b->setAlwaysOnTop(true);
        b->setFadeTimes(0, 0);
        b->setUseCircle(true, (float)(pc.getZoomFactor() * 3), 0, outlet ? 1 : 0, cold ? 1 : 0);
        if (preferences_getlong("assistance") == 0)
            b->setShowBubble(false);
        b->setShowArrow(false);
        b->setColours(background, background, background.darker(0.15f));
        b->setUseActivityIndicator(true, juce::Colour(40, 40, 40), port, false);
        b->setTextColour(ui_colour("assistance_text", juce::Colours::black));
        b->setRound(4.0);
        b->showAt(ax, ay, area, juce::String::fromUTF8(text.c_str()));
    }

    std::string text;

private:
    object *view;
    juce::Component::SafePointer<MyBubbleMessageComponent> bubble;
};

class AssistancePatcherComponentListener : public PatcherComponentListener, private juce::Timer
{
public:
    void freeingPatcherComponent(PatcherComponent &) override { delete this; }
    void mouseEnterOutletArea(PatcherComponent &pc) override { enter(pc, true); }
    void mouseEnterInletArea(PatcherComponent &pc) override { enter(pc, false); }
    void mouseExitOutletArea(PatcherComponent &) override
    {
        remove();
        clue.clear();
    }
    void mouseExitInletArea(PatcherComponent &) override
    {
        shownFor = nullptr;
        remove();
        clue.clear();
    }
    void mouseConnectBegin(PatcherComponent &) override
    {
        connecting = true;
        remove();
    }
    void mouseConnectEnd(PatcherComponent &) override
    {
        connecting = false;
        remove();
    }

    int getDelay() const { return isTimerRunning() ? getTimerInterval() : 0; }
    const std::string &getClue() const { return clue; }
    void fire() { timerCallback(); }

private:
    void enter(PatcherComponent &pc, bool outlet)
    {
        if (command_down())
            return;
        BoxComponent *bc = near_box(pc);
        const uint32_t now = g_clock();
        const uint32_t window = outlet ? 1000 : 2000;
        const int delay = bc && bc == lastBox && now - lastTime < window ? 200 : 750;
        shownFor = &pc;
        startTimer(delay);
        lastBox = bc;
        lastTime = now;
        const bool down = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        static const char *const texts[2][3] = {
            {"Click to connect to highlighted inlet",
             "Release mouse button to connect to highlighted inlet",
             "Drag to connect from this inlet"},
            {"Click and drag to connect to highlighted outlet",
             "Release mouse button to connect to highlighted outlet",
             "Click and drag to connect from the outlet"}};
        clue = str_tr(texts[outlet ? 1 : 0][connecting ? (down ? 1 : 0) : 2]);
    }
    void remove() { current.reset(); }
    void timerCallback() override
    {
        stopTimer();
        PatcherComponent *pc = shownFor;
        if (!pc)
            return;
        current.reset();
        if (pc->getPresentation())
            return;
        current = std::make_unique<AssistanceComponent>(pc->getView());
        pc->addChildComponent(current.get());
        current->show(*pc);
    }

    std::unique_ptr<AssistanceComponent> current;
    bool connecting = false;
    PatcherComponent *shownFor = nullptr;
    BoxComponent *lastBox = nullptr;  // compared only, never followed
    uint32_t lastTime = 0;
    std::string clue;
};

// ---- Inlet, outlet and box hover ----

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
            bc->setIOHilite(on ? pc.getMouse().getMouseNearIndex() : -1, outlet);
    }

    juce::Component::SafePointer<BoxComponent> hovered;
};

// ---- Move and resize readout ----

class SizingPatcherComponentListener : public PatcherComponentListener, private juce::Timer
{
public:
    void freeingPatcherComponent(PatcherComponent &) override { delete this; }
    void moveBoxBegin(PatcherComponent &, bool mouse) override { begin(true, mouse); }
    void sizeBoxBegin(PatcherComponent &, bool mouse) override { begin(false, mouse); }
    void movedBox(PatcherComponent &pc) override { readout(pc); }
    void sizedBox(PatcherComponent &pc) override { readout(pc); }
    void moveBoxEnd(PatcherComponent &) override
    {
        end();
        moving = false;
    }
    void sizeBoxEnd(PatcherComponent &) override
    {
        end();
        sizing = false;
    }

    const std::string &getText() const { return text; }

private:
    static constexpr int kGuideRemovalMs = 950;

    void begin(bool move, bool mouse)
    {
        stopTimer();
        (move ? moving : sizing) = true;
        byMouse = mouse;
        freeBubble();
        if (can_show_windows()) {
            auto *b = new MyBubbleMessageComponent();
            b->setFadeTimes(0, 0);
            b->addToDesktop(kBubbleStyle);
            bubble = b;
        }
    }
    void end()
    {
        freeBubble();
        if (!byMouse)
            startTimer(kGuideRemovalMs);
    }
    void freeBubble()
    {
        if (MyBubbleMessageComponent *b = bubble.getComponent())
            b->deleteMe();
        bubble = nullptr;
    }
    void timerCallback() override { stopTimer(); }

    static double start(BoxComponent *bc, const char *name)
    {
        return (double)bc->getProperties().getWithDefault(name, 0.0);
    }

    void readout(PatcherComponent &pc)
    {
        std::vector<object *> boxes = pc.getSelectedBoxes();
        if (boxes.empty())
            return;
        object *view = pc.getView();
        std::vector<atom> av(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&av[i], boxes[i]);
        t_rect span{};
        jpatcher_boxspan(pc.getPatcher(), view, (long)av.size(), av.data(), &span);
        const bool several = boxes.size() > 1;
        char out[512] = "";
        if (moving) {
            if (!byMouse)
                return;
            BoxComponent *ref = near_box(pc);
            if (!ref)
                return;
            if (!ref->isSelected()) {
                object *nearest = nullptr;
                jpatcher_nearestbox(pc.getPatcher(), view, (long)av.size(), av.data(), &nearest,
                                    span.x, span.y);
                if (BoxComponent *bc = nearest ? pc.boxComponentFromBox(nearest) : nullptr)
                    ref = bc;
            }
            t_rect r{};
            jbox_get_rect_for_view(ref->getObject(), view, &r);
            const int dx = (int)(r.x - start(ref, "start_x")),
                      dy = (int)(r.y - start(ref, "start_y"));
            snprintf(out, sizeof out, "\xce\x94x: %d \xce\x94y: %d", dx, dy);
        } else {
            BoxComponent *first = pc.boxComponentFromBox(boxes.front());
            if (!first)
                return;
            t_rect r{};
            jbox_get_rect_for_view(boxes.front(), view, &r);
            const int dw = (int)(r.width - start(first, "start_width")),
                      dh = (int)(r.height - start(first, "start_height"));
            symbol *d = jbox_getdescription(boxes.front());
            const char *desc = d ? d->name : "";
            if (several)
                snprintf(out, sizeof out, "\xce\x94w: %d \xce\x94h: %d", dw, dh);
            else if (jbox_get_growboth(boxes.front()))
                snprintf(out, sizeof out, "%s: \xce\x94w: %d \xce\x94h: %d, w: %d h: %d", desc, dw,
                         dh, (int)r.width, (int)r.height);
            else
                snprintf(out, sizeof out, "%s: \xce\x94w: %d, w: %d h: %d", desc, dw, (int)r.width,
                         (int)r.height);
        }
        text = out;
        if (MyBubbleMessageComponent *b = bubble.getComponent())
            b->showAt(canvas_to_screen(pc, span).expanded(10), juce::String::fromUTF8(out));
    }

    juce::Component::SafePointer<MyBubbleMessageComponent> bubble;
    bool moving = false, sizing = false, byMouse = false;
    std::string text;
};

// ---- Cord hover ----

class PatchlinePatcherComponentListener : public PatcherComponentListener, private juce::Timer
{
public:
    void freeingPatcherComponent(PatcherComponent &) override { delete this; }
    void mouseEnterLine(PatcherComponent &pc) override
    {
        endHover();
        auto *lc = dynamic_cast<PatchlineComponent *>(pc.getMouse().getMouseNearComponent());
        if (!lc)
            return;
        lc->setMouseIsOver(true);
        hovered = lc;
        content = &pc.getContentComponent();
        long n = 0;
        atom *mid = nullptr;
        const long i = pc.getMouse().getMouseNearIndex();
        if (object_attr_getvalueof(lc->getObject(), gensym("midpoints"), &n, &mid) == 0 && i >= 1 &&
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
    void timerCallback() override { endHover(); }
    void endHover()
    {
        if (PatchlineComponent *lc = hovered.getComponent())
            lc->setMouseIsOver(false);
        hovered = nullptr;
        if (juce::Component *c = content.getComponent())
            c->setMouseCursor(juce::MouseCursor::NormalCursor);
        stopTimer();
    }

    juce::Component::SafePointer<PatchlineComponent> hovered;
    juce::Component::SafePointer<juce::Component> content;
};

// ---- Signal probe ----

// The level meter under a probed signal's value: 12 segments of 3 dB, and a
// red one for a level at full scale or above.
class SignalBubbleMessageComponent : public MyBubbleMessageComponent
{
public:
    static constexpr int kSegments = 12;

    static int litSegments(double level)
    {
        level = level < 0.000001 ? 0.000001 : level;
        const int lit = (int)std::floor(12.5 + 20.0 * std::log10(level) / 3.0 + 0.5);
        return juce::jlimit(0, kSegments, lit);
    }

    void paintExtraContent(juce::Graphics &g) override
    {
        const int w = getWidth(), bottom = getHeight() - 14;
        const int s = (w - 14) / 13;
        const int lit = litSegments(value);
        for (int i = 0; i < lit; i++) {
            g.setColour(i < 6   ? juce::Colour(0, 153, 0)
                        : i < 9 ? juce::Colour(214, 214, 0)
                                : juce::Colour(255, 153, 0));
            g.fillRect(i * s + 7, bottom + 7, s - 1, 5);
        }
        if (value >= 1.0) {
            g.setColour(juce::Colour(255, 0, 0));
            g.fillRect(12 * s + 7, bottom + 7, s - 1, 5);
        }
    }

    double value = 0;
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
        if (!l || !zgetfn(l, gensym("getprobevalue")))
            return 0;
        object_method(l, gensym("getprobevalue"), (void *)0, &n, values);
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
        auto *lc = dynamic_cast<PatchlineComponent *>(pc.getMouse().getMouseNearComponent());
        object *l = lc ? lc->getObject() : nullptr;
        if (!l || !zgetfn(l, gensym("startprobe")))
            return;
        long index = -1;
        object_method(l, gensym("startprobe"), &index);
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
        if ((bubble.getComponent() || notSignal) && l && zgetfn(l, gensym("endprobe")))
            object_method(l, gensym("endprobe"));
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

void PatcherComponent::addEditingAidListeners()
{
    editingAids = {new AssistancePatcherComponentListener(), new SizingPatcherComponentListener(),
                   new SignalProbePatcherComponentListener(),
                   new PatchlinePatcherComponentListener(), new BoxIOComponentListener()};
    for (PatcherComponentListener *l : editingAids)
        mouse->addListener(l);
}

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
                pc->getMouse().updateMouseNearParameters(e.hit, bc, (int)index);
            else if (exit)
                pc->getMouse().updateMouseNearParameters(0, nullptr, 0);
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
    return g_answer.c_str();
}
#endif  // KIV_TEST_PROBES
