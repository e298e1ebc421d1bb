// Strokes of the sketch: "beginstroke" opens a stroke object, "strokepoint"
// and "strokeparam" feed it, "endstroke" evaluates its spline curve and draws
// it under the sketch's context. Two styles, each a class of its own in
// "nobox": "sketch_stroke_line" (a 3D line strip) and "sketch_stroke_basic2d"
// (a band of varying width with an optional outline). Every value that
// changes along a stroke is a dimension of the curve, interpolated like the
// coordinates once it has changed after the first point. No lock, as for the
// sketch itself.

#include "jpatcherlib/sketch/sketch_internal.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/method.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

enum : int64_t { kClosed = 1, kOutline = 2, kOutlineColour = 4 };

struct t_sketch_stroke {
    object ob;
    int64_t flags;
    int64_t pointcount;
    int64_t segments;
    t_spline_curve *curve;
    t_spline_point *current;
};

// A dimension's order and its value when the stroke is made.
struct dimension {
    int64_t order;
    double value;
};

// x, y, z; red, green, blue, alpha.
const dimension kLineDimensions[] = {{3, 0}, {3, 0}, {3, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 1}};
// x, y; fill red, green, blue, alpha; outline red, green, blue, alpha; width;
// texture coordinate; one carried value. The width starts far below a pixel.
const dimension kBasic2dDimensions[] = {{3, 0},      {3, 0},  {-1, 0}, {-1, 0}, {-1, 0},
                                        {-1, 1},     {-1, 0}, {-1, 0}, {-1, 0}, {-1, 1},
                                        {-1, 0.001}, {-1, 0}, {-1, 0}};
enum : long { kLineRed = 3, kLineAlpha = 6 };
enum : long {
    kFillRed = 2,
    kFillAlpha = 5,
    kOutRed = 6,
    kOutAlpha = 9,
    kWidth = 10,
    kTexture = 11
};
constexpr int64_t kMaxOrder = 64;

kivclass *g_line_class = nullptr;
kivclass *g_basic2d_class = nullptr;

// The names the stroke messages compare against, interned once.
struct stroke_symbols {
    symbol *nobox, *basic2d, *line_class, *basic2d_class, *strokepoint, *strokeparam, *endstroke;
    symbol *segments, *slices, *order, *color, *alpha, *outcolor, *scale, *texture, *closed,
        *outline;
};
stroke_symbols g_sym;

// ---- The stroke object ----

template <size_t N> t_sketch_stroke *stroke_new(kivclass *c, const dimension (&dims)[N])
{
    auto *x = (t_sketch_stroke *)object_alloc(c);
    if (!x)
        return nullptr;
    int64_t orders[N];
    for (size_t d = 0; d < N; ++d)
        orders[d] = dims[d].order;
    x->segments = 20;
    x->curve = spline_curve_new((long)N, orders);
    x->current = spline_curve_point_new((long)N, nullptr);
    if (!x->curve || !x->current) {
        object_free(x);
        return nullptr;
    }
    for (size_t d = 0; d < N; ++d)
        x->current->values[d] = dims[d].value;
    return x;
}

void *sketch_stroke_line_new(void) { return stroke_new(g_line_class, kLineDimensions); }

void *sketch_stroke_basic2d_new(void)
{
    t_sketch_stroke *x = stroke_new(g_basic2d_class, kBasic2dDimensions);
    if (x)
        x->flags = kOutline;
    return x;
}

void stroke_free(t_sketch_stroke *x)
{
    spline_curve_free(x->curve);
    spline_curve_point_free(x->current);
}

void sketch_stroke_line_free(t_sketch_stroke *x) { stroke_free(x); }
void sketch_stroke_basic2d_free(t_sketch_stroke *x) { stroke_free(x); }

// Coordinates given replace the current point's; the point is then copied
// onto the curve.
void stroke_point(t_sketch_stroke *x, long argc, atom *argv, long coordinates)
{
    for (long d = 0; d < coordinates && d < argc && argv; ++d)
        x->current->values[d] = (float)atom_getfloat(argv + d);
    t_spline_point *p = spline_curve_point_new(x->current->count, x->current);
    if (p && spline_curve_append(x->curve, p) == 0)
        ++x->pointcount;
}

void line_strokepoint(t_sketch_stroke *x, long argc, atom *argv) { stroke_point(x, argc, argv, 3); }
void basic2d_strokepoint(t_sketch_stroke *x, long argc, atom *argv)
{
    stroke_point(x, argc, argv, 2);
}

// From the next point on, dimensions first .. last blend toward their new
// values; before the first point they stay constant over the whole stroke.
void interpolate(t_sketch_stroke *x, long first, long last)
{
    if (x->pointcount == 0)
        return;
    for (long d = first; d <= last; ++d)
        x->curve->orders[d] = x->curve->orders[0];
}

// Up to `count` values from atom 1 on into dimensions first ...; the number
// of values given.
long take_values(t_sketch_stroke *x, long argc, atom *argv, long first, long count)
{
    long given = 0;
    for (; given < count && given + 1 < argc; ++given)
        x->current->values[first + given] = atom_getfloat(argv + given + 1);
    return given;
}

// The parameters both styles take; false when the name is not one of them.
bool common_param(t_sketch_stroke *x, symbol *name, long argc, atom *argv)
{
    if (name == g_sym.segments || name == g_sym.slices) {
        const int64_t n = argc > 1 ? atom_getlong(argv + 1) : x->segments;
        x->segments = std::max<int64_t>(n, 1);
        return true;
    }
    if (name == g_sym.order) {
        int64_t *orders = x->curve->orders;
        const int64_t k =
            std::clamp<int64_t>(argc > 1 ? atom_getlong(argv + 1) : orders[0], 1, kMaxOrder);
        for (int64_t d = 0; d < x->curve->dimcount; ++d)
            if (orders[d] > 0)
                orders[d] = k;
        return true;
    }
    return false;
}

symbol *param_name(long argc, atom *argv)
{
    return argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
}

void line_strokeparam(t_sketch_stroke *x, long argc, atom *argv)
{
    symbol *name = param_name(argc, argv);
    if (!name || common_param(x, name, argc, argv))
        return;
    if (name == g_sym.color) {
        if (take_values(x, argc, argv, kLineRed, 4) > 0)
            interpolate(x, kLineRed, kLineAlpha);
    } else if (name == g_sym.alpha && argc > 1) {
        x->current->values[kLineAlpha] = atom_getfloat(argv + 1);
        interpolate(x, kLineRed, kLineAlpha);
    }
}

void basic2d_strokeparam(t_sketch_stroke *x, long argc, atom *argv)
{
    symbol *name = param_name(argc, argv);
    if (!name || common_param(x, name, argc, argv))
        return;
    double *v = x->current->values;
    if (name == g_sym.color) {
        if (take_values(x, argc, argv, kFillRed, 4) > 0)
            interpolate(x, kFillRed, kFillAlpha);
        if (!(x->flags & kOutlineColour))
            std::copy(v + kFillRed, v + kFillAlpha + 1, v + kOutRed);
    } else if (name == g_sym.alpha && argc > 1) {
        v[kFillAlpha] = atom_getfloat(argv + 1);
        interpolate(x, kFillRed, kFillAlpha);
    } else if (name == g_sym.outcolor) {
        x->flags |= kOutlineColour;
        if (take_values(x, argc, argv, kOutRed, 4) > 0)
            interpolate(x, kOutRed, kOutAlpha);
    } else if (name == g_sym.scale && argc > 1) {
        v[kWidth] = atom_getfloat(argv + 1);
        interpolate(x, kWidth, kWidth);
    } else if (name == g_sym.texture && argc > 1) {
        v[kTexture] = atom_getfloat(argv + 1);
        interpolate(x, kTexture, kTexture);
    } else if (name == g_sym.closed) {
        x->flags |= kClosed;
        x->curve->flags |= SPLINE_CURVE_CLOSED;
    } else if (name == g_sym.outline && argc > 1) {
        if (atom_getfloat(argv + 1) != 0)
            x->flags |= kOutline;
        else
            x->flags &= ~kOutline;
    }
}

// ---- Drawing ----

// An evaluated curve read by dimension and point index; a constant dimension
// answers its one value at every index.
struct evaluated {
    const t_spline_eval *e;
    const int64_t *orders;

    long points() const { return e->dims[0].count; }
    bool varies(long d) const { return orders[d] > 0; }
    double at(long d, long i) const
    {
        const t_spline_dim &dim = e->dims[d];
        if (dim.count <= 0)
            return 0.0;
        return dim.values[std::clamp(i, 0L, dim.count - 1)];
    }
    void colour(long first, long i) const
    {
        glColor4f((float)at(first, i), (float)at(first + 1, i), (float)at(first + 2, i),
                  (float)at(first + 3, i));
    }
};

void line_endstroke(t_sketch_stroke *x, long, atom *)
{
    t_spline_eval *e = nullptr;
    if (spline_curve_evaluate(x->curve, (long)x->segments, &e) != 0)
        return;
    const evaluated ev{e, x->curve->orders};
    ev.colour(kLineRed, 0);
    glBegin(GL_LINE_STRIP);
    for (long i = 0; i < ev.points(); ++i) {
        if (ev.varies(kLineRed))
            ev.colour(kLineRed, i);
        glVertex3f((float)ev.at(0, i), (float)ev.at(1, i), (float)ev.at(2, i));
    }
    glEnd();
    spline_curve_eval_free(e);
}

// The band of a 2D stroke: per point an offset from the curve, the two sides
// at (x - ox, y + oy) and (x + ox, y - oy).
struct band {
    const evaluated &ev;
    const double *ox;
    const double *oy;
    bool textured;

    // Side 0 or 1 of point j, moved by the offset of point j or, when
    // `mean`, by the mean of the offsets of j and j - 1.
    void vertex(long j, int side, bool mean) const
    {
        double dx = ox[j], dy = oy[j];
        if (mean && j > 0) {
            dx = (ox[j] + ox[j - 1]) / 2;
            dy = (oy[j] + oy[j - 1]) / 2;
        }
        if (textured)
            glTexCoord2f((float)ev.at(kTexture, j), (float)side);
        const double s = side == 0 ? -1.0 : 1.0;
        glVertex3f((float)(ev.at(0, j) + s * dx), (float)(ev.at(1, j) - s * dy), 0.f);
    }
};

// Offsets of half the width along the unit normal of each segment; the last
// point keeps the one before's, scaled by the change of width.
void band_offsets(const evaluated &ev, long n, double *ox, double *oy)
{
    double nx = 0.0, ny = 1.0;
    for (long j = 0; j + 1 < n; ++j) {
        const double h = ev.at(kWidth, ev.varies(kWidth) ? j : 0) / 2;
        const double dx = ev.at(0, j + 1) - ev.at(0, j), dy = ev.at(1, j + 1) - ev.at(1, j);
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len != 0.0) {
            nx = dy / len;
            ny = dx / len;
        }
        ox[j] = h * nx;
        oy[j] = h * ny;
    }
    double scale = 1.0;
    if (ev.varies(kWidth)) {
        const double before = ev.at(kWidth, n - 2);
        scale = before != 0.0 ? ev.at(kWidth, n - 1) / before : 0.0;
    }
    ox[n - 1] = ox[n - 2] * scale;
    oy[n - 1] = oy[n - 2] * scale;
}

void draw_one_band(const band &b, long n, bool outline)
{
    b.ev.colour(kFillRed, 0);
    glBegin(GL_TRIANGLE_STRIP);
    for (long j = 0; j < n; ++j) {
        const bool mean = j < n - 1;
        b.vertex(j, 0, mean);
        b.vertex(j, 1, mean);
    }
    glEnd();
    if (!outline)
        return;
    glBegin(GL_LINE_LOOP);
    for (long j = 0; j < n; ++j)
        b.vertex(j, 1, j < n - 1);
    for (long j = n - 1; j >= 0; --j)
        b.vertex(j, 0, j < n - 1);
    glEnd();
}

void draw_quads(const band &b, long n, bool outline, bool closed, long outfirst)
{
    const evaluated &ev = b.ev;
    const bool fill_varies = ev.varies(kFillRed);
    if (!fill_varies)
        ev.colour(kFillRed, 0);
    for (long k = 0; k + 1 < n; ++k) {
        glBegin(GL_TRIANGLE_STRIP);
        for (long j = k; j <= k + 1; ++j) {
            if (fill_varies)
                ev.colour(kFillRed, j);
            b.vertex(j, 0, false);
            b.vertex(j, 1, false);
        }
        glEnd();
    }
    if (!outline)
        return;
    const bool out_varies = ev.varies(outfirst);
    auto cap = [&](long j) {
        glBegin(GL_LINES);
        if (out_varies)
            ev.colour(outfirst, j);
        b.vertex(j, 0, false);
        b.vertex(j, 1, false);
        glEnd();
    };
    if (!out_varies)
        ev.colour(outfirst, 0);
    if (!closed)
        cap(0);
    for (long k = 0; k + 1 < n; ++k) {
        glBegin(GL_LINES);
        for (int side = 0; side < 2; ++side)
            for (long j = k; j <= k + 1; ++j) {
                if (out_varies)
                    ev.colour(outfirst, j);
                b.vertex(j, side, false);
            }
        glEnd();
    }
    if (!closed) {
        cap(n - 1);
        sketch_gl_report_error("YOWSER2");
    }
}

void basic2d_endstroke(t_sketch_stroke *x, long, atom *)
{
    t_spline_eval *e = nullptr;
    if (spline_curve_evaluate(x->curve, (long)x->segments, &e) != 0)
        return;
    const evaluated ev{e, x->curve->orders};
    const long n = ev.points();
    auto *ox = n >= 2 ? (double *)sysmem_newptr((t_ptr_size)n * sizeof(double)) : nullptr;
    auto *oy = n >= 2 ? (double *)sysmem_newptr((t_ptr_size)n * sizeof(double)) : nullptr;
    if (ox && oy) {
        band_offsets(ev, n, ox, oy);
        GLint texturing = 0;
        glGetIntegerv(GL_TEXTURE_2D, &texturing);
        const band b{ev, ox, oy, texturing != 0};
        const bool outline = (x->flags & kOutline) != 0;
        const bool given = (x->flags & kOutlineColour) != 0;
        if (!ev.varies(kFillRed) && (!outline || (!b.textured && !given)))
            draw_one_band(b, n, outline);
        else
            draw_quads(b, n, outline, (x->flags & kClosed) != 0, given ? kOutRed : kFillRed);
    }
    sysmem_freeptr(ox);
    sysmem_freeptr(oy);
    spline_curve_eval_free(e);
}

kivclass *stroke_class(const char *name, method make, method destroy, method point, method param,
                       method end)
{
    kivclass *c = class_new(name, make, destroy, sizeof(t_sketch_stroke), nullptr, 0, 0);
    class_addmethod(c, point, "strokepoint", ATOM_CANT, 0);
    class_addmethod(c, param, "strokeparam", ATOM_CANT, 0);
    class_addmethod(c, end, "endstroke", ATOM_CANT, 0);
    class_register(g_sym.nobox, c);
    return c;
}

// ---- The sketch's stroke messages ----

void m_endstroke(t_sketch *x, symbol *, long, atom *)
{
    object *stroke = x->stroke;
    if (!stroke)
        return;
    x->stroke = nullptr;
    if (x->context) {
        sketch_glend(x);
        object_method(stroke, g_sym.endstroke, (void *)0, (void *)nullptr);
    }
    object_free(stroke);
}

void m_beginstroke(t_sketch *x, symbol *, long argc, atom *argv)
{
    m_endstroke(x, nullptr, 0, nullptr);
    const bool basic2d =
        argc > 0 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == g_sym.basic2d;
    x->stroke = (object *)object_new_imp(
        g_sym.nobox, basic2d ? g_sym.basic2d_class : g_sym.line_class, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void m_strokepoint(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (x->stroke)
        object_method(x->stroke, g_sym.strokepoint, (void *)(intptr_t)argc, (void *)argv);
}

void m_strokeparam(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (x->stroke)
        object_method(x->stroke, g_sym.strokeparam, (void *)(intptr_t)argc, (void *)argv);
}

}  // namespace

void sketch_stroke_line_init(void)
{
    if (!g_line_class)
        g_line_class = stroke_class("sketch_stroke_line", as_method(sketch_stroke_line_new),
                                    as_method(sketch_stroke_line_free), as_method(line_strokepoint),
                                    as_method(line_strokeparam), as_method(line_endstroke));
}

void sketch_stroke_basic2d_init(void)
{
    if (!g_basic2d_class)
        g_basic2d_class =
            stroke_class("sketch_stroke_basic2d", as_method(sketch_stroke_basic2d_new),
                         as_method(sketch_stroke_basic2d_free), as_method(basic2d_strokepoint),
                         as_method(basic2d_strokeparam), as_method(basic2d_endstroke));
}

void sketch_stroke_addmethods(kivclass *c)
{
    g_sym = {_sym_nobox,
             gensym("basic2d"),
             gensym("sketch_stroke_line"),
             gensym("sketch_stroke_basic2d"),
             gensym("strokepoint"),
             gensym("strokeparam"),
             gensym("endstroke"),
             gensym("segments"),
             gensym("slices"),
             _sym_order,
             _sym_color,
             _sym_alpha,
             gensym("outcolor"),
             _sym_scale,
             gensym("texture"),
             gensym("closed"),
             _sym_outline};
    class_addmethod(c, as_method(m_beginstroke), "beginstroke", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_strokepoint), "strokepoint", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_strokeparam), "strokeparam", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_endstroke), "endstroke", ATOM_GIMME, 0);
    sketch_stroke_line_init();
    sketch_stroke_basic2d_init();
}
