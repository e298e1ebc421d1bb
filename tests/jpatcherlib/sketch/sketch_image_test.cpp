// The "sketch_image" object by message name: sizes, filling from sketches,
// other images, drawing objects and files, the chroma key, channel
// operations, flips and the transposition, resampling, the image surface as
// a snapshot, the native image copies underneath at the edges of both
// images, and the exchange with named matrices, whose dimensions come from
// outside and are checked before any pixel is copied.

#include "jpatcherlib/sketch_support.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/obex.h"
#include "kiv/jgraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kivtest::sketch;
using kivtest::as_method;

// Reads the size through the attribute. The array starts at -1, which is no valid size, so an
// attribute call that fills in nothing shows up in the comparison.
std::vector<int64_t> size_of(void *x)
{
    int64_t size[2] = {-1, -1};
    object_attr_getlong_array(x, S("size"), 2, size);
    return {size[0], size[1]};
}

// Writes bytes red, green, blue, alpha straight into the image.
void put(void *x, int px, int py, std::vector<int> rgba)
{
    // The bytes lie in memory as blue, green, red, alpha, hence the swapped indexes. Rows are
    // stepped by rowstride, not by width times 4. Nothing is checked here: px and py must lie
    // inside the image and rgba must have four entries.
    t_sketch_native_image *img = native(x);
    unsigned char *p = img->data + (size_t)py * img->rowstride + (size_t)px * 4;
    p[0] = (unsigned char)rgba[2];
    p[1] = (unsigned char)rgba[1];
    p[2] = (unsigned char)rgba[0];
    p[3] = (unsigned char)rgba[3];
}

TEST(SketchImage, SizesAndTheClearedImage)
{
    struct Case {
        std::vector<atom> create;
        std::vector<atom> size;  // through the attribute when not empty
        int64_t w, h;
    };
    // The columns are creation arguments, size attribute, and expected width and height. A single
    // creation argument sets the width and leaves the height at 32, but a single attribute value
    // sets both sides. Zero and negative sizes become 1, and 1 << 20, which is 1048576, is held to
    // 32768.
    const Case cases[] = {
        {atoms({}), {}, 32, 32},
        {atoms({0, -5}), {}, 1, 1},
        {atoms({7}), {}, 7, 32},
        {atoms({}), atoms({5}), 5, 5},
        // Sizes that reach the pixel allocation are held to what an image can be.
        {atoms({}), atoms({-3, 0}), 1, 1},
        {atoms({}), atoms({1 << 20, 2}), 32768, 2},
    };
    for (const Case &c : cases) {
        // The atoms are copied because the cases are const and the calls take a pointer to atoms
        // that may be changed.
        std::vector<atom> args = c.create;
        void *x = object_new_typed(S("nobox"), S("sketch_image"), (long)args.size(), args.data());
        ASSERT_NE(x, nullptr);
        if (!c.size.empty()) {
            std::vector<atom> sz = c.size;
            object_attr_setvalueof(x, S("size"), (long)sz.size(), sz.data());
        }
        EXPECT_EQ(size_of(x), (std::vector<int64_t>{c.w, c.h}));
        ASSERT_NE(native(x), nullptr);
        EXPECT_EQ(native(x)->width, c.w);
        // The far corner is read, which also shows that the pixels reach as far as the size
        // claims.
        EXPECT_EQ(bytes_at(x, (int)c.w - 1, (int)c.h - 1), kBlack);
        object_free(x);
    }
}

TEST(SketchImage, PixelsAndClears)
{
    void *x = make("sketch_image", {4, 4});
    // The 0.5 green is stored as a byte and cut, not rounded: 0.5 * 255 = 127.5 becomes 127, so
    // 127 / 255 is what reads back.
    send(x, "setpixel", {1, 2, 1.0, 0.5, 0.0});
    expect_near(ask(x, "getpixel", {1, 2}), {1, 127 / 255.0, 0, 1});
    // Outside the image: nothing written, opaque black read.
    send(x, "setpixel", {4, 0, 1.0, 1.0, 1.0});
    expect_near(ask(x, "getpixel", {4, 0}), {0, 0, 0, 1});
    // Far outside, where an int would wrap around to the image.
    send(x, "setpixel", {4294967297.0, 2, 1.0, 1.0, 1.0});
    // 4294967297 is 2^32 + 1 and would become x = 1 if cut to 32 bits. Pixel (1, 2) would then be
    // white instead of the orange set above.
    expect_near(ask(x, "getpixel", {1, 2}), {1, 127 / 255.0, 0, 1});
    send(x, "clear", {0.0, 0.0, 1.0, 0.5});
    EXPECT_EQ(bytes_at(x, 3, 3), (std::vector<int>{0, 0, 255, 127}));
    send(x, "clear");
    EXPECT_EQ(bytes_at(x, 0, 0), kBlack);
    object_free(x);
}

TEST(SketchImage, TakesSketchesAveragedAndOpaque)
{
    void *s = sketch({100, 100});  // supersampled: 200 x 200 off-screen
    send(s, "glcolor", {1.0, 0.0, 0.0, 0.5});
    send(s, "glrect", {-2.0, -2.0, 2.0, 2.0});
    send(s, "glfinish");
    // One 2 x 2 block made uneven, written in memory.
    const float rgb[4][4] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0.4f, 0, 0, 1}, {0, 0, 0.8f, 1}};
    // Bit 0 of k picks the column and bit 1 the row, so the block covers x 10 to 11 and y 20 to 21
    // off-screen. That is pixel (5, 10) once the sketch is halved.
    for (int k = 0; k < 4; ++k)
        sketch_native_image_setpixelfloat(native(s), 10 + (k & 1), 20 + (k >> 1), rgb[k]);
    const std::vector<int> blended = bytes_at(s, 0, 0);
    // The sketch's own alpha must be below 255 here, or the later checks that an image taken from
    // it is opaque would prove nothing.
    ASSERT_LT(blended[3], 255);
    // Worked out, the mean is red 357 / 4 = 89, green 255 / 4 = 63 and blue 459 / 4 = 114, with
    // 0.4 and 0.8 stored as 102 and 204. Alpha is not averaged but set to 255.
    const std::vector<int> mean{(0 + 255 + 102 + 0) / 4, (0 + 255 + 0 + 0) / 4,
                                (0 + 255 + 0 + 204) / 4, 255};

    void *made = make("sketch_image", {s});
    EXPECT_EQ(size_of(made), (std::vector<int64_t>{100, 100}));
    EXPECT_EQ(bytes_at(made, 5, 10), mean);
    EXPECT_EQ(bytes_at(made, 0, 0), (std::vector<int>{blended[0], blended[1], blended[2], 255}));

    void *x = make("sketch_image", {8, 8});
    // After the source come the destination (2, 3), the source position (5, 10) and the size 1 x
    // 1. The source position counts sketch pixels, not off-screen ones, so it finds the uneven
    // block at (10, 20).
    send(x, "copypixels", {s, 2, 3, 5, 10, 1, 1});
    EXPECT_EQ(bytes_at(x, 2, 3), mean);
    EXPECT_EQ(bytes_at(x, 3, 3), kBlack);
    // Blending a sketch in with a constant alpha, over the black image.
    send(x, "blendpixels", {s, 0.5, 0, 0, 0, 0, 1, 1});
    // The alpha 0.5 becomes 127 and the product is divided by 256. The black underneath adds
    // nothing to the colours, and the image keeps its own alpha of 255.
    EXPECT_EQ(bytes_at(x, 0, 0), (std::vector<int>{blended[0] * 127 / 256, blended[1] * 127 / 256,
                                                   blended[2] * 127 / 256, 255}));
    // An image copied from another image, and a plain sketch.
    void *copy = make("sketch_image", {made});
    EXPECT_EQ(bytes_at(copy, 5, 10), mean);
    // Without supersampling the off-screen pixels are no longer doubled, so the image must still
    // come out at 100 x 100 with no averaging. The corner is white: the red drawn earlier is gone.
    object_attr_setlong(s, S("fsaa"), 0);
    void *plain = make("sketch_image", {s});
    EXPECT_EQ(size_of(plain), (std::vector<int64_t>{100, 100}));
    EXPECT_EQ(bytes_at(plain, 0, 0), kWhite);
    for (void *o : {made, x, copy, plain, s})
        object_free(o);
}

TEST(SketchImage, TakesADrawingObjectUnpremultiplied)
{
    void *mg = make("mgraphics", {3, 2});
    t_jsurface *surface = (t_jsurface *)object_method(mg, S("get_surface_private"));
    ASSERT_NE(surface, nullptr);
    t_jrgba half_red = {1.0, 0.0, 0.0, 0.5};
    jgraphics_image_surface_set_pixel(surface, 2, 1, half_red);
    void *x = make("sketch_image", {mg});
    EXPECT_EQ(size_of(x), (std::vector<int64_t>{3, 2}));
    std::vector<int> p = bytes_at(x, 2, 1);
    // Half-transparent red is held premultiplied in the surface, at about 128. Dividing by the
    // alpha brings it back to about 255, and rounding on the way explains the tolerance of 2.
    EXPECT_NEAR(p[0], 255, 2);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[3], 128, 1);
    // Unlike pixels taken from a sketch, those of a drawing object keep their alpha, so an
    // untouched pixel stays fully transparent.
    EXPECT_EQ(bytes_at(x, 0, 0), (std::vector<int>{0, 0, 0, 0}));
    // Any other object gives a cleared image of the size asked for.
    t_atomarray *list = atomarray_new(0, nullptr);
    // The list object gives no pixels, and the numbers after it are read as width and height.
    void *other = make("sketch_image", {list, 6, 5});
    EXPECT_EQ(size_of(other), (std::vector<int64_t>{6, 5}));
    EXPECT_EQ(bytes_at(other, 5, 4), kBlack);
    object_free(other);
    object_free(list);
    object_free(x);
    object_free(mg);
}

TEST(SketchImage, ChromaKeyRampsAlphaBetweenToleranceAndFade)
{
    // Key pure green, tolerance and fade 0.1 (25/256 steps each): distances
    // 0 to 25 get the low alpha, 50 and more the high one, between a ramp.
    struct Case {
        int distance, alpha;
    };
    // The ramp rises by 255 / 25 = 10.2 for each step past 25. Distance 37 is 12 steps in, about
    // 122, and the expected bytes lie just under that line because the arithmetic is done in whole
    // numbers.
    const Case cases[] = {{0, 0}, {25, 0}, {26, 9}, {37, 121}, {49, 244}, {50, 255}, {300, 255}};
    void *x = make("sketch_image", {(int)std::size(cases), 1});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int d = cases[i].distance;
        // The distance is the sum of the channel differences from pure green. Up to 255 it is
        // taken off green and the rest goes into red: 300 gives red 45 and green 0. The starting
        // alpha 77 is none of the expected results, so a pixel that was skipped would show.
        put(x, (int)i, 0, {d > 255 ? d - 255 : 0, 255 - std::min(d, 255), 0, 77});
    }
    send(x, "alphachroma", {0.0, 1.0, 0.0, 0.1, 0.1});
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(bytes_at(x, (int)i, 0)[3], cases[i].alpha) << "distance " << cases[i].distance;
    // Low and high alpha given, a negative tolerance taken as positive.
    send(x, "alphachroma", {0.0, 1.0, 0.0, -0.1, 0.0, 0.2, 0.6});
    // With no fade the ramp is gone. Distance 25 still lies within the tolerance and gets 0.2 *
    // 255 = 51, while 26 gets 0.6 * 255 = 153. The first call changed alpha alone, so the same
    // pixels can be keyed again.
    EXPECT_EQ(bytes_at(x, 1, 0)[3], 51);
    EXPECT_EQ(bytes_at(x, 2, 0)[3], 153);
    object_free(x);
}

TEST(SketchImage, ChannelOperations)
{
    struct Case {
        const char *what;
        const char *message;
        std::vector<atom> args;  // after the source object for the copies
        bool with_source;
        long answer;
        std::vector<int>
            pixel;  // at (0, 0), from (10, 20, 30, 40) with the source (200, 100, 50, 255)
    };
    // Adjusting multiplies and then adds: green 20 * 2 + 0.1 * 255 gives 65, and without numbers
    // the channel is left alone. An inverted copy of green 100 gives 255 - 100 = 155, and half of
    // red 10 and 200 gives 105. Clearing with no arguments sets red to full. An unknown channel
    // name answers -1 and changes nothing.
    const Case cases[] = {
        {"clear red", "clearchannel", atoms({}), false, 0, {255, 20, 30, 40}},
        {"clear alpha to half", "clearchannel", atoms({"alpha", 0.5}), false, 0, {10, 20, 30, 127}},
        {"unknown channel", "clearchannel", atoms({"purple", 0.5}), false, -1, {10, 20, 30, 40}},
        {"adjust leaves", "adjustchannel", atoms({"green"}), false, 0, {10, 20, 30, 40}},
        {"adjust", "adjustchannel", atoms({"green", 2.0, 0.1}), false, 0, {10, 65, 30, 40}},
        {"adjust clamps",
         "adjustchannel",
         atoms({"blue", 100.0, -1e30}),
         false,
         0,
         {10, 20, 0, 40}},
        {"copy red to blue", "copychannel", atoms({"red", "blue"}), true, 0, {10, 20, 200, 40}},
        {"copy inverted", "copychannel", atoms({"green", "alpha", 1}), true, 0, {10, 20, 30, 155}},
        {"blend half", "blendchannel", atoms({0.5, "red", "red"}), true, 0, {105, 20, 30, 40}},
        {"copy bad channel", "copychannel", atoms({"red", "cyan"}), true, -1, {10, 20, 30, 40}},
    };
    void *source = make("sketch_image", {2, 2});
    put(source, 0, 0, {200, 100, 50, 255});
    for (const Case &c : cases) {
        // A new image is made for each case, so no result builds on the one before.
        void *x = make("sketch_image", {2, 2});
        put(x, 0, 0, {10, 20, 30, 40});
        std::vector<atom> args = c.args;
        // The copying messages expect the source image as their first argument, ahead of the
        // channel names or the blend amount.
        if (c.with_source)
            args.insert(args.begin(), Arg(source).a);
        const long r =
            (long)(intptr_t)typedmess((object *)x, S(c.message), (short)args.size(), args.data());
        EXPECT_EQ(r, c.answer) << c.what;
        EXPECT_EQ(bytes_at(x, 0, 0), c.pixel) << c.what;
        object_free(x);
    }
    // Only an image is a channel source.
    void *s = sketch({8, 8});
    void *x = make("sketch_image", {2, 2});
    // A sketch can fill a whole image but is refused here, with -1 as the answer.
    EXPECT_EQ(send(x, "copychannel", {s}), -1);
    object_free(x);
    object_free(s);
    object_free(source);
}

TEST(SketchImage, FlipsTransposesAndScales)
{
    void *x = make("sketch_image", {3, 2});
    // The red values are 0, 40, 80 in the first row and 120, 160, 200 in the second, so a single
    // byte tells where a pixel came from.
    for (int k = 0; k < 6; ++k)
        put(x, k % 3, k / 3, {k * 40, 0, 0, 255});
    // The first number mirrors left and right, the second top and bottom. The rows are now 80, 40,
    // 0 and 200, 160, 120.
    send(x, "flip", {1, 0});
    EXPECT_EQ(bytes_at(x, 0, 0)[0], 80);
    EXPECT_EQ(bytes_at(x, 2, 1)[0], 120);
    // Mirroring both ways undoes the left and right flip and leaves the rows exchanged, so 120
    // comes first.
    send(x, "flip");  // both ways
    EXPECT_EQ(bytes_at(x, 0, 0)[0], 120);
    send(x, "flip", {0, 1});  // back to the start
    EXPECT_EQ(bytes_at(x, 2, 1)[0], 200);
    send(x, "swapxy");
    EXPECT_EQ(size_of(x), (std::vector<int64_t>{2, 3}));
    // Pixel (x, y) moves to (y, x): the 200 from (2, 1) is now at (1, 2), and the 40 from (1, 0)
    // at (0, 1).
    EXPECT_EQ(bytes_at(x, 1, 2)[0], 200);
    EXPECT_EQ(bytes_at(x, 0, 1)[0], 40);
    // Resampling: at least 4 a side, a flat colour stays flat.
    send(x, "clear", {0.0, 0.6, 0.0, 1.0});
    send(x, "scale", {2, 2});
    EXPECT_EQ(size_of(x), (std::vector<int64_t>{4, 4}));
    EXPECT_EQ(native(x)->width, 4);
    // One number sets both sides. The last corner is checked for the flat colour, 0.6 * 255 = 153,
    // since the edges are where resampling could mix in something else.
    send(x, "scale", {9});
    EXPECT_EQ(size_of(x), (std::vector<int64_t>{9, 9}));
    EXPECT_EQ(bytes_at(x, 8, 8), (std::vector<int>{0, 153, 0, 255}));
    object_free(x);
}

TEST(SketchImage, ImageSurfaceIsAPremultipliedSnapshot)
{
    void *x = make("sketch_image", {2, 2});
    send(x, "clear", {1.0, 1.0, 1.0, 0.5});
    auto *s = (t_jsurface *)object_method(x, S("get_image_surface"));
    ASSERT_NE(s, nullptr);
    // Asking again gives the same surface, not a second one.
    EXPECT_EQ(object_method(x, S("get_image_surface")), (void *)s);
    int linestride = 0;
    unsigned char *p =
        jgraphics_image_surface_lockpixels_readonly(s, 0, 0, 1, 1, &linestride, nullptr);
    ASSERT_NE(p, nullptr);
    // White at alpha 127 is premultiplied as 255 * 127 / 256, which is cut to 126, one less than
    // the alpha byte beside it.
    EXPECT_EQ(p[0], (255 * 127) >> 8);
    EXPECT_EQ(p[3], 127);
    jgraphics_image_surface_unlockpixels_readonly(s, p);
    // The image turns red while the surface is still held. Green tells the two apart: it is 1 in
    // the old white and 0 in red.
    send(x, "clear", {1.0, 0.0, 0.0});
    t_jrgba c;
    jgraphics_image_surface_get_pixel(s, 1, 1, &c);
    EXPECT_NEAR(c.green, 1.0, 0.02) << "the surface keeps the old pixels";
    object_free(x);
}

TEST(SketchImage, ReadsImageFiles)
{
    const std::filesystem::path dir = kivtest::make_temp_folder("sketchimage");
    const std::string file = (dir / "dot.png").string();
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 5, 3);
    t_jrgba blue = {0.0, 0.0, 1.0, 1.0}, faint = {0.0, 1.0, 0.0, 0.25};
    jgraphics_image_surface_set_pixel(s, 4, 2, blue);
    jgraphics_image_surface_set_pixel(s, 0, 0, faint);
    ASSERT_EQ(jgraphics_image_surface_writepng(s, file.c_str(), 0, 72), 0);
    jgraphics_surface_destroy(s);

    void *x = make("sketch_image", {file.c_str()});
    EXPECT_EQ(size_of(x), (std::vector<int64_t>{5, 3}));
    EXPECT_EQ(bytes_at(x, 4, 2), (std::vector<int>{0, 0, 255, 255}));
    std::vector<int> p = bytes_at(x, 0, 0);
    // At a quarter alpha, one step in a premultiplied byte is about four steps in the recovered
    // colour, so green is allowed to be off by 8 while alpha may be off by 1.
    EXPECT_NEAR(p[1], 255, 8);
    EXPECT_NEAR(p[3], 64, 1);

    kivtest::ConsoleCapture console;
    const std::string missing = (dir / "nosuch.png").string();
    EXPECT_EQ(send(x, "read", {missing.c_str()}), -1);
    EXPECT_TRUE(console.contains("sketch_image: can't find file " + missing))
        << testing::PrintToString(console.texts());
    // Not an image: the old pixels stay.
    const std::string text = (dir / "words.png").string();
    FILE *f = std::fopen(text.c_str(), "w");
    std::fputs("not a picture", f);
    std::fclose(f);
    // A file that exists but holds no picture fails like a missing one. The size and the blue
    // pixel are checked again because the object must not be emptied before the new file has been
    // read.
    EXPECT_EQ(send(x, "read", {text.c_str()}), -1);
    EXPECT_EQ(size_of(x), (std::vector<int64_t>{5, 3}));
    EXPECT_EQ(bytes_at(x, 4, 2), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(send(x, "read", {file.c_str()}), 0);
    object_free(x);
    // A creation whose file cannot be read leaves the object without pixels.
    void *empty = make("sketch_image", {text.c_str()});
    // Here there were no old pixels to fall back on, so the native image is null, and the messages
    // below have to cope with that.
    EXPECT_EQ(native(empty), nullptr);
    // Reading a pixel with no image gives the same opaque black as reading outside one.
    expect_near(ask(empty, "getpixel", {0, 0}), {0, 0, 0, 1});
    // Neither scaling nor transposing may create an image where there is none.
    send(empty, "scale", {8});
    send(empty, "swapxy");
    EXPECT_EQ(native(empty), nullptr);
    object_free(empty);
}

TEST(NativeImage, CopiesAreClippedToBothImagesAndBlendInFixedPoint)
{
    // The mode is a set of bits: 1 halves the source, 2 doubles the destination, 4 blends and 8
    // uses the given alpha. A width and height of 0 take the whole source. The same w and h are
    // passed for both images.
    struct Case {
        const char *what;
        long mode, dx, dy, w, h, sx, sy;
        double alpha;
        int probe_x, probe_y;
        int red, alpha_byte;           // at the probe
        int untouched_x, untouched_y;  // a pixel left at 200, or -1
    };
    // Source pixel (x, y) has red 5 + 10 (x + 4y); the destination starts at 200.
    const Case cases[] = {
        {"negative destination x", 0, -2, 0, 0, 0, 0, 0, 1, 0, 0, 25, 255, 2, 0},
        {"to the far corner", 0, 3, 3, 0, 0, 0, 0, 1, 3, 3, 5, 255, 2, 2},
        {"negative source x", 0, 0, 0, 0, 0, -1, 0, 1, 1, 0, 5, 255, 0, 0},
        {"beyond the destination", 0, 4, 0, 0, 0, 0, 0, 1, 0, 0, 200, 200, 3, 3},
        {"oversized", 0, 1, 1, 100, 100, 0, 0, 1, 3, 3, 105, 255, 0, 0},
        {"half-size source", 1, 1, 1, 0, 0, 0, 0, 1, 2, 2, 130, 255, 0, 0},
        {"half wins over double", 3, 1, 1, 0, 0, 0, 0, 1, 2, 2, 130, 255, 0, 0},
        {"double-size destination", 2, 1, 1, 0, 0, 1, 1, 1, 3, 3, 55, 255, 1, 1},
        {"blend, opaque source, alpha 1", 4, 0, 0, 0, 0, 0, 0, 1, 0, 0, 5, 200, -1, -1},
        {"given alpha", 8, 0, 0, 0, 0, 0, 0, 0.5, 0, 0, 5, 127, -1, -1},
        {"blend with given alpha", 12, 0, 0, 0, 0, 0, 0, 0.5, 0, 0, 103, 200, -1, -1},
    };
    t_sketch_native_image *src = sketch_native_image_new(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            unsigned char *p = src->data + y * src->rowstride + x * 4;
            p[0] = p[1] = 0;
            // The red values run from 5 to 155 and differ for every pixel, so the red found at a
            // probe names the source pixel it came from.
            p[2] = (unsigned char)(5 + 10 * (x + 4 * y));
            p[3] = 255;
        }
    // 200 lies above the largest source red, 155, so a pixel that still reads 200 was not copied
    // over. Alpha starts at 200 as well, which shows when blending keeps the destination's alpha.
    const unsigned char start[4] = {200, 200, 200, 200};
    for (const Case &c : cases) {
        t_sketch_native_image *dst = sketch_native_image_new(4, 4);
        sketch_native_image_clearchar(dst, start);
        EXPECT_EQ(sketch_native_image_copypixels(dst, src, c.mode, c.dx, c.dy, c.w, c.h, c.sx, c.sy,
                                                 c.w, c.h, c.alpha),
                  0)
            << c.what;
        const unsigned char *p = dst->data + c.probe_y * dst->rowstride + c.probe_x * 4;
        // Some values traced: at destination x = -2, pixel 0 takes source column 2, red 25. The
        // half-size source averages 105, 115, 145 and 155 to 130. Doubled, source pixel (1, 1),
        // red 55, covers (2, 2) to (3, 3). Blending at 0.5 gives (5 * 127 + 200 * 129) / 256 =
        // 103.
        EXPECT_EQ(p[2], c.red) << c.what;
        EXPECT_EQ(p[3], c.alpha_byte) << c.what;
        if (c.untouched_x >= 0) {
            const unsigned char *q = dst->data + c.untouched_y * dst->rowstride + c.untouched_x * 4;
            EXPECT_EQ(q[2], 200) << c.what << ": untouched pixel";
        }
        sketch_native_image_free(dst);
    }
    EXPECT_EQ(sketch_native_image_copypixels(nullptr, src, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), -1);
    // Numbers at the ends of the range copy nothing and stay in range.
    t_sketch_native_image *dst = sketch_native_image_new(4, 4);
    sketch_native_image_clearchar(dst, start);
    // Adding a position and a size at these ends would overflow, so clipping must not depend on
    // such sums. Having nothing to copy still counts as success, 0, unlike the null image above.
    for (long n : {LONG_MAX, LONG_MIN})
        EXPECT_EQ(sketch_native_image_copypixels(dst, src, 3, n, n, n, n, n, n, n, n, 1), 0);
    EXPECT_EQ(dst->data[2], 200);
    sketch_native_image_free(dst);
    sketch_native_image_free(src);
}

// ---- Named matrices, through a stand-in for the matrix extension ----

struct fake_matrix {
    t_sketch_matrix_info info{};
    std::vector<unsigned char> data;
    // Turned off, it plays a matrix that ignores "setinfo" and keeps its old size. A writer then
    // has to go by the size the matrix really has.
    bool resizes = true;  // "setinfo" takes the new dimensions
    intptr_t locked = 0;
};

// The lookup function is handed just a name, so the test leaves the address of its local matrix
// here.
fake_matrix *g_matrix = nullptr;

// Answers the messages by name in place of the real matrix object. The parameters after a1 are
// there to fit the calling type and are not used. A message it does not know returns null.
void *fake_object_method(void *x, symbol *s, void *a1, void *, void *, void *, void *, void *,
                         void *, void *)
{
    auto *m = (fake_matrix *)x;
    const std::string name = s->name;
    if (name == "lock") {
        // "lock" returns the state it replaces, which lets the caller put that state back when it
        // is done.
        intptr_t was = m->locked;
        m->locked = (intptr_t)a1;
        return (void *)was;
    }
    if (name == "getinfo")
        *(t_sketch_matrix_info *)a1 = m->info;
    if (name == "setinfo" && m->resizes) {
        const auto *in = (const t_sketch_matrix_info *)a1;
        m->info.dim[0] = in->dim[0];
        m->info.dim[1] = in->dim[1];
        m->info.dimcount = in->dimcount;
        m->info.type = in->type;
        // The rows are packed without gaps: with four planes and a width of 3, a row is 12 bytes.
        // The data is allocated anew and zeroed, so a pointer from an earlier "getdata" is no
        // longer valid.
        m->info.dimstride[0] = m->info.planecount;
        m->info.dimstride[1] = m->info.planecount * in->dim[0];
        m->data.assign((size_t)(m->info.dimstride[1] * in->dim[1]), 0);
    }
    if (name == "getdata")
        return m->data.empty() ? nullptr : m->data.data();
    return nullptr;
}

void *fake_findregistered(symbol *name) { return name == gensym("pic") ? g_matrix : nullptr; }

void *fake_nothing(void *) { return nullptr; }

void bind_fake_extension()
{
    // The entries are looked up by these names. Two of them do real work, finding the matrix and
    // sending it messages; the others are bound to a function that returns null.
    const char *names[] = {"exp_rvl_object_method",
                           "exp_rvl_object_getmethod",
                           "exp_rvl_object_findregistered",
                           "exp_kiv_rvl_obex_rvlob_get",
                           "exp_kiv_rvl_method_is_attr",
                           "exp_kiv_rvl_method_is_undocumented",
                           "exp_kiv_rvl_method_is_groupreference",
                           "exp_kiv_rvl_obex_attrlist_get",
                           "exp_rvl_mop_ioproc_tosym",
                           "exp_kiv_rvl_classex_get",
                           "exp_kiv_defer_method",
                           "exp_kiv_rvl_usurp_method"};
    kivclass *c =
        class_new("sketch_image_test_anchor", nullptr, nullptr, sizeof(object), nullptr, 0);
    for (const char *n : names) {
        method f = std::strcmp(n, "exp_rvl_object_method") == 0 ? as_method(fake_object_method)
                   : std::strcmp(n, "exp_rvl_object_findregistered") == 0
                       ? as_method(fake_findregistered)
                       : as_method(fake_nothing);
        class_addmethod(c, f, n, ATOM_CANT, 0);
    }
    class_register(S("nobox"), c);
    // An instance hung on this symbol makes the entries reachable, so this must happen before
    // obex_rvl_init() is expected to answer 1. It is not undone here; the test that calls it runs
    // in a process of its own.
    gensym("ravlen")->thing = object_alloc(c);
}

// A 3 x 2 four-plane matrix of the type, cells (alpha, red, green, blue),
// rows `stride` bytes apart.
void fill_matrix(fake_matrix &m, const char *type, int64_t w, int64_t h, int64_t stride)
{
    m.info = {};
    m.info.type = gensym(type);
    m.info.planecount = 4;
    m.info.dimcount = 2;
    m.info.dim[0] = w;
    m.info.dim[1] = h;
    m.info.dimstride[0] = 4;
    m.info.dimstride[1] = stride;
    // A height of 0 or less is counted as one row here, so the buffer is never empty or of
    // negative size even for matrices that must be refused.
    const int64_t rows = std::max<int64_t>(h, 1);
    // The larger of stride and cell width decides the size. With a stride of 8 and three columns,
    // 24 bytes are held, not 16, so the buffer still has room for full-width rows.
    m.data.assign((size_t)std::max<int64_t>({stride * rows, 4 * w * rows, 4}), 0);
    // Cells are written when a whole row fits its stride. Otherwise rows would overlap, and the
    // data stays zero.
    for (int64_t y = 0; y < h && 4 * w <= stride; ++y)
        for (int64_t x = 0; x < w; ++x) {
            unsigned char *cell = m.data.data() + y * stride + x * 4;
            cell[0] = 255;
            cell[1] = (unsigned char)(x * 100);
            cell[2] = (unsigned char)(y * 100);
            cell[3] = 7;
        }
}

TEST(SketchImage, NamedMatricesAreCheckedBeforeTheirCellsAreCopied)
{
    kivtest::in_fresh_process([] {
        void *x = make("sketch_image", {2, 2});
        // Without the extension there are no named matrices.
        if (!obex_rvl_init()) {
            EXPECT_EQ(send(x, "fromnamedmatrix", {"pic"}), -1);
        }
        fake_matrix m;
        g_matrix = &m;
        bind_fake_extension();
        // The extension is looked for again after an earlier attempt may have failed, so a first
        // failure must not be remembered.
        ASSERT_EQ(obex_rvl_init(), 1);
        // 5 is neither 0 nor 1, so code that simply unlocked at the end, instead of restoring the
        // returned state, would be noticed.
        m.locked = 5;

        fill_matrix(m, "char", 3, 2, 12);
        EXPECT_EQ(send(x, "fromnamedmatrix", {"pic"}), 0);
        EXPECT_EQ(size_of(x), (std::vector<int64_t>{3, 2}));
        // The cell at (2, 1) is 255, 200, 100, 7 with alpha first; in the image, alpha moves to
        // the end.
        EXPECT_EQ(bytes_at(x, 2, 1), (std::vector<int>{200, 100, 7, 255}));
        EXPECT_EQ(m.locked, 5) << "the lock state is restored";

        struct Case {
            const char *what, *type;
            int64_t w, h, stride;
        };
        const Case refused[] = {{"float cells", "float32", 3, 2, 12},
                                {"no columns", "char", 0, 2, 12},
                                {"negative rows", "char", 3, -4, 12},
                                {"rows shorter than the width", "char", 3, 2, 8},
                                {"too wide", "char", 1 << 20, 1, 1 << 22}};
        // The image still holds the good copy from above, so a refusal that had already resized it
        // or written to it would show. The lock state is checked as well, as a refusal must
        // restore it too.
        for (const Case &c : refused) {
            fill_matrix(m, c.type, c.w, c.h, c.stride);
            EXPECT_EQ(send(x, "fromnamedmatrix", {"pic"}), -1) << c.what;
            EXPECT_EQ(size_of(x), (std::vector<int64_t>{3, 2})) << c.what;
            EXPECT_EQ(bytes_at(x, 2, 1), (std::vector<int>{200, 100, 7, 255})) << c.what;
            EXPECT_EQ(m.locked, 5) << c.what;
        }
        EXPECT_EQ(send(x, "fromnamedmatrix", {"elsewhere"}), -1);

        // Out to a matrix: it takes the image's size, cells alpha first.
        fill_matrix(m, "char", 1, 1, 4);
        EXPECT_EQ(send(x, "tonamedmatrix", {"pic"}), 0);
        ASSERT_EQ(m.info.dim[0], 3);
        ASSERT_EQ(m.info.dim[1], 2);
        // Row 1 begins at byte 12 and column 2 lies 8 bytes further on, so the cell starts at byte
        // 20.
        const unsigned char *cell = m.data.data() + 1 * 12 + 2 * 4;
        EXPECT_EQ((std::vector<int>{cell[0], cell[1], cell[2], cell[3]}),
                  (std::vector<int>{255, 200, 100, 7}));
        // A matrix that keeps a smaller size gets only what it holds.
        fill_matrix(m, "char", 2, 1, 8);
        m.resizes = false;
        EXPECT_EQ(send(x, "tonamedmatrix", {"pic"}), 0);
        // The matrix stays at 2 x 1, which is 8 bytes, although the image is 3 x 2. Byte 5 is the
        // red of the second cell, 100, so the part that fits was still copied.
        EXPECT_EQ(m.data.size(), 8u);
        EXPECT_EQ(m.data[5], 100);
        object_free(x);
    });
}

}  // namespace
