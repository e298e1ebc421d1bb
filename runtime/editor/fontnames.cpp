// The typeface names of the user-interface toolkit that the run-only
// program's font preferences set: the default look's sans-serif face and
// the fallback face, and the platform's own sans-serif face as it was
// before anyone changed it. The toolkit keeps the default name but offers
// no way to read it back, so the name last set is kept here. Main thread.

#include "kiv/runedit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace {

juce::String g_defaultname;  // empty until one is set: the platform's face
char g_platformname[128];
bool g_platformrecorded = false;

// The face the toolkit draws its default sans-serif text with.
juce::String resolved_sansserif()
{
    const juce::Font f(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
    juce::Typeface::Ptr t = juce::Font::getDefaultTypefaceForFont(f);
    return t ? t->getName() : juce::String();
}

void copy(const juce::String &s, char *buffer, long size)
{
    if (!buffer || size < 1)
        return;
    strncpy(buffer, s.toRawUTF8(), (size_t)size - 1);
    buffer[size - 1] = 0;
}

void record_platform()
{
    g_platformrecorded = true;
    copy(g_defaultname.isEmpty() ? resolved_sansserif() : g_defaultname, g_platformname,
         (long)sizeof(g_platformname));
}

}  // namespace

KIV_EXPORT void jfont_set_juce_default_fontname(const char *name)
{
    if (!name)
        return;
    // Before the first change, so that a name set later is never taken for
    // the platform's.
    if (!g_platformrecorded)
        record_platform();
    g_defaultname = juce::String::fromUTF8(name);
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName(g_defaultname);
}

KIV_EXPORT void jfont_set_juce_fallback_fontname(const char *name)
{
    if (name)
        juce::Font::setFallbackFontName(juce::String::fromUTF8(name));
}

KIV_EXPORT void jfont_copy_juce_default_fontname(char *buffer, long size)
{
    copy(g_defaultname.isEmpty() ? resolved_sansserif() : g_defaultname, buffer, size);
}

KIV_EXPORT void jfont_copy_juce_fallback_fontname(char *buffer, long size)
{
    copy(juce::Font::getFallbackFontName(), buffer, size);
}

KIV_EXPORT void jfont_copy_juce_platform_fontname(char *buffer, long size)
{
    // Without a buffer the call is the start-up's: it records the face.
    if (!buffer || !g_platformrecorded)
        record_platform();
    copy(juce::String::fromUTF8(g_platformname), buffer, size);
}
