// Each test scene, drawn afresh, matches its reference image in
// tests/data/jgraphics/ pixel for pixel. Both sides go through the same PNG
// encoding, so the comparison is of exactly what a file would hold.

#include "support/jgraphics_scenes.h"

#include "jpatcherlib/jgraphics_support.h"

#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Renders a scene, encodes and decodes it as PNG in memory, and compares it with the stored
// reference image one pixel at a time. The round trip gives the drawn surface the same losses as
// the reference had when it was written. It returns a new surface and leaves its input alone, so
// the test destroys both.
t_jsurface *through_png(t_jsurface *s)
{
    void *data = nullptr;
    size_t size = 0;
    jgraphics_write_image_surface_to_filedata(s, 0, &data, &size);
    t_jsurface *back = jgraphics_image_surface_create_from_filedata(data, size);
    sysmem_freeptr(data);
    return back;
}

class SceneTest : public testing::TestWithParam<int>
{
};

TEST_P(SceneTest, MatchesItsReferenceImage)
{
    int count = 0;
    const kivtest::Scene &scene = kivtest::jgraphics_scenes(&count)[GetParam()];
    const std::string reference = std::string(KIV_TEST_DATA) + "/jgraphics/" + scene.name + ".png";
    t_jsurface *expected = jgraphics_image_surface_create_from_file(reference.c_str(), 0);
    ASSERT_NE(expected, nullptr) << reference;
    t_jsurface *drawn = kivtest::render_scene(scene);
    t_jsurface *actual = through_png(drawn);
    // Sizes are compared first, so a mismatch stops the test before pixels are read.
    ASSERT_EQ(jgraphics_image_surface_get_width(actual),
              jgraphics_image_surface_get_width(expected));
    ASSERT_EQ(jgraphics_image_surface_get_height(actual),
              jgraphics_image_surface_get_height(expected));
    // Every differing pixel is counted, but only the first five are reported one by one.
    int differing = 0;
    for (int y = 0; y < kivtest::kSceneHeight; ++y)
        for (int x = 0; x < kivtest::kSceneWidth; ++x)
            if (!(kivtest::pixel(actual, x, y) == kivtest::pixel(expected, x, y)) &&
                differing++ < 5)
                ADD_FAILURE() << scene.name << " differs at " << x << "," << y << ": "
                              << kivtest::describe(kivtest::pixel(actual, x, y)) << " vs "
                              << kivtest::describe(kivtest::pixel(expected, x, y));
    EXPECT_EQ(differing, 0) << scene.name;
    jgraphics_surface_destroy(actual);
    jgraphics_surface_destroy(drawn);
    jgraphics_surface_destroy(expected);
}

// The values 0 to 5 index the scene table; a scene added beyond them is not tested until this
// range grows.
INSTANTIATE_TEST_SUITE_P(Jgraphics, SceneTest, testing::Range(0, 6));

}  // namespace
