// See KivTypeface.h. What it computes follows the toolkit's FreeType
// typeface step for step (the same FreeType calls, the same float
// arithmetic in the same order), so that a text is drawn to the same pixels:
// tests/jpatcherlib/look/typeface_test.cpp holds the two side by side.

#include "jpatcherlib/look/KivTypeface.h"

#include "system/toolkit_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

// A TrueType or CFF outline as the toolkit makes it into a path, scaled by
// `scale` with y upwards. False for a cubic segment the outline leaves
// unfinished.
bool outline_path(const FT_Outline &outline, float scale, juce::Path &path)
{
    // FreeType outlines have y growing upwards and paths have it growing downwards, so y changes
    // sign: at scale 0.001 the point (500, 700) becomes (0.5, -0.7), above the baseline at y = 0.
    const float sx = scale, sy = -scale;
    auto at = [&](int p) {
        return juce::Point<float>(sx * (float)outline.points[p].x, sy * (float)outline.points[p].y);
    };
    auto tag = [&](int p) { return FT_CURVE_TAG(outline.tags[p]); };
    auto mid = [](juce::Point<float> a, juce::Point<float> b) {
        return juce::Point<float>((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    };
    for (int c = 0; c < outline.n_contours; ++c) {
        // The contours array holds the index of each contour's last point: with {3, 9} the first
        // contour is points 0 to 3 and the second 4 to 9.
        const int first = c == 0 ? 0 : outline.contours[c - 1] + 1;
        const int last = outline.contours[c];
        for (int p = first; p <= last; ++p) {
            const juce::Point<float> here = at(p);
            if (p == first) {
                // A contour that opens off the curve starts at its last
                // point, or halfway to it when that is off the curve too.
                juce::Point<float> start = here;
                if (tag(p) == FT_CURVE_TAG_CONIC) {
                    start = at(last);
                    if (tag(last) != FT_CURVE_TAG_ON)
                        start = mid(here, start);
                }
                path.startNewSubPath(start);
            }
            if (tag(p) == FT_CURVE_TAG_ON) {
                if (p != first)
                    path.lineTo(here);
            } else if (tag(p) == FT_CURVE_TAG_CONIC) {
                // The point is a control point, and after the last one the curve runs back to the
                // contour's first. Two control points in a row imply a curve point halfway: (0,
                // 100) then (100, 100) end this curve at (50, 100), and the second stays unread as
                // the next curve's control. A next point on the curve is the end itself, so it is
                // stepped over.
                const int next = p == last ? first : p + 1;
                juce::Point<float> end = at(next);
                if (tag(next) == FT_CURVE_TAG_CONIC)
                    end = mid(here, end);
                else
                    ++p;
                path.quadraticTo(here, end);
            } else if (tag(p) == FT_CURVE_TAG_CUBIC) {
                // A cubic segment takes two control points and an end, which is the contour's
                // first point when the second control is the last. The p >= last test must come
                // first, as it keeps the tags from being read beyond the contour.
                const int second = p + 1, end = p == last - 1 ? first : p + 2;
                if (p >= last || tag(second) != FT_CURVE_TAG_CUBIC || tag(end) != FT_CURVE_TAG_ON)
                    return false;
                path.cubicTo(here, at(second), at(end));
                // With the loop's own step this passes both controls and the end: from p = 4 the
                // next point read is 7.
                p += 2;
            }
        }
        path.closeSubPath();
    }
    return true;
}

}  // namespace

juce::Typeface::Ptr KivTypeface::fromToolkit(const std::function<juce::Typeface::Ptr()> &make)
{
    // The result is dropped on purpose: a face left from an earlier opening must not be taken for
    // one that make opens.
    toolkit_fonts_takeopenedface();
    juce::Typeface::Ptr made = make();
    FT_Face face = toolkit_fonts_takeopenedface();
    // The face opened last is the font's unless the toolkit found none for
    // it (then the last one opened was a file it looked into and closed, and
    // is no longer taken) or answered a typeface it already had.
    if (!made || !face || !face->family_name || made->getName() != juce::String(face->family_name))
        return made;
    return new KivTypeface(made, face);
}

KivTypeface::KivTypeface(juce::Typeface::Ptr toolkits, FT_FaceRec_ *f)
    : juce::Typeface(toolkits->getName(), toolkits->getStyle()), owner(std::move(toolkits)),
      face(f), ascent(f->ascender / (float)(f->ascender - f->descender)),
      unitsHigh((float)(f->ascender - f->descender)),
      kerns((f->face_flags & FT_FACE_FLAG_KERNING) != 0)
{}

// Failures are kept as null entries too, so the face is asked once per character. The pointer
// returned stays good while the map grows, because each glyph is held by its own allocation.
const KivTypeface::Glyph *KivTypeface::find(juce::juce_wchar c)
{
    auto it = glyphs.find(c);
    if (it != glyphs.end())
        return it->second.get();
    std::unique_ptr<Glyph> glyph;
    const FT_UInt index = FT_Get_Char_Index(face, (FT_ULong)c);
    // Unscaled loading gives font units, so no size has to be set on the face. The next load
    // overwrites the face's glyph slot, which is why path and advance are copied out here.
    if (FT_Load_Glyph(face, index,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM |
                          FT_LOAD_NO_HINTING) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        const float scale = 1.0f / (float)(face->ascender - face->descender);
        auto loaded = std::make_unique<Glyph>();
        if (outline_path(face->glyph->outline, scale, loaded->path)) {
            loaded->width = (float)face->glyph->metrics.horiAdvance * scale;
            loaded->index = index;
            glyph = std::move(loaded);
        }
    }
    return glyphs.emplace(c, std::move(glyph)).first->second.get();
}

// The result is the advance, kerned against next, as a fraction of the font's height: an advance
// of 0.6 with a kerning of -50 units in 1000 gives 0.55. At the end of a text next is 0 and the
// plain advance counts.
float KivTypeface::spacing(const Glyph &glyph, juce::juce_wchar next)
{
    if (next == 0 || !kerns)
        return glyph.width;
    const FT_UInt right = FT_Get_Char_Index(face, (FT_ULong)next);
    FT_Vector kerning;
    if (right != 0 &&
        FT_Get_Kerning(face, glyph.index, right, FT_KERNING_UNSCALED, &kerning) == 0 &&
        kerning.x != 0)
        return glyph.width + (float)kerning.x / unitsHigh;
    return glyph.width;
}

float KivTypeface::getStringWidth(const juce::String &text)
{
    float x = 0;
    for (auto t = text.getCharPointer(); !t.isEmpty();) {
        const juce::juce_wchar c = t.getAndAdvance();
        if (const Glyph *glyph = find(c))
            x += spacing(*glyph, *t);
        else if (auto fallback = getFallbackTypeface(); fallback && fallback.get() != this)
            x += fallback->getStringWidth(juce::String::charToString(c));
    }
    return x;
}

// Each character adds one number and one offset, even when nothing can draw it (0 and no width),
// so offsets starting empty end up one longer than the numbers: widths 0.55 and 0.6 give 0, 0.55,
// 1.15.
void KivTypeface::getGlyphPositions(const juce::String &text, juce::Array<int> &result,
                                    juce::Array<float> &xOffsets)
{
    xOffsets.add(0);
    float x = 0;
    for (auto t = text.getCharPointer(); !t.isEmpty();) {
        float width = 0;
        int number = 0;
        const juce::juce_wchar c = t.getAndAdvance();
        if (const Glyph *glyph = find(c)) {
            width = spacing(*glyph, *t);
            // The number is the character code, not the face's index, since the outline and edge
            // table methods pass it back to find.
            number = (int)c;
        } else if (auto fallback = getFallbackTypeface(); fallback && fallback.get() != this) {
            juce::Array<int> subGlyphs;
            juce::Array<float> subOffsets;
            fallback->getGlyphPositions(juce::String::charToString(c), subGlyphs, subOffsets);
            if (subGlyphs.size() > 0) {
                number = subGlyphs.getFirst();
                // Offset 0 is the start, so offset 1 is the width of the single character.
                width = subOffsets[1];
            }
        }
        x += width;
        result.add(number);
        xOffsets.add(x);
    }
}

bool KivTypeface::getOutlineForGlyph(int glyphNumber, juce::Path &path)
{
    if (const Glyph *glyph = find((juce::juce_wchar)glyphNumber)) {
        path = glyph->path;
        return true;
    }
    if (auto fallback = getFallbackTypeface(); fallback && fallback.get() != this)
        return fallback->getOutlineForGlyph(glyphNumber, path);
    return false;
}

juce::EdgeTable *KivTypeface::getEdgeTableForGlyph(int glyphNumber,
                                                   const juce::AffineTransform &transform,
                                                   float fontHeight)
{
    if (const Glyph *glyph = find((juce::juce_wchar)glyphNumber)) {
        // A glyph such as the space has a width but no outline, and null means there is nothing to
        // fill.
        if (glyph->path.isEmpty())
            return nullptr;
        return new juce::EdgeTable(
            glyph->path.getBoundsTransformed(transform).getSmallestIntegerContainer().expanded(1,
                                                                                               0),
            glyph->path, transform);
    }
    if (auto fallback = getFallbackTypeface(); fallback && fallback.get() != this)
        return fallback->getEdgeTableForGlyph(glyphNumber, transform, fontHeight);
    return nullptr;
}
