// Layer jpatcherlib/widgets; uses: the toolkit only.
// What the shared widgets need of the system around them: the system font's
// name, translated interface text, the named interface colours and the
// simple-preferences store. The kernel supplies these in libkiv.so
// (widget_environment.cpp); the widgets' own tests link a stand-in, so the
// widgets stay toolkit classes that can be tested without the kernel.
// Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivwidgets {

// The system font's family name ("systemfontsym").
juce::String systemFontName();
// The system font at a size and style.
juce::Font systemFont(float height, int styleFlags = juce::Font::plain);
// The interface text in the user's language.
juce::String translate(const char *text);
// A colour of the interface definition's "colors" table, or fallback when
// the table has none of that name.
juce::Colour namedColour(const char *name, juce::Colour fallback);
// A long stored in the simple preferences under key, or def.
juce::int64 getPreference(const char *key, juce::int64 def);
void setPreference(const char *key, juce::int64 value);

}  // namespace kivwidgets
