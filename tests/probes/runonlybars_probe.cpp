// The run-only drawer's tab bar and the run-only cord menu button, read as
// the tests need them.

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/CordHandles.h"
#include "jpatcherlib/view/patcherview.h"
#include "runtime/editor/DrawerBarComponent.h"
#include "tests/probes/probe_answer.h"
#include "tests/probes/probes.h"

#include "kiv/symbol.h"

#include <algorithm>
#include <string>

// Builds a bar for this call alone, so a click or selection is seen in the answer but not kept in
// a bar for the next call. The answer is the height, then text, x, width and toggle state for each
// button.
KIV_EXPORT long drawerbar_probe(object *controller, long width, const char *select, long click,
                                char *out, long size)
{
    if (!out || size <= 0)
        return -1;
    DrawerBarComponent bar(controller);
    bar.setSize((int)width, bar.getHeight());
    if (click >= 0 && click < bar.getNumButtons())
        bar.tabClicked((int)click);
    // A null select leaves the buttons as the click left them, while an empty string passes a null
    // symbol.
    if (select)
        bar.updateButtonState(*select ? gensym(select) : nullptr);
    std::string text = "height " + std::to_string(bar.getHeight()) + "\n";
    for (int i = 0; i < bar.getNumButtons(); i++) {
        juce::TextButton &b = bar.getButton(i);
        text += b.getButtonText().toStdString() + " " + std::to_string(b.getX()) + " " +
                std::to_string(b.getWidth()) + " " + (b.getToggleState() ? "1" : "0") + "\n";
    }
    // Unlike a measuring call, this returns the count copied: 25 characters with size 10 give 9
    // and a terminator.
    const long n = std::min<long>((long)text.size(), size - 1);
    text.copy(out, (size_t)n);
    out[n] = 0;
    return n;
}

// Answers 1, the bounds relative to the canvas and the hover flag for the first button found in
// the feedback layer, or a single 0 when there is none.
KIV_EXPORT long cordmenubutton_probe(object *view, double *out, long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !out || n < 1)
        return -1;
    for (juce::Component *c : pc->getLayer(PatcherComponent::feedback).getChildren())
        if (auto *b = dynamic_cast<PatchlineMenuButtonComponent *>(c)) {
            double x = 0, y = 0, w = 0, h = 0;
            b->getBoundsCanvasRelative(x, y, w, h);
            return probes::answer(out, n, {1.0, x, y, w, h, b->isHovered() ? 1.0 : 0.0});
        }
    return probes::answer(out, n, {0.0});
}
