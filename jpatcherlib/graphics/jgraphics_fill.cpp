// Filling device paths, the step every fill and stroke of the drawing layer
// ends in. Solid fills on the toolkit's software renderer are built and
// written here, the same pixels the renderer would write, without its
// per-call state copies and with colour runs blended four pixels at a time.
// One thread at a time per graphics, as for the toolkit's own calls.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using ListRegion = juce::RenderingHelpers::ClipRegions<SavedState>::RectangleListRegion;

// The renderer keeps its current state in a protected stack; a pointer to
// that member, formed through a subclass, reads it from any renderer.
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer {
    static SavedState &of(juce::LowLevelGraphicsSoftwareRenderer &r)
    {
        return *(r.*(&RendererState::stack));
    }
};

// dest[i] = colour over dest[i], per byte: colour + dest * (256 - alpha) / 256,
// held to 255, exactly as the toolkit's pixel blend computes it.
void blend_run(juce::PixelARGB *dest, juce::PixelARGB colour, int width)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32((int)colour.getNativeARGB()), zero);
    const __m128i inverse = _mm_set1_epi16((short)(0x100 - colour.getAlpha()));
    for (; i + 4 <= width; i += 4) {
        __m128i *p = reinterpret_cast<__m128i *>(dest + i);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i lo = _mm_add_epi16(
            source, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inverse), 8));
        const __m128i hi = _mm_add_epi16(
            source, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inverse), 8));
        _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < width; ++i)
        dest[i].blend(colour);
}

// The edge table walk's callback for one premultiplied colour on 32-bit
// pixels, following the toolkit's solid-colour filler case for case.
struct SolidArgbFill {
    const juce::Image::BitmapData &data;
    juce::PixelARGB colour;
    juce::PixelARGB *line = nullptr;

    static void run(juce::PixelARGB *dest, juce::PixelARGB c, int width)
    {
        if (c.getAlpha() >= 0xff)
            std::fill(dest, dest + width, c);
        else
            blend_run(dest, c, width);
    }

    void setEdgeTableYPos(int y) { line = (juce::PixelARGB *)data.getLinePointer(y); }
    void handleEdgeTablePixel(int x, int alpha) const
    {
        line[x].blend(colour, (juce::uint32)alpha);
    }
    void handleEdgeTablePixelFull(int x) const { line[x].blend(colour); }
    void handleEdgeTableLine(int x, int width, int alpha) const
    {
        juce::PixelARGB c = colour;
        c.multiplyAlpha(alpha);
        run(line + x, c, width);
    }
    void handleEdgeTableLineFull(int x, int width) const { run(line + x, colour, width); }
};

// What the renderer does for saveState, clipToRectangle(around), fillPath
// and restoreState with a solid colour on a 32-bit image clipped to one
// rectangle; false, having drawn nothing, for any other target or state.
bool fill_solid_in_place(juce::LowLevelGraphicsContext &c, const juce::Path &path,
                         const juce::AffineTransform &t, juce::Rectangle<int> around)
{
    auto *renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer *>(&c);
    if (!renderer)
        return false;
    SavedState &st = RendererState::of(*renderer);
    if (st.transform.isRotated || !st.fillType.isColour() || !st.image.isARGB())
        return false;
    const auto *list = dynamic_cast<const ListRegion *>(st.clip.get());
    if (!list || list->clip.getNumRectangles() != 1)
        return false;
    const juce::Rectangle<int> device = st.transform.isOnlyTranslated
                                            ? st.transform.translated(around)
                                            : st.transform.transformed(around);
    const juce::Rectangle<int> clip = list->clip.getRectangle(0).getIntersection(device);
    if (clip.isEmpty())
        return true;
    const juce::AffineTransform trans = st.transform.getTransformWith(t);
    if (!path.getBoundsTransformed(trans).getSmallestIntegerContainer().intersects(clip))
        return true;
    juce::EdgeTable table(clip, path, trans);
    if (table.isEmpty())
        return true;
    const juce::Image::BitmapData data(st.image, juce::Image::BitmapData::readWrite);
    if (data.pixelStride != (int)sizeof(juce::PixelARGB)) {
        juce::RenderingHelpers::EdgeTableFillers::renderSolidFill(
            table, data, st.fillType.colour.getPixelARGB(), false, (juce::PixelARGB *)nullptr);
        return true;
    }
    SolidArgbFill fill{data, st.fillType.colour.getPixelARGB()};
    table.iterate(fill);
    return true;
}

}  // namespace

namespace jg {

void fill_device_path(juce::Graphics &out, const juce::Path &path, const juce::AffineTransform &t)
{
    if (path.isEmpty())
        return;
    juce::LowLevelGraphicsContext &c = out.getInternalContext();
    if (c.isClipEmpty())
        return;
    const juce::Rectangle<int> around =
        path.getBoundsTransformed(t).getSmallestIntegerContainer().expanded(1);
    if (fill_solid_in_place(c, path, t, around))
        return;
    c.saveState();
    if (c.clipToRectangle(around))
        c.fillPath(path, t);
    c.restoreState();
}

}  // namespace jg
