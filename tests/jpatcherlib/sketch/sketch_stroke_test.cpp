// Strokes of the sketch and the spline curves under them: values of known
// B-splines (clamped and closed), the vertices and primitives each stroke
// style sends (counted in the renderer's feedback mode), colours blending
// along a stroke, the pixels of drawn strokes, the stroke's lifetime across
// "beginstroke" and rebuilds, and a scene compared with
// tests/data/sketch/sketch_strokes.png.

#include "jpatcherlib/sketch_support.h"

#include "kiv/attribute_access.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace kivtest::sketch;

// ---- Spline curves ----

// The values of one dimension of a curve through the given points.
std::vector<double> evaluate(const std::vector<std::vector<double>> &points,
                             std::vector<int64_t> orders, long segments, int64_t flags = 0,
                             long dim = 0)
{
    // The number of orders sets the number of dimensions, and each point must carry at least that
    // many values, or the append below fails.
    t_spline_curve *c = spline_curve_new((long)orders.size(), orders.data());
    c->flags = flags;
    for (const auto &p : points) {
        t_spline_point *pt = spline_curve_point_new((long)p.size(), nullptr);
        for (size_t i = 0; i < p.size(); ++i)
            pt->values[i] = p[i];
        // The curve takes the point over, so it is not freed here; spline_curve_free releases it
        // with the curve.
        EXPECT_EQ(spline_curve_append(c, pt), 0);
    }
    // If evaluation fails, out stays empty. An empty result therefore stands for a refusal as well
    // as for a curve without values.
    t_spline_eval *e = nullptr;
    std::vector<double> out;
    if (spline_curve_evaluate(c, segments, &e) == 0) {
        EXPECT_EQ(e->dimcount, (long)orders.size());
        out.assign(e->dims[dim].values, e->dims[dim].values + e->dims[dim].count);
        // The values written must fit the room allocated for them; a larger count would mean a
        // write past the end.
        EXPECT_LE(e->dims[dim].count, e->dims[dim].capacity);
    }
    spline_curve_eval_free(e);
    spline_curve_free(c);
    return out;
}

TEST(SplineCurve, EvaluatesEachDimensionAsAClampedBSpline)
{
    // A cubic through two points is a Bezier curve whose last three control
    // values are the end point.
    std::vector<double> cubic;
    // The control values are 0, 10, 10, 10, so the curve is 10 * (1 - (1 - t)^3). Halfway, at i =
    // 10, that is 10 * (1 - 0.125) = 8.75. Twenty segments need 21 values, hence i <= 20.
    for (int i = 0; i <= 20; ++i)
        cubic.push_back(10 * (1 - std::pow(1 - i / 20.0, 3)));
    // Segments are counted per span between knots, not for the whole curve, and a span yields
    // segments + 1 values.
    struct Case {
        const char *what;
        std::vector<std::vector<double>> points;
        std::vector<int64_t> orders;
        long segments;
        int64_t flags;
        std::vector<double> want;
    };
    // Two spans of 2 segments give 2 * 3 = 6 values, with the shared knot listed twice. The
    // quadratic has control values 0, 10, 0, 0: its first span is the Bezier curve 0, 10, 5, with
    // 0.5 * 10 + 0.25 * 5 = 6.25 in the middle, and its second is 5, 0, 0, with 0.25 * 5 = 1.25.
    // Closing adds a span from the last point back to the first.
    const Case cases[] = {
        {"cubic between two points", {{0}, {10}}, {3}, 20, 0, cubic},
        {"order 1: straight, interior points twice",
         {{0}, {4}, {10}},
         {1},
         2,
         0,
         {0, 2, 4, 4, 7, 10}},
        {"quadratic: interior knot twice, clamped ends",
         {{0}, {10}, {0}},
         {2},
         2,
         0,
         {0, 6.25, 5, 5, 1.25, 0}},
        {"constant dimension: the first point's value", {{7}, {3}, {1}}, {-1}, 20, 0, {7}},
        {"order 0 is constant too", {{2}, {3}}, {0}, 20, 0, {2}},
        {"one point gives no values", {{5}}, {3}, 20, 0, {}},
        {"segments below 1 count as 1", {{0}, {10}}, {1}, -3, 0, {0, 10}},
        {"closed, order 1: back to the start", {{0}, {10}}, {1}, 2, 1, {0, 5, 10, 10, 5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_near(evaluate(c.points, c.orders, c.segments, c.flags), c.want, 1e-9);
    }
}

// Evaluates one closed square from two starting corners. If the seam were treated differently from
// other knots, the two results would not be shifted copies of each other.
TEST(SplineCurve, ClosedCurvesReturnSmoothlyToTheirStart)
{
    const std::vector<std::vector<double>> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The same square starting at its second corner, so its spans come one place earlier.
    const std::vector<std::vector<double>> turned{{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (long dim : {0L, 1L}) {
        // With 4 segments a span holds 5 values, which is the shift of 5 used in the comparison
        // below; the modulo there brings the last span round to the first. The curve does not
        // start on a corner: v[0] is 5/6 in x and 1/6 in y.
        std::vector<double> v = evaluate(square, {3, 3}, 4, SPLINE_CURVE_CLOSED, dim);
        std::vector<double> w = evaluate(turned, {3, 3}, 4, SPLINE_CURVE_CLOSED, dim);
        ASSERT_EQ(v.size(), 4u * 5u);  // one span per point
        ASSERT_EQ(w.size(), v.size());
        // The last span ends at the knot where the first begins, so the end values agree up to
        // rounding.
        EXPECT_NEAR(v.front(), v.back(), 1e-12);
        // Starting from the next point gives the same spans one place on:
        // the seam is joined like any other knot.
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(w[i], v[(i + 5) % v.size()], 1e-12) << i;
        // A uniform cubic passes its knots at (p[i] + 4 p[i+1] + p[i+2]) / 6.
        EXPECT_NEAR(v[0], (square[0][dim] + 4 * square[1][dim] + square[2][dim]) / 6, 1e-12);
    }
}

// Covers the refusals of the spline functions, and who owns a point after each of them.
TEST(SplineCurve, RefusesWhatItCannotHold)
{
    EXPECT_EQ(spline_curve_new(0, nullptr), nullptr);
    EXPECT_EQ(spline_curve_point_new(0, nullptr), nullptr);
    t_spline_point *two = spline_curve_point_new(2, nullptr);
    two->values[0] = 1.5;
    // The second argument is a point to copy from, and it must hold at least as many values as the
    // new one: three from two is refused, one from two takes the first value.
    EXPECT_EQ(spline_curve_point_new(3, two), nullptr);
    t_spline_point *copy = spline_curve_point_new(1, two);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->values[0], 1.5);
    // This copy was never appended to a curve, so the test has to free it itself.
    spline_curve_point_free(copy);

    const int64_t orders[3] = {3, 3, 3};
    t_spline_curve *c = spline_curve_new(3, orders);
    // A deliberately bad pointer: the check for null below then proves that a failed evaluation
    // overwrites e. It must never be freed or followed.
    t_spline_eval *e = reinterpret_cast<t_spline_eval *>(1);
    EXPECT_EQ(spline_curve_evaluate(c, 20, &e), -1);  // no points
    EXPECT_EQ(e, nullptr);
    // An append takes the point even when it refuses it, so two may not be used or freed after
    // this line.
    EXPECT_EQ(spline_curve_append(c, two), -1);  // too few values; freed
    t_spline_point *p = spline_curve_point_new(3, nullptr);
    EXPECT_EQ(spline_curve_append(c, p), 0);
    // p now belongs to the curve but is still alive there, so it can serve as the source of a
    // copy.
    EXPECT_EQ(spline_curve_append(c, spline_curve_point_new(3, p)), 0);
    // Counts the two accepted points; the refused one left no trace.
    EXPECT_EQ(spline_curve_getpointcount(c), 2);
    // More values than any drawing could use are refused, not allocated.
    EXPECT_EQ(spline_curve_evaluate(c, 2000000000L, &e), -1);
    // The earlier refusals must leave the curve usable: the same points evaluate normally with a
    // sensible segment count.
    EXPECT_EQ(spline_curve_evaluate(c, 20, &e), 0);
    spline_curve_eval_free(e);
    spline_curve_free(c);

    // A span whose knots coincide gives no values; degrees beyond 64 none.
    const double controls[3] = {0, 5, 10}, knots[3] = {0, 1, 1};
    double out[8] = {};
    // Starts at a value the function should not return, so a call that never sets count is
    // noticed.
    long count = -1;
    // Degree 1 with 2 segments: the span from knot 0 to 1 gives 0, 2.5, 5. The next runs from 1 to
    // 1, has no length and is skipped, so 3 values come out and not 6.
    bspl_to_points(1, 2, controls, knots, 2, out, &count);
    EXPECT_EQ(count, 3);
    expect_near(std::vector<double>(out, out + 3), {0, 2.5, 5});
    // Must set count back to 0, since it still holds 3 from the call before.
    bspl_to_points(65, 2, controls, knots, 2, out, &count);
    EXPECT_EQ(count, 0);
}

// ---- Strokes through the renderer's feedback ----

// A vertex in window coordinates, with its colour and texture coordinates.
struct Vertex {
    float x, y, z, r, g, b, a, s, t;
    bool line;  // of a line, else of a polygon
};

// Counts are of what would be rasterised, after clipping and culling, so they can differ from what
// was sent. The vertices of lines, polygons and points share one list in drawing order.
struct Primitives {
    int lines = 0, polygons = 0, points = 0;
    std::vector<Vertex> vertices;
};

// Collects what the renderer would rasterise between start and stop, instead
// of drawing it; the sketch's context must be current.
class Feedback
{
public:
    // Room for 65536 floats. A line takes 23 of them, its token and two vertices of 11 values, so
    // the strokes below fit easily.
    Feedback() : buffer(1 << 16)
    {
        // The buffer must be handed over before feedback mode is entered, or OpenGL rejects the
        // change of mode. The renderer keeps the address, so the vector may not be resized until
        // stop.
        gl<void (*)(GLsizei, GLenum, GLfloat *)>("glFeedbackBuffer")(
            (GLsizei)buffer.size(), GL_3D_COLOR_TEXTURE, buffer.data());
        gl<GLint (*)(GLenum)>("glRenderMode")(GL_FEEDBACK);
    }

    // Leaves feedback mode and decodes the buffer. Until this call the renderer may still write
    // into the buffer, so it has to run before the object goes away.
    Primitives stop()
    {
        // Going back to GL_RENDER returns the number of floats written, or a negative number if
        // they did not fit. In that case the loop below does not run and the result is empty.
        const GLint n = gl<GLint (*)(GLenum)>("glRenderMode")(GL_RENDER);
        EXPECT_GE(n, 0) << "feedback buffer overflow";
        Primitives p;
        // A vertex in this format is 11 floats: x, y, z, four of colour and four of texture
        // coordinates, of which the last two are skipped. i is taken by reference so that it ends
        // up on the next token.
        auto vertices = [&](GLint &i, int count, bool line) {
            for (int k = 0; k < count; ++k, i += 11)
                p.vertices.push_back({buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3],
                                      buffer[i + 4], buffer[i + 5], buffer[i + 6], buffer[i + 7],
                                      buffer[i + 8], line});
        };
        // Records differ in length, so they can only be found by walking from the start. A
        // triangle takes 1 + 1 + 3 * 11 = 35 floats: token, vertex count and vertices.
        for (GLint i = 0; i < n;) {
            const int token = (int)buffer[i++];
            // The reset token marks a line at which the stipple pattern restarts, such as the
            // first of a strip. It has the same layout and counts as a line too.
            if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                ++p.lines;
                vertices(i, 2, true);
            } else if (token == GL_POLYGON_TOKEN) {
                ++p.polygons;
                const int count = (int)buffer[i++];
                vertices(i, count, false);
            } else if (token == GL_POINT_TOKEN) {
                ++p.points;
                vertices(i, 1, false);
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                // A pass-through record carries a single value, which is of no use here.
                ++i;
            } else {
                // The length of an unknown record is not known either, so the rest of the buffer
                // cannot be decoded.
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
        }
        return p;
    }

private:
    std::vector<GLfloat> buffer;
};

// A sketch to use feedback on. Feedback orphans records that the renderer
// made with the context and never frees; leak checking excuses the sketch's
// whole life.
struct FeedbackSketch {
    void *x;
    FeedbackSketch()
    {
#if defined(__SANITIZE_ADDRESS__)
        // Has to precede the creation of the sketch, since only allocations made while checking is
        // off are excused. The destructor turns it on again after the sketch is freed, which keeps
        // the two calls paired.
        __lsan_disable();
#endif
        x = sketch({40, 20});
    }
    ~FeedbackSketch()
    {
        object_free(x);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
};

// Sends the messages in feedback mode and returns what they would have drawn. The list must end
// its own stroke: one left open draws nothing, and nothing would be counted.
Primitives stroke_primitives(void *x, const std::vector<Message> &messages)
{
    // Feedback calls OpenGL directly in its constructor, so the sketch's context must be made
    // current first.
    send(x, "setcontext");
    Feedback feedback;
    for (const Message &m : messages)
        send(x, m.first, m.second);
    return feedback.stop();
}

Message m(const char *name, std::initializer_list<Arg> args) { return {name, atoms(args)}; }

// Checks the number of lines and polygons of each style, so a change in how strokes are
// tessellated shows up here even if the pixels look alike.
TEST(SketchStroke, EachStyleSendsItsTessellation)
{
    struct Case {
        const char *what;
        std::vector<Message> messages;
        int lines, polygons;
    };
    // Puts the parameters before the first point, where they hold for the whole stroke. The two
    // points make a single span, 20 segments by default.
    const auto two_points = [](const char *style, std::vector<Message> params) {
        std::vector<Message> v{m("beginstroke", {style})};
        v.insert(v.end(), params.begin(), params.end());
        v.push_back(m("strokepoint", {-1.0, 0.0}));
        v.push_back(m("strokepoint", {1.0, 0.0}));
        v.push_back(m("endstroke", {}));
        return v;
    };
    // Three points of 5 segments give 2 * 6 = 12 vertices and so 11 lines, one of them of no
    // length at the shared knot. The closed band has two spans, 2 * 21 = 42 positions and 41 steps
    // between them: 2 * 41 = 82 triangles, and 82 side lines without caps.
    const Case cases[] = {
        // A line strip of 21 vertices.
        {"line, two points", two_points("line", {}), 20, 0},
        {"segments below 1 count as 1", two_points("line", {m("strokeparam", {"segments", 0})}), 1,
         0},
        {"orders are held to 64", two_points("line", {m("strokeparam", {"order", 1000})}), 20, 0},
        {"line, 3 points of 5 segments",
         {m("beginstroke", {}), m("strokeparam", {"segments", 5}),
          m("strokepoint", {0.0, 0.0, 0.0}), m("strokepoint", {1.0, 0.0, 0.0}),
          m("strokepoint", {1.0, 1.0, 0.0}), m("endstroke", {})},
         11,
         0},
        {"line, one point",
         {m("beginstroke", {}), m("strokepoint", {1.0}), m("endstroke", {})},
         0,
         0},
        // One strip of 42 vertices, then the outline as one loop of 42.
        {"band", two_points("basic2d", {m("strokeparam", {"scale", 0.2})}), 42, 40},
        {"band without outline",
         two_points("basic2d",
                    {m("strokeparam", {"scale", 0.2}), m("strokeparam", {"outline", 0})}),
         0, 40},
        // A strip of two triangles per segment; outline: two caps and two
        // side lines per segment.
        {"band with an outline colour",
         two_points("basic2d",
                    {m("strokeparam", {"scale", 0.2}), m("strokeparam", {"outcolor", 0, 0, 0})}),
         42, 40},
        {"closed band: a span more, no caps",
         two_points("basic2d", {m("strokeparam", {"scale", 0.2}), m("strokeparam", {"closed"}),
                                m("strokeparam", {"outcolor", 0, 0, 0})}),
         82, 82},
        {"band with one point",
         {m("beginstroke", {"basic2d"}), m("strokepoint", {0.0, 0.0}), m("endstroke", {})},
         0,
         0},
    };
    for (const Case &c : cases) {
        // A sketch per case, so parameters of one stroke cannot reach the next case.
        FeedbackSketch s;
        Primitives p = stroke_primitives(s.x, c.messages);
        EXPECT_EQ(p.lines, c.lines) << c.what;
        EXPECT_EQ(p.polygons, c.polygons) << c.what;
    }
}

// A parameter sent before the first point colours the whole stroke, while one sent between points
// takes effect at the next point and is blended towards.
TEST(SketchStroke, ColoursAreEvenBeforeTheFirstPointAndBlendAfter)
{
    for (const char *style : {"line", "basic2d"}) {
        SCOPED_TRACE(style);
        FeedbackSketch s;
        void *x = s.x;
        const std::vector<Message> even{m("beginstroke", {style}),
                                        m("strokeparam", {"scale", 0.2}),
                                        m("strokeparam", {"outline", 0}),
                                        m("strokeparam", {"color", 1, 0, 0}),
                                        m("strokepoint", {-1.0, 0.0}),
                                        m("strokepoint", {1.0, 0.0}),
                                        m("endstroke", {})};
        Primitives p = stroke_primitives(x, even);
        ASSERT_FALSE(p.vertices.empty());
        // Exact comparison is possible because both ends have the same colour, so blending has
        // nothing to change.
        for (const Vertex &v : p.vertices)
            EXPECT_TRUE(v.r == 1.f && v.b == 0.f);
        // Red is in force at the first point and blue at the second, because the colour changes
        // between the two strokepoint messages.
        const std::vector<Message> blend{
            m("beginstroke", {style}),        m("strokeparam", {"scale", 0.2}),
            m("strokeparam", {"outline", 0}), m("strokeparam", {"color", 1, 0, 0}),
            m("strokepoint", {-1.0, 0.0}),    m("strokeparam", {"color", 0, 0, 1}),
            m("strokepoint", {1.0, 0.0}),     m("endstroke", {})};
        // Uses the same sketch again, so the second stroke must start from its own parameters and
        // not from points left by the first.
        p = stroke_primitives(x, blend);
        ASSERT_FALSE(p.vertices.empty());
        // The leftmost vertex is red, the rightmost blue, and red falls
        // steadily with x.
        const Vertex *left = &p.vertices[0], *right = &p.vertices[0];
        for (const Vertex &v : p.vertices) {
            left = v.x < left->x ? &v : left;
            right = v.x > right->x ? &v : right;
            // The shares of the two end colours add up to one along the whole stroke: a vertex
            // with 0.3 red has 0.7 blue. A third colour mixed in would break the sum.
            EXPECT_NEAR(v.r + v.b, 1.f, 1e-2);
        }
        EXPECT_NEAR(left->r, 1.f, 1e-3);
        EXPECT_NEAR(right->b, 1.f, 1e-3);
        // Compares all pairs, as the vertices need not come in order of x. Those within half a
        // pixel are passed over, since the two sides of a band have vertices at the same x.
        for (const Vertex &v : p.vertices)
            for (const Vertex &w : p.vertices)
                if (w.x > v.x + 0.5f) {
                    EXPECT_LE(w.r, v.r + 1e-3);
                }
    }
}

// Separates outline from fill by the kind of primitive: lines belong to the outline, polygons to
// the fill.
TEST(SketchStroke, OutlinesTakeTheOutlineColourElseTheFill)
{
    using Colour = std::array<float, 3>;
    struct Case {
        const char *what;
        std::vector<Message> before, after;  // parameters before and after the first point
        Colour fill, outline_left, outline_right;
    };
    const Colour red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
    // The fill stays red in all cases, so an outline colour leaking into it is caught. The
    // blending case changes the outline colour between the points, which must give green at the
    // left end and blue at the right.
    const Case cases[] = {
        {"no outline colour", {}, {}, red, red, red},
        {"outline colour", {m("strokeparam", {"outcolor", 0, 0, 1})}, {}, red, blue, blue},
        {"outline colour blending",
         {m("strokeparam", {"outcolor", 0, 1, 0})},
         {m("strokeparam", {"outcolor", 0, 0, 1})},
         red,
         green,
         blue},
        {"textured, no outline colour", {m("glenable", {"texture"})}, {}, red, red, red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Message> messages{m("beginstroke", {"basic2d"}),
                                      m("strokeparam", {"scale", 0.2}),
                                      m("strokeparam", {"color", 1, 0, 0})};
        // The order matters: what is inserted here applies from the first point, and c.after,
        // inserted between the points, from the second.
        messages.insert(messages.end(), c.before.begin(), c.before.end());
        messages.push_back(m("strokepoint", {-1.0, 0.0}));
        messages.insert(messages.end(), c.after.begin(), c.after.end());
        messages.push_back(m("strokepoint", {1.0, 0.0}));
        messages.push_back(m("endstroke", {}));
        FeedbackSketch s;
        Primitives p = stroke_primitives(s.x, messages);
        // Start as null because the list may open with polygon vertices, which cannot stand in for
        // an outline vertex.
        const Vertex *left = nullptr, *right = nullptr;
        for (const Vertex &v : p.vertices) {
            if (!v.line) {
                EXPECT_EQ((Colour{v.r, v.g, v.b}), c.fill);
                continue;
            }
            left = !left || v.x < left->x ? &v : left;
            right = !right || v.x > right->x ? &v : right;
        }
        // Stops before the pointers are followed if no outline was drawn. Both are set by the same
        // first line vertex, so checking one is enough.
        ASSERT_NE(left, nullptr);
        EXPECT_EQ((Colour{left->r, left->g, left->b}), c.outline_left);
        EXPECT_EQ((Colour{right->r, right->g, right->b}), c.outline_right);
    }
}

// Lets the width shrink from 0.8 to nothing while the texture coordinate runs from 0 to 1, then
// checks both at the vertices against their place along the stroke.
TEST(SketchStroke, WidthAndTextureFollowTheStroke)
{
    FeedbackSketch s;
    // Off-screen 80 by 40: 20 pixels per world unit, the curve along y = 20.
    Primitives p =
        stroke_primitives(s.x, {m("glenable", {"texture"}), m("beginstroke", {"basic2d"}),
                                m("strokeparam", {"outline", 0}), m("strokeparam", {"scale", 0.8}),
                                m("strokeparam", {"texture", 0}), m("strokepoint", {-1.0, 0.0}),
                                m("strokeparam", {"scale", 0.0}), m("strokeparam", {"texture", 1}),
                                m("strokepoint", {1.0, 0.0}), m("endstroke", {})});
    ASSERT_FALSE(p.vertices.empty());
    float left = 1e9f, right = -1e9f;
    for (const Vertex &v : p.vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
    }
    // The middle of the 80 pixels is 40, so world x = -1 falls on 40 - 20 = 20 and x = 1 on 60.
    EXPECT_NEAR(left, 20, 1e-3);
    EXPECT_NEAR(right, 60, 1e-3);
    for (const Vertex &v : p.vertices) {
        // Place along the stroke from 0 to 1, measured in x; this works because the stroke is
        // straight and level.
        const float along = (v.x - left) / (right - left);
        // Half the width: 8 pixels at the start, none at the end, narrowing
        // all the way; one side is texture row 0, the other row 1.
        const float half = std::fabs(v.y - 20);
        // A scale of 0.8 is the full width: 0.8 * 20 = 16 pixels, 8 to either side of the curve.
        if (along < 1e-3f) {
            EXPECT_NEAR(half, 8, 1e-2);
        } else if (along > 1 - 1e-3f) {
            EXPECT_NEAR(half, 0, 1e-2);
        }
        // Position and texture coordinate both run between their two end values along the same
        // curve, so they advance together although the vertices are not evenly spaced.
        EXPECT_NEAR(v.s, along, 0.05);
        // At the pointed end both sides meet on the curve, and y no longer tells which side a
        // vertex belongs to.
        if (half > 1e-3f) {
            EXPECT_EQ(v.t, v.y > 20 ? 0.f : 1.f) << v.x << " " << v.y;
        }
        // Checks pairs, not neighbours, so the result does not depend on the order of the
        // vertices.
        for (const Vertex &w : p.vertices)
            if (w.x > v.x + 0.5f) {
                EXPECT_LE(std::fabs(w.y - 20), half + 1e-3);
            }
    }
}

// ---- Pixels and lifetime ----

TEST(SketchStroke, StrokesInkTheirPixels)
{
    void *x = sketch({40, 20});
    // Exact colours are compared below, so fsaa is off.
    object_attr_setlong(x, S("fsaa"), 0);
    // World y runs from -1 (bottom row) to 1: 10 pixels per unit.
    send(x, "beginstroke", {"basic2d"});
    send(x, "strokeparam", {"color", 1.0, 0.0, 0.0});
    // Five pixels wide at 10 pixels per unit: the band lies between 7.5 and 12.5 around the
    // middle, and rows 4 and 15 are well outside.
    send(x, "strokeparam", {"scale", 0.5});
    send(x, "strokeparam", {"outline", 0});
    send(x, "strokepoint", {-1.5, 0.0});
    send(x, "strokepoint", {1.5, 0.0});
    send(x, "endstroke");
    EXPECT_EQ(bytes_at(x, 20, 10), kRed);
    EXPECT_EQ(bytes_at(x, 20, 12), kRed);
    EXPECT_EQ(bytes_at(x, 20, 4), kWhite);
    EXPECT_EQ(bytes_at(x, 20, 15), kWhite);
    // A line stroke crossing the band vertically.
    send(x, "beginstroke");
    send(x, "strokeparam", {"color", 0.0, 0.0, 1.0});
    // x = 0.05 is half a pixel right of the middle, at 20.5, which puts the line on the centre of
    // pixel column 20 and not on the border between two columns.
    send(x, "strokepoint", {0.05, -1.0, 0.0});
    send(x, "strokepoint", {0.05, 1.0, 0.0});
    send(x, "endstroke");
    // Row 3 is outside the red band, so blue here can only come from the line; three columns
    // further right the background must be untouched.
    EXPECT_EQ(bytes_at(x, 20, 3), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(bytes_at(x, 23, 3), kWhite);
    // The default width is far thinner than a pixel.
    send(x, "default2d");
    send(x, "beginstroke", {"basic2d"});
    send(x, "strokeparam", {"outline", 0});
    // y = 0 falls on the border between rows 9 and 10, so a band this thin covers no pixel centre.
    send(x, "strokepoint", {-2.0, 0.0});
    send(x, "strokepoint", {2.0, 0.0});
    send(x, "endstroke");
    // Reads the whole column, which also requires that default2d has erased the red band and the
    // blue line.
    for (int py = 0; py < 20; ++py)
        EXPECT_EQ(bytes_at(x, 20, py), kWhite) << py;
    object_free(x);
}

// Follows a stroke that is never ended by its own message: the next beginstroke draws it, a
// rebuild discards it, and freeing the sketch releases it.
TEST(SketchStroke, OpenStrokesAreDrawnByTheNextBeginAndDroppedByARebuild)
{
    void *x = sketch({40, 20});
    object_attr_setlong(x, S("fsaa"), 0);
    // Nothing is open: these do nothing.
    send(x, "strokepoint", {0.0, 0.0});
    send(x, "strokeparam", {"scale", 1.0});
    send(x, "endstroke");
    // Leaves out endstroke on purpose, so the caller decides what becomes of the open stroke.
    const auto open_band = [&] {
        send(x, "beginstroke", {"basic2d"});
        send(x, "strokeparam", {"color", 1.0, 0.0, 0.0});
        send(x, "strokeparam", {"scale", 0.5});
        send(x, "strokepoint", {-1.0, 0.0});
        send(x, "strokepoint", {1.0, 0.0});
    };
    open_band();
    // Points are only collected while the stroke is open, so nothing may have reached the image
    // yet.
    EXPECT_EQ(bytes_at(x, 20, 10), kWhite);
    // Finishes the band before opening the new stroke, which is why red appears without an
    // endstroke.
    send(x, "beginstroke", {"line"});
    EXPECT_EQ(bytes_at(x, 20, 10), kRed);
    send(x, "endstroke");  // a line stroke without points

    // Clears the red band, so the white expected below can tell a dropped stroke from a drawn one.
    send(x, "default2d");
    open_band();
    // Changing the quality rebuilds the renderer, and the open stroke goes with it. The endstroke
    // that follows finds nothing open and must draw nothing.
    object_attr_setlong(x, S("quality"), 1);
    send(x, "endstroke");
    send(x, "glfinish");
    EXPECT_EQ(bytes_at(x, 20, 10), kWhite);
    open_band();  // freed with the sketch, undrawn
    object_free(x);
}

// Combines features that the tests above check singly: blending colour and width, an outline, a
// closed band and a straight line stroke.
TEST(SketchStroke, SceneMatchesItsReferenceImage)
{
    void *x = sketch({64, 32});
    // A band from red to blue with a black outline.
    send(x, "beginstroke", {"basic2d"});
    send(x, "strokeparam", {"color", 1.0, 0.0, 0.0});
    send(x, "strokeparam", {"outcolor", 0.0, 0.0, 0.0});
    send(x, "strokeparam", {"scale", 0.3});
    send(x, "strokepoint", {-1.8, -0.6});
    send(x, "strokepoint", {-0.6, 0.8});
    // Sent after the second point, so blue and the smaller width hold from the third point on, and
    // the change blends in between the two.
    send(x, "strokeparam", {"color", 0.0, 0.0, 1.0});
    send(x, "strokeparam", {"scale", 0.1});
    send(x, "strokepoint", {0.6, -0.8});
    send(x, "strokepoint", {1.8, 0.6});
    // A closed green loop.
    send(x, "beginstroke", {"basic2d"});
    // The beginstroke just before has already drawn the first band, so this colour applies to the
    // loop alone.
    send(x, "strokeparam", {"color", 0.0, 0.6, 0.0});
    send(x, "strokeparam", {"scale", 0.12});
    send(x, "strokeparam", {"closed"});
    for (const auto &[px, py] :
         std::vector<std::array<double, 2>>{{0.9, 0.2}, {1.5, 0.2}, {1.5, 0.9}, {0.9, 0.9}})
        send(x, "strokepoint", {px, py});
    // A straight polyline.
    send(x, "beginstroke", {"line"});
    // Order 1 makes the pieces between points straight, so the corners stay sharp; the default
    // would round them.
    send(x, "strokeparam", {"order", 1});
    send(x, "strokeparam", {"color", 0.5, 0.0, 0.5});
    send(x, "strokepoint", {-1.9, -0.9, 0.0});
    send(x, "strokepoint", {-1.0, -0.2, 0.0});
    send(x, "strokepoint", {-0.2, -0.9, 0.0});
    // No other beginstroke follows, so the last stroke has to be ended explicitly or it would be
    // absent from the image.
    send(x, "endstroke");
    expect_matches_reference(x, "sketch_strokes.png");
    object_free(x);
}

}  // namespace
