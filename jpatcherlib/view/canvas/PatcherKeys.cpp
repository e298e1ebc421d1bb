// What a key press is called in the system's terms, and the keys held down
// (see PatcherKeys.h). The patcher component hands its keys on with them
// (PatcherComponent.cpp): keys typed into a box go to the box first, all
// others reach the PatcherContentComponent, which hands them to it; from a
// top-level view every key then reaches the "key" and "keyup" objects.
// Main thread only.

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
