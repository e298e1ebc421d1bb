// Pixel helpers for the drawing tests: a context on a fresh ARGB32 surface
// and readers of 8-bit pixels, so a test can state exactly which pixels a
// call touched.
#ifndef KIV_TESTS_JGRAPHICS_SUPPORT_H
#define KIV_TESTS_JGRAPHICS_SUPPORT_H

#include "kiv/jgraphics.h"

#include <cmath>
#include <cstdint>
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
