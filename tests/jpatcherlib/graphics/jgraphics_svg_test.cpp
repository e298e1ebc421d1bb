// SVG images: parsing, sizing, drawing fitted into a device rectangle or
// through the user transform, the cache of SVGs by name, and recoloured
// copies that leave their source alone.

#include "jpatcherlib/jgraphics_support.h"
#include "support/console_capture.h"

#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using kivtest::Canvas;
using kivtest::Px;

namespace {

const char *const kRedSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">"
    "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#ff0000\"/></svg>";

TEST(JgraphicsSvg, ParsesSizesAndRejectsNonSvg)
{
    t_jsvg *svg = jsvg_create_from_xmlstring(kRedSquare);
    ASSERT_NE(svg, nullptr);
    double w = -1, h = -1;
    jsvg_get_size(svg, &w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 20);
    jsvg_get_size(nullptr, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Coordinates far beyond any pixel are dropped like broken path data:
    // the rest of the document stays.
    t_jsvg *far = jsvg_create_from_xmlstring(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32">)"
        R"(<path d="M333333333333333333334 30 L16 2 Z" stroke="#00f"/>)"
        R"(<rect x="2" y="2" width="1e20" height="1e20"/><rect x="0" y="0" width="8" height="9"/>)"
        R"(</svg>)");
    ASSERT_NE(far, nullptr);
    jsvg_get_size(far, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 9);
    jsvg_destroy(far);
    EXPECT_EQ(jsvg_create_from_xmlstring("not xml at all"), nullptr);
    // A damaged document the toolkit's own reader loops on for ever.
    std::ifstream in(std::string(KIV_TEST_DATA) + "/jgraphics/damaged_reader_loops.svg",
                     std::ios::binary);
    std::string damaged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(damaged.empty());
    EXPECT_EQ(jsvg_create_from_xmlstring(damaged.c_str()), nullptr);
    EXPECT_EQ(jsvg_create_from_xmlstring(nullptr), nullptr);
    jsvg_destroy(svg);
    jsvg_destroy(nullptr);
}

TEST(JgraphicsSvg, DrawFitsUniformlyInDeviceSpaceRenderFollowsTheTransform)
{
    t_jsvg *svg = jsvg_create_from_xmlstring(kRedSquare);
    Canvas c(120, 60);
    jgraphics_translate(c.g, 10, 0);  // ignored by the fitted draw
    t_rect r = {0, 0, 100, 50};
    jgraphics_draw_jsvg(c.g, svg, &r, 1.0);
    EXPECT_TRUE(c.clear(24, 25));
    EXPECT_EQ(c.at(26, 25), (Px{255, 0, 0, 255}));
    EXPECT_EQ(c.at(74, 25), (Px{255, 0, 0, 255}));
    EXPECT_TRUE(c.clear(76, 25));

    Canvas d(60, 30);
    jgraphics_translate(d.g, 30, 0);
    jsvg_render(svg, d.g);
    EXPECT_TRUE(d.clear(29, 5));
    EXPECT_EQ(d.at(31, 5), (Px{255, 0, 0, 255}));
    EXPECT_TRUE(d.clear(51, 5));
    jsvg_destroy(svg);
}

TEST(JgraphicsSvg, RemappedCopiesChangeAndTheLaterMappingWins)
{
    t_jsvg *svg = jsvg_create_from_xmlstring(kRedSquare);
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    t_jrgba red = {1, 0, 0, 1}, green = {0, 1, 0, 1}, blue = {0, 0, 1, 1};
    jsvg_remap_addcolor(remap, &red, &green);
    jsvg_remap_addcolor(remap, &red, &blue);
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(remap, &copy);
    ASSERT_NE(copy, nullptr);
    Canvas a(20, 20), b(20, 20);
    jsvg_render(copy, a.g);
    jsvg_render(svg, b.g);
    EXPECT_EQ(a.at(10, 10), (Px{0, 0, 255, 255}));
    EXPECT_EQ(b.at(10, 10), (Px{255, 0, 0, 255}));
    jsvg_destroy(copy);
    jsvg_remap_destroy(remap);
    jsvg_destroy(svg);
}

TEST(JgraphicsSvg, BrokenPathDataIsDroppedWellFormedKept)
{
    const char *const svgs[] = {
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\"><path d=\"M4 30 "
        "L1DDpsaux hhhhih\"/>"
        "<path d=\"M0 0 L10 0 L10 10 Z\" fill=\"#0000ff\"/><polygon points=\"1 2 3\"/></svg>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"h\"/><path d=\"M1\"/><path d=\"M1 2 "
        "C3\"/></svg>",
    };
    for (const char *text : svgs) {
        t_jsvg *svg = jsvg_create_from_xmlstring(text);
        ASSERT_NE(svg, nullptr);
        Canvas c(32, 32);
        jsvg_render(svg, c.g);
        if (text == svgs[0]) {
            EXPECT_EQ(c.at(8, 2), (Px{0, 0, 255, 255}));  // the well-formed triangle still draws
            EXPECT_TRUE(c.clear(2, 8));
        }
        jsvg_destroy(svg);
    }
}

// Numbers with exponents of many digits overflowed the toolkit's number
// reader; they and numbers beyond the largest coordinate are dropped with
// their attribute (or style sheet), and the rest of the drawing stays.
TEST(JgraphicsSvg, OutsizedNumbersAreDroppedTheRestDraws)
{
    const std::string triangle = "<path d=\"M0 0 L10 0 L10 10 Z\" fill=\"#0000ff\"/>";
    const char *const outsized[] = {
        "<rect x=\"4\" y=\"4\" width=\"1e0000000000001\" height=\"8\"/>",
        "<rect x=\"4\" y=\"4\" width=\"8\" height=\"999999999999999999E99999999999\"/>",
        "<circle cx=\"16\" cy=\"16\" r=\"3e-33333333333\"/>",
        "<style>circle { stroke-width: 1e99999999999 }</style><circle cx=\"1\" cy=\"1\" r=\"1\"/>",
        "<rect x=\"-2e7\" y=\"0\" width=\"4e7\" height=\"8\"/>",
        "<path d=\"M.5+555555555555555555555 2 L3 3\"/>",  // the second number is huge
    };
    for (const char *part : outsized) {
        const std::string text =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">" + triangle +
            part + "</svg>";
        t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
        ASSERT_NE(svg, nullptr) << part;
        Canvas c(32, 32);
        jsvg_render(svg, c.g);
        EXPECT_EQ(c.at(8, 2), (Px{0, 0, 255, 255})) << part;
        jsvg_destroy(svg);
    }
}

// The toolkit lays rotated text out again for every run of characters, and
// the text's bounds grew past int with each run; elements inside text (never
// drawn) split it into runs. They are dropped and the runs joined.
TEST(JgraphicsSvg, RotatedTextSplitIntoManyRunsStaysInBounds)
{
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
                       "<g transform=\"rotate(76)\"><text x=\"2\" y=\"8\">";
    for (int i = 0; i < 20; ++i)
        text += "a long run of text number " + std::to_string(i) + "<circle/>";
    text += "</text></g></svg>";
    t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
    ASSERT_NE(svg, nullptr);
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    EXPECT_LT(std::abs(w), 1.0e5);
    EXPECT_LT(std::abs(h), 1.0e5);
    Canvas c(32, 32);
    jsvg_render(svg, c.g);
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(remap, &copy);
    jsvg_destroy(copy);
    jsvg_remap_destroy(remap);
    jsvg_destroy(svg);
}

// The toolkit's reader, drawable builder, painter, copies and destructors
// recurse once per level: at the nesting bound (the document, its groups and
// the shape) every one of them runs; deeper text is refused before any of
// them, with a console line.
TEST(JgraphicsSvg, NestingUpToTheBoundDrawsDeeperIsRefused)
{
    auto nested = [](int groups) {
        std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">";
        for (int i = 0; i < groups; ++i)
            text += "<g>";
        text += "<rect width=\"20\" height=\"20\" fill=\"#ff0000\"/>";
        for (int i = 0; i < groups; ++i)
            text += "</g>";
        return text + "</svg>";
    };
    kivtest::ConsoleCapture console;
    t_jsvg *svg = jsvg_create_from_xmlstring(nested(254).c_str());
    ASSERT_NE(svg, nullptr);
    Canvas c(20, 20);
    jsvg_render(svg, c.g);
    EXPECT_EQ(c.at(10, 10), (Px{255, 0, 0, 255}));
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(remap, &copy);
    ASSERT_NE(copy, nullptr);
    t_rect r = {0, 0, 20, 20};
    jgraphics_draw_jsvg(c.g, copy, &r, 1.0);
    jsvg_destroy(copy);
    jsvg_remap_destroy(remap);
    jsvg_destroy(svg);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    for (int groups : {255, 20000})
        EXPECT_EQ(jsvg_create_from_xmlstring(nested(groups).c_str()), nullptr) << groups;
    const std::string refused = "SVG text: SVG not read: elements nested more than 256 levels deep";
    EXPECT_EQ(console.texts(CONSOLE_ERROR), (std::vector<std::string>{refused, refused}));
}

// Entities are expanded wherever they stand, those that name others too
// (the toolkit's own reader left "&r;" in the fill), and a hundred thousand
// characters from a few hundred bytes read at once.
TEST(JgraphicsSvg, EntitiesExpandInTextAndAttributes)
{
    std::string doc =
        "<!DOCTYPE svg [<!ENTITY r \"#ff0000\"><!ENTITY red \"&r;\"><!ENTITY e0 \"xxxxxxxxxx\">";
    for (int level = 1; level <= 5; ++level) {
        doc += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            doc += "&e" + std::to_string(level - 1) + ";";
        doc += "\">";
    }
    doc += "]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
           "<desc>&e5;</desc><rect width=\"20\" height=\"20\" fill=\"&red;\"/></svg>";
    t_jsvg *svg = jsvg_create_from_xmlstring(doc.c_str());
    ASSERT_NE(svg, nullptr);
    Canvas c(20, 20);
    jsvg_render(svg, c.g);
    EXPECT_EQ(c.at(10, 10), (Px{255, 0, 0, 255}));
    jsvg_destroy(svg);
    // An entity expat cannot expand, or one that names itself, is refused.
    for (const char *bad : {"<svg xmlns=\"http://www.w3.org/2000/svg\">&nowhere;</svg>",
                            "<!DOCTYPE svg [<!ENTITY a \"&a;\">]><svg "
                            "xmlns=\"http://www.w3.org/2000/svg\">&a;</svg>"})
        EXPECT_EQ(jsvg_create_from_xmlstring(bad), nullptr) << bad;
}

// The toolkit draws a "use" through its link, one call deeper for each "use"
// on the way: one whose links go round, or pass more than 32 others, is
// dropped (a link to itself ran the stack out); shorter chains draw.
TEST(JgraphicsSvg, UseLinksThatGoRoundOrRunLongAreDropped)
{
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"20\" "
                             "height=\"20\">";
    // The first "use" of a chain of `uses`, the others and the shape kept
    // out of the picture in the definitions.
    auto chain = [&](int uses) {
        std::string text = head + "<use fill=\"#ff0000\" xlink:href=\"#u1\"/><defs>";
        for (int i = 1; i < uses; ++i)
            text += "<use id=\"u" + std::to_string(i) + "\" xlink:href=\"#u" +
                    std::to_string(i + 1) + "\"/>";
        return text + "<rect id=\"u" + std::to_string(uses) +
               "\" width=\"20\" height=\"20\"/></defs></svg>";
    };
    struct Case {
        std::string text;
        bool draws;
    } cases[] = {
        {chain(1), true},
        {chain(33), true},
        {chain(34), false},
        {chain(5000), false},
        {head + "<use id=\"a\" fill=\"#ff0000\" xlink:href=\"#a\"/></svg>", false},
        {head + "<use id=\"a\" fill=\"#ff0000\" xlink:href=\"#b\"/>"
                "<use id=\"b\" fill=\"#ff0000\" xlink:href=\"#a\"/></svg>",
         false},
        // The toolkit reads a tag as "use" in any case.
        {head + "<uSe id=\"a\" fill=\"#ff0000\" xlink:href=\"#b\"/>"
                "<use id=\"b\" fill=\"#ff0000\" xlink:href=\"#a\"/></svg>",
         false},
    };
    for (const Case &c : cases) {
        t_jsvg *svg = jsvg_create_from_xmlstring(c.text.c_str());
        ASSERT_NE(svg, nullptr) << c.text.substr(0, 300);
        Canvas canvas(20, 20);
        jsvg_render(svg, canvas.g);
        if (c.draws)
            EXPECT_EQ(canvas.at(10, 10), (Px{255, 0, 0, 255})) << c.text.substr(0, 300);
        else
            EXPECT_TRUE(canvas.clear(10, 10)) << c.text.substr(0, 300);
        jsvg_destroy(svg);
    }
}

TEST(JgraphicsSvg, CacheMissLeavesTheOutputAlone)
{
    t_jsvg *out = (t_jsvg *)0x1;
    jsvg_load_cached(gensym("no-such-picture.svg"), &out);
    EXPECT_EQ(out, (t_jsvg *)0x1);
}

}  // namespace
