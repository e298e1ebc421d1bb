// Pixel helpers for the drawing tests: a context on a fresh ARGB32 surface
// and readers of 8-bit pixels, so a test can state exactly which pixels a
// call touched.
#ifndef KIV_TESTS_JGRAPHICS_SUPPORT_H
#define KIV_TESTS_JGRAPHICS_SUPPORT_H

#include "kiv/jgraphics.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace kivtest {

struct Px {
    int r, g, b, a;
    bool operator==(const Px &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline Px pixel(t_jsurface *s, int x, int y)
{
    t_jrgba c;
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return {(int)std::lround(c.red * 255), (int)std::lround(c.green * 255),
            (int)std::lround(c.blue * 255), (int)std::lround(c.alpha * 255)};
}

inline std::string describe(const Px &p)
{
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

// The surface, round-tripped through PNG as it would be saved, against the
// PNG reference pixel for pixel (the first five differences are named).
// With KIV_WRITE_REFERENCE set, the reference is written from it first.
inline void expect_matches_png(t_jsurface *s, const std::string &reference)
{
    if (std::getenv("KIV_WRITE_REFERENCE")) {
        ASSERT_EQ(jgraphics_image_surface_writepng(s, reference.c_str(), 0, 72), 0);
    }
    void *data = nullptr;
    size_t size = 0;
    jgraphics_write_image_surface_to_filedata(s, 0, &data, &size);
    t_jsurface *actual = jgraphics_image_surface_create_from_filedata(data, size);
    sysmem_freeptr(data);
    t_jsurface *expected = jgraphics_image_surface_create_from_file(reference.c_str(), 0);
    ASSERT_NE(expected, nullptr) << reference;
    const int w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!(pixel(actual, x, y) == pixel(expected, x, y)) && differing++ < 5)
                ADD_FAILURE() << "differs at " << x << "," << y << ": "
                              << describe(pixel(actual, x, y)) << " vs "
                              << describe(pixel(expected, x, y));
    EXPECT_EQ(differing, 0);
    jgraphics_surface_destroy(actual);
    jgraphics_surface_destroy(expected);
}

// A context on its own transparent ARGB32 surface; both freed together.
struct Canvas {
    t_jsurface *s;
    t_jgraphics *g;
    Canvas(int w, int h)
        : s(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h)), g(jgraphics_create(s))
    {}
    ~Canvas()
    {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(s);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;
    Px at(int x, int y) const { return pixel(s, x, y); }
    bool opaque(int x, int y) const { return at(x, y).a == 255; }
    bool clear(int x, int y) const { return at(x, y).a == 0; }
    // Pixels with any coverage in a row, from x0 to x1 exclusive.
    int covered_in_row(int y, int x0, int x1) const
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += at(x, y).a > 0;
        return n;
    }
};

}  // namespace kivtest

#endif
