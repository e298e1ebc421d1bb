// CharacterHeightFont: a font sized by the nominal size users give fonts
// everywhere else (the em size in points), not by the toolkit's height
// (ascent plus descent). The toolkit height is the character height times
// the typeface's height-to-character-height ratio, measured once per
// typeface at 1024 points. Changing the typeface keeps the character height.
// The toolkit's font cannot be derived from, so this wraps one and hands it
// out where a font is wanted. The data view's text and other list views use
// it. Message thread.
#pragma once

#include <juce_graphics/juce_graphics.h>

class CharacterHeightFont
{
public:
    CharacterHeightFont(const juce::String &typefaceName, float characterHeight, int styleFlags);

    // Sets the toolkit height from a character height.
    void setCharacterHeight(float characterHeight);
    float getCharacterHeight() const;
    // Replaces the typeface, keeping the character height.
    void setTypefaceName(const juce::String &name);

    float getHeight() const { return font.getHeight(); }
    const juce::Font &getFont() const noexcept { return font; }
    operator const juce::Font &() const noexcept { return font; }

    // (whole part of |ascent| + |descent|) / 1024 at 1024 points, for a
    // typeface with those measures; not positive when unknown.
    static float heightToCharHeightRatio(float ascentAt1024, float descentAt1024);
    // The ratio of the font's typeface.
    static float heightToCharHeightRatio(const juce::Font &font);

private:
    juce::Font font;
};
