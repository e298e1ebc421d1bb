// The editing aids that AssistanceListeners.cpp makes for each mouse editor
// and the tests' probe reads (the inlet and outlet assistance, the move and
// size readout, the signal meter), with the helpers they share.

#pragma once

#include "jpatcherlib/graphics/jgraphics_bridge.h"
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
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/translation.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace AssistanceListeners_shared {

// The clock the assistance delays are measured with; the tests' probe sets
// a clock of its own.
inline uint32_t (*g_clock)() = systime_ms;

// Asks JUCE for the current modifier state, so it also works in callbacks that carry no mouse
// event. JUCE takes this to be the Command key on macOS and Ctrl elsewhere.
inline bool command_down() { return juce::ModifierKeys::currentModifiers.isCommandDown(); }

// Bubbles are windows of their own; without a display there is none.
inline bool can_show_windows()
{
    // The primary display comes back as a pointer, null when there is no display.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
}

// The window style flags given to addToDesktop. The assistance, readout and signal bubbles all use
// this one value, so a change here reaches all three.
constexpr int kBubbleStyle = 1030;

inline juce::Colour ui_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c;
    return jcolor_getjucecolor(gensym(name), c) ? c : fallback;
}

// Null when nothing is near the pointer and also when the near component is something else, such
// as a cord, so callers must test it.
inline BoxComponent *near_box(PatcherComponent &pc)
{
    return dynamic_cast<BoxComponent *>(PatcherMouse::of(pc).getMouseNearComponent());
}

// Converts two opposite corners instead of scaling the size, so both edges are rounded the same
// way as any other canvas point. A rectangle at (10, 20) sized 30 by 40 converts (10, 20) and (40,
// 60). The size is held at 0 or more.
inline juce::Rectangle<int> canvas_to_screen(PatcherComponent &pc, const t_rect &r)
{
    int x1, y1, x2, y2;
    pc.canvasToScreen(r.x, r.y, x1, y1);
    pc.canvasToScreen(r.x + r.width, r.y + r.height, x2, y2);
    return {x1, y1, juce::jmax(0, x2 - x1), juce::jmax(0, y2 - y1)};
}

// The object's own words about one of its inlets (kind 1) or outlets (2).
inline std::string assist_text(object *box, long kind, long index)
{
    // Starts empty, so an object without an assist method gives an empty string.
    char text[512] = "";
    object *o = jbox_get_object(box);
    if (o && zgetfn(o, _sym_assist))
        object_method(o, _sym_assist, box, (void *)kind, (void *)index, text);
    // Ends the string even if the method filled all 512 bytes.
    text[sizeof text - 1] = 0;
    return text;
}

}  // namespace AssistanceListeners_shared

using AssistanceListeners_shared::assist_text;
using AssistanceListeners_shared::can_show_windows;
using AssistanceListeners_shared::canvas_to_screen;
using AssistanceListeners_shared::command_down;
using AssistanceListeners_shared::g_clock;
using AssistanceListeners_shared::kBubbleStyle;
using AssistanceListeners_shared::near_box;
using AssistanceListeners_shared::ui_colour;

// Ties a bubble's life to a child of the patcher component. The bubble is a separate desktop
// window and would not go with its parent, so the destructor closes it.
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
        // From the tests here, state 2 is an inlet and 3 an outlet. The state is read now, after
        // the delay, so if the pointer has left the port in the meantime nothing is shown.
        const int hit = PatcherMouse::of(pc).getMouseNearState();
        if (!bc || (hit != 2 && hit != 3))
            return;
        object *box = bc->getObject();
        const bool outlet = hit == 3;
        const long index = PatcherMouse::of(pc).getMouseNearIndex();
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        const juce::Rectangle<int> area = canvas_to_screen(pc, r);
        t_rect io{};
        double extra = 0;
        jbox_ioplacement(box, view, index, &io, &extra, outlet ? 1 : 0);
        int ax, ay;
        // The port's rectangle is relative to the box, so the two origins are added and half the
        // port's size gives its centre. A box at x 100 with a port at 20, 8 wide, gives 124.
        pc.canvasToScreen(r.x + io.x + io.width / 2, r.y + io.y + io.height / 2, ax, ay);
        // Stored before the display test below, so the text can be read even where no window can
        // open.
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
        // The circle grows with the patcher: a zoom factor of 1 gives 3, a factor of 2 gives 6.
        b->setUseCircle(true, (float)(pc.getZoomFactor() * 3), 0, outlet ? 1 : 0, cold ? 1 : 0);
        // With the preference at 0 the window is still made and keeps its circle; only the bubble
        // part is turned off.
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

// Entering a port starts a delay, the timer callback then builds the bubble, and leaving removes
// it. The clue text is set at once on entry and does not wait for the delay.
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
        // The delay may still be running. With this null its callback stops the timer and shows
        // nothing.
        shownFor = nullptr;
        remove();
        clue.clear();
    }
    void mouseConnectBegin(PatcherComponent &) override
    {
        // Decides which clue the next port gets; the bubble on show is taken away since it belongs
        // to the state before.
        connecting = true;
        remove();
    }
    void mouseConnectEnd(PatcherComponent &) override
    {
        connecting = false;
        remove();
    }

    // The delay chosen on entry, 200 or 750, or 0 once it has run out.
    int getDelay() const { return isTimerRunning() ? getTimerInterval() : 0; }
    const std::string &getClue() const { return clue; }
    // Does at once what the end of the delay would do.
    void fire() { timerCallback(); }

private:
    void enter(PatcherComponent &pc, bool outlet)
    {
        if (command_down())
            return;
        BoxComponent *bc = near_box(pc);
        const uint32_t now = g_clock();
        const uint32_t window = outlet ? 1000 : 2000;
        // Moving between ports of one box is quick, a first visit slow. Entering an outlet 800 ms
        // after the last entry on the same box waits 200 ms; after 1200 ms it waits 750, while an
        // inlet would still get 200. The unsigned subtraction stays right when the clock wraps: 10
        // minus 4294967286 is 20. The test for null keeps two misses in a row from counting as the
        // same box.
        const int delay = bc && bc == lastBox && now - lastTime < window ? 200 : 750;
        shownFor = &pc;
        startTimer(delay);
        // Updated only after the delay is chosen, since the choice compares with the entry before
        // this one.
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
        // The row is the kind of port and the column the state: 0 connecting with the button up, 1
        // connecting with it down, 2 not connecting. The order of the texts above must match.
        clue = str_tr(texts[outlet ? 1 : 0][connecting ? (down ? 1 : 0) : 2]);
    }
    void remove() { current.reset(); }
    void timerCallback() override
    {
        // JUCE timers repeat, so this makes it a single shot.
        stopTimer();
        PatcherComponent *pc = shownFor;
        if (!pc)
            return;
        // Done before the presentation test, so an earlier bubble goes away even when no new one
        // follows.
        current.reset();
        if (pc->getPresentation())
            return;
        current = std::make_unique<AssistanceComponent>(pc->getView());
        pc->addChildComponent(current.get());
        current->show(*pc);
    }

    std::unique_ptr<AssistanceComponent> current;
    bool connecting = false;
    // A plain pointer is enough because this listener deletes itself when its patcher component
    // goes.
    PatcherComponent *shownFor = nullptr;
    BoxComponent *lastBox = nullptr;  // compared only, never followed
    uint32_t lastTime = 0;
    std::string clue;
};

// The begin calls open a bubble, each moved or sized call rewrites and places it, and the end
// calls close it. The deltas come from start values kept as properties on the box components.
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
        // Must be cleared, because readout tests this flag first and would describe a later resize
        // as a move.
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
        // A begin without an end before it would otherwise leave the earlier window open.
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

    // A property that is not set counts as 0, and the delta is then the whole coordinate or size.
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
        // The span encloses the selected boxes. It places the bubble, and its corner is the point
        // from which the nearest box is sought.
        jpatcher_boxspan(pc.getPatcher(), view, (long)av.size(), av.data(), &span);
        const bool several = boxes.size() > 1;
        char out[512] = "";
        if (moving) {
            // Moves not made with the mouse get no readout, and the stored text stays as it was.
            if (!byMouse)
                return;
            BoxComponent *ref = near_box(pc);
            if (!ref)
                return;
            // The box under the pointer need not be one of those being moved. The selected box
            // nearest the span's corner then takes its place, if it has a component in this view.
            if (!ref->isSelected()) {
                object *nearest = nullptr;
                jpatcher_nearestbox(pc.getPatcher(), view, (long)av.size(), av.data(), &nearest,
                                    span.x, span.y);
                if (BoxComponent *bc = nearest ? pc.boxComponentFromBox(nearest) : nullptr)
                    ref = bc;
            }
            t_rect r{};
            jbox_get_rect_for_view(ref->getObject(), view, &r);
            // The casts cut toward zero: a move from 10.5 to 12 reads 1, and one from 12 to 10.5
            // reads -1.
            const int dx = (int)(r.x - start(ref, "start_x")),
                      dy = (int)(r.y - start(ref, "start_y"));
            // The two escaped bytes are the Greek capital delta in UTF-8, hence fromUTF8 below. A
            // letter from a to f right after them would be taken as part of the escape.
            snprintf(out, sizeof out, "\xce\x94x: %d \xce\x94y: %d", dx, dy);
        } else {
            // The first selected box speaks for the whole selection when sizing.
            BoxComponent *first = pc.boxComponentFromBox(boxes.front());
            if (!first)
                return;
            t_rect r{};
            jbox_get_rect_for_view(boxes.front(), view, &r);
            const int dw = (int)(r.width - start(first, "start_width")),
                      dh = (int)(r.height - start(first, "start_height"));
            symbol *d = jbox_getdescription(boxes.front());
            const char *desc = d ? d->name : "";
            // Several boxes get only the deltas. A single box also gets its description and size,
            // and its height delta only if it can grow both ways: one going from 60 by 22 to 80 by
            // 22 otherwise reads a width delta of 20, then 80 and 22.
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

// The level meter under a probed signal's value: 12 segments of 3 dB, and a
// red one for a level at full scale or above.
class SignalBubbleMessageComponent : public MyBubbleMessageComponent
{
public:
    static constexpr int kSegments = 12;

    // Level 1.0 gives 13, held to 12; 0.5, about -6 dB, gives 10; 0.1, at -20 dB, gives 6. The
    // first segment lights at -36 dB. The lower bound on the level keeps log10 away from 0, whose
    // infinite result could not be turned into an int.
    static int litSegments(double level)
    {
        level = level < 0.000001 ? 0.000001 : level;
        const int lit = (int)std::floor(12.5 + 20.0 * std::log10(level) / 3.0 + 0.5);
        return juce::jlimit(0, kSegments, lit);
    }

    void paintExtraContent(juce::Graphics &g) override
    {
        const int w = getWidth(), bottom = getHeight() - 14;
        // The width less 7 pixels at each side is split into 13 slots, 12 for the segments and one
        // for the red mark. A width of 144 gives slots of 10, drawn 9 wide with a gap of 1, and
        // the red one starts at 127.
        const int s = (w - 14) / 13;
        const int lit = litSegments(value);
        for (int i = 0; i < lit; i++) {
            // Six green segments, then three yellow, then three orange.
            g.setColour(i < 6   ? juce::Colour(0, 153, 0)
                        : i < 9 ? juce::Colour(214, 214, 0)
                                : juce::Colour(255, 153, 0));
            g.fillRect(i * s + 7, bottom + 7, s - 1, 5);
        }
        // The slot after the last segment. Exactly 1.0 already lights it, together with all twelve
        // others.
        if (value >= 1.0) {
            g.setColour(juce::Colour(255, 0, 0));
            g.fillRect(12 * s + 7, bottom + 7, s - 1, 5);
        }
    }

    // A linear level, not decibels. The signal listener sets it before each repaint, and 0 draws
    // no segment.
    double value = 0;
};
