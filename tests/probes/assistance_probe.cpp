// The editing aids of a patcher view as the tests drive them: the pointer
// over an inlet, outlet or box as the mouse editor tells it, a fixed clock
// for the bubbles' delays, and what the bubbles, readouts and meters show.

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
#include "tests/probes/probes.h"

namespace {

// The time fixed_clock reports. It stands still between "clock" calls, so a bubble's delay can be
// tested without waiting.
uint32_t g_fixed_time = 0;
uint32_t fixed_clock() { return g_fixed_time; }

// Returns the first editing aid, in list order, whose dynamic type is T or derives from it, and
// null when the view has none. The aid still belongs to the view, so callers must test the pointer
// and must not delete it.
template <typename T> T *listener_of(PatcherComponent &pc)
{
    for (PatcherComponentListener *l : pc.getEditingAids())
        if (auto *t = dynamic_cast<T *>(l))
            return t;
    return nullptr;
}

// Holds the characters behind the pointer that patcherview_assisttext returns. Each call to it
// clears this string first, so a caller that needs an earlier answer must copy it before asking
// again.
std::string g_answer;

}  // namespace

// Returns 1 when a value was answered, 0 for "clock", and -1 for a missing view or an unknown
// word. The words that need a box also end at -1 when the view has no component for it.
KIV_EXPORT long patcherview_assistprobe(object *view, const char *what, object *about, long index,
                                        double *out, long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !what)
        return -1;
    auto is = [what](const char *name) { return std::strcmp(what, name) == 0; };
    BoxComponent *bc = about ? pc->boxComponentFromBox(about) : nullptr;
    auto *assistance = listener_of<AssistancePatcherComponentListener>(*pc);
    // The return is 1 even when out is null or n is 0; the value is then dropped.
    auto answer = [&](double v) {
        if (out && n > 0)
            out[0] = v;
        return 1L;
    };
    // The rows use their fields differently: an "enter" row passes its hit code to the mouse
    // editor, an "exit" row passes zeros in its place, and only the two connect rows go through
    // the member pointer.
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
            // The connect rows walk the aids from last to first. The index is tested before it is
            // lowered, so the unsigned counter stops cleanly: three aids are visited as 2, 1, 0,
            // and an empty list is skipped.
            if (enter)
                PatcherMouse::of(*pc).updateMouseNearParameters(e.hit, bc, (int)index);
            else if (exit)
                PatcherMouse::of(*pc).updateMouseNearParameters(0, nullptr, 0);
            else
                for (size_t i = pc->getEditingAids().size(); i-- > 0;)
                    (pc->getEditingAids()[i]->*(e.call))(*pc);
            // Read after the event was delivered, so the caller sees the delay the event left
            // behind, or 0 when the view has no assistance aid.
            return answer(assistance ? assistance->getDelay() : 0);
        }
    if (is("clock")) {
        // The time is set before the clock is swapped in, so the first reading already gives the
        // new value. g_clock is not tied to this view.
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
    // Here out carries the input as well: out[0] is read as the level before the number of lit
    // segments replaces it. A null out asks about level 0.
    if (is("meter"))
        return answer(SignalBubbleMessageComponent::litSegments(out ? out[0] : 0));
    if (is("listeners"))
        return answer((double)pc->getEditingAids().size());
    return -1;
}

KIV_EXPORT const char *patcherview_assisttext(object *view, const char *what)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    // Cleared before the checks below, so an unknown word or a missing aid reads as empty text
    // instead of the previous answer.
    g_answer.clear();
    if (!pc || !what)
        return "";
    if (!std::strcmp(what, "clue"))
        if (auto *a = listener_of<AssistancePatcherComponentListener>(*pc))
            g_answer = a->getClue();
    if (!std::strcmp(what, "readout"))
        if (auto *s = listener_of<SizingPatcherComponentListener>(*pc))
            g_answer = s->getText();
    // The scale tool is reached through the view's mouse editor, not through the list of aids, and
    // the text stays empty while there is none.
    if (!std::strcmp(what, "scale"))
        if (BoxScalingComponent *t = PatcherMouse::of(*pc).getScaleTool())
            g_answer = t->getReadout();
    return g_answer.c_str();
}
