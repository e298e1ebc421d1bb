// Keys in a patcher view. Keys typed into a box go to the box first (its
// object gets them in a locked view or with "unlockedinteraction"); all
// others reach the PatcherContentComponent, which hands them here. In an
// unlocked view the keys edit: arrows move the selection (by the grid or by
// one unit) or walk boxes and cords, Delete removes the selection, Tab
// clears it, Return or a typed key opens the one selected box for typing,
// and key commands (letters defined with "definecommand") act at the mouse.
// Every key then goes to the view's key delegate and, from a top-level
// view, to the "key" and "keyup" objects. Main thread only.

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/graphics/jinput.h"
#include "jpatcherlib/view/canvas/PatcherKeys.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/PatcherKeys_shared.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/objects/callcast.h"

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

#if KIV_TEST_PROBES
#include "tests/probes/probes.h"
#endif

namespace {

// Special keys as objects see them; any other key is its character.
struct KeyCodeEntry {
    int juce;
    long kiv;
};
const KeyCodeEntry kKeyCodes[] = {
    {juce::KeyPress::returnKey, 13},  {juce::KeyPress::tabKey, 9},
    {juce::KeyPress::escapeKey, 27},  {juce::KeyPress::backspaceKey, 8},
    {juce::KeyPress::deleteKey, 127}, {juce::KeyPress::spaceKey, 32},
    {juce::KeyPress::leftKey, 28},    {juce::KeyPress::rightKey, 29},
    {juce::KeyPress::upKey, 30},      {juce::KeyPress::downKey, 31},
    {juce::KeyPress::homeKey, 1},     {juce::KeyPress::endKey, 4},
    {juce::KeyPress::pageUpKey, 11},  {juce::KeyPress::pageDownKey, 12},
};

}  // namespace

long patcherkeys_keycode(const juce::KeyPress &key)
{
    for (const KeyCodeEntry &e : kKeyCodes)
        if (key.getKeyCode() == e.juce)
            return e.kiv;
    return key.getTextCharacter() ? (long)key.getTextCharacter() : (long)key.getKeyCode();
}

long patcherkeys_character(const juce::KeyPress &key)
{
    return key.getTextCharacter() ? (long)key.getTextCharacter() : patcherkeys_keycode(key);
}

// A key's modifiers never carry the mouse buttons.
long patcherkeys_modifiers(const juce::KeyPress &key, bool repeated)
{
    return kiv_modifiers_from_juce_modifier_keys(key.getModifiers().withoutMouseButtons(),
                                                 repeated ? 1 : 0);
}

juce::KeyPress patcherkeys_keypress(long code, long modifiers, long character)
{
    int juceCode = (int)code;
    for (const KeyCodeEntry &e : kKeyCodes)
        if (code == e.kiv)
            juceCode = e.juce;
    return juce::KeyPress(juceCode,
                          juce_modifiers_from_kiv_modifiers(modifiers).withoutMouseButtons(),
                          (juce::juce_wchar)character);
}

bool patcherkeys_debuggerholds() { return msg_debug_canstep() != 0; }

int patcherkeys_downcount() { return (int)keys_down().size(); }

bool patcherkeys_isrepeat(const juce::KeyPress &key)
{
    // The toolkit has no repeat flag: a press of a key that went down and
    // has not come up since is the key repeating.
    for (const juce::KeyPress &k : keys_down())
        if (k.getKeyCode() == key.getKeyCode())
            return juce::KeyPress::isKeyCurrentlyDown(key.getKeyCode());
    return false;
}

// ---- The content component hands its keys to its patcher component ----

#if KIV_TEST_PROBES
// ---- For the tests, which reach the library through its C functions ----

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
    int code = (int)io[0];
    for (const KeyCodeEntry &e : kKeyCodes)
        if (e.kiv == (long)io[0])
            code = e.juce;
    const long m = (long)io[1];
    int flags = 0;
    if (m & 1)
        flags |= juce::ModifierKeys::commandModifier;
    if (m & 2)
        flags |= juce::ModifierKeys::shiftModifier;
    if (m & 4)
        flags |= juce::ModifierKeys::ctrlModifier;
    if (m & 8)
        flags |= juce::ModifierKeys::altModifier;
    const juce::KeyPress key(code, juce::ModifierKeys(flags), (juce::juce_wchar)io[2]);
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
#endif  // KIV_TEST_PROBES
