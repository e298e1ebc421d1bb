// Font sizes against an outside baseline: a size is the font's em, so a
// font measures as cairo measures the same face at the same size (both read
// the face's file through fontconfig and FreeType, cairo unhinted here),
// whether the faces are indexed as they are asked for or all ahead, as a
// windowed start-up does.

#include "jpatcherlib/jgraphics_support.h"
#include "probes/probes.h"

#include "kiv/symbol.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

struct CairoFont {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t *cr = cairo_create(surface);
    CairoFont(const char *family, bool bold, double size)
    {
        cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
    ~CairoFont()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    CairoFont(const CairoFont &) = delete;
    CairoFont &operator=(const CairoFont &) = delete;
};

void expectSizesAreTheEm()
{
    struct Case {
        const char *family;  // as cairo names it; Kiv's own name may be an alias of it
        const char *asked;
        bool bold;
        double size;
        const char *text;
    } cases[] = {
        {"Liberation Sans", "Arial", false, 100, "HHHHHHHHHH"},
        {"Liberation Sans", "Liberation Sans", true, 37, "Kiv draws text"},
        {"Liberation Serif", "Times New Roman", false, 48, "The quick brown fox"},
        {"Liberation Mono", "Courier New", false, 12, "patcher 12"},
        {"Lato", "Lato", false, 60, "minimum 10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.asked) + " " + std::to_string(c.size));
        t_jfont *font = jfont_create(c.asked, 0, c.bold ? 1 : 0, c.size);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(jfont_get_family(font)->name, c.family);
        EXPECT_NEAR(jfont_get_font_size(font), c.size, 1e-3);
        t_jgraphics_font_extents e;
        jfont_extents(font, &e);
        double width = 0, height = 0;
        jfont_text_measure(font, c.text, &width, &height);
        CairoFont cairo(c.family, c.bold, c.size);
        cairo_font_extents_t fe;
        cairo_font_extents(cairo.cr, &fe);
        cairo_text_extents_t te;
        cairo_text_extents(cairo.cr, c.text, &te);
        EXPECT_NEAR(e.ascent, fe.ascent, c.size * 0.005);
        EXPECT_NEAR(e.descent, fe.descent, c.size * 0.005);
        EXPECT_NEAR(width, te.x_advance, te.x_advance * 0.005);
        jfont_destroy(font);
    }
    // The face's own numbers: Liberation Sans has an ascent of 1854 and an
    // "H" 1479 wide, in units of 2048 to the em.
    t_jfont *font = jfont_create("Liberation Sans", 0, 0, 100);
    t_jgraphics_font_extents e;
    jfont_extents(font, &e);
    double width = 0;
    jfont_text_measure(font, "HHHHHHHHHH", &width, nullptr);
    EXPECT_NEAR(e.ascent, 100.0 * 1854 / 2048, 0.1);
    EXPECT_NEAR(width, 1000.0 * 1479 / 2048, 0.5);
    jfont_destroy(font);
    // What cairo's font lookups keep would show as leaks at exit.
    cairo_debug_reset_static_data();
    FcFini();
}

TEST(JgraphicsFontMetrics, ASizeIsTheEmAndTextMeasuresAsCairoMeasuresIt) { expectSizesAreTheEm(); }

TEST(JgraphicsFontMetrics, TheMeasuresAreTheSameWithEveryFaceIndexedAhead)
{
    jgraphics_emindexallprobe();
    expectSizesAreTheEm();
}

}  // namespace
