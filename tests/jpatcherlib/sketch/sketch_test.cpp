// The "sketch" object driven by message name, checked on the pixels of its
// off-screen render: creation and attribute sizes, supersampling, rebuilds,
// the "default2d" mapping on a 200 x 100 sketch, the context rule between two
// sketches, GL error reports, shapes and zero slice counts, and a scene
// compared with tests/data/sketch/sketch_scene.png.

#include "support/console_capture.h"

#include "jpatcherlib/sketch_support.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <vector>

namespace {

using namespace kivtest::sketch;

TEST(Sketch, SizesAreClampedAndDoubledUnderSupersampling)
{
    struct Case {
        std::vector<atom> create;
        std::vector<atom> size;  // set through the attribute when not empty
        int64_t w, h;
        int ow, oh;  // off-screen
    };
    const Case cases[] = {
        {atoms({}), {}, 32, 32, 64, 64},
        {atoms({4, 5000}), {}, 8, 2048, 16, 4096},
        {atoms({}), atoms({100}), 100, 100, 200, 200},
        {atoms({}), atoms({3, 3}), 3, 3, 6, 6},
        // Sizes an off-screen cannot hold are held to what creation allows.
        {atoms({}), atoms({100000, -7}), 2048, 1, 4096, 2},
    };
    for (const Case &c : cases) {
        std::vector<atom> args = c.create;
        void *x = object_new_typed(S("nobox"), S("sketch"), (long)args.size(), args.data());
        ASSERT_NE(x, nullptr);
        if (!c.size.empty()) {
            std::vector<atom> sz = c.size;
            object_attr_setvalueof(x, S("size"), (long)sz.size(), sz.data());
        }
        int64_t size[2] = {0, 0};
        object_attr_getlong_array(x, S("size"), 2, size);
        EXPECT_EQ(size[0], c.w);
        EXPECT_EQ(size[1], c.h);
        EXPECT_EQ(sketch_native_image_getwidth(native(x)), c.ow);
        EXPECT_EQ(sketch_native_image_getheight(native(x)), c.oh);
        EXPECT_EQ(bytes_at(x, c.ow - 1, c.oh - 1), kWhite);
        object_free(x);
    }
}

TEST(Sketch, SupersamplingFollowsFsaaAndNofsaa)
{
    void *x = sketch({20, 10});
    EXPECT_EQ(object_attr_getlong(x, S("fsaa")), 1);
    object_attr_setlong(x, S("fsaa"), 0);
    EXPECT_EQ(object_attr_getlong(x, S("fsaa")), 0);
    EXPECT_EQ(sketch_native_image_getwidth(native(x)), 20);
    object_attr_setlong(x, S("fsaa"), 1);
    EXPECT_EQ(sketch_native_image_getwidth(native(x)), 40);
    object_method(x, S("nofsaa"), (void *)1);
    EXPECT_EQ(object_attr_getlong(x, S("fsaa")), 0);
    EXPECT_EQ(sketch_native_image_getwidth(native(x)), 20);
    // With supersampling overridden, setting "fsaa" rebuilds nothing: a mark stays.
    send(x, "setpixel", {1, 1, 1.0, 0.0, 0.0});
    object_attr_setlong(x, S("fsaa"), 1);
    EXPECT_EQ(bytes_at(x, 1, 1), kRed);
    // Any rebuilding attribute clears to white.
    object_attr_setlong(x, S("quality"), 1);
    EXPECT_EQ(bytes_at(x, 1, 1), kWhite);
    object_free(x);
}

TEST(Sketch, PixelsAreAveragedAndWrittenInBlocksUnderSupersampling)
{
    void *x = sketch({10, 10});
    send(x, "setpixel", {2, 3, 0.0, 0.0, 1.0, 0.5});
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(bytes_at(x, 4 + (k & 1), 6 + (k >> 1)), (std::vector<int>{0, 0, 255, 127}));
    // One of the four pixels made black: the answer is the mean.
    const float black[4] = {0, 0, 0, 1};
    sketch_native_image_setpixelfloat(native(x), 4, 6, black);
    std::vector<double> p = ask(x, "getpixel", {2, 3});
    expect_near(p, {0, 0, 3 * 255 / 255.0 / 4, (1 + 3 * 127 / 255.0) / 4});
    // Outside the image: writes are ignored, reads give opaque black, also
    // where doubling the position or making it an int would overflow.
    send(x, "setpixel", {-1, 50, 1.0, 0.0, 0.0});
    send(x, "setpixel", {1 << 30, 4294967298.0, 1.0, 0.0, 0.0});
    // (Supersampled, the mean of four pixels outside is all zeros.)
    expect_near(ask(x, "getpixel", {1 << 30, 1}), {0, 0, 0, 0});
    expect_near(ask(x, "getpixel", {4294967298.0, 0}), {0, 0, 0, 0});
    object_attr_setlong(x, S("fsaa"), 0);
    expect_near(ask(x, "getpixel", {10, 0}), {0, 0, 0, 1});
    expect_near(ask(x, "getpixel", {0, 0}), {1, 1, 1, 1});
    object_free(x);
}

TEST(Sketch, Default2dMapsWorldToClientPixels)
{
    for (int fsaa : {0, 1}) {
        void *x = sketch({200, 100});
        object_attr_setlong(x, S("fsaa"), fsaa);
        expect_near(ask(x, "worldtoscreen", {2.0, 1.0, 0.0}), {200, 0, 0.0297});
        expect_near(ask(x, "worldtoscreen", {-2.0, -1.0, 0.0}), {0, 100, 0.0297});
        std::vector<double> origin = ask(x, "worldtoscreen", {0.0, 0.0, 0.0});
        EXPECT_NEAR(origin[0], 100, 1e-3);
        EXPECT_NEAR(origin[1], 50, 1e-3);
        std::vector<double> w = ask(x, "screentoworld", {150.0, 25.0});
        expect_near(w, {1, 0.5, 0});
        object_free(x);
    }
}

TEST(Sketch, SetupsAndDefaultModeSurviveRebuilds)
{
    void *x = sketch({20, 20});
    send(x, "default3d");
    EXPECT_EQ(object_attr_getlong(x, S("defaultmode")), 1);
    object_attr_setlong(x, S("depthbuffer"), 1);
    EXPECT_EQ(object_attr_getlong(x, S("defaultmode")), 1);
    // Perspective: a point off the origin lands nearer the centre further away.
    std::vector<double> near_p = ask(x, "worldtoscreen", {0.5, 0.0, 0.0});
    std::vector<double> far_p = ask(x, "worldtoscreen", {0.5, 0.0, -2.0});
    EXPECT_LT(far_p[0], near_p[0]);
    object_attr_setlong(x, S("defaultmode"), 7);
    EXPECT_EQ(object_attr_getlong(x, S("defaultmode")), 0);
    // On a supersampled sketch the viewport is given in client pixels.
    send(x, "glviewport", {0, 0, 10, 10});
    // The viewport is 20 by 20 off-screen pixels: the origin maps to its centre.
    expect_near(ask(x, "worldtoscreen", {0.0, 0.0, 0.0}), {5, 5, 0.0297});
    object_free(x);
}

TEST(Sketch, MessagesDrawIntoTheirOwnSketchWhateverContextIsCurrent)
{
    void *a = sketch({16, 16});
    void *b = sketch({16, 16});
    send(a, "setcontext");
    send(b, "glcolor", {1.0, 0.0, 0.0});
    send(b, "glrect", {-1.0, -1.0, 1.0, 1.0});
    send(b, "glfinish");
    EXPECT_EQ(bytes_at(b, 16, 16), kRed);
    EXPECT_EQ(bytes_at(a, 16, 16), kWhite);
    // b stayed current: raw calls now go to b.
    send(a, "glcolor", {0.0, 0.0, 1.0});
    send(a, "quad", {-1.0, -1.0, 0.0, 1.0, -1.0, 0.0, 1.0, 1.0, 0.0, -1.0, 1.0, 0.0});
    EXPECT_EQ(bytes_at(a, 16, 16), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(bytes_at(b, 16, 16), kRed);
    object_free(a);
    object_free(b);
}

TEST(Sketch, StateMessagesChangeWhatIsDrawn)
{
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, std::vector<atom>>> messages;
        std::vector<int> centre;
    };
    const std::vector<int> kHalfRed{255, 127, 127, 191};
    const Case cases[] = {
        {"default blending", {}, kHalfRed},
        {"blend factors by name", {{"glblendfunc", atoms({"one", "zero"})}}, {255, 0, 0, 128}},
        {"blend factors by index", {{"glblendfunc", atoms({1, 0})}}, {255, 0, 0, 128}},
        {"blending off", {{"gldisable", atoms({"blend"})}}, {255, 0, 0, 128}},
        {"green masked out", {{"glcolormask", atoms({1, 0, 1, 1})}}, {255, 255, 127, 191}},
        {"matrix moves the square away",
         {{"glloadmatrix", atoms({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1})}},
         kWhite},
        {"attributes restored",
         {{"glpushattrib", {}}, {"gldisable", atoms({"blend"})}, {"glpopattrib", {}}},
         kHalfRed},
    };
    for (const Case &c : cases) {
        void *x = sketch({8, 8});
        object_attr_setlong(x, S("fsaa"), 0);
        for (const auto &[name, args] : c.messages) {
            std::vector<atom> v = args;
            typedmess((object *)x, S(name), (short)v.size(), v.data());
        }
        send(x, "glcolor", {1.0, 0.0, 0.0, 0.5});
        send(x, "glrect", {-0.5, -0.5, 0.5, 0.5});
        EXPECT_EQ(bytes_at(x, 4, 4), c.centre) << c.what;
        object_free(x);
    }
}

TEST(Sketch, GlErrorsAreReportedUnderTheSetupLabel)
{
    void *x = sketch({8, 8});
    kivtest::ConsoleCapture console;
    send(x, "glpopmatrix");  // the modelview stack holds one matrix
    send(x, "default2d");
    EXPECT_TRUE(console.contains("sketch - sketch poly_mode:: GL Error: Stack underflow"))
        << testing::PrintToString(console.texts());
    console.clear();
    send(x, "default2d");
    EXPECT_TRUE(console.texts().empty());
    object_free(x);
}

TEST(Sketch, ShapesAndZeroSliceCounts)
{
    void *x = sketch({40, 40});
    object_attr_setlong(x, S("fsaa"), 0);
    send(x, "glcolor", {1.0, 0.0, 0.0});
    send(x, "shapeslice");  // every count 0: nothing to draw, no division by zero
    for (const char *shape :
         {"circle", "sphere", "cylinder", "torus", "cube", "plane", "roundedplane"})
        send(x, shape, {0.5});
    EXPECT_EQ(bytes_at(x, 20, 20), kWhite);
    send(x, "shapeslice", {3});
    // A triangle fan with three slices is a triangle: its centre is inked,
    // a point inside the circle but outside the triangle is not.
    send(x, "circle", {0.8});
    EXPECT_EQ(bytes_at(x, 20, 20), kRed);
    EXPECT_EQ(bytes_at(x, 14, 6), kWhite);  // world (-0.3, 0.7)
    send(x, "default2d");
    send(x, "shapeslice", {40});
    send(x, "moveto", {0.5, 0.5, 0.0});
    send(x, "circle", {0.2});
    EXPECT_EQ(bytes_at(x, 30, 10), kRed);
    EXPECT_EQ(bytes_at(x, 20, 20), kWhite);
    // A rounded plane of half-size 0.5 and corner radius 0.4: inked at its
    // centre and near the middle of an edge, not in the cut-off corner.
    send(x, "default2d");
    send(x, "moveto", {0.0, 0.0, 0.0});
    send(x, "roundedplane", {0.4, 0.5});
    EXPECT_EQ(bytes_at(x, 20, 20), kRed);
    EXPECT_EQ(bytes_at(x, 20, 11), kRed);    // world (0, 0.45)
    EXPECT_EQ(bytes_at(x, 11, 11), kWhite);  // world (-0.45, 0.45)
    object_free(x);
}

TEST(Sketch, SceneMatchesItsReferenceImage)
{
    void *x = sketch({64, 32});
    send(x, "glcolor", {0.2, 0.4, 0.8});
    send(x, "moveto", {-1.0, 0.0, 0.0});
    send(x, "circle", {0.6});
    send(x, "glcolor", {1.0, 0.5, 0.0, 0.5});
    send(x, "tri", {-0.5, -0.8, 0.0, 1.5, -0.8, 0.0, 0.5, 0.8, 0.0});
    send(x, "glcolor", {0.0, 0.0, 0.0});
    send(x, "linesegment", {-2.0, -1.0, 0.0, 2.0, 1.0, 0.0});
    expect_matches_reference(x, "sketch_scene.png");
    // Spot checks that say what the scene is.
    EXPECT_EQ(bytes_at(x, 0, 0), kWhite);
    EXPECT_EQ(bytes_at(x, 32, 32), (std::vector<int>{51, 102, 204, 255}));
    object_free(x);
}

// Each test runs in a fresh process, so nothing has made a context yet: the
// renderer is not among the libraries the program loads at start.
TEST(SketchContext, TheRendererLoadsWithTheFirstContext)
{
    EXPECT_EQ(dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_NOLOAD), nullptr);
    t_sketch_native_image *img = sketch_native_image_new(8, 8);
    ASSERT_NE(img, nullptr);
    t_sketch_context *context = sketch_create_context(img, nullptr);
    ASSERT_NE(context, nullptr);
    void *renderer = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(renderer, nullptr);
    if (renderer)
        dlclose(renderer);
    sketch_destroy_context(context);
    sketch_native_image_free(img);
}

TEST(NativeImage, PixelRulesAndRefusals)
{
    EXPECT_EQ(sketch_native_image_new(0, 5), nullptr);
    EXPECT_EQ(sketch_native_image_new(-3, 5), nullptr);
    EXPECT_EQ(sketch_native_image_new(1 << 30, 1 << 30), nullptr);
    t_sketch_native_image *img = sketch_native_image_new(5, 2);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(sketch_native_image_getrowstride(img), 32);
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(sketch_native_image_setpixelfloat(img, 4, 1, half), 0);
    const unsigned char *p = sketch_native_image_getdata(img) + 32 + 16;
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p[k], 127);
    EXPECT_EQ(sketch_native_image_setpixelfloat(img, 5, 0, half), -1);
    EXPECT_EQ(sketch_native_image_getpixelfloat(nullptr, 0, 0, nullptr), -1);
    const float over[4] = {2.f, -1.f, 0.25f, 1.f};
    sketch_native_image_clearfloat(img, over);
    const unsigned char *q = sketch_native_image_getdata(img);
    EXPECT_EQ(q[0], 63);   // blue
    EXPECT_EQ(q[1], 0);    // green
    EXPECT_EQ(q[2], 255);  // red
    EXPECT_EQ(sketch_native_image_channel_sym2int(S("red")), 2);
    EXPECT_EQ(sketch_native_image_channel_sym2int(S("alpha")), 3);
    EXPECT_EQ(sketch_native_image_channel_sym2int(S("purple")), -1);
    EXPECT_EQ(sketch_create_context(nullptr, nullptr), nullptr);
    sketch_native_image_free(img);
    sketch_native_image_free(nullptr);
}

}  // namespace
