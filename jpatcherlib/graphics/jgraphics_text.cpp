// Fonts and text: font handles (size is a character height), the font of a
// context and one-line text at its current point, text layouts that keep
// their positioned glyphs so measuring, hit testing and drawing never lay the
// text out again, the installed-font list and the default font names.
// Family names that Debian lacks resolve through one alias table. Fonts and
// layouts carry no lock; the toolkit's typeface cache is shared.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "kiv/commonsyms.h"

#include "kiv/attribute_access.h"
#include "kiv/fontinfo.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstring>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>
#include <string>

void jg_watch_toolkit_caches();

struct _jtextlayout {
    juce::GlyphArrangement glyphs;
    t_jrgba color;
};

namespace {

// Multiplied in by with_char_height and divided out again by char_height_of, so a size reads back
// in the unit it was set in whatever the scale.
double g_fontscale = 1.0;

// Faces that documents name and Debian does not ship, and what stands in.
struct FontAlias {
    const char *name;
    const char *installed;
};
constexpr FontAlias kFontAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Helvetica Neue", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Monaco", "Liberation Mono"},
    {"Lucida Grande", "Lato"},
    {"Geneva", "Lato"},
};

// The list is read once, on the first call, and kept for the life of the process. A font installed
// while the program runs is not seen, and resolve_family goes on replacing its name.
const juce::StringArray &installed_families()
{
    static const juce::StringArray families = [] {
        juce::StringArray names = juce::Font::findAllTypefaceNames();
        return names;
    }();
    return families;
}

// Turns a requested family into the one to ask the toolkit for. Null or empty counts as "Arial"
// and so becomes Liberation Sans. The alias table is searched before the installed list, so an
// aliased name is replaced even on a machine that has the real face.
juce::String resolve_family(const char *family)
{
    juce::String name = jg::utf8(family && *family ? family : "Arial");
    for (const FontAlias &alias : kFontAliases)
        if (name.equalsIgnoreCase(alias.name))
            return alias.installed;
    const juce::StringArray &families = installed_families();
    // Names that start with "<" are the toolkit's placeholders, such as "<Sans-Serif>", which it
    // resolves itself and which never appear among the installed families. An empty list gives
    // nothing to judge by, so the name then goes through unchanged.
    if (families.isEmpty() || families.contains(name, true) || name.startsWith("<"))
        return name;
    return "Lato";
}

// Toolkit height per unit of size. A size is the em, so the ratio is the
// face's (ascent + descent) / em from its file; the toolkit's own factor
// (points per unit of height, which it takes to be the ascent) stands in
// only for a face whose file is unknown.
float ratio_of(const juce::Font &font)
{
    // A font without a typeface gets the neutral ratio 1, so the callers can multiply and divide
    // by the result without testing it. Each branch below returns a value above zero for the same
    // reason.
    const juce::Typeface::Ptr face = font.getTypefacePtr();
    if (!face)
        return 1.0f;
    if (const float em = jg::em_height_ratio(face->getName(), face->getStyle()); em > 0)
        return em;
    // The factor is the inverse of the wanted ratio: 0.8 points per unit of height gives 1 / 0.8 =
    // 1.25.
    const float f = face->getHeightToPointsFactor();
    return f > 0 ? 1.0f / f : 1.0f;
}

// A size from a document is held to the drawable range before it becomes
// the toolkit's float height.
juce::Font with_char_height(juce::Font font, double size)
{
    // The ratio belongs to the face, so the font passed in must already have its final family and
    // style. With a ratio of 1.15 and a scale of 1, size 12 becomes a toolkit height of 13.8.
    return font.withHeight((float)(drawbounds_fontsize(size) * g_fontscale) * ratio_of(font));
}

// Inverse of with_char_height for the same face: height 13.8 with ratio 1.15 and scale 1 reads
// back as 12. A size that was outside the drawable range reads back as the held value, not as the
// one asked for.
double char_height_of(const juce::Font &font)
{
    return font.getHeight() / ratio_of(font) / g_fontscale;
}

// Any non-zero slant or weight switches the style on. The 12 in the constructor is a placeholder
// height, since with_char_height sets the real one once family and style have settled the ratio.
juce::Font make_font(const char *family, long slant, long weight, double size)
{
    int style = juce::Font::plain;
    if (weight)
        style |= juce::Font::bold;
    if (slant)
        style |= juce::Font::italic;
    return with_char_height(juce::Font(resolve_family(family), 12.0f, style), size);
}

// Lines are told apart by their baselines.
long count_lines(const juce::GlyphArrangement &glyphs)
{
    long lines = 0;
    // A start value far from any real baseline makes the first glyph open line one. Comparing
    // floats exactly works because the glyphs of one line are placed on the same baseline value.
    float previous = -1e8f;
    for (const juce::PositionedGlyph &glyph : glyphs) {
        if (glyph.getBaselineY() != previous) {
            ++lines;
            previous = glyph.getBaselineY();
        }
    }
    return lines;
}

// Measures count glyphs from start; a negative count means up to the end. An empty layout or a
// start outside it gives a zero width and height. The line count ignores the range and covers the
// whole layout. Each output pointer may be null.
void measure(const juce::GlyphArrangement &glyphs, long start, long count, bool whitespace,
             double *width, double *height, long *numlines)
{
    juce::Rectangle<float> box;
    const long n = glyphs.getNumGlyphs();
    // Comparing count with n - start, not start + count with n, cannot overflow for a huge count.
    // With 10 glyphs, start 7 and count 5, 5 exceeds the 3 that remain, so -1 asks the toolkit for
    // everything to the end.
    if (n > 0 && start >= 0 && start < n)
        box = glyphs.getBoundingBox((int)start, count < 0 || count > n - start ? -1 : (int)count,
                                    whitespace);
    if (width)
        *width = box.getWidth();
    if (height)
        *height = box.getHeight();
    if (numlines)
        *numlines = count_lines(glyphs);
}

symbol *face_symbol() { return _sym_fontface; }

}  // namespace

juce::Font jfont_get_juce_font(t_jfont *f) { return f ? f->font : juce::Font(); }

// ---- Font handles ----

KIV_EXPORT t_jfont *jfont_create(const char *family, long slant, long weight, double size)
{
    jg_watch_toolkit_caches();
    auto *f = new (std::nothrow) _jfont;
    if (f)
        f->font = make_font(family, slant, weight, size);
    return f;
}

// The number is looked up in the font table; a number with no name, or an empty one, falls back to
// "Courier", which the alias table turns into Liberation Mono. The result is upright and of normal
// weight.
KIV_EXPORT t_jfont *jfont_create_from_kivfont(short number, short size)
{
    symbol *name = fontinfo_getname(number);
    const char *family = name && name->name && *name->name ? name->name : "Courier";
    return jfont_create(family, 0, 0, size);
}

// Splits the single face attribute in two: 0 is plain, 1 bold, 2 italic and 3 both, so face 3
// gives weight 1 and slant 1. A null box reads as plain. Either output may be null, which the two
// getters below rely on.
KIV_EXPORT void jbox_fontface_to_weight_slant(object *box, long *weight, long *slant)
{
    const long face = box ? object_attr_getchar(box, face_symbol()) : 0;
    if (weight)
        *weight = face == 1 || face == 3;
    if (slant)
        *slant = face == 2 || face == 3;
}

KIV_EXPORT long jbox_get_font_weight(object *box)
{
    long weight = 0;
    jbox_fontface_to_weight_slant(box, &weight, nullptr);
    return weight;
}

KIV_EXPORT long jbox_get_font_slant(object *box)
{
    long slant = 0;
    jbox_fontface_to_weight_slant(box, nullptr, &slant);
    return slant;
}

// Builds a new handle from the box's font attributes, which the caller must release with
// jfont_destroy. A missing name goes on as null and ends as the default family; a size of zero or
// less becomes 12.
KIV_EXPORT t_jfont *jbox_createfont(object *box)
{
    if (!box)
        return nullptr;
    symbol *name = object_attr_getsym(box, _sym_fontname);
    double size = object_attr_getfloat(box, _sym_fontsize);
    long weight, slant;
    jbox_fontface_to_weight_slant(box, &weight, &slant);
    return jfont_create(name ? name->name : nullptr, slant, weight, size > 0 ? size : 12.0);
}

KIV_EXPORT t_jfont *jfont_reference(t_jfont *f)
{
    if (f)
        ++f->refcount;
    return f;
}

// Gives up one reference; the handle is deleted when the count falls to zero or below, so it must
// not be used after the holder's own call. Null is ignored.
KIV_EXPORT void jfont_destroy(t_jfont *f)
{
    if (f && --f->refcount <= 0)
        delete f;
}

// Compares the fonts held, not the handles, so two separately created handles can be equal. Null
// equals nothing, not even another null.
KIV_EXPORT long jfont_isequalto(t_jfont *a, t_jfont *b)
{
    return a && b && a->font == b->font ? 1 : 0;
}

KIV_EXPORT void jfont_set_family(t_jfont *f, symbol *family)
{
    if (f && family)
        f->font.setTypefaceName(resolve_family(family->name));
}

// Gives the family after substitution: a font created as "Helvetica" answers "Liberation Sans". A
// null handle answers the empty symbol.
KIV_EXPORT symbol *jfont_get_family(t_jfont *f)
{
    return gensym(f ? f->font.getTypefaceName().toRawUTF8() : "");
}

// Only the value 1 turns italic on and any other value turns it off, whereas jfont_create takes
// any non-zero slant as italic. The weight setter below follows the same rule.
KIV_EXPORT void jfont_set_slant(t_jfont *f, long slant)
{
    if (f)
        f->font.setItalic(slant == 1);
}

KIV_EXPORT long jfont_get_slant(t_jfont *f) { return f && f->font.isItalic() ? 1 : 0; }

KIV_EXPORT void jfont_set_weight(t_jfont *f, long weight)
{
    if (f)
        f->font.setBold(weight == 1);
}

KIV_EXPORT long jfont_get_weight(t_jfont *f) { return f && f->font.isBold() ? 1 : 0; }

KIV_EXPORT void jfont_set_font_size(t_jfont *f, double size)
{
    if (f)
        f->font = with_char_height(f->font, size);
}

KIV_EXPORT double jfont_get_font_size(t_jfont *f) { return f ? char_height_of(f->font) : 0.0; }

KIV_EXPORT void jfont_set_underline(t_jfont *f, long underline)
{
    if (f)
        f->font.setUnderline(underline != 0);
}

KIV_EXPORT long jfont_get_underline(t_jfont *f) { return f && f->font.isUnderlined() ? 1 : 0; }

// Ascent, descent and height are in toolkit units, which include the face's ratio, so the height
// is generally not the size given to jfont_create. The last two fields are filled with zero.
KIV_EXPORT void jfont_extents(t_jfont *f, t_jgraphics_font_extents *e)
{
    if (!f || !e)
        return;
    *e = {f->font.getAscent(), f->font.getDescent(), f->font.getHeight(), 0, 0};
}

// When the handle or its typeface is missing, both outputs are left as they were, so a caller
// should give them a value beforehand.
KIV_EXPORT void jfont_get_em_dimensions(t_jfont *f, double *width, double *height)
{
    if (!f || !f->font.getTypefacePtr())
        return;
    if (height)
        *height = f->font.getHeight();
    if (width)
        *width = f->font.getStringWidthFloat("M");
}

KIV_EXPORT double jfont_get_heighttocharheightratio(t_jfont *f)
{
    return f && f->font.getTypefacePtr() ? ratio_of(f->font) : 1.0;
}

// Measures the text as a single line: the height is the font's own and does not depend on the
// text. A null text leaves the width untouched but still sets the height.
KIV_EXPORT void jfont_text_measure(t_jfont *f, const char *text, double *width, double *height)
{
    if (!f)
        return;
    if (height)
        *height = f->font.getHeight();
    if (width && text)
        *width = f->font.getStringWidthFloat(jg::utf8(text));
}

// Lays the text out in a temporary layout and measures that, so the answer agrees with what a
// drawn layout of this width takes up. A null font, null text or zero wrap width leaves the layout
// empty, and the results are then zero.
KIV_EXPORT void jfont_text_measuretext_wrapped(t_jfont *f, const char *text, double wrapwidth,
                                               long includewhitespace, double *width,
                                               double *height, long *numlines)
{
    t_jtextlayout *tl = jtextlayout_create();
    if (!tl)
        return;
    // Flags of 0 mean wrapping is on. The height of 100 is no limit on the text: it has to be
    // non-zero, because jtextlayout_set places nothing in a box of zero height.
    jtextlayout_set(tl, text, f, 0, 0, wrapwidth, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    jtextlayout_measuretext(tl, 0, -1, includewhitespace, width, height, numlines);
    jtextlayout_destroy(tl);
}

// Families as installed, with the style variants whose base family is also
// listed taken out.
KIV_EXPORT long jfont_getfontlist(long *count, symbol ***list)
{
    if (!count || !list)
        return 0;
    juce::StringArray names;
    // Works on a copy, since the installed list is shared with resolve_family and must keep its
    // style variants.
    for (const juce::String &n : installed_families())
        if (n.isNotEmpty())
            names.add(n);
    static const char *const suffixes[] = {" bold",       " italic",  " bold italic",
                                           " bolditalic", " oblique", " bold oblique",
                                           " boldoblique"};
    // Walks from the end so that removing an entry shifts only those already examined. After a
    // removal the inner loop must stop, because names[i] is then another entry or past the end.
    for (int i = names.size() - 1; i >= 0; --i) {
        for (const char *suffix : suffixes) {
            if (!names[i].endsWithIgnoreCase(suffix))
                continue;
            juce::String base = names[i].dropLastCharacters((int)std::strlen(suffix)).trimEnd();
            // A variant goes only if its base is listed too: "Foo Bold" is dropped when "Foo" or
            // "Foo Plain" is present, and kept when it stands alone, so the family does not vanish
            // from the list.
            if (names.contains(base, false) || names.contains(base + " plain", true)) {
                names.remove(i);
                break;
            }
        }
    }
    // At least one slot is requested, so an empty list still yields a real block. The block passes
    // to the caller through *list; nothing here keeps or frees it. If allocation fails, neither
    // output is written.
    auto **out = (symbol **)sysmem_newptr((long)std::max(1, names.size()) * (long)sizeof(symbol *));
    if (!out)
        return 0;
    for (int i = 0; i < names.size(); ++i)
        out[i] = gensym(names[i].toRawUTF8());
    *count = names.size();
    *list = out;
    return 0;
}

// Worked out once and held in a static string, so the returned pointer stays valid for the life of
// the process and must not be freed.
KIV_EXPORT const char *jfont_get_default_fixedwidth_name(void)
{
    static const std::string name = [] {
        juce::Font mono(juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain);
        juce::String face =
            mono.getTypefacePtr() ? mono.getTypefacePtr()->getName() : juce::String();
        return std::string(face.isNotEmpty() ? face.toRawUTF8() : "Liberation Mono");
    }();
    return name.c_str();
}

// Compares four of a narrow letter with four of a wide one; equal widths mean a fixed pitch. The
// name is resolved first, so a family that is not installed is judged by the face that stands in
// for it.
KIV_EXPORT long jfont_isfixedwidth(const char *name)
{
    juce::Font f(resolve_family(name), 12.0f, juce::Font::plain);
    return f.getStringWidthFloat("iiii") == f.getStringWidthFloat("MMMM") ? 1 : 0;
}

// ---- Fonts of a context ----

KIV_EXPORT void jgraphics_select_font_face(t_jgraphics *g, const char *family, long slant,
                                           long weight)
{
    // The old size is read back as a character height, not copied as a toolkit height, so it
    // survives a change of face. Going from ratio 1.15 to 1.2 at size 12, the height moves from
    // 13.8 to 14.4.
    g->state->font = make_font(family, slant, weight, char_height_of(g->state->font));
}

// Copies the font into the context's state, so later changes to the handle do not reach the
// context and the handle may be destroyed at once. Null leaves the current font in place.
KIV_EXPORT void jgraphics_select_jfont(t_jgraphics *g, t_jfont *f)
{
    if (f)
        g->state->font = f->font;
}

KIV_EXPORT void jgraphics_set_font_size(t_jgraphics *g, double size)
{
    g->state->font = with_char_height(g->state->font, size);
}

KIV_EXPORT void jgraphics_set_underline(t_jgraphics *g, long underline)
{
    g->state->font.setUnderline(underline != 0);
}

KIV_EXPORT void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *e)
{
    // A handle on the stack lets the context share the code for font handles. It must not be kept
    // or passed to jfont_destroy, which could try to delete it; the two measuring functions below
    // do the same.
    _jfont f;
    f.font = g->state->font;
    jfont_extents(&f, e);
}

KIV_EXPORT void jgraphics_text_measure(t_jgraphics *g, const char *text, double *width,
                                       double *height)
{
    _jfont f;
    f.font = g->state->font;
    jfont_text_measure(&f, text, width, height);
}

KIV_EXPORT void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *text,
                                                   double wrapwidth, long includewhitespace,
                                                   double *width, double *height, long *numlines)
{
    _jfont f;
    f.font = g->state->font;
    jfont_text_measuretext_wrapped(&f, text, wrapwidth, includewhitespace, width, height, numlines);
}

namespace {

// One line at the current point; moves the point past it.
juce::GlyphArrangement line_at_current_point(t_jgraphics *g, const char *text)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    juce::GlyphArrangement glyphs;
    // The y of the current point is the baseline, not the top of the text. The return value is the
    // line's advance, which moves the point right so that a following call continues the line.
    const float width = jg::add_line_of_text(glyphs, g->state->font, jg::utf8(text ? text : ""),
                                             (float)x, (float)y);
    jgraphics_move_to(g, x + width, y);
    return glyphs;
}

}  // namespace

// Draws one line with its baseline at the current point and moves the point past it. The point
// moves even when there is nothing to draw on, so later positions come out the same either way.
KIV_EXPORT void jgraphics_show_text(t_jgraphics *g, const char *text)
{
    const juce::Font &font = g->state->font;
    if (font.isUnderlined()) {
        juce::GlyphArrangement glyphs = line_at_current_point(g, text);
        juce::Graphics *out = jg::graphics_of(g);
        if (!out)
            return;
        jg::apply_source(g, 1.0f);
        jg::draw_glyphs(*out, glyphs, jg::full_transform(g));
        return;
    }
    // Most lines are drawn straight from their layout, without the glyphs a
    // text path or an underline needs made for them.
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    const juce::String line = jg::utf8(text ? text : "");
    std::vector<int> glyphs;
    std::vector<float> lefts;
    const float width = jg::line_glyphs(font, line, (float)x, (float)y, glyphs, lefts);
    jgraphics_move_to(g, x + width, y);
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    jg::apply_source(g, 1.0f);
    const juce::AffineTransform t = jg::full_transform(g);
    // The fast routine reports whether it drew the line. When it declines, the same line is laid
    // out again at the same x and y as positioned glyphs and drawn that way; the current point has
    // already moved and is not touched again.
    if (jg::draw_glyph_line(*out, font, glyphs, lefts, (float)y, t))
        return;
    juce::GlyphArrangement placed;
    jg::add_line_of_text(placed, font, line, (float)x, (float)y);
    jg::draw_glyphs(*out, placed, t);
}

// Adds the outlines of the text to the current path and draws nothing. They are laid out in user
// coordinates and go through the user transform as they are added, so changing the transform
// afterwards does not move them.
KIV_EXPORT void jgraphics_text_path(t_jgraphics *g, const char *text)
{
    juce::GlyphArrangement glyphs = line_at_current_point(g, text);
    juce::Path outlines;
    glyphs.createPath(outlines);
    g->path.addPath(outlines, g->state->user);
}

KIV_EXPORT double jgraphics_getfontscale(void) { return g_fontscale; }

KIV_EXPORT long jgraphics_system_canantialiastexttotransparentbg(void) { return 1; }

namespace {

// Guards g_default_name, which the getter fills on demand and the setter replaces. Callers receive
// a copy of the text, so no pointer into the string leaves the lock.
std::mutex g_default_name_lock;
std::string g_default_name;

}  // namespace

// Has two uses. With a null buffer it reads the name afresh from the toolkit's default sans font
// and stores it, ignoring size. With a buffer it copies the stored name out, working it out first
// if none is stored yet.
KIV_EXPORT void jgraphics_get_default_fontname(char *buffer, long size)
{
    std::lock_guard<std::mutex> hold(g_default_name_lock);
    if (!buffer) {
        juce::Font sans(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
        juce::String name =
            sans.getTypefacePtr() ? sans.getTypefacePtr()->getName() : juce::String("Lato");
        g_default_name = name.substring(0, 127).toStdString();
        return;
    }
    if (size <= 0)
        return;
    if (g_default_name.empty()) {
        juce::Font sans(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
        g_default_name =
            sans.getTypefacePtr() ? sans.getTypefacePtr()->getName().toStdString() : "Lato";
    }
    // The size counts the terminator: "Lato" fits whole in 5 bytes and is cut to "La" in 3.
    // strncpy writes no terminator when it cuts the name, so the last byte is set by hand.
    std::strncpy(buffer, g_default_name.c_str(), (size_t)size - 1);
    buffer[size - 1] = '\0';
}

KIV_EXPORT void jgraphics_set_default_fontname(const char *name)
{
    if (!name || !*name)
        return;
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName(
        resolve_family(name));
    std::lock_guard<std::mutex> hold(g_default_name_lock);
    g_default_name = resolve_family(name).toStdString();
}

// ---- Text layouts ----

KIV_EXPORT t_jtextlayout *jtextlayout_create(void)
{
    // A new layout has no glyphs and opaque black text. Null is returned when memory runs out, and
    // the other layout functions accept a null layout.
    return new (std::nothrow) _jtextlayout{{}, {0, 0, 0, 1}};
}

KIV_EXPORT t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *, t_jrgba *)
{
    return jtextlayout_create();
}

KIV_EXPORT void jtextlayout_destroy(t_jtextlayout *tl) { delete tl; }

// Replaces the layout's glyphs with the text placed in the given box; the colour is kept. The old
// glyphs are cleared before the arguments are checked, so a null font or text, or a box with no
// width or height, leaves an empty layout and not the previous text.
KIV_EXPORT void jtextlayout_set(t_jtextlayout *tl, const char *text, t_jfont *font, double x,
                                double y, double width, double height, long justification,
                                long flags)
{
    if (!tl)
        return;
    tl->glyphs.clear();
    if (!font || !text || width == 0 || height == 0)
        return;
    // The low two bits choose how an unwrapped line that is too long ends: 2 and 3 ask for an
    // ellipsis, 0 and 1 do not. Wrapped text ignores this.
    const bool ellipsis = (flags & 3) > 1;
    const bool wrap = (flags & JGRAPHICS_TEXTLAYOUT_NOWRAP) == 0;
    const bool top = (justification & (16 | 32 | 64)) == 0;
    // For text at the top, the first baseline lies one ascent below y, rounded to a whole unit: y
    // 10 and ascent 11.4 give 21. Otherwise 0 will do, because justifyGlyphs below moves the
    // finished block by its bounding box.
    const float baseline = top ? (float)jgraphics_round(y + font->font.getAscent()) : 0.0f;
    const float rx = (float)jgraphics_round(x), ry = (float)jgraphics_round(y);
    const juce::String s = jg::utf8(text);
    juce::Justification j((int)justification);
    if (wrap)
        tl->glyphs.addJustifiedText(font->font, s, rx, baseline, (float)width, j);
    else
        tl->glyphs.addCurtailedLineOfText(font->font, s, rx, baseline, (float)width, ellipsis);
    // Wrapped text at the top already has its horizontal justification from addJustifiedText, and
    // a plain left-hand line already starts at rx. The rest, such as centred single lines or text
    // at the bottom, still has to be moved within the box.
    if ((wrap && top) || (!wrap && justification < 2 && top))
        return;
    tl->glyphs.justifyGlyphs(0, tl->glyphs.getNumGlyphs(), rx, ry, (float)width, (float)height, j);
}

// Places a single unwrapped line with its baseline at y 0, so the body of the text lies at
// negative y. Replaces any earlier glyphs, and a null font or text leaves the layout empty.
KIV_EXPORT void jtextlayout_settext(t_jtextlayout *tl, const char *text, t_jfont *font)
{
    if (!tl)
        return;
    tl->glyphs.clear();
    if (font && text)
        tl->glyphs.addLineOfText(font->font, jg::utf8(text), 0, 0);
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
    static const juce::GlyphArrangement none;
    // A reference either way: a copy of a long text's glyphs costs as much
    // as measuring them.
    const juce::GlyphArrangement &glyphs = tl ? tl->glyphs : none;
    measure(glyphs, startindex, numchars, includewhitespace != 0, width, height, numlines);
}

// Counts placed glyphs, not bytes of the UTF-8 text, so a line cut to fit can count fewer than its
// string holds. The same index serves jtextlayout_getchar and jtextlayout_getcharbox.
KIV_EXPORT long jtextlayout_getnumchars(t_jtextlayout *tl)
{
    return tl ? tl->glyphs.getNumGlyphs() : 0;
}

KIV_EXPORT long jtextlayout_getchar(t_jtextlayout *tl, long index, long *c)
{
    if (!tl || !c)
        return -1;
    if (index < 0 || index >= tl->glyphs.getNumGlyphs())
        return -1;
    *c = (long)tl->glyphs.getGlyph((int)index).getCharacter();
    return 0;
}

// Returns 0 with the box, or -1 with rect untouched for a null argument or an index out of range.
// The box is in layout coordinates, before any transform of a context.
KIV_EXPORT long jtextlayout_getcharbox(t_jtextlayout *tl, long index, t_rect *rect)
{
    if (!tl || !rect)
        return -1;
    if (index < 0 || index >= tl->glyphs.getNumGlyphs())
        return -1;
    const juce::PositionedGlyph &glyph = tl->glyphs.getGlyph((int)index);
    // The glyph's own box spans ascent and descent of its font.
    const juce::Rectangle<float> box = glyph.getBounds();
    *rect = {glyph.getLeft(), box.getY(), glyph.getRight() - glyph.getLeft(), box.getHeight()};
    return 0;
}

KIV_EXPORT t_jpath *jtextlayout_createpath(t_jtextlayout *tl)
{
    juce::Path p;
    if (tl)
        tl->glyphs.createPath(p);
    return jgraphics_path_from_juce_path(p);
}

KIV_EXPORT void jtextlayout_draw(t_jtextlayout *tl, t_jgraphics *g)
{
    if (!tl || !g)
        return;
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    // Saved so that setting the text colour does not change the caller's source. The early returns
    // come before this line, which keeps save and restore paired.
    jgraphics_save(g);
    jgraphics_set_source_jrgba(g, &tl->color);
    out->setColour(g->state->colour);
    const juce::AffineTransform t = jg::full_transform(g);
    // Only the glyphs that meet the area being painted are drawn: a tall
    // box of text repainted where a cord crosses it draws a few glyphs, not
    // all of them.
    // A glyph's box spans its advance, ascent and descent; slanted and
    // accented glyphs reach past it, so each box counts a height wider.
    const juce::Rectangle<float> clip = out->getClipBounds().toFloat();
    // The transform carries the glyph's box from layout coordinates into those of the clip, so the
    // two can be compared.
    auto meets = [&](int i) {
        const juce::Rectangle<float> b = tl->glyphs.getGlyph(i).getBounds().transformedBy(t);
        return b.expanded(b.getHeight()).intersects(clip);
    };
    const int n = tl->glyphs.getNumGlyphs();
    int first = 0;
    // Trims only the two ends: glyphs between the first and last that meet the clip are drawn
    // untested. If glyphs 40 to 45 of 100 remain, first is 40, end is 46 and six are copied. If
    // none meets it, first and end are both n and nothing is drawn.
    while (first < n && !meets(first))
        ++first;
    int end = n;
    while (end > first && !meets(end - 1))
        --end;
    juce::GlyphArrangement shown;
    // Points at the layout's own glyphs unless something was trimmed, so a fully visible text is
    // drawn without a copy.
    const juce::GlyphArrangement *drawn = &tl->glyphs;
    if (first > 0 || end < n) {
        for (int i = first; i < end; ++i)
            shown.addGlyph(tl->glyphs.getGlyph(i));
        drawn = &shown;
    }
    jg::draw_glyphs(*out, *drawn, t);
    jgraphics_restore(g);
}
