// The sketch's text, pixel copies and textures, by message name: where text
// puts ink and where the pen goes next, that drawn text and copied pixels
// survive later OpenGL drawing, the copy flags between supersampled and plain
// sketches and sketch images, the padding of a texture to powers of two seen
// through its texture coordinates, and a scene with text and a texture
// compared with tests/data/sketch/sketch_text_scene.png.

#include "jpatcherlib/sketch_support.h"
#include "support/console_capture.h"

#include "kiv/attribute_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace kivtest::sketch;

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive; empty: right < 0
    bool empty() const { return right < 0; }
};

// The box around every pixel that is not white, in off-screen pixels, left
// of a column.
Box ink(void *x, int before = 1 << 30)
{
    t_sketch_native_image *img = native(x);
    Box b;
    for (int py = 0; py < img->height; ++py)
        for (int px = 0; px < std::min(img->width, before); ++px) {
            const unsigned char *p = img->data + (size_t)py * img->rowstride + (size_t)px * 4;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                continue;
            b.left = std::min(b.left, px);
            b.right = std::max(b.right, px);
            b.top = std::min(b.top, py);
            b.bottom = std::max(b.bottom, py);
        }
    return b;
}

// Moves the pen to a point given in client pixels.
void pen_to(void *x, double px, double py)
{
    std::vector<double> w = ask(x, "screentoworld", {px, py});
    send(x, "moveto", {w[0], w[1], 0.0});
}

TEST(SketchText, InkStaysInsideTheTextBoxAndThePenMovesOn)
{
    for (int fsaa : {0, 1}) {
        SCOPED_TRACE(fsaa ? "supersampled" : "plain");
        void *x = sketch({120, 40});
        object_attr_setlong(x, S("fsaa"), fsaa);
        const int k = fsaa ? 2 : 1;
        send(x, "glcolor", {0.0, 0.0, 0.0});
        send(x, "fontsize", {12.0});
        pen_to(x, 10, 25);
        // Another sketch's context is current: the text still goes to x.
        void *other = sketch({16, 16});
        send(x, "text", {"Kiv"});
        EXPECT_TRUE(ink(other).empty());
        object_free(other);
        // The measure is in the context's size, doubled under supersampling.
        std::vector<double> info = ask(x, "gettextinfo", {"Kiv"});
        ASSERT_EQ(info.size(), 2u);
        const int w = (int)info[0], h = (int)info[1];
        EXPECT_NEAR(w, 12 * k * 1.4, 6 * k);
        EXPECT_NEAR(h, 12 * k * 1.2, 4 * k);
        Box first = ink(x);
        ASSERT_FALSE(first.empty());
        EXPECT_GE(first.left, 10 * k);
        EXPECT_LE(first.left, 10 * k + 2 * k);
        EXPECT_LE(first.right, 10 * k + w);
        EXPECT_LE(first.bottom, 25 * k + h / 3);  // the baseline, and descenders
        EXPECT_GE(first.top, 25 * k - h);
        EXPECT_LE(first.top, 25 * k - h / 2);
        // The second string follows the first on the same line.
        send(x, "text", {"Kiv"});
        Box both = ink(x);
        EXPECT_EQ(both.left, first.left);
        EXPECT_EQ(both.top, first.top);
        EXPECT_GT(both.right, first.right + w / 2);
        EXPECT_LE(both.right, 10 * k + 2 * w);
        // Drawing with OpenGL afterwards keeps the text.
        send(x, "moveto", {1.5, 0.5, 0.0});
        send(x, "circle", {0.05});
        send(x, "glfinish");
        Box after = ink(x, 60 * k);
        EXPECT_EQ(after.left, both.left);
        EXPECT_EQ(after.top, both.top);
        // A rebuild clears the drawing and makes a new text context on the
        // new off-screen.
        object_attr_setlong(x, S("quality"), 1);
        EXPECT_TRUE(ink(x).empty());
        pen_to(x, 10, 25);
        send(x, "text", {"Kiv"});
        EXPECT_EQ(ink(x).left, first.left);
        object_free(x);
    }
}

TEST(SketchText, AlignmentPlacesTheStringAroundThePen)
{
    struct Case {
        const char *h, *v;
    };
    const Case cases[] = {
        {"left", "bottom"}, {"right", "bottom"}, {"center", "center"}, {"left", "top"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.h) + " " + c.v);
        void *x = sketch({160, 60});
        object_attr_setlong(x, S("fsaa"), 0);
        send(x, "glcolor", {0.0, 0.0, 0.0});
        send(x, "fontsize", {14.0});
        send(x, "textalign", {c.h, c.v});
        pen_to(x, 100, 30);
        send(x, "text", {"Wide"});
        const std::vector<double> info = ask(x, "gettextinfo", {"Wide"});
        const int w = (int)info[0], h = (int)info[1];
        Box b = ink(x);
        ASSERT_FALSE(b.empty());
        const std::string hs = c.h, vs = c.v;
        if (hs == "left") {
            EXPECT_NEAR(b.left, 100, 2);
        } else if (hs == "right") {
            EXPECT_NEAR(b.right, 100, 2);
            // A second string ends at the same place.
            send(x, "text", {"Wider still"});
            Box two = ink(x);
            EXPECT_NEAR(two.right, b.right, 1);
            EXPECT_LT(two.left, b.left - w / 2);
        } else {
            EXPECT_NEAR((b.left + b.right) / 2.0, 100, 2);
        }
        if (vs == "bottom") {
            EXPECT_LE(b.bottom, 31);
            EXPECT_GE(b.top, 30 - h);
        } else if (vs == "top") {
            EXPECT_GE(b.top, 30);
            EXPECT_LE(b.bottom, 30 + h);
        } else {
            EXPECT_NEAR((b.top + b.bottom) / 2.0, 30, 3);
        }
        object_free(x);
    }
}

TEST(SketchText, FontSizeHasAFloorAndExtremesAreSafe)
{
    void *x = sketch({40, 20});
    send(x, "fontsize", {0.5});
    send(x, "text", {""});
    const std::vector<double> tiny = ask(x, "gettextinfo", {"Kiv"});
    send(x, "fontsize");  // back to 9
    send(x, "text", {""});
    const std::vector<double> nine = ask(x, "gettextinfo", {"Kiv"});
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_GE(tiny[1], 1);
    EXPECT_LE(tiny[1], 3);
    EXPECT_GT(nine[1], 9);
    // Sizes and places no text can have draw nothing and answer in range.
    for (double size : {1e30, (double)NAN}) {
        send(x, "fontsize", {size});
        send(x, "text", {"Kiv"});
        send(x, "fontsize", {9.0});
        send(x, "moveto", {(double)NAN, 1e30, 0.0});
        send(x, "text", {"Kiv"});
        send(x, "moveto", {-3e7, 2e8, 0.0});
        send(x, "text", {"Kiv"});
        send(x, "fontsize", {size});
        const std::vector<double> huge = ask(x, "gettextinfo", {"Kiv"});
        ASSERT_EQ(huge.size(), 2u);
        EXPECT_GE(huge[0], 0);
    }
    object_free(x);
}

// A 2 x 2 block of the source's off-screen, written in memory, and what the
// copy leaves in the destination.
TEST(SketchCopyPixels, ScalesBetweenSupersampledAndPlainSketches)
{
    const unsigned char block[4][4] = {
        {0, 0, 0, 255}, {100, 40, 8, 255}, {200, 80, 16, 255}, {255, 120, 24, 255}};
    struct Case {
        int src_fsaa, dst_fsaa;
        std::vector<atom> where;  // after the source: dx dy sx sy w h
        int probe_x, probe_y;     // in the destination's off-screen
        std::vector<int> expected;
    };
    const std::vector<int> mean{(0 + 100 + 200 + 255) / 4, (0 + 40 + 80 + 120) / 4,
                                (0 + 8 + 16 + 24) / 4, 255};
    const Case cases[] = {
        {1, 0, atoms({0, 0, 0, 0, 0, 0}), 0, 0, mean},
        {1, 0, atoms({3, 2, 0, 0, 1, 1}), 3, 2, mean},
        // Each source pixel fills a 2 x 2 block.
        {0, 1, atoms({1, 1, 1, 0, 1, 1}), 3, 3, {100, 40, 8, 255}},
        // Both supersampled: positions doubled, pixels copied one for one.
        {1, 1, atoms({1, 1, 0, 0, 1, 1}), 3, 3, {255, 120, 24, 255}},
        {0, 0, atoms({-1, 0, 0, 0, 0, 0}), 0, 0, {100, 40, 8, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.src_fsaa << " -> " << c.dst_fsaa << " probe "
                                        << c.probe_x << "," << c.probe_y);
        void *src = sketch({8, 8});
        void *dst = sketch({8, 8});
        object_attr_setlong(src, S("fsaa"), c.src_fsaa);
        object_attr_setlong(dst, S("fsaa"), c.dst_fsaa);
        send(dst, "gldisable", {"blend"});
        t_sketch_native_image *img = native(src);
        for (int k = 0; k < 4; ++k) {
            const unsigned char *rgba = block[k];
            const float f[4] = {rgba[0] / 255.f, rgba[1] / 255.f, rgba[2] / 255.f, 1.f};
            sketch_native_image_setpixelfloat(img, k & 1, k >> 1, f);
        }
        std::vector<atom> args{Arg(src).a};
        args.insert(args.end(), c.where.begin(), c.where.end());
        typedmess((object *)dst, S("copypixels"), (short)args.size(), args.data());
        // What was copied is OpenGL's too: drawing on elsewhere keeps it.
        send(dst, "glrect", {0.9, -1.0, 1.0, -0.9});
        send(dst, "glfinish");
        EXPECT_EQ(bytes_at(dst, c.probe_x, c.probe_y), c.expected);
        object_free(src);
        object_free(dst);
    }
}

TEST(SketchCopyPixels, BlendsASketchImageByItsAlpha)
{
    void *image = make("sketch_image", {2, 2});
    send(image, "clear", {1.0, 0.0, 0.0, 0.5});
    void *x = sketch({4, 4});
    object_attr_setlong(x, S("fsaa"), 0);
    send(x, "copypixels", {image, 1, 1});
    EXPECT_EQ(bytes_at(x, 1, 1), (std::vector<int>{255, 128, 128, 255}));
    EXPECT_EQ(bytes_at(x, 0, 0), kWhite);
    send(x, "gldisable", {"blend"});
    send(x, "copypixels", {image, 0, 0});
    EXPECT_EQ(bytes_at(x, 0, 0), (std::vector<int>{255, 0, 0, 127}));
    // No object as the source: nothing happens.
    send(x, "copypixels", {"image", 3, 3});
    EXPECT_EQ(bytes_at(x, 3, 3), kWhite);
    object_free(x);
    object_free(image);
}

// The texture's colour where every fragment samples one texture coordinate.
std::vector<int> sampled(void *x, double s, double t)
{
    send(x, "glclear");
    send(x, "gltexcoord", {s, t});
    send(x, "glrect", {-1.0, -1.0, 1.0, 1.0});
    send(x, "glfinish");
    return bytes_at(x, 4, 4);
}

TEST(SketchTexture, IsPaddedToPowersOfTwoWithItsEdgePixels)
{
    // 100 x 3: black, column 99 green, row 2 red, their corner blue.
    void *image = make("sketch_image", {100, 3});
    for (int py = 0; py < 3; ++py)
        send(image, "setpixel", {99, py, 0.0, 1.0, 0.0});
    for (int px = 0; px < 99; ++px)
        send(image, "setpixel", {px, 2, 1.0, 0.0, 0.0});
    send(image, "setpixel", {99, 2, 0.0, 0.0, 1.0});
    void *x = sketch({8, 8});
    object_attr_setlong(x, S("fsaa"), 0);
    kivtest::ConsoleCapture console;
    send(x, "glbindtexture", {image});
    send(x, "glcolor", {1.0, 1.0, 1.0});
    // Texture coordinates 0 to 1 cover the image; beyond lie the copies of
    // its last column (texels 100 to 127) and last row (texel row 3).
    struct Case {
        double texel_x, texel_y;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {50.5, 0.5, kBlack},
        {98.5, 0.5, kBlack},
        {99.5, 0.5, {0, 255, 0, 255}},
        {110.5, 0.5, {0, 255, 0, 255}},
        {50.5, 2.5, kRed},
        {50.5, 3.5, kRed},
        {120.5, 3.5, {0, 0, 255, 255}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sampled(x, c.texel_x / 100.0, c.texel_y / 3.0), c.expected)
            << "texel " << c.texel_x << ", " << c.texel_y;
    // A second upload of another size replaces the first.
    void *small = make("sketch_image", {2, 2});
    send(small, "clear", {0.0, 0.0, 1.0, 1.0});
    send(x, "glbindtexture", {small});
    EXPECT_EQ(sampled(x, 0.5, 0.5), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_TRUE(console.texts().empty()) << testing::PrintToString(console.texts());
    // A rebuild forgets the texture; a later one is made again.
    object_attr_setlong(x, S("size"), 8);
    send(x, "glbindtexture", {image});
    send(x, "glcolor", {1.0, 1.0, 1.0});
    EXPECT_EQ(sampled(x, 0.995, 0.5 / 3.0), (std::vector<int>{0, 255, 0, 255}));
    object_free(small);
    // Wider than the renderer's largest texture: the upload step reports it.
    void *wide = make("sketch_image", {32768, 1});
    console.clear();
    send(x, "glbindtexture", {wide});
    EXPECT_TRUE(console.contains("sketch - bindtexture: glTexImage2D:: GL Error: Invalid value"))
        << testing::PrintToString(console.texts());
    object_free(wide);
    object_free(x);
    object_free(image);
}

TEST(SketchText, SceneWithTextAndTextureMatchesItsReferenceImage)
{
    void *checks = make("sketch_image", {16, 16});
    send(checks, "clear", {0.95, 0.85, 0.55, 1.0});
    for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 16; ++px)
            if ((px / 4 + py / 4) % 2)
                send(checks, "setpixel", {px, py, 0.35, 0.55, 0.85, 1.0});
    void *x = sketch({96, 48});
    send(x, "glbindtexture", {checks});
    send(x, "glcolor", {1.0, 1.0, 1.0});
    send(x, "glbegin", {"quads"});
    const double corners[4][4] = {
        {0, 0, -1.8, -0.8}, {1, 0, 0.2, -0.8}, {1, 1, 0.2, 0.9}, {0, 1, -1.8, 0.9}};
    for (const auto &c : corners) {
        send(x, "gltexcoord", {c[0], c[1]});
        send(x, "glvertex", {c[2], c[3], 0.0});
    }
    send(x, "glend");
    send(x, "gldisable", {"texture"});
    send(x, "glcolor", {0.1, 0.1, 0.1});
    send(x, "fontsize", {11.0});
    pen_to(x, 52, 20);
    send(x, "text", {"Kiv"});
    send(x, "glcolor", {0.8, 0.1, 0.1});
    send(x, "textalign", {"right", "top"});
    pen_to(x, 94, 28);
    send(x, "text", {"sketch"});
    send(x, "glcolor", {0.0, 0.5, 0.0});
    send(x, "linesegment", {-1.9, -0.95, 0.0, 1.9, -0.95, 0.0});
    expect_matches_reference(x, "sketch_text_scene.png");
    object_free(x);
    object_free(checks);
}

}  // namespace
