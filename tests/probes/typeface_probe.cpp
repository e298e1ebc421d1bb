// The look's typeface for a face against the toolkit's own, made afresh for
// the same font, so that neither has loaded a glyph before the comparison.

#include "jpatcherlib/look/KivLookAndFeel.h"
#include "jpatcherlib/look/KivTypeface.h"
#include "tests/probes/probes.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives 200 characters: 95 of ASCII from the space to the tilde, 96 from U+00A0 to U+00FF, and the
// nine listed. The control characters between the two ranges are left out. The pair loop in the
// probe grows with the square of this count, to 40,000 pairs.
std::vector<juce::juce_wchar> probe_characters()
{
    std::vector<juce::juce_wchar> out;
    for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
        out.push_back(c);
    for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c)
        out.push_back(c);
    // Punctuation and letters past Latin-1, a character few faces have
    // (drawn with the face's missing glyph) and one past the 16-bit plane.
    for (juce::juce_wchar c :
         {0x0152, 0x0161, 0x2014, 0x2019, 0x201c, 0x20ac, 0x2122, 0x4e2d, 0x1f600})
        out.push_back(c);
    return out;
}

// Names a failed check by its code points. A check on a single character passes 0 for b, so the
// outline of A reads "outline of U+0041 U+0000".
std::string describe(juce::juce_wchar a, juce::juce_wchar b, const char *what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s of U+%04X U+%04X", what, (unsigned)a, (unsigned)b);
    return text;
}

}  // namespace

// Returns the number of checks that differ, 0 when the two typefaces agree, -1 when the look gives
// something other than a KivTypeface, and -2 when either typeface is missing. The negative returns
// leave kerned and why untouched.
long typeface_compareprobe(const char *family, long bold, long italic, long *kerned, char *why,
                           long size)
{
    const int style = (bold ? juce::Font::bold : 0) | (italic ? juce::Font::italic : 0);
    const juce::Font font(family, 14.0f, style);
    juce::Typeface::Ptr ours = KivLookAndFeel::getInstance().getTypefaceForFont(font);
    // Both looks are asked directly, not through the Font, whose typeface lookup is cached and
    // could hand back one that has already loaded glyphs.
    juce::LookAndFeel_V1 plain;
    juce::Typeface::Ptr toolkits = plain.getTypefaceForFont(font);
    if (!ours || !toolkits)
        return -2;
    if (!dynamic_cast<KivTypeface *>(ours.get()))
        return -1;
    long differences = 0;
    std::string first;
    // Counts each difference but keeps the description of the first, which is what the caller gets
    // in why.
    auto expect = [&](bool same, const std::string &what) {
        if (same)
            return;
        if (differences++ == 0)
            first = what;
    };
    expect(ours->getName() == toolkits->getName() && ours->getStyle() == toolkits->getStyle(),
           "name or style");
    expect(ours->getAscent() == toolkits->getAscent(), "ascent");
    expect(ours->getDescent() == toolkits->getDescent(), "descent");
    expect(ours->getHeightToPointsFactor() == toolkits->getHeightToPointsFactor(), "points");
    const std::vector<juce::juce_wchar> chars = probe_characters();
    // The offset has fractions so that glyph edges fall between whole pixels: x = 0.5 lands at 0.5
    // * 23 + 3.25 = 14.75. A difference in rounding then shows in the bounds.
    const auto transform = juce::AffineTransform::scale(23.0f).translated(3.25f, 17.5f);
    for (juce::juce_wchar c : chars) {
        juce::Path a, b;
        expect(ours->getOutlineForGlyph((int)c, a) == toolkits->getOutlineForGlyph((int)c, b) &&
                   a == b,
               describe(c, 0, "outline"));
        // The caller owns the edge table it gets, hence the unique_ptr. Null is a valid result as
        // long as both sides give it; otherwise the bounds are compared, not the coverage inside
        // them.
        std::unique_ptr<juce::EdgeTable> ea(ours->getEdgeTableForGlyph((int)c, transform, 23.0f));
        std::unique_ptr<juce::EdgeTable> eb(
            toolkits->getEdgeTableForGlyph((int)c, transform, 23.0f));
        expect((ea == nullptr) == (eb == nullptr) &&
                   (!ea || ea->getMaximumBounds() == eb->getMaximumBounds()),
               describe(c, 0, "edge table"));
    }
    *kerned = 0;
    for (juce::juce_wchar c : chars) {
        const juce::String one = juce::String::charToString(c);
        const float alone = toolkits->getStringWidth(one);
        expect(ours->getStringWidth(one) == alone, describe(c, 0, "width"));
        for (juce::juce_wchar d : chars) {
            const juce::String two = one + juce::String::charToString(d);
            const float pair = toolkits->getStringWidth(two);
            expect(ours->getStringWidth(two) == pair, describe(c, d, "width"));
            // A pair whose width is not the sum of its two characters is kerned in the toolkit's
            // typeface. If the count stays 0, the agreement of the pair widths says nothing about
            // kerning, so the caller can tell whether the face exercised it.
            if (pair != alone + toolkits->getStringWidth(juce::String::charToString(d)))
                ++*kerned;
        }
    }
    // The final 9 is a literal of its own because a hex escape takes in as many hex digits as
    // follow: written together, \xac9 would be read as one number instead of the last byte of the
    // euro sign and a digit.
    const juce::String sample = juce::String::fromUTF8(
        "AVATAR To, Wa. \"Yes\" \xe2\x80\x94 fly 1,000 L'T \xc5\x92uvre \xe2\x82\xac"
        "9");
    juce::Array<int> ga, gb;
    juce::Array<float> xa, xb;
    ours->getGlyphPositions(sample, ga, xa);
    toolkits->getGlyphPositions(sample, gb, xb);
    expect(ga == gb && xa == xb, "glyph positions of the sample");
    // With no differences first is empty, so why becomes an empty string.
    if (why && size > 0)
        std::snprintf(why, (size_t)size, "%s", first.c_str());
    return differences;
}
