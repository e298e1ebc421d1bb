// The ratio is taken from the typeface's own metrics at the reference size:
// the toolkit's height is ascent plus descent in units of the em square, so
// the typeface's height-to-points factor gives the em at 1024 points.

#include "jpatcherlib/dataview/CharacterHeightFont.h"

#include <cmath>

namespace {
constexpr float kReference = 1024.f;
}

float CharacterHeightFont::heightToCharHeightRatio(float ascent, float descent)
{
    return (std::trunc(std::fabs(ascent)) + std::fabs(descent)) / kReference;
}

float CharacterHeightFont::heightToCharHeightRatio(const juce::Font &font)
{
    juce::Typeface::Ptr face = font.getTypefacePtr();
    if (!face)
        return 0.f;
    float pointsPerHeight = face->getHeightToPointsFactor();
    if (pointsPerHeight <= 0.f)
        return 0.f;
    // A font whose em is 1024 points has a toolkit height of 1024 / factor.
    float height = kReference / pointsPerHeight;
    return heightToCharHeightRatio(face->getAscent() * height, face->getDescent() * height);
}

CharacterHeightFont::CharacterHeightFont(const juce::String &typefaceName, float characterHeight,
                                         int styleFlags)
{
    font.setTypefaceName(typefaceName);
    font.setStyleFlags(styleFlags);
    setCharacterHeight(characterHeight);
}

void CharacterHeightFont::setCharacterHeight(float characterHeight)
{
    float ratio = heightToCharHeightRatio(font);
    font.setHeight(ratio > 0.f ? characterHeight * ratio : characterHeight);
}

float CharacterHeightFont::getCharacterHeight() const
{
    float ratio = heightToCharHeightRatio(font);
    return ratio > 0.f ? font.getHeight() / ratio : font.getHeight();
}

void CharacterHeightFont::setTypefaceName(const juce::String &name)
{
    if (name == font.getTypefaceName())
        return;
    float characterHeight = getCharacterHeight();
    font.setTypefaceName(name);
    if (characterHeight > 0.f)
        setCharacterHeight(characterHeight);
}
