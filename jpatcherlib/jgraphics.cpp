// Fonts, text layouts, image surfaces and drawing contexts on the toolkit's
// software renderer: the part of the drawing layer that boxes need to measure
// and paint their text. A font is a reference count and a toolkit font; a
// layout keeps its positioned glyphs so measuring and drawing never lay the
// text out again. Nothing here needs a display.

#include "kiv/jgraphics.h"

#include "kiv/attribute_access.h"
#include "kiv/legacy.h"
#include "kiv/symbol.h"

#include "core/objects/callcast.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <memory>

// The count starts at 1 in jfont_create, goes up in jfont_reference and down in jfont_destroy, and
// the font is deleted when it reaches 0. It is a plain long, so nothing here guards it against two
// threads changing it at once.
struct _jfont {
    long refcount;
    juce::Font font;
};

// The glyphs carry their own positions and fonts once jtextlayout_set has run. The colour is read
// only when drawing, so it can change without a new layout.
struct _jtextlayout {
    juce::GlyphArrangement glyphs;
    t_jrgba color;
};

struct _jsurface {
    juce::Image image;
};

// The target is borrowed: destroying the context frees the toolkit context but leaves the surface
// to its owner.
struct _jgraphics {
    t_jsurface *target;
    std::unique_ptr<juce::Graphics> graphics;
};

namespace {

// The toolkit keeps typefaces and rendered glyphs in caches that its
// application object empties after the kernel shut down. A host without
// one (a test program, a plain process loading the kernel) has them
// emptied at the kernel's shutdown instead.
void *release_toolkit_caches(void *)
{
    if (!juce::JUCEApplicationBase::getInstance())
        juce::DeletedAtShutdown::deleteAll();
    return nullptr;
}

void watch_toolkit_caches()
{
    // A static local runs its initializer once, so the quit task is installed a single time
    // however many fonts are created.
    static const bool installed = [] {
        quittask_install(as_method(release_toolkit_caches), nullptr);
        return true;
    }();
    (void)installed;
}

// Any non-zero slant or weight counts as italic or bold; there are no degrees. A null or empty
// family falls back to Arial.
juce::Font make_font(const char *family, long slant, long weight, double size)
{
    int style = juce::Font::plain;
    if (weight)
        style |= juce::Font::bold;
    if (slant)
        style |= juce::Font::italic;
    // The 12.0f only fills the constructor's height argument; withPointHeight below replaces it
    // with the requested size.
    juce::Font font(juce::String::fromUTF8(family && *family ? family : "Arial"), 12.0f, style);
    // The size is a character height; the toolkit height is larger by the
    // typeface's own ratio.
    return font.withPointHeight((float)size);
}

// Lines are told apart by their baselines.
long count_lines(const juce::GlyphArrangement &glyphs)
{
    long lines = 0;
    // The start value lies far from any real baseline, so the first glyph always opens a line. An
    // empty arrangement gives 0 lines.
    float previous = -1e8f;
    for (const juce::PositionedGlyph &glyph : glyphs) {
        float baseline = glyph.getBaselineY();
        // Only neighbouring glyphs are compared, and exactly: baselines 10, 10, 24 count as 2
        // lines, while 10, 24, 10 would count as 3. This relies on glyphs being stored line by
        // line.
        if (baseline != previous) {
            ++lines;
            previous = baseline;
        }
    }
    return lines;
}

// A negative count means all glyphs from start to the end. Null output pointers are skipped, and
// with no glyphs the box stays empty, so width and height come out as 0.
void measure(const juce::GlyphArrangement &glyphs, long start, long count, bool whitespace,
             double *width, double *height, long *numlines)
{
    juce::Rectangle<float> box;
    if (glyphs.getNumGlyphs() > 0)
        box = glyphs.getBoundingBox((int)start, (int)count, whitespace);
    if (width)
        *width = box.getWidth();
    if (height)
        *height = box.getHeight();
    // The line count covers the whole arrangement, even when start and count pick out a part of it
    // for the box.
    if (numlines)
        *numlines = count_lines(glyphs);
}

}  // namespace

// ---- Fonts ----

KIV_EXPORT t_jfont *jfont_create(const char *family, long slant, long weight, double size)
{
    watch_toolkit_caches();
    // The caller receives the one initial reference and gives it back with jfont_destroy.
    return new (std::nothrow) _jfont{1, make_font(family, slant, weight, size)};
}

KIV_EXPORT t_jfont *jbox_createfont(object *box)
{
    if (!box)
        return nullptr;
    static symbol *const s_fontname = gensym("fontname");
    static symbol *const s_fontsize = gensym("fontsize");
    static symbol *const s_fontface = gensym("fontface");
    symbol *name = object_attr_getsym(box, s_fontname);
    double size = object_attr_getfloat(box, s_fontsize);
    long face = object_attr_getchar(box, s_fontface);
    // The face number packs two flags: 0 is plain, 1 bold, 2 italic, 3 both. Face 3 therefore
    // passes slant 1 and weight 1. A size of 0 or less, as when the box has no usable size,
    // becomes 12.
    return jfont_create(name ? name->name : nullptr, face == 2 || face == 3, face == 1 || face == 3,
                        size > 0 ? size : 12.0);
}

KIV_EXPORT t_jfont *jfont_reference(t_jfont *f)
{
    if (f)
        ++f->refcount;
    return f;
}

KIV_EXPORT void jfont_destroy(t_jfont *f)
{
    if (f && --f->refcount <= 0)
        delete f;
}

KIV_EXPORT long jfont_isequalto(t_jfont *a, t_jfont *b)
{
    // A null font equals nothing, so two nulls also answer 0.
    return a && b && a->font == b->font ? 1 : 0;
}

KIV_EXPORT void jfont_set_underline(t_jfont *f, long underline)
{
    // The change shows to every holder of a reference to this font. Layouts set earlier keep the
    // look they had, because their glyphs hold their own font value.
    if (f)
        f->font.setUnderline(underline != 0);
}

KIV_EXPORT long jfont_get_underline(t_jfont *f) { return f && f->font.isUnderlined() ? 1 : 0; }

KIV_EXPORT double jfont_get_font_size(t_jfont *f)
{
    // This is the point height, the same unit jfont_create takes, and not the toolkit height that
    // jfont_get_em_dimensions reports.
    return f ? (double)f->font.getHeightInPoints() : 0.0;
}

KIV_EXPORT void jfont_get_em_dimensions(t_jfont *f, double *width, double *height)
{
    // Both outputs are left untouched when there is no font or no typeface, so callers should set
    // them beforehand.
    if (!f || !f->font.getTypefacePtr())
        return;
    if (height)
        *height = f->font.getHeight();
    if (width)
        *width = f->font.getStringWidthFloat("M");
}

KIV_EXPORT void jfont_text_measuretext_wrapped(t_jfont *f, const char *text, double wrapwidth,
                                               long includewhitespace, double *width,
                                               double *height, long *numlines)
{
    t_jtextlayout *tl = jtextlayout_create();
    if (!tl)
        return;
    // Measuring takes the same path as drawing, so both break lines alike. The height of 100 only
    // has to be non-zero, since wrapped text placed from the top never uses it. A wrapwidth of 0
    // leaves the layout empty and everything measures 0.
    jtextlayout_set(tl, text, f, 0, 0, wrapwidth, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    jtextlayout_measuretext(tl, 0, -1, includewhitespace, width, height, numlines);
    jtextlayout_destroy(tl);
}

// ---- Text layouts ----

KIV_EXPORT t_jtextlayout *jtextlayout_create(void)
{
    return new (std::nothrow) _jtextlayout{{}, {0, 0, 0, 1}};
}

KIV_EXPORT t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *, t_jrgba *)
{
    return jtextlayout_create();
}

KIV_EXPORT void jtextlayout_destroy(t_jtextlayout *tl) { delete tl; }

KIV_EXPORT void jtextlayout_set(t_jtextlayout *tl, const char *text, t_jfont *font, double x,
                                double y, double width, double height, long justification,
                                long flags)
{
    if (!tl)
        return;
    // The old glyphs go first, so a null font or text, or a zero width or height, leaves an empty
    // layout and not the previous text.
    tl->glyphs.clear();
    if (!font || !text || width == 0 || height == 0)
        return;
    // The low two bits are read as a number: 2 or 3 ends a cut line with an ellipsis, 0 or 1 does
    // not. It matters only for unwrapped text.
    const bool ellipsis = (flags & 3) > 1;
    const bool wrap = (flags & JGRAPHICS_TEXTLAYOUT_NOWRAP) == 0;
    const bool top = (justification & (16 | 32 | 64)) == 0;
    // Text placed from the top gets its real baseline here, on a whole pixel: y 10 with an ascent
    // of 11.4 gives 21. Otherwise the baseline starts at 0 and justifyGlyphs moves the text into
    // the rectangle at the end.
    const float baseline = top ? std::round((float)y + font->font.getAscent()) : 0.0f;
    const float rx = std::round((float)x), ry = std::round((float)y);
    const juce::String s = juce::String::fromUTF8(text);
    juce::Justification j((int)justification);
    if (wrap)
        tl->glyphs.addJustifiedText(font->font, s, rx, baseline, (float)width, j);
    else
        tl->glyphs.addCurtailedLineOfText(font->font, s, rx, baseline, (float)width, ellipsis);
    // Wrapped text from the top was already aligned by addJustifiedText, and a single line with
    // justification 0 or 1 already starts at the left edge. Other cases, such as a right-aligned
    // single line with justification 2, still need the shift below.
    if ((wrap && top) || (!wrap && justification < 2 && top))
        return;
    tl->glyphs.justifyGlyphs(0, tl->glyphs.getNumGlyphs(), rx, ry, (float)width, (float)height, j);
}

KIV_EXPORT void jtextlayout_settextcolor(t_jtextlayout *tl, t_jrgba *color)
{
    if (tl && color)
        tl->color = *color;
}

KIV_EXPORT void jtextlayout_measuretext(t_jtextlayout *tl, long startindex, long numchars,
                                        long includewhitespace, double *width, double *height,
                                        long *numlines)
{
    if (!tl) {
        // A null layout measures like an empty one, so the outputs are set to 0 and not left
        // unset.
        measure({}, 0, -1, false, width, height, numlines);
        return;
    }
    measure(tl->glyphs, startindex, numchars, includewhitespace != 0, width, height, numlines);
}

KIV_EXPORT long jtextlayout_getnumchars(t_jtextlayout *tl)
{
    // This counts glyphs laid out, not characters in the source text. The start and count given to
    // jtextlayout_measuretext index the same glyphs.
    return tl ? tl->glyphs.getNumGlyphs() : 0;
}

KIV_EXPORT void jtextlayout_draw(t_jtextlayout *tl, t_jgraphics *g)
{
    if (!tl || !g || !g->graphics)
        return;
    juce::Graphics &out = *g->graphics;
    // The saved state is restored on return, so the text colour does not leak into what the caller
    // draws next.
    juce::Graphics::ScopedSaveState saved(out);
    out.setColour(juce::Colour::fromFloatRGBA((float)tl->color.red, (float)tl->color.green,
                                              (float)tl->color.blue, (float)tl->color.alpha));
    tl->glyphs.draw(out);
}

// ---- Surfaces and contexts ----

KIV_EXPORT t_jsurface *jgraphics_image_surface_create(long format, long width, long height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Format 0 has an alpha channel and any other value has none. The final true below clears the
    // pixels, so a new surface does not start with leftover memory.
    auto pixels = format == 0 ? juce::Image::ARGB : juce::Image::RGB;
    return new (std::nothrow) _jsurface{juce::Image(pixels, (int)width, (int)height, true)};
}

KIV_EXPORT void jgraphics_surface_destroy(t_jsurface *s) { delete s; }

KIV_EXPORT void jgraphics_image_surface_get_pixel(t_jsurface *s, long x, long y, t_jrgba *color)
{
    if (!s || !color)
        return;
    // Coordinates outside the image give transparent black, with all four components 0.
    juce::Colour c = s->image.getPixelAt((int)x, (int)y);
    *color = {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

KIV_EXPORT t_jgraphics *jgraphics_create(t_jsurface *target)
{
    if (!target)
        return nullptr;
    auto *g = new (std::nothrow) _jgraphics{target, nullptr};
    // Images share their pixel data when copied, so what is drawn through this context appears in
    // the surface itself.
    if (g)
        g->graphics = std::make_unique<juce::Graphics>(target->image);
    return g;
}

KIV_EXPORT void jgraphics_destroy(t_jgraphics *g) { delete g; }
