// Fills of device paths and glyphs written straight into the image against
// the toolkit's own fillPath and GlyphArrangement::draw, pixel for pixel, and
// lines of text laid out against its addLineOfText,
// over a table of shapes, texts, colours, transforms and graphics states, on
// a background of varied pixels so that any difference in blending shows.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Draws each case twice on equal backgrounds, once through the jg functions and once through JUCE,
// and requires every pixel to agree. Most drawing tests loop over tables of shapes or fonts,
// states, colours and transforms and pass two callbacks to expect_same_drawing, which prepares
// both images alike. Running counters serve as background seeds, so a failing case can be
// repeated. The line layout and arc tests compare glyph positions and path elements directly,
// without drawing.
constexpr int kW = 61, kH = 47;

// Turns a centre line into the outline of its stroke, so that strokes reach the fill as ordinary
// paths.
juce::Path outline_of(const juce::Path &centre, float width)
{
    juce::Path out;
    juce::PathStrokeType(width).createStrokedPath(out, centre);
    return out;
}

// One path is used again for every entry: emplace_back stores a copy, and clear() empties it for
// the next shape. The number of entries is part of the expected count in the fill test.
std::vector<std::pair<std::string, juce::Path>> shapes()
{
    std::vector<std::pair<std::string, juce::Path>> out;
    juce::Path p;
    // The sides fall at x 3.3 and 33.75 and y 4.6 and 21.8, so all four borders cover their pixels
    // only in part.
    p.addRectangle(3.3f, 4.6f, 30.45f, 17.2f);
    out.emplace_back("fractional rectangle", p);
    p.clear();
    // Without a transform every side lies on a pixel boundary, so no pixel is partly covered.
    p.addRectangle(5, 6, 20, 12);
    out.emplace_back("whole-pixel rectangle", p);
    p.clear();
    p.addRoundedRectangle(7.2f, 2.9f, 40.1f, 30.3f, 4.0f);
    out.emplace_back("rounded rectangle", p);
    p.clear();
    p.addCentredArc(30.5f, 22.25f, 14.0f, 14.0f, 0.0f, 0.0f, 4.7f, true);
    out.emplace_back("stroked arc", outline_of(p, 1.5f));
    p.clear();
    p.startNewSubPath(4.1f, 30.2f);
    p.cubicTo(50.0f, -5.0f, 3.0f, 60.0f, 55.7f, 20.3f);
    out.emplace_back("stroked curve", outline_of(p, 2.25f));
    p.clear();
    // Only 0.3 wide, from 10.4 to 10.7: untransformed, it stays inside one pixel column and never
    // covers a pixel fully.
    p.addRectangle(10.4f, 3.0f, 0.3f, 30.0f);
    out.emplace_back("sliver", p);
    p.clear();
    p.addRectangle(4.7f, 5.2f, 33.1f, 21.65f);
    out.emplace_back("stroked rectangle", outline_of(p, 1.5f));
    p.clear();
    p.addRectangle(2.6f, 3.3f, 30.2f, 20.7f);
    p.addRectangle(15.1f, 10.45f, 40.0f, 30.1f);
    out.emplace_back("overlapping rectangles", p);
    // The path is not cleared first: only the winding rule changes. The overlap, x 15.1 to 32.8
    // and y 10.45 to 24, is filled in the entry before and left open in this one.
    p.setUsingNonZeroWinding(false);
    out.emplace_back("overlapping rectangles, even-odd", p);
    p.clear();
    // The path is never closed, so the fill itself has to supply the side from (6.3, 41.3) back to
    // (6.3, 4.1).
    p.startNewSubPath(6.3f, 4.1f);
    p.lineTo(40.2f, 4.1f);
    p.lineTo(40.2f, 30.6f);
    p.lineTo(52.9f, 30.6f);
    p.lineTo(52.9f, 41.3f);
    p.lineTo(6.3f, 41.3f);
    out.emplace_back("open steps", p);
    p.clear();
    // Spans -12 to 78 across and -9.5 to 60.75 down, beyond the 61 by 47 image on all four sides,
    // so the edges must be cut at each border.
    p.addEllipse(-12.0f, -9.5f, 90.0f, 70.25f);
    out.emplace_back("past every side", p);
    p.clear();
    p.addStar({30.0f, 23.0f}, 5, 6.0f, 21.0f, 0.3f);
    p.addEllipse(20, 14, 20, 18);
    p.setUsingNonZeroWinding(false);
    out.emplace_back("even-odd", p);
    p.clear();
    // More crossings on a line than a line first has room for, and than the
    // short sort takes.
    for (int tooth = 0; tooth < 30; ++tooth) {
        // Thirty teeth with two slanting sides each give 60 crossings on a line.
        const float x = 1.3f + 1.9f * (float)tooth;
        p.addTriangle(x, 2.7f, x + 1.45f, 2.7f, x + 0.7f, 44.2f);
    }
    out.emplace_back("comb", p);
    p.clear();
    // Sides meeting at one x, whose points on a line sum to nothing.
    p.addRectangle(4.5f, 3.25f, 12.0f, 20.5f);
    // Its left side at 16.5 is the right side of the rectangle before, 4.5 + 12, and the two share
    // the lines from y 9.75 to 23.75.
    p.addRectangle(16.5f, 9.75f, 14.0f, 20.5f);
    // Starts at 23.75, where the first rectangle ends (3.25 + 20.5), so the two meet in the middle
    // of a pixel row.
    p.addRectangle(4.5f, 23.75f, 12.0f, 10.0f);
    out.emplace_back("abutting rectangles", p);
    p.clear();
    // The long side rises only 1.2 over more than 73 across, so within one pixel row an edge runs
    // through many pixels.
    p.addTriangle(-3.2f, 20.1f, 70.4f, 21.3f, 30.6f, 22.05f);
    p.addTriangle(2.2f, 40.9f, 58.3f, 5.15f, 59.9f, 5.6f);
    out.emplace_back("shallow slivers", p);
    return out;
}

// Premultiplied pixels of every alpha, the same for each seed.
void fill_background(juce::Image &image, unsigned seed)
{
    // The raw generator output is used with a remainder, not a standard distribution, because only
    // the generator's sequence is fixed by the C++ standard.
    std::mt19937 rng(seed);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const juce::uint8 a = (juce::uint8)(rng() % 256);
            // A premultiplied component may not exceed its alpha: with a = 100 the remainder by
            // 101 gives 0 to 100. With a = 0 the component is 0 and no random number is taken.
            auto under = [&] { return (juce::uint8)(a ? rng() % (a + 1u) : 0); };
            const juce::uint8 r = under(), g = under(), b = under();
            // setARGB stores the components as they are, which premultiplied values need; going
            // through juce::Colour would multiply them by alpha once more.
            if (image.isARGB())
                ((juce::PixelARGB *)data.getPixelPointer(x, y))->setARGB(a, r, g, b);
            else
                data.setPixelColour(x, y, juce::Colour(r, g, b));
        }
}

// A starting condition for a drawing: the pixel format of the image and a function that sets clip,
// origin or transform. The function runs once on each of the two contexts, so it must have the
// same effect both times.
struct State {
    const char *name;
    juce::Image::PixelFormat format;
    std::function<void(juce::Graphics &)> apply;
};

const std::vector<State> &states()
{
    // Built once and kept, so references to its entries stay valid. The plain state must remain
    // first, because some tests take the first entry as the case without clip or transform.
    static const std::vector<State> all = {
        {"whole image", juce::Image::ARGB, [](juce::Graphics &) {}},
        {"clipped", juce::Image::ARGB, [](juce::Graphics &g) { g.reduceClipRegion(9, 5, 30, 28); }},
        {"moved origin and clipped", juce::Image::ARGB,
         [](juce::Graphics &g) {
             // The clip that follows is given in moved coordinates: its corner (-1, 4) is (2, 2)
             // in the image.
             g.setOrigin({3, -2});
             g.reduceClipRegion(-1, 4, 50, 30);
         }},
        {"scaled", juce::Image::ARGB,
         [](juce::Graphics &g) { g.addTransform(juce::AffineTransform::scale(1.5f, 0.75f)); }},
        {"two-rectangle clip", juce::Image::ARGB,
         [](juce::Graphics &g) {
             // Cuts out x 20 to 28 from y 10 past the bottom edge, so the remaining clip is no
             // longer a single rectangle and a line can be interrupted in the middle.
             g.excludeClipRegion({20, 10, 8, 40});
         }},
        {"rotated", juce::Image::ARGB,
         [](juce::Graphics &g) { g.addTransform(juce::AffineTransform::rotation(0.2f)); }},
        {"24-bit image", juce::Image::RGB, [](juce::Graphics &) {}},
    };
    return all;
}

// One case: the same background, state and colour on two images, one drawn
// by `fast` and one by `reference`, then every pixel compared (the first few
// differences are named).
void expect_same_drawing(const State &state, juce::Colour colour, int width, unsigned seed,
                         const std::string &what, const std::function<void(juce::Graphics &)> &fast,
                         const std::function<void(juce::Graphics &)> &reference)
{
    // The images are made without clearing, since the background writes every pixel. Both get the
    // same seed, as any difference beforehand would look like a drawing difference.
    juce::Image a(state.format, width, kH, false), b(state.format, width, kH, false);
    fill_background(a, seed);
    fill_background(b, seed);
    {
        // Both contexts live only in this block, so they are gone before the pixels are read back.
        juce::Graphics ga(a), gb(b);
        state.apply(ga);
        state.apply(gb);
        ga.setColour(colour);
        gb.setColour(colour);
        fast(ga);
        reference(gb);
    }
    const std::string name =
        what + ", " + state.name + ", colour " + colour.toDisplayString(true).toStdString();
    // The increment is reached only for a pixel that differs, so this counts differences and a
    // case reports at most three of them.
    int differing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < width; ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y) && differing++ < 3)
                ADD_FAILURE() << name << ": differs at " << x << "," << y << ": "
                              << a.getPixelAt(x, y).toDisplayString(true) << " vs "
                              << b.getPixelAt(x, y).toDisplayString(true);
}

// One scale and the two offsets are enough to tell apart the transforms in the tables here; a
// table with rotations or differing vertical scales would need more.
std::string transform_name(const juce::AffineTransform &t)
{
    return "transform " + std::to_string(t.mat00) + "/" + std::to_string(t.mat02) + "/" +
           std::to_string(t.mat12);
}

TEST(DeviceFill, WritesWhatTheToolkitsFillWrites)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    // The alphas run from opaque over about half down to 5 and 1 of 255, and the last is 254, one
    // step short of opaque, where a shortcut for solid colours must not yet apply.
    const juce::Colour colours[] = {juce::Colour(0xff3366cc), juce::Colour(0x80e01020),
                                    juce::Colour(0x0540ff90), juce::Colour(0x01ffffff),
                                    juce::Colour(0xfeffffff)};
    const juce::AffineTransform transforms[] = {{},
                                                juce::AffineTransform::translation(0.3f, 0.7f),
                                                juce::AffineTransform::scale(1.25f, 0.8f)};
    // Both the number of cases and the seed, so each case has a background of its own.
    int compared = 0;
    for (const auto &[shape, path] : shapes())
        for (const State &state : states())
            for (const juce::Colour colour : colours)
                for (const juce::AffineTransform &t : transforms)
                    expect_same_drawing(
                        state, colour, kW, (unsigned)compared++, shape + ", " + transform_name(t),
                        [&](juce::Graphics &g) { jg::fill_device_path(g, path, t); },
                        [&](juce::Graphics &g) { g.getInternalContext().fillPath(path, t); });
    // 15 shapes * 7 states * 5 colours * 3 transforms = 1575. The check shows that no table came
    // up short, and it must be changed along with any of them.
    EXPECT_EQ(compared, 15 * 7 * 5 * 3);
}

// A shape crossing each line thousands of times takes more room than a
// thread keeps between fills; the fills after it still draw what the
// toolkit draws.
TEST(DeviceFill, DrawsTheSameAfterAShapeOfThousandsOfCrossings)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::Path fine;
    // 3000 teeth with two sides each give about 6000 crossings on a line, with some 50 teeth to a
    // pixel.
    for (int tooth = 0; tooth < 3000; ++tooth) {
        const float x = 0.5f + 0.02f * (float)tooth;
        fine.addTriangle(x, 1.3f, x + 0.013f, 1.3f, x + 0.006f, 45.6f);
    }
    // The fine comb has to come first: the point is what the fills after it draw on the same
    // thread. It is compared as well.
    std::vector<std::pair<std::string, juce::Path>> order = {{"fine comb", fine}};
    for (const auto &shape : shapes())
        order.push_back(shape);
    unsigned seed = 7;
    for (const auto &[name, path] : order)
        expect_same_drawing(
            states()[0], juce::Colour(0x80e01020), kW, seed++, name,
            [&](juce::Graphics &g) { jg::fill_device_path(g, path, {}); },
            [&](juce::Graphics &g) { g.getInternalContext().fillPath(path, {}); });
}

TEST(DeviceFill, DrawsTheGlyphsTheToolkitDraws)
{
    // Made before the fonts and, as locals are destroyed in reverse order, torn down after them.
    juce::ScopedJuceInitialiser_GUI toolkit;
    const juce::Font plain("Liberation Sans", 12.0f, juce::Font::plain);
    const juce::Font fonts[] = {plain, juce::Font("Liberation Serif", 17.5f, juce::Font::bold),
                                plain.withHorizontalScale(0.8f),
                                juce::Font("Liberation Sans", 9.0f, juce::Font::underlined)};
    // Dark and light colours (light ones are drawn heavier), opaque and not.
    const juce::Colour colours[] = {juce::Colour(0xff101820), juce::Colour(0x90f0e0d0),
                                    juce::Colour(0xffffffff), juce::Colour(0x30ff2040)};
    // The move by -20 puts the start of the line left of the image, so some glyphs are cut off or
    // missed entirely.
    const juce::AffineTransform transforms[] = {{},
                                                juce::AffineTransform::translation(0.45f, 0.3f),
                                                juce::AffineTransform::translation(-20.0f, 9.6f),
                                                juce::AffineTransform::scale(1.5f)};
    int compared = 0;
    for (const juce::Font &font : fonts) {
        // Two lines in one arrangement, the second in the plain font, so the drawing has to change
        // fonts partway through the glyphs.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, "Kiv draws {20} chars!", 2.3f, 14.0f);
        glyphs.addLineOfText(plain, "and two fonts", 5.0f, 40.0f);
        for (const State &state : states())
            for (const juce::Colour colour : colours)
                for (const juce::AffineTransform &t : transforms)
                    expect_same_drawing(
                        state, colour, kW * 2, (unsigned)compared++,
                        font.toString().toStdString() + ", " + transform_name(t),
                        [&](juce::Graphics &g) { jg::draw_glyphs(g, glyphs, t); },
                        [&](juce::Graphics &g) { glyphs.draw(g, t); });
    }
    // 4 fonts * 7 states * 4 colours * 4 transforms = 448.
    EXPECT_EQ(compared, 4 * 7 * 4 * 4);
}

// A line drawn straight from its layout, as a text is shown, against the
// toolkit's own line of glyphs: where it declines, nothing is drawn.
TEST(DeviceFill, DrawsALineAsTheToolkitDrawsItsGlyphs)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    const juce::Font plain("Liberation Sans", 12.0f, juce::Font::plain);
    const juce::Font fonts[] = {plain, juce::Font("Liberation Serif", 17.5f, juce::Font::bold),
                                plain.withHorizontalScale(0.8f)};
    const juce::Colour colours[] = {juce::Colour(0xff101820), juce::Colour(0x90f0e0d0)};
    const juce::AffineTransform transforms[] = {
        {}, juce::AffineTransform::translation(-20.0f, 9.6f), juce::AffineTransform::scale(1.5f)};
    const juce::String text = "Kiv draws {20} chars!";
    int compared = 0;
    for (const juce::Font &font : fonts)
        for (const State &state : states())
            for (const juce::Colour colour : colours)
                for (const juce::AffineTransform &t : transforms) {
                    // Declared inside the loops so that every case starts with empty lists;
                    // line_glyphs fills them and draw_glyph_line reads them.
                    std::vector<int> numbers;
                    std::vector<float> lefts;
                    juce::GlyphArrangement glyphs;
                    const float width = jg::line_glyphs(font, text, 2.3f, 14.0f, numbers, lefts);
                    // This call also fills the arrangement that both callbacks draw from, so it
                    // must stay ahead of the comparison. The two layouts have to give exactly the
                    // same width.
                    EXPECT_EQ(width, jg::add_line_of_text(glyphs, font, text, 2.3f, 14.0f));
                    expect_same_drawing(
                        state, colour, kW * 2, (unsigned)compared++,
                        font.toString().toStdString() + ", " + transform_name(t),
                        [&](juce::Graphics &g) {
                            // A result of false must mean that no pixel was touched. Had part of
                            // the line been drawn already, the translucent colour would be blended
                            // twice there and the images would differ.
                            if (!jg::draw_glyph_line(g, font, numbers, lefts, 14.0f, t))
                                glyphs.draw(g, t);
                        },
                        [&](juce::Graphics &g) { glyphs.draw(g, t); });
                }
    // 3 fonts * 7 states * 2 colours * 3 transforms = 126.
    EXPECT_EQ(compared, 3 * 7 * 2 * 3);
}

// Glyphs drawn here are held from draw to draw: more glyphs than are held at
// once, in more fonts than are held at once, and glyphs drawn again after
// the toolkit's caches were cleared still come out as the toolkit draws them.
TEST(DeviceFill, DrawsTheToolkitsGlyphsWhateverItsCacheHolds)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    const State &whole = states().front();
    juce::String all;
    // Codes 33 to 126 are the 94 visible ASCII characters, without the space.
    for (juce::juce_wchar c = 33; c < 127; ++c)
        all += juce::String::charToString(c);
    int compared = 0;
    // Lays out the text once and draws that same arrangement both ways, on an image four times the
    // usual width.
    auto compare = [&](const juce::Font &font, const juce::String &text, const char *what) {
        juce::GlyphArrangement glyphs;
        glyphs.addJustifiedText(font, text, 1.3f, 10.0f, (float)kW * 4, juce::Justification::left);
        expect_same_drawing(
            whole, juce::Colour(0xffe0c0a0), kW * 4, (unsigned)compared++,
            std::string(what) + ", " + font.toString().toStdString(),
            [&](juce::Graphics &g) { jg::draw_glyphs(g, glyphs, {}); },
            [&](juce::Graphics &g) { glyphs.draw(g, {}); });
    };
    // Twenty sizes of 94 characters make 1880 pairs of font and glyph, which pushes earlier ones
    // out of what is held.
    for (int size = 6; size < 26; ++size)
        compare(juce::Font("Liberation Sans", (float)size, juce::Font::plain), all,
                "many glyphs and fonts");
    const juce::Font serif("Liberation Serif", 11.0f, juce::Font::plain);
    // The same font object and text are drawn on both sides of the clearing, so the second drawing
    // asks for glyphs that the first may have left behind.
    compare(serif, "Kiv draws 20 chars!!", "before the caches are cleared");
    juce::Typeface::clearTypefaceCache();
    compare(serif, "Kiv draws 20 chars!!", "after the caches are cleared");
}

// Lines laid out from kept positions, the first time and again, in fonts
// that differ only in what changes positions, against the toolkit's own,
// with the width of their box.
TEST(LineOfText, LaysOutWhatTheToolkitLaysOut)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    const juce::Font plain("Liberation Sans", 12.0f, juce::Font::plain);
    // The height differs by only half a unit in the second font, and others differ just in
    // horizontal scale or kerning. Positions kept for one font must not be handed out for another.
    const juce::Font fonts[] = {plain,
                                plain.withHeight(12.5f),
                                juce::Font("Liberation Serif", 17.5f, juce::Font::bold),
                                plain.withHorizontalScale(0.8f),
                                plain.withExtraKerningFactor(0.15f),
                                juce::Font("Liberation Sans", 9.0f, juce::Font::underlined)};
    // Besides plain text: an empty line, a tab and double spaces, two kinds of no-break space,
    // letters outside ASCII and kerned pairs. The literals are split after some escapes because a
    // hex escape takes in every hex digit that follows, so a "b" or "e" right behind it would
    // become part of the number.
    const char *const texts[] = {"Kiv draws 20 chars!!",
                                 "",
                                 "tab\tand  two spaces",
                                 "a\xc2\xa0"
                                 "b\xe2\x80\xaf"
                                 "c",
                                 "Gr\xc3\xbc\xc3\x9f"
                                 "e \xe2\x80\x94 ok",
                                 "AVAWAYTo kerned pairs"};
    for (int pass = 0; pass < 2; ++pass)
        for (const juce::Font &font : fonts)
            for (const char *text : texts) {
                // The bytes must be read as UTF-8 for the no-break spaces, the umlaut and the dash
                // to become single characters.
                const juce::String line = juce::String::fromUTF8(text);
                juce::GlyphArrangement ours, theirs;
                const float width = jg::add_line_of_text(ours, font, line, 3.3f, 14.6f);
                theirs.addLineOfText(font, line, 3.3f, 14.6f);
                const std::string name = font.toString().toStdString() + ", \"" + text +
                                         "\", pass " + std::to_string(pass);
                // Stops the test on a mismatch, because the loop below uses our count to index
                // both arrangements.
                ASSERT_EQ(ours.getNumGlyphs(), theirs.getNumGlyphs()) << name;
                // The -1 takes in all glyphs from the first on, and true includes white space, so
                // spaces at the ends count towards the width.
                EXPECT_EQ(width, theirs.getBoundingBox(0, -1, true).getWidth()) << name;
                for (int i = 0; i < ours.getNumGlyphs(); ++i) {
                    const juce::PositionedGlyph &a = ours.getGlyph(i), &b = theirs.getGlyph(i);
                    EXPECT_EQ(a.getCharacter(), b.getCharacter()) << name << " " << i;
                    EXPECT_EQ(a.getLeft(), b.getLeft()) << name << " " << i;
                    EXPECT_EQ(a.getRight(), b.getRight()) << name << " " << i;
                    EXPECT_EQ(a.getBaselineY(), b.getBaselineY()) << name << " " << i;
                    EXPECT_EQ(a.isWhitespace(), b.isWhitespace()) << name << " " << i;
                    // The outline is the glyph of that font where it stands.
                    juce::Path pa, pb;
                    a.createPath(pa);
                    b.createPath(pb);
                    EXPECT_TRUE(pa == pb) << name << " " << i;
                }
            }
}

TEST(DeviceFill, LeavesAnEmptyPathAndAnEmptyClipUndrawn)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    // The image starts cleared, so any pixel that is not 0 at the end was drawn.
    juce::Image image(juce::Image::ARGB, 8, 8, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::red);
    jg::fill_device_path(g, {}, {});
    juce::Path square;
    square.addRectangle(0, 0, 8, 8);
    // The clip is emptied only after the empty path was tried. In the other order it would hide
    // whatever the first fill drew, since reducing a clip never widens it again.
    g.reduceClipRegion(0, 0, 0, 0);
    jg::fill_device_path(g, square, {});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.getPixelAt(x, y).getARGB(), 0u) << x << "," << y;
}

// The elements of two paths, equal where both are NaN.
void expect_same_path(const juce::Path &a, const juce::Path &b, const std::string &name)
{
    // NaN never equals NaN, so without the second half a box with NaN would fail even where both
    // paths agree.
    auto same = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    juce::Path::Iterator ia(a), ib(b);
    int element = 0;
    for (;; ++element) {
        const bool more = ia.next();
        // Both iterators advance once per turn, so a path that ends early is caught here. A failed
        // ASSERT leaves only this function; the caller goes on with its next case.
        ASSERT_EQ(more, ib.next()) << name << ": element " << element;
        if (!more)
            break;
        ASSERT_EQ(ia.elementType, ib.elementType) << name << ": element " << element;
        // x1 and y1 are all there is to a start or a line element. The further points of a curve
        // element are not compared.
        ASSERT_TRUE(same(ia.x1, ib.x1) && same(ia.y1, ib.y1))
            << name << ": element " << element << " at " << ia.x1 << "," << ia.y1 << " vs " << ib.x1
            << "," << ib.y1;
    }
}

TEST(Arcs, AddThePointsTheToolkitAdds)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Box {
        float x, y, w, h;
    };
    // After two ordinary boxes come the awkward ones. Near 1e6 floats lie 0.0625 apart, so a width
    // of 0.01 is lost when added. Then follow a zero width, negative sizes, an infinite width, a
    // NaN position and a box whose middle, 3e38 + 1.5e38, is beyond the float range.
    const Box boxes[] = {{10.3f, 7.9f, 32.6f, 32.6f},       {-4.0f, 3.5f, 8.0f, 5.0f},
                         {1e6f, -2e5f, 0.01f, 0.02f},       {5.0f, 5.0f, 0.0f, 9.0f},
                         {5.0f, 5.0f, -6.0f, -6.0f},        {0.0f, 0.0f, kInf, 4.0f},
                         {std::nanf(""), 1.0f, 3.0f, 3.0f}, {3e38f, 1.0f, 3e38f, 3e38f}};
    // An end below the start turns the other way, as 40 to -3 does. Equal angles give no turn, 0
    // to 40 goes round more than six times, and 1 to 1.04 is a very short arc.
    const std::pair<float, float> turns[] = {{1.5707964f, 6.2831855f},
                                             {0.0f, 1.5707964f},
                                             {4.712389f, 3.1415927f},
                                             {2.0f, 2.0f},
                                             {-1.0f, 7.5f},
                                             {0.0f, 40.0f},
                                             {40.0f, -3.0f},
                                             {1.0f, 1.04f}};
    for (const Box &box : boxes)
        for (const auto &[from, to] : turns)
            for (const bool start : {true, false})
                // Twice: the second time from the kept steps.
                for (int pass = 0; pass < 2; ++pass) {
                    juce::Path ours, theirs;
                    // Without a new sub-path the arc carries on from the current one, so both
                    // paths need the same point to start from.
                    ours.startNewSubPath(1.0f, 2.0f);
                    theirs.startNewSubPath(1.0f, 2.0f);
                    jg::add_arc(ours, box.x, box.y, box.w, box.h, from, to, start);
                    theirs.addArc(box.x, box.y, box.w, box.h, from, to, start);
                    expect_same_path(ours, theirs,
                                     "box " + std::to_string(box.x) + "/" + std::to_string(box.w) +
                                         ", " + std::to_string(from) + " to " + std::to_string(to) +
                                         (start ? ", new sub-path" : ""));
                }
}

}  // namespace
