// Layer jpatcherlib/graphics; uses: kernel.
// The conversions between the toolkit's keys, characters, modifiers and
// cursors and the kernel's own codes. Pure: any thread may call them.
#ifndef KIV_JPATCHERLIB_JINPUT_H
#define KIV_JPATCHERLIB_JINPUT_H

#include "kiv/jgraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Modifier bits back to the toolkit's; caps lock (256) and repeat (512) have
// no toolkit bit and are dropped.
juce::ModifierKeys juce_modifiers_from_kiv_modifiers(long modifiers);
// Letters become lower case, special keys the negative codes; any other
// code passes unchanged.
long kiv_keycode_from_juce_keycode(int keycode);
int juce_keycode_from_kiv_keycode(long keycode);
// The character a key press types, with the control letters (control-A 1,
// control-[ 27) and the old codes of the movement keys.
long kiv_character_from_juce_keypress(const juce::KeyPress &key);
// 0 for the characters that stand for movement keys (they type no text).
long juce_textcharacter_from_kiv_character(long character);
// The toolkit's own command id of a standard edit command; 0 for others.
long jmenu_jucecommandid(symbol *command);
// Cursor types 0 ... 18 are the toolkit's standard cursors from "none" on;
// any other type is the normal arrow.
juce::MouseCursor jmouse_cursor_for_type(long type);
// A cursor of the surface's image; the normal arrow for a null surface.
juce::MouseCursor jmouse_cursor_for_surface(t_jsurface *surface, int xhot, int yhot);

#endif
