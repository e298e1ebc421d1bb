// The key, character, modifier and cursor conversions between the toolkit
// and the kernel's codes, case by case from their tables.

#include "jpatcherlib/graphics/jinput.h"

#include "kiv/symbol.h"

#include <gtest/gtest.h>

namespace {

using K = juce::KeyPress;
using M = juce::ModifierKeys;

TEST(InputConversions, KeyCodesGoBothWaysAndUnknownCodesPassThrough)
{
    struct Case {
        int juce;
        long kiv;
    };
    // Pairs that must convert both ways, picked at the ends of consecutive runs: F1 is -17, so F12
    // is -17 - 11 = -28 and F16 is -32; number pad 0 is -33, so 9 is -33 - 9 = -42.
    const Case both[] = {
        {K::spaceKey, -2},    {K::escapeKey, -3},        {K::returnKey, -4},
        {K::deleteKey, -6},   {K::backspaceKey, -7},     {K::upKey, -9},
        {K::rightKey, -12},   {K::endKey, -16},          {K::F1Key, -17},
        {K::F12Key, -28},     {K::F16Key, -32},          {K::numberPad0, -33},
        {K::numberPad9, -42}, {K::numberPadEquals, -49}, {K::numberPadDelete, -50},
        {K::rewindKey, -54},
    };
    for (const Case &c : both) {
        EXPECT_EQ(kiv_keycode_from_juce_keycode(c.juce), c.kiv) << c.kiv;
        EXPECT_EQ(juce_keycode_from_kiv_keycode(c.kiv), c.juce) << c.kiv;
    }
    // Letters fold to lower case, so 'Q' and 'q' give the same code and the case cannot be
    // recovered. That is why they are checked here and not in the two-way table.
    EXPECT_EQ(kiv_keycode_from_juce_keycode('Q'), 'q');
    EXPECT_EQ(kiv_keycode_from_juce_keycode('q'), 'q');
    EXPECT_EQ(kiv_keycode_from_juce_keycode('5'), '5');
    // Letters stay letters on the way back, and codes outside the table pass.
    EXPECT_EQ(juce_keycode_from_kiv_keycode('q'), 'q');
    EXPECT_EQ(juce_keycode_from_kiv_keycode(-1), -1);
    EXPECT_EQ(juce_keycode_from_kiv_keycode(-55), -55);
}

TEST(InputConversions, CharactersOfMovementAndControlKeys)
{
    struct Case {
        K key;
        long character;
    };
    // Control with a character gives its upper-case code minus 64: 'a' counts as 'A', 65 - 64 = 1,
    // and '[' gives 91 - 64 = 27. Shift makes no difference, while adding alt keeps the plain
    // character. '1' would give 49 - 64 = -15, so it stays '1'.
    const Case cases[] = {
        {K(K::leftKey), 28},
        {K(K::downKey), 31},
        {K(K::pageUpKey), 11},
        {K(K::homeKey), 1},
        {K(K::endKey), 4},
        {K(K::deleteKey), 127},
        {K(K::F5Key), 16},
        {K('a', M(), 'a'), 'a'},
        {K('a', M(M::ctrlModifier), 'a'), 1},  // control-A
        {K('A', M(M::ctrlModifier | M::shiftModifier), 'A'), 1},
        {K('[', M(M::ctrlModifier), '['), 27},  // control-[ is escape
        {K('a', M(M::ctrlModifier | M::altModifier), 'a'), 'a'},
        {K('1', M(M::ctrlModifier), '1'), '1'},  // '1' - 64 is below 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(kiv_character_from_juce_keypress(c.key), c.character)
            << c.key.getTextDescription();

    // Codes that stand for movement, function or delete keys carry no text and become 0. Control-A
    // shares code 1 with the home key, so it is lost here too.
    for (long none : {1L, 4L, 11L, 12L, 16L, 28L, 29L, 30L, 31L, 127L})
        EXPECT_EQ(juce_textcharacter_from_kiv_character(none), 0) << none;
    // Return, escape and backspace keep their codes although they are control characters, and
    // 0x263A shows that values beyond one byte pass unchanged.
    for (long text : {(long)'a', 13L, 27L, 8L, 0x263AL})
        EXPECT_EQ(juce_textcharacter_from_kiv_character(text), text) << text;
}

TEST(InputConversions, ModifiersBackToTheToolkitDropWhatItHasNoBitFor)
{
    // Raw flags are compared exactly, so a stray extra bit fails as surely as a missing one.
    EXPECT_EQ(juce_modifiers_from_kiv_modifiers(2 | 8).getRawFlags(),
              M::shiftModifier | M::altModifier);
    EXPECT_EQ(juce_modifiers_from_kiv_modifiers(16 | 64).getRawFlags(),
              M::leftButtonModifier | M::middleButtonModifier);
    // The single bit 128 turns into two toolkit flags, the right button and control.
    EXPECT_EQ(juce_modifiers_from_kiv_modifiers(128).getRawFlags(),
              M::rightButtonModifier | M::ctrlModifier);
    EXPECT_EQ(juce_modifiers_from_kiv_modifiers(256 | 512).getRawFlags(), 0);
    // Asked through isCommandDown because the toolkit's command flag is the control flag on some
    // platforms and a separate one on macOS.
    EXPECT_TRUE(juce_modifiers_from_kiv_modifiers(1).isCommandDown());
}

TEST(InputConversions, StandardEditCommandsHaveTheToolkitsIds)
{
    // Literal numbers, so a toolkit that renumbered its StandardApplicationCommandIDs would fail
    // here. Names without a standard command, and null, give 0.
    EXPECT_EQ(jmenu_jucecommandid(gensym("cut")), 4099);
    EXPECT_EQ(jmenu_jucecommandid(gensym("selectall")), 4102);
    EXPECT_EQ(jmenu_jucecommandid(gensym("redo")), 4105);
    EXPECT_EQ(jmenu_jucecommandid(gensym("clear")), 0);
    EXPECT_EQ(jmenu_jucecommandid(nullptr), 0);
}

}  // namespace

namespace {

TEST(InputConversions, CursorTypesAreTheToolkitsFromNoneOnAndOthersTheArrow)
{
    using C = juce::MouseCursor;
    // Type 1 is the arrow by its place in the table, while 25 and -1 lie outside it and fall back
    // to the arrow. Types are the toolkit's enumeration less one, since its first entry,
    // ParentCursor, is skipped: CrosshairCursor is 5 there and type 4 here.
    EXPECT_EQ(jmouse_cursor_for_type(1), C(C::NormalCursor));
    EXPECT_EQ(jmouse_cursor_for_type(25), C(C::NormalCursor));
    EXPECT_EQ(jmouse_cursor_for_type(-1), C(C::NormalCursor));
    EXPECT_EQ(jmouse_cursor_for_type(0), C(C::NoCursor));
    EXPECT_EQ(jmouse_cursor_for_type(4), C(C::CrosshairCursor));
    EXPECT_EQ(jmouse_cursor_for_type(18), C(C::BottomRightCornerResizeCursor));
    // The copying arrow and the dragging hand are drawn here, never the
    // toolkit's (its GIF reader is unsafe); the pointing hand between them is.
    EXPECT_EQ(jmouse_cursor_for_type(6), C(C::PointingHandCursor));
    // For the two drawn cursors the check is only that they differ from the fallback arrow; their
    // picture is not examined.
    EXPECT_NE(jmouse_cursor_for_type(5), C(C::NormalCursor));
    EXPECT_NE(jmouse_cursor_for_type(7), C(C::NormalCursor));
}

}  // namespace
