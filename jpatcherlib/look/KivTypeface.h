// A typeface on the FreeType face the toolkit opened for a font. It draws and
// measures as the toolkit's typeface for that font does (the same outlines,
// advances and kerning), but reads a glyph's kerning against the character
// after it only when a text puts the two together. The toolkit's typeface
// reads, for each glyph it loads, the kerning of that glyph against every
// character the font has: a few thousand pairs per glyph, most of a first
// window's text work. Main thread, like the toolkit's typefaces.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <unordered_map>

struct FT_FaceRec_;

class KivTypeface : public juce::Typeface
{
public:
    // The toolkit's typeface for a font, made through `make`, in this
    // typeface when `make` opened a face for it; else as made.
    static juce::Typeface::Ptr fromToolkit(const std::function<juce::Typeface::Ptr()> &make);

    float getAscent() const override { return ascent; }
    float getDescent() const override { return 1.0f - ascent; }
    float getHeightToPointsFactor() const override { return ascent; }
    float getStringWidth(const juce::String &text) override;
    void getGlyphPositions(const juce::String &text, juce::Array<int> &glyphs,
                           juce::Array<float> &xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path &path) override;
    juce::EdgeTable *getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform &transform,
                                          float fontHeight) override;

private:
    struct Glyph {
        juce::Path path;
        float width = 0;
        unsigned index = 0;  // in the face
    };

    KivTypeface(juce::Typeface::Ptr toolkits, FT_FaceRec_ *face);
    // Null when the face cannot give the character an outline: the fallback
    // typeface draws it.
    const Glyph *find(juce::juce_wchar c);
    float spacing(const Glyph &glyph, juce::juce_wchar next);

    juce::Typeface::Ptr owner;  // keeps the face open; never asked for a glyph
    FT_FaceRec_ *face;
    float ascent, unitsHigh;
    bool kerns;
    std::unordered_map<juce::juce_wchar, std::unique_ptr<Glyph>> glyphs;
};
