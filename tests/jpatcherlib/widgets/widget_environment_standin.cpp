// What the kernel gives the shared widgets, stood in for their own tests:
// the system font is Liberation Sans, texts are not translated, named
// colours are the fallbacks and the simple preferences live in a map. Also
// the tests' main, with the toolkit's message manager.

#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kivwidgets {

std::map<std::string, juce::int64> &preferences()
{
    static std::map<std::string, juce::int64> stored;
    return stored;
}

juce::String systemFontName() { return "Liberation Sans"; }
juce::Font systemFont(float height, int styleFlags)
{
    return juce::Font(systemFontName(), height, styleFlags);
}
juce::String translate(const char *text) { return juce::String::fromUTF8(text); }
juce::Colour namedColour(const char *, juce::Colour fallback) { return fallback; }
juce::int64 getPreference(const char *key, juce::int64 def)
{
    auto at = preferences().find(key);
    return at == preferences().end() ? def : at->second;
}
void setPreference(const char *key, juce::int64 value) { preferences()[key] = value; }

}  // namespace kivwidgets

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI toolkit;
    return RUN_ALL_TESTS();
}
