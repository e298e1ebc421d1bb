// Fonts and text: character-height sizes, the font of a context, text that
// measures as it draws, layouts with wrapping, cuts, ellipses and block
// justification, per-glyph queries, the font list and the old font numbers.

#include "jpatcherlib/jgraphics_support.h"

#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using kivtest::Canvas;

namespace {

// Ties a font handle to a scope: the destructor destroys it even when a failed ASSERT leaves the
// test early, so only layouts and paths need freeing by hand below.
struct Font {
    t_jfont *f;
    explicit Font(double size, const char *family = "Arial") : f(jfont_create(family, 0, 0, size))
    {}
    ~Font() { jfont_destroy(f); }
};

// Columns that hold any ink, left-most and right-most.
std::pair<int, int> ink_columns(const Canvas &c, int w, int h)
{
    // These start values make an inkless canvas return {w, -1}, a left edge beyond the right one,
    // so a drawing that left nothing fails the callers' position checks.
    int lo = w, hi = -1;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (c.at(x, y).a > 40) {
                // Only alpha above 40 of 255 counts as ink, which leaves out the faintest
                // antialiased edges; callers therefore compare columns with a tolerance of 3
                // pixels.
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

TEST(JgraphicsFont, SizesAreCharacterHeightsAndSettersFollowTheirRules)
{
    Font font(12);
    EXPECT_NEAR(jfont_get_font_size(font.f), 12, 1e-4);
    jfont_set_font_size(font.f, 20);
    EXPECT_NEAR(jfont_get_font_size(font.f), 20, 1e-4);
    EXPECT_GE(jfont_get_heighttocharheightratio(font.f), 1.0);
    t_jgraphics_font_extents e;
    jfont_extents(font.f, &e);
    EXPECT_NEAR(e.ascent + e.descent, e.height, 0.01);
    // The size is the character height, and the ratio scales it to the full line height: with a
    // ratio of 1.15, size 20 would give ascent plus descent of 23.
    EXPECT_NEAR(e.height, 20 * jfont_get_heighttocharheightratio(font.f), 0.01);

    jfont_set_weight(font.f, 2);  // only 1 means bold
    EXPECT_EQ(jfont_get_weight(font.f), 0);
    jfont_set_weight(font.f, 1);
    jfont_set_slant(font.f, 1);
    EXPECT_EQ(jfont_get_weight(font.f), 1);
    EXPECT_EQ(jfont_get_slant(font.f), 1);
    EXPECT_STREQ(jfont_get_family(font.f)->name, "Liberation Sans");  // the alias of "Arial"
    EXPECT_STREQ(jfont_get_family(nullptr)->name, "");
    EXPECT_EQ(jfont_get_font_size(nullptr), 0);

    // Equality goes by content, not by handle: this font is created at 20, while the first was
    // created at 12 and brought to the same size, weight and slant through the setters.
    Font other(20);
    jfont_set_weight(other.f, 1);
    jfont_set_slant(other.f, 1);
    EXPECT_EQ(jfont_isequalto(font.f, other.f), 1);
    EXPECT_EQ(jfont_isequalto(font.f, nullptr), 0);
}

TEST(JgraphicsFont, ContextFontKeepsItsSizeAcrossFaceChanges)
{
    Canvas c(10, 10);
    // The size is set before the face on purpose: if selecting a face reset the size, the height
    // below would no longer match a reference font created at 30.
    jgraphics_set_font_size(c.g, 30);
    jgraphics_select_font_face(c.g, "Times New Roman", 0, 1);
    t_jgraphics_font_extents e;
    jgraphics_font_extents(c.g, &e);
    Font ref(30, "Times New Roman");
    t_jgraphics_font_extents r;
    jfont_extents(ref.f, &r);
    EXPECT_NEAR(e.height, r.height, 0.01);
}

TEST(JgraphicsText, ShowTextAdvancesAndDrawsWhereItMeasures)
{
    Canvas c(300, 40);
    jgraphics_select_font_face(c.g, "Arial", 0, 0);
    jgraphics_set_font_size(c.g, 20);
    double w = 0, h = 0;
    jgraphics_text_measure(c.g, "HHHH", &w, &h);
    EXPECT_GT(w, 40);
    jgraphics_move_to(c.g, 10, 30);
    jgraphics_show_text(c.g, "HHHH");
    double x, y;
    jgraphics_get_current_point(c.g, &x, &y);
    // Drawing moves the current point by the measured width along the baseline, so x becomes 10 +
    // w and y stays exactly 30.
    EXPECT_NEAR(x, 10 + w, 0.5);
    EXPECT_EQ(y, 30);
    auto [lo, hi] = ink_columns(c, 300, 40);
    EXPECT_NEAR(lo, 10, 3);
    EXPECT_NEAR(hi, 10 + w, 3);
    jgraphics_show_text(c.g, "HHHH");  // the second text follows the first
    auto [lo2, hi2] = ink_columns(c, 300, 40);
    EXPECT_EQ(lo2, lo);
    EXPECT_NEAR(hi2, 10 + 2 * w, 3);
}

TEST(JgraphicsLayout, WrapsCutsAndJustifies)
{
    Font font(12);
    t_jtextlayout *tl = jtextlayout_create();
    // A layout width of 0 leaves room for nothing, so no characters are laid out although the text
    // is not empty.
    jtextlayout_set(tl, "some text", font.f, 0, 0, 0, 50, 1, 0);
    EXPECT_EQ(jtextlayout_getnumchars(tl), 0);

    double whole = 0, w = 0, h = 0, h1 = 0;
    long lines = 0;
    jfont_text_measure(font.f, "first words second words", &whole, &h1);
    // Three quarters of the one-line width is too narrow for the whole text but wide enough for
    // either half: if the whole measures 120, the limit is 90 and each half takes about 60, giving
    // two lines.
    jtextlayout_set(tl, "first words second words", font.f, 0, 0, whole * 0.75, 100, 1, 0);
    jtextlayout_measuretext(tl, 0, -1, 0, &w, &h, &lines);
    EXPECT_EQ(lines, 2);
    EXPECT_LE(w, whole * 0.75);
    EXPECT_GT(h, h1 * 1.5);

    const char *longtext = "a rather long line of text that will not fit";
    // The last argument changes from 0, which wrapped above, to 3, which cuts the line and ends it
    // in an ellipsis; the 1 used further down cuts without one. The ellipsis may arrive as dots or
    // as the single character 0x2026, so both are accepted.
    jtextlayout_set(tl, longtext, font.f, 0, 0, 50, 20, 1, 3);
    long n = jtextlayout_getnumchars(tl), last = 0;
    ASSERT_GT(n, 0);
    EXPECT_LT(n, (long)std::strlen(longtext));
    jtextlayout_getchar(tl, n - 1, &last);
    EXPECT_TRUE(last == '.' || last == 0x2026) << last;
    jtextlayout_set(tl, longtext, font.f, 0, 0, 50, 20, 1, 1);
    jtextlayout_getchar(tl, jtextlayout_getnumchars(tl) - 1, &last);
    EXPECT_NE(last, '.');
    EXPECT_NE(last, 0x2026);
    EXPECT_EQ(jtextlayout_getchar(tl, 10000, &last), -1);
    EXPECT_EQ(jtextlayout_getchar(nullptr, 0, &last), -1);

    // Centred without wrapping: equal margins left and right.
    jtextlayout_set(tl, "mid", font.f, 0, 0, 200, 20, JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED, 1);
    t_rect first, endbox;
    ASSERT_EQ(jtextlayout_getcharbox(tl, 0, &first), 0);
    ASSERT_EQ(jtextlayout_getcharbox(tl, 2, &endbox), 0);
    // Character 2 is the last of "mid", so the right margin is 200 minus the end of its box. With
    // text 20 wide, the first box would start at 90 and the last end at 110, leaving 90 on both
    // sides.
    EXPECT_NEAR(first.x, 200 - (endbox.x + endbox.width), 1.5);
    EXPECT_GT(first.height, 0);
    jtextlayout_destroy(tl);
}

TEST(JgraphicsLayout, DrawsInItsColourWhereItMeasures)
{
    Font font(16);
    t_jtextlayout *tl = jtextlayout_create();
    jtextlayout_set(tl, "HHH", font.f, 20, 5, 200, 30, 1, 1);
    t_jrgba red = {1, 0, 0, 1};
    // The colour is given after the text is set and before drawing; the pixel count below checks
    // that the draw uses it.
    jtextlayout_settextcolor(tl, &red);
    Canvas c(240, 40);
    jtextlayout_draw(tl, c.g);
    double w = 0;
    jtextlayout_measuretext(tl, 0, -1, 1, &w, nullptr, nullptr);
    auto [lo, hi] = ink_columns(c, 240, 40);
    EXPECT_NEAR(lo, 20, 3);
    EXPECT_NEAR(hi, 20 + w, 3);
    int reds = 0;
    for (int x = 0; x < 240; ++x)
        for (int y = 0; y < 40; ++y) {
            kivtest::Px p = c.at(x, y);
            // Only fully opaque, pure red pixels count. Antialiased edges have lower alpha, so the
            // test asks for more than 20 such pixels, not for all the ink to match.
            reds += p.a == 255 && p.r == 255 && p.g == 0;
        }
    EXPECT_GT(reds, 20);
    t_jpath *outline = jtextlayout_createpath(tl);
    EXPECT_GT(jgraphics_path_getlength(outline), 0);
    jgraphics_path_destroy(outline);
    jtextlayout_destroy(tl);
}

TEST(JgraphicsLayout, BrokenUtf8IsReplacedNotOverread)
{
    Font font(12);
    t_jtextlayout *tl = jtextlayout_create();
    // Several of these end in the middle of a multi-byte sequence, where a reader trusting the
    // length promised by the lead byte would step over the terminating zero. Each must still yield
    // characters and a width above 0.
    const char *broken[] = {"ab\xff\xfe", "cut \xe2\x82", "\xc0\x80", "\xf4\x90\x80\x80z", "\xe2"};
    for (const char *text : broken) {
        jtextlayout_set(tl, text, font.f, 0, 0, 200, 20, 1, 1);
        EXPECT_GT(jtextlayout_getnumchars(tl), 0) << text;
        double w = 0;
        jfont_text_measure(font.f, text, &w, nullptr);
        EXPECT_GT(w, 0);
    }
    jtextlayout_destroy(tl);
    // The same kind of cut sequence inside SVG text. Whether it parses is left open: the call only
    // has to return, and jsvg_destroy accepts a null result.
    t_jsvg *svg = jsvg_create_from_xmlstring(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>\xf0\x9f</text></svg>");
    jsvg_destroy(svg);
}

TEST(JgraphicsFontList, StyleVariantsOfListedFamiliesAreDropped)
{
    long count = 0;
    symbol **list = nullptr;
    ASSERT_EQ(jfont_getfontlist(&count, &list), 0);
    ASSERT_GT(count, 0);
    // Records that the plain family was seen; without it the check for the missing bold variant
    // would also pass on a list lacking the family altogether.
    bool liberation = false;
    for (long i = 0; i < count; ++i) {
        const std::string name = list[i]->name;
        liberation = liberation || name == "Liberation Sans";
        EXPECT_NE(name, "Liberation Sans Bold");
    }
    EXPECT_TRUE(liberation);
    // The caller owns the array and frees it with sysmem_freeptr; the symbols it points to are not
    // freed.
    sysmem_freeptr(list);
}

}  // namespace
