// The kernel's side of kivwidgets:: (WidgetEnvironment.h): the system font
// name from the preferences, translations, the named colours of the
// interface definition and the simple-preferences dictionary. Message thread.

#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "kiv/dictionary.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

namespace kivwidgets {

juce::String systemFontName()
{
    symbol *name = preferences_defaultsystemfontname();
    return juce::String::fromUTF8(name ? name->name : "");
}

juce::Font systemFont(float height, int styleFlags)
{
    return juce::Font(systemFontName(), height, styleFlags);
}

juce::String translate(const char *text) { return juce::String::fromUTF8(str_tr(text)); }

juce::Colour namedColour(const char *name, juce::Colour fallback)
{
    juce::Colour c;
    return jcolor_getjucecolor(gensym(name), c) ? c : fallback;
}

juce::int64 getPreference(const char *key, juce::int64 def)
{
    int64_t v = def;
    if (t_dictionary *d = simpleprefs_dictionary())
        dictionary_getdeflong(d, gensym(key), &v, def);
    return v;
}

void setPreference(const char *key, juce::int64 value)
{
    if (t_dictionary *d = simpleprefs_dictionary())
        dictionary_appendlong(d, gensym(key), value);
}

}  // namespace kivwidgets
