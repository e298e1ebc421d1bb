// Layer jpatcherlib/view/canvas. What a key press is called in the system's own
// terms (the key code, character and modifier mask objects receive), and the
// process-wide list of keys held down that every top-level patcher view
// reports to the "key" and "keyup" objects. The PatcherComponent's key
// handling (PatcherComponent.cpp) speaks in these terms. Main thread only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The system's key code: special keys by table, other keys their character.
long patcherkeys_keycode(const juce::KeyPress &key);
long patcherkeys_character(const juce::KeyPress &key);
// The modifier mask (Command 1, Shift 2, Ctrl 4, Option 8, ...), with 512
// added for a press the toolkit repeats while the key is held.
long patcherkeys_modifiers(const juce::KeyPress &key, bool repeated);
// The key press of a system key code, modifier mask and character.
juce::KeyPress patcherkeys_keypress(long code, long modifiers, long character);
// How many presses are held down now, as the key objects were told.
int patcherkeys_downcount();
// Whether the toolkit made this press by repeating a held key.
bool patcherkeys_isrepeat(const juce::KeyPress &key);
// Whether the message debugger holds execution at a breakpoint: nothing is
// deleted, opened for typing or reported to the key objects meanwhile.
bool patcherkeys_debuggerholds();
