// The drag step of a float label follows the character under the pointer.

#include "jpatcherlib/dataview/LabelDragStep.h"

#include <gtest/gtest.h>

namespace {

// Places a pointer at measured x positions over a label's text and checks the drag step returned
// for each, including points off the text and a text without a decimal point.
TEST(LabelDragStep, StepFollowsTheCharacterUnderThePointer)
{
    // Declared first so that JUCE outlives the font, which is destroyed before it.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Font font("Liberation Sans", 14.f, juce::Font::plain);
    const juce::String text = "12.345";
    const float border = 3.f;
    // The middle of character i of the text, in label coordinates.
    auto over = [&](int i) {
        // For i = 4 this is the border plus the width of "12.3"; for i = 0 the substring is empty,
        // leaving just the border.
        float left = border + font.getStringWidthFloat(text.substring(0, i));
        return left + font.getStringWidthFloat(text.substring(i, i + 1)) / 2;
    };
    struct Case {
        const char *what;
        juce::String text;
        float x;
        // Expected steps past the point are 0.1 divided by the decimal's place, not powers of ten:
        // 0.1, 0.05, then 1/30.
        double step;
    } cases[] = {
        {"left of the text", text, border - 1.f, 1.0},
        {"over the tens", text, over(0), 1.0},
        {"over the units", text, over(1), 1.0},
        {"over the point", text, over(2), 0.1},
        {"first decimal", text, over(3), 0.1},
        {"second decimal", text, over(4), 0.05},
        {"third decimal", text, over(5), 1.0 / 30},
        {"right of the text", text, over(5) + 40.f, 0.01},
        {"no point", "12345", over(1), 0.01},
        {"no point, left", "12345", 0.f, 0.01},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(labelDragStep(c.text, font, border, c.x), c.step) << c.what;
}

}  // namespace
