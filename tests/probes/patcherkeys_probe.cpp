// Keys typed into a patcher view as the tests type them: into the box being
// edited, on the canvas (key commands at a canvas point) or through the
// window as from the keyboard; and the keys held down, the pending-cord flag
// and the span of the last duplicate.

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/graphics/jinput.h"
#include "jpatcherlib/view/canvas/PatcherKeys.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/PatcherKeys_shared.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/keycommands.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatchline.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/msgstack.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include <algorithm>
#include <string>
#include <vector>
#include "tests/probes/probes.h"

// "press" (key code, modifiers, character[, x, y]): the key typed into the
// box being edited, or on the canvas (key commands at x, y); answers 1 when
// it was handled. "pendinglines" (flag): cords wait for their end or not.
// "downcount": the keys held down as the key objects know them. "dupspan":
// the span the next duplicate measures its displacement from.
KIV_EXPORT long patcherview_keys_probe(object *view, const char *what, double *io, long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !what || !io || n < 1)
        return -1;
    const std::string w = what;
    if (w == "pendinglines") {
        pc->setPendingLines(io[0] != 0);
        return 0;
    }
    if (w == "downcount") {
        io[0] = patcherkeys_downcount();
        return 1;
    }
    if (w == "dupspan" && n >= 4) {
        const t_rect &r = pc->getLastDuplicateSpan();
        io[0] = r.x, io[1] = r.y, io[2] = r.width, io[3] = r.height;
        return 4;
    }
    const bool throughWindow = w == "windowpress";
    if ((w != "press" && !throughWindow) || n < 3)
        return -1;
    // The toolkit's code of the system's key code.
    const int code = patcherkeys_keypress((long)io[0], 0, 0).getKeyCode();
    // Only the key modifiers (command, shift, control, alt): no buttons.
    const juce::KeyPress key(code, juce_modifiers_from_kiv_modifiers((long)io[1] & 15),
                             (juce::juce_wchar)io[2]);
    if (n >= 5)
        pc->setKeyCommandPoint(juce::Point<double>(io[3], io[4]));
    bool handled = false;
    if (throughWindow) {
        // As from the keyboard: to the window's focused part, then up to
        // the window and its menu shortcuts.
        juce::ComponentPeer *peer = pc->getPeer();
        if (!peer)
            return -1;
        handled = peer->handleKeyPress(key);
    } else if (BoxComponent *bc = pc->getCurrentEditBox(); bc && bc->getTextEditor())
        handled = bc->getTextEditor()->keyPressed(key);
    else
        handled = pc->getContentComponent().keyPressed(key);
    pc->setKeyCommandPoint(std::nullopt);
    return handled ? 1 : 0;
}
