/*
 * Adds up character widths from the border until the pointer falls inside one, then turns that
 * character's distance from the decimal point into a step.
 */
#include "jpatcherlib/dataview/LabelDragStep.h"

double labelDragStep(const juce::String &text, const juce::Font &font, float border, float x)
{
    // The last point counts: in "1.2.3" the first one lies left of it and steps by 1.0.
    int point = text.lastIndexOfChar('.');
    if (point < 0)
        return 0.01;
    if (x < border)
        return 1.0;
    float left = border;
    for (int i = 0; i < text.length(); i++) {
        float right = left + font.getStringWidthFloat(juce::String::charToString(text[i]));
        if (x < right) {
            if (i < point)
                return 1.0;
            if (i == point)
                return 0.1;
            // 1 / (10 n), not 10^-n: the third decimal still moves visibly.
            return 1.0 / (10.0 * (i - point));
        }
        left = right;
    }
    return 0.01;
}
