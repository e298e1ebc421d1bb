// The character-height font: the ratio formula, a nominal size kept across a
// change of typeface, and fonts of the toolkit's own height left alone. The
// font is a toolkit class with nothing of the kernel, so this program links
// the toolkit alone.

#include "jpatcherlib/dataview/CharacterHeightFont.h"

#include <gtest/gtest.h>

namespace {

TEST(CharacterHeightFont, RatioTruncatesTheAscentAndKeepsTheDescent)
{
    EXPECT_NEAR(CharacterHeightFont::heightToCharHeightRatio(950.6f, 250.25f), 1.172119f, 1e-5);
    EXPECT_NEAR(12.f * CharacterHeightFont::heightToCharHeightRatio(950.6f, -250.25f), 14.0654f,
                1e-3);
}

TEST(CharacterHeightFont, NominalSizeSurvivesAChangeOfTypeface)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CharacterHeightFont f("Liberation Sans", 12.f, juce::Font::plain);
    EXPECT_GT(CharacterHeightFont::heightToCharHeightRatio(f), 0.f);
    EXPECT_NEAR(f.getCharacterHeight(), 12.f, 1e-3);
    float before = f.getHeight();
    f.setTypefaceName("Liberation Mono");
    EXPECT_NEAR(f.getCharacterHeight(), 12.f, 1e-3);
    EXPECT_GT(f.getHeight(), 12.f);
    juce::ignoreUnused(before);
    juce::Font plain("Liberation Sans", 12.f, juce::Font::plain);
    plain.setTypefaceName("Liberation Mono");
    EXPECT_FLOAT_EQ(plain.getHeight(), 12.f);
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
