// The kernel's key codes, characters and cursor types and the toolkit's.
// The special keys' table is data: its order is the order codes are tested
// in, so a toolkit key listed twice would give the first code. Only the
// kernel's API is called here, so the tests compile the tables in.

#include "jpatcherlib/graphics/jinput.h"

#include "kiv/symbol.h"

namespace {

struct SpecialKey {
    long kiv;
    int juce;
};

using K = juce::KeyPress;

const SpecialKey kSpecialKeys[] = {
    {-2, K::spaceKey},
    {-3, K::escapeKey},
    {-4, K::returnKey},
    {-5, K::tabKey},
    {-6, K::deleteKey},
    {-7, K::backspaceKey},
    {-8, K::insertKey},
    {-9, K::upKey},
    {-10, K::downKey},
    {-11, K::leftKey},
    {-12, K::rightKey},
    {-13, K::pageUpKey},
    {-14, K::pageDownKey},
    {-15, K::homeKey},
    {-16, K::endKey},
    {-17, K::F1Key},
    {-18, K::F2Key},
    {-19, K::F3Key},
    {-20, K::F4Key},
    {-21, K::F5Key},
    {-22, K::F6Key},
    {-23, K::F7Key},
    {-24, K::F8Key},
    {-25, K::F9Key},
    {-26, K::F10Key},
    {-27, K::F11Key},
    {-28, K::F12Key},
    {-29, K::F13Key},
    {-30, K::F14Key},
    {-31, K::F15Key},
    {-32, K::F16Key},
    {-33, K::numberPad0},
    {-34, K::numberPad1},
    {-35, K::numberPad2},
    {-36, K::numberPad3},
    {-37, K::numberPad4},
    {-38, K::numberPad5},
    {-39, K::numberPad6},
    {-40, K::numberPad7},
    {-41, K::numberPad8},
    {-42, K::numberPad9},
    {-43, K::numberPadAdd},
    {-44, K::numberPadSubtract},
    {-45, K::numberPadMultiply},
    {-46, K::numberPadDivide},
    {-47, K::numberPadSeparator},
    {-48, K::numberPadDecimalPoint},
    {-49, K::numberPadEquals},
    {-50, K::numberPadDelete},
    {-51, K::playKey},
    {-52, K::stopKey},
    {-53, K::fastForwardKey},
    {-54, K::rewindKey},
};

// The characters the movement keys have typed since before text input
// carried them; F1 ... F12 share the function-key character.
struct KeyCharacter {
    int juce;
    long character;
};

const KeyCharacter kKeyCharacters[] = {
    {K::leftKey, 28},    {K::rightKey, 29},    {K::upKey, 30},  {K::downKey, 31},
    {K::pageUpKey, 11},  {K::pageDownKey, 12}, {K::homeKey, 1}, {K::endKey, 4},
    {K::deleteKey, 127}, {K::F1Key, 16},       {K::F2Key, 16},  {K::F3Key, 16},
    {K::F4Key, 16},      {K::F5Key, 16},       {K::F6Key, 16},  {K::F7Key, 16},
    {K::F8Key, 16},      {K::F9Key, 16},       {K::F10Key, 16}, {K::F11Key, 16},
    {K::F12Key, 16},
};

struct CommandId {
    const char *name;
    long id;
};

const CommandId kCommandIds[] = {
    {"cut", 4099},       {"copy", 4100}, {"paste", 4101},
    {"selectall", 4102}, {"undo", 4104}, {"redo", 4105},
};

}  // namespace

juce::ModifierKeys juce_modifiers_from_kiv_modifiers(long m)
{
    int flags = 0;
    if (m & 1)
        flags |= juce::ModifierKeys::commandModifier;
    if (m & 2)
        flags |= juce::ModifierKeys::shiftModifier;
    if (m & 4)
        flags |= juce::ModifierKeys::ctrlModifier;
    if (m & 8)
        flags |= juce::ModifierKeys::altModifier;
    if (m & 16)
        flags |= juce::ModifierKeys::leftButtonModifier;
    if (m & 32)
        flags |= juce::ModifierKeys::rightButtonModifier;
    if (m & 64)
        flags |= juce::ModifierKeys::middleButtonModifier;
    if (m & 128)
        flags |= juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier;
    return juce::ModifierKeys(flags);
}

long kiv_keycode_from_juce_keycode(int keycode)
{
    if (keycode >= 'A' && keycode <= 'Z')
        return keycode - 'A' + 'a';
    if (keycode >= 'a' && keycode <= 'z')
        return keycode;
    for (const SpecialKey &k : kSpecialKeys)
        if (k.juce == keycode)
            return k.kiv;
    return keycode;
}

int juce_keycode_from_kiv_keycode(long keycode)
{
    for (const SpecialKey &k : kSpecialKeys)
        if (k.kiv == keycode)
            return k.juce;
    return (int)keycode;
}

long kiv_character_from_juce_keypress(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    long out = (long)key.getTextCharacter();
    for (const KeyCharacter &k : kKeyCharacters)
        if (k.juce == code) {
            out = k.character;
            break;
        }
    const juce::ModifierKeys mods = key.getModifiers();
    if (mods.isCtrlDown() && !mods.isAltDown()) {
        const long upper = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
        if (upper - 64 >= 0 && upper - 64 <= 31)
            out = upper - 64;
    }
    return out;
}

long juce_textcharacter_from_kiv_character(long c)
{
    switch (c) {
    case 1:
    case 4:
    case 11:
    case 12:
    case 16:
    case 28:
    case 29:
    case 30:
    case 31:
    case 127:
        return 0;
    default:
        return c;
    }
}

long jmenu_jucecommandid(symbol *command)
{
    if (!command)
        return 0;
    for (const CommandId &c : kCommandIds)
        if (gensym(c.name) == command)
            return c.id;
    return 0;
}

namespace {

// The toolkit builds its copying and dragging-hand cursors by decoding GIF
// data of its own with a reader that indexes outside its tables, so these
// two are drawn here instead: an arrow with a plus, and a closed hand.
juce::MouseCursor drawn_cursor(bool copying)
{
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    juce::Graphics g(image);
    juce::Path shape;
    if (copying) {
        shape.startNewSubPath(1, 1);
        shape.lineTo(1, 12);
        shape.lineTo(4, 9);
        shape.lineTo(7, 14);
        shape.lineTo(9, 13);
        shape.lineTo(6, 8);
        shape.lineTo(10, 8);
        shape.closeSubPath();
        g.setColour(juce::Colours::black);
        g.fillPath(shape);
        g.setColour(juce::Colours::white);
        g.strokePath(shape, juce::PathStrokeType(1.0f));
        g.setColour(juce::Colours::black);
        g.fillRect(11, 9, 2, 6);
        g.fillRect(9, 11, 6, 2);
        return juce::MouseCursor(image, 1, 1);
    }
    shape.addRoundedRectangle(3.0f, 4.0f, 10.0f, 10.0f, 3.0f);
    g.setColour(juce::Colours::white);
    g.fillPath(shape);
    g.setColour(juce::Colours::black);
    g.strokePath(shape, juce::PathStrokeType(1.0f));
    for (int x = 5; x <= 11; x += 3)
        g.drawVerticalLine(x, 4.0f, 8.0f);
    return juce::MouseCursor(image, 8, 8);
}

}  // namespace

juce::MouseCursor jmouse_cursor_for_type(long type)
{
    // 5 is the copying arrow and 7 the dragging hand (the toolkit's 6 and 8).
    if (type == 5 || type == 7)
        return drawn_cursor(type == 5);
    // The toolkit's list starts with "inherit from the parent", which the
    // kernel's types leave out: type t is the toolkit's t + 1.
    if (type < 0 || type > 18)
        return juce::MouseCursor::NormalCursor;
    return juce::MouseCursor((juce::MouseCursor::StandardCursorType)(type + 1));
}
