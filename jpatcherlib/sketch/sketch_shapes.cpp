// The sketch's shapes: the current position, orientation, slice counts and
// shape primitive, the corner shapes drawn where their points say, and the
// tessellated shapes placed at the current position. Angles advance by a
// fixed step added to a running angle. A slice or stack count below 1 draws
// nothing, as every step would divide by it.

#include "jpatcherlib/sketch/sketch_internal.h"
#include "core/internal/methodtable.h"

#include "core/internal/callcast.h"

#include <cmath>

namespace {

// Degrees to radians: 90 * kRad is about 1.571.
constexpr double kRad = 2.0 * M_PI / 360.0;

// "tri_grid" and "tri_strip" select the same primitive. The tessellated shapes send their vertices
// in pairs, one from each edge of a strip, which is the order strip primitives expect. Other
// entries reuse that same sequence and show it as points, lines or separate faces.
const sketch_enum kShapePrims[] = {
    {"points", GL_POINTS},           {"lines", GL_LINES},          {"line_loop", GL_LINE_LOOP},
    {"line_strip", GL_LINE_STRIP},   {"triangles", GL_TRIANGLES},  {"tri_strip", GL_TRIANGLE_STRIP},
    {"tri_grid", GL_TRIANGLE_STRIP}, {"tri_fan", GL_TRIANGLE_FAN}, {"quads", GL_QUADS},
    {"polygon", GL_POLYGON}};

struct vec3 {
    float v[3];
};

vec3 point_at(long argc, const atom *argv, long from)
{
    return {{sketch_arg_float(argc, argv, from), sketch_arg_float(argc, argv, from + 1),
             sketch_arg_float(argc, argv, from + 2)}};
}

// The fallback stands in for a missing atom only. One that is present is used even when it is 0,
// so a radius of 0 is kept.
double arg_or(long argc, const atom *argv, long i, double fallback)
{
    return argv && i < argc ? atom_getfloat(argv + i) : fallback;
}

// The cross product of the edges a-b and b-c, scaled to length 1. For (0,0,0), (1,0,0), (1,1,0) it
// is (0,0,1): corners running counterclockwise face the viewer.
vec3 normal_of(const vec3 &a, const vec3 &b, const vec3 &c)
{
    const float u[3] = {b.v[0] - a.v[0], b.v[1] - a.v[1], b.v[2] - a.v[2]};
    const float w[3] = {c.v[0] - b.v[0], c.v[1] - b.v[1], c.v[2] - b.v[2]};
    vec3 n = {{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]}};
    float len = std::sqrt(n.v[0] * n.v[0] + n.v[1] * n.v[1] + n.v[2] * n.v[2]);
    // Corners on one line, or coinciding, give a zero normal instead of NaNs.
    if (len != 0.f)
        for (float &c0 : n.v)
            c0 /= len;
    return n;
}

// Shapes start with every earlier drawing finished; false when the sketch
// has no context to draw with.
bool begin_shape(t_sketch *x)
{
    sketch_glend(x);
    return x->context != nullptr;
}

// ---- State ----

void m_moveto(t_sketch *x, symbol *, long argc, atom *argv)
{
    // Changes stored state without any OpenGL call, so it works without a context too.
    vec3 p = point_at(argc, argv, 0);
    for (int k = 0; k < 3; ++k)
        x->pos[k] = p.v[k];
}

// Relative to the current position, where m_moveto replaces it.
void m_move(t_sketch *x, symbol *, long argc, atom *argv)
{
    vec3 p = point_at(argc, argv, 0);
    for (int k = 0; k < 3; ++k)
        x->pos[k] += p.v[k];
}

// Three angles in degrees about x, y and z. They take effect when a placed shape is next drawn;
// the corner shapes ignore them.
void m_shapeorient(t_sketch *x, symbol *, long argc, atom *argv)
{
    vec3 p = point_at(argc, argv, 0);
    for (int k = 0; k < 3; ++k)
        x->orient[k] = p.v[k];
}

void m_shapeslice(t_sketch *x, symbol *, long argc, atom *argv)
{
    // The first count fills in for those left out: "shapeslice 20" stores 20 20 20 20, and
    // "shapeslice 20 10" stores 20 10 20 20. The shapes here read the first two.
    int64_t first = sketch_arg_long(argc, argv, 0);
    for (long k = 0; k < 4; ++k)
        x->slices[k] = k < argc ? sketch_arg_long(argc, argv, k) : first;
}

void m_shapeprim(t_sketch *x, symbol *, long argc, atom *argv)
{
    // A missing or unknown name selects quad strips. The value is kept and read when the next
    // tessellated shape is drawn.
    x->shapeprim = sketch_decode(kShapePrims, (long)(sizeof kShapePrims / sizeof *kShapePrims),
                                 argc, argv, 0, GL_QUAD_STRIP);
}

// ---- Corner shapes ----

void lines(t_sketch *x, const vec3 &a, const vec3 &b)
{
    glBegin(GL_LINES);
    glVertex3fv(a.v);
    glVertex3fv(b.v);
    glEnd();
    // The position moves to the end of the line, so successive line or lineto messages draw a
    // connected path.
    for (int k = 0; k < 3; ++k)
        x->pos[k] = b.v[k];
}

void m_point(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (!begin_shape(x))
        return;
    vec3 p = point_at(argc, argv, 0);
    glBegin(GL_POINTS);
    glVertex3fv(p.v);
    glEnd();
    for (int k = 0; k < 3; ++k)
        x->pos[k] = p.v[k];
}

void m_line(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (!begin_shape(x))
        return;
    vec3 a = {{x->pos[0], x->pos[1], x->pos[2]}};
    vec3 d = point_at(argc, argv, 0);
    lines(x, a, {{a.v[0] + d.v[0], a.v[1] + d.v[1], a.v[2] + d.v[2]}});
}

void m_lineto(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (!begin_shape(x))
        return;
    lines(x, {{x->pos[0], x->pos[1], x->pos[2]}}, point_at(argc, argv, 0));
}

void m_linesegment(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (!begin_shape(x))
        return;
    // Both ends are given, so the current position is not used as a start, but it still moves to
    // the second point.
    lines(x, point_at(argc, argv, 0), point_at(argc, argv, 3));
}

void quad(t_sketch *x, long argc, atom *argv, GLenum prim)
{
    if (!begin_shape(x))
        return;
    vec3 p[4];
    // Twelve numbers, three for each corner, in order around the outline.
    for (int k = 0; k < 4; ++k)
        p[k] = point_at(argc, argv, 3 * k);
    glBegin(prim);
    for (int k = 0; k < 4; ++k) {
        // Each corner gets the normal of its two neighbouring edges, so a quad whose corners are
        // not in one plane is shaded smoothly. Adding 3 modulo 4 is a step back that never goes
        // negative: for corner 0 it gives corner 3.
        vec3 n = normal_of(p[(k + 3) % 4], p[k], p[(k + 1) % 4]);
        glNormal3fv(n.v);
        glVertex3fv(p[k].v);
    }
    glEnd();
    // The last corner becomes the current position, as the last point does for lines.
    for (int k = 0; k < 3; ++k)
        x->pos[k] = p[3].v[k];
}

void tri(t_sketch *x, long argc, atom *argv, GLenum prim)
{
    if (!begin_shape(x))
        return;
    vec3 p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = point_at(argc, argv, 3 * k);
    // Three points always share a plane, so one normal serves the whole triangle.
    vec3 n = normal_of(p[2], p[0], p[1]);
    glBegin(prim);
    for (const vec3 &q : p) {
        glNormal3fv(n.v);
        glVertex3fv(q.v);
    }
    glEnd();
    for (int k = 0; k < 3; ++k)
        x->pos[k] = p[2].v[k];
}

void m_quad(t_sketch *x, symbol *, long argc, atom *argv) { quad(x, argc, argv, GL_QUADS); }
void m_framequad(t_sketch *x, symbol *, long argc, atom *argv)
{
    // A line loop closes itself, so the four corners are enough for the outline.
    quad(x, argc, argv, GL_LINE_LOOP);
}
void m_tri(t_sketch *x, symbol *, long argc, atom *argv) { tri(x, argc, argv, GL_TRIANGLES); }
void m_frametri(t_sketch *x, symbol *, long argc, atom *argv) { tri(x, argc, argv, GL_LINE_LOOP); }

// ---- Placed shapes ----

struct placed {
    // Scope guard for the position and orientation: the constructor pushes the modelview matrix
    // and the destructor pops it on leaving the shape. Create it after begin_shape() has
    // succeeded, since OpenGL does not allow matrix calls between glBegin and glEnd. The shapes
    // that use it leave pos unchanged.
    explicit placed(t_sketch *x)
    {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // OpenGL applies the last call to a vertex first, so the shape turns about z, then y, then
        // x around its own origin, and is moved to the position at the end.
        glTranslatef(x->pos[0], x->pos[1], x->pos[2]);
        glRotatef(x->orient[0], 1, 0, 0);
        glRotatef(x->orient[1], 0, 1, 0);
        glRotatef(x->orient[2], 0, 0, 1);
    }
    ~placed() { glPopMatrix(); }
    // A copy would pop the matrix a second time.
    placed(const placed &) = delete;
    placed &operator=(const placed &) = delete;
};

void ellipse(t_sketch *x, double rx, double ry, double start, double end, bool frame)
{
    const int64_t n = x->slices[0];
    // begin_shape() stands first in the test, so the earlier drawing is finished even when the
    // slice count leaves nothing to draw.
    if (!begin_shape(x) || n < 1)
        return;
    placed at(x);
    double a = start * kRad;
    const double step = (end - start) * kRad / (double)n;
    // The frame is an open strip, not a loop, so a partial arc stays an arc. The filled form is a
    // fan around the centre, which turns a partial arc into a wedge.
    glBegin(frame ? GL_LINE_STRIP : GL_TRIANGLE_FAN);
    if (!frame) {
        glNormal3f(0, 0, 1);
        glVertex3f(0, 0, 0);
    }
    // n slices need n + 1 points: with n 4 and a full turn they fall at 0, 90, 180, 270 and 360
    // degrees, the last closing the outline.
    for (int64_t i = 0; i <= n; ++i, a += step) {
        glNormal3f(0, 0, 1);
        glVertex3d(rx * std::cos(a), ry * std::sin(a), 0);
    }
    glEnd();
}

void m_circle(t_sketch *x, symbol *s, long argc, atom *argv)
{
    double r = arg_or(argc, argv, 0, 1);
    // One function serves both messages, and the selector decides between filled and outlined.
    ellipse(x, r, r, arg_or(argc, argv, 1, 0), arg_or(argc, argv, 2, 360),
            s == gensym("framecircle"));
}

void m_ellipse(t_sketch *x, symbol *s, long argc, atom *argv)
{
    double rx = arg_or(argc, argv, 0, 1);
    // The second radius defaults to the first, so a single number draws a circle.
    ellipse(x, rx, arg_or(argc, argv, 1, rx), arg_or(argc, argv, 2, 0), arg_or(argc, argv, 3, 360),
            s == gensym("frameellipse"));
}

void m_sphere(t_sketch *x, symbol *, long argc, atom *argv)
{
    const int64_t n = x->slices[0], st = x->slices[1];
    if (!begin_shape(x) || n < 1 || st < 1)
        return;
    const double r = arg_or(argc, argv, 0, 1);
    // q runs around the z axis, and p runs down from the +z pole at 0 to the -z pole at 180
    // degrees. Narrower ranges leave part of the sphere open.
    const double qs = arg_or(argc, argv, 1, 0) * kRad, qe = arg_or(argc, argv, 2, 360) * kRad;
    const double ps = arg_or(argc, argv, 3, 0) * kRad, pe = arg_or(argc, argv, 4, 180) * kRad;
    const double pstep = (pe - ps) / (double)st, qstep = (qe - qs) / (double)n;
    placed at(x);
    double p = ps;
    for (int64_t i = 0; i < st; ++i, p += pstep) {
        // Computed the same way as the loop's own advance, so the lower edge of one stack meets
        // the upper edge of the next without a gap.
        const double p2 = p + pstep;
        glBegin((GLenum)x->shapeprim);
        double q = qs;
        // Each step sends one vertex on the upper edge and one on the lower: 20 slices make 42
        // vertices per stack.
        for (int64_t j = 0; j <= n; ++j, q += qstep) {
            const double u = (double)j / (double)n;
            // A point on the unit sphere is its own normal, so one calculation gives the normal
            // and, scaled by r, the vertex.
            double nx = std::sin(p) * std::cos(q), ny = std::sin(p) * std::sin(q), nz = std::cos(p);
            glNormal3d(nx, ny, nz);
            glTexCoord2d(u, (double)i / (double)st);
            glVertex3d(r * nx, r * ny, r * nz);
            nx = std::sin(p2) * std::cos(q);
            ny = std::sin(p2) * std::sin(q);
            nz = std::cos(p2);
            glNormal3d(nx, ny, nz);
            glTexCoord2d(u, (double)(i + 1) / (double)st);
            glVertex3d(r * nx, r * ny, r * nz);
        }
        glEnd();
    }
}

void m_cylinder(t_sketch *x, symbol *, long argc, atom *argv)
{
    const int64_t n = x->slices[0], st = x->slices[1];
    if (!begin_shape(x) || n < 1 || st < 1)
        return;
    const double r1 = arg_or(argc, argv, 0, 1), r2 = arg_or(argc, argv, 1, r1);
    // h is half the height: the default 1 spans z from 1 down to -1. The sign is dropped so the
    // first radius stays at the +z end.
    const double h = std::fabs(arg_or(argc, argv, 2, 1));
    const double qs = arg_or(argc, argv, 3, 0) * kRad, qe = arg_or(argc, argv, 4, 360) * kRad;
    const double k = r2 < r1 ? 1 - r2 / r1 : r1 < r2 ? r1 / r2 - 1 : 0;
    const double qstep = (qe - qs) / (double)n;
    placed at(x);
    for (int64_t i = 0; i < st; ++i) {
        // Height and radius come from the fraction of stacks done. With h 1 and 4 stacks, the
        // first band runs from z 1 to 0.5, its radius moving a quarter of the way from r1 to r2.
        // The ends are left open.
        const double t0 = (double)i / (double)st, t1 = (double)(i + 1) / (double)st;
        const double z0 = h - 2 * h * t0, z1 = h - 2 * h * t1;
        const double ra = (1 - t0) * r1 + t0 * r2, rb = (1 - t1) * r1 + t1 * r2;
        glBegin((GLenum)x->shapeprim);
        double q = qs;
        for (int64_t j = 0; j <= n; ++j, q += qstep) {
            const double u = (double)j / (double)n, c = std::cos(q), s = std::sin(q);
            glNormal3d(c, s, k);
            glTexCoord2d(u, t0);
            glVertex3d(ra * c, ra * s, z0);
            glNormal3d(c, s, k);
            glTexCoord2d(u, t1);
            glVertex3d(rb * c, rb * s, z1);
        }
        glEnd();
    }
}

void m_torus(t_sketch *x, symbol *, long argc, atom *argv)
{
    const int64_t n = x->slices[0], st = x->slices[1];
    if (!begin_shape(x) || n < 1 || st < 1)
        return;
    // R reaches from the centre to the middle of the tube, and r is the tube's own radius.
    const double R = arg_or(argc, argv, 0, 1), r = arg_or(argc, argv, 1, 0.25);
    // q goes around the tube in slices[0] steps, and p goes around the z axis in slices[1] steps.
    const double qs = arg_or(argc, argv, 2, 0) * kRad, qe = arg_or(argc, argv, 3, 360) * kRad;
    const double ps = arg_or(argc, argv, 4, 0) * kRad, pe = arg_or(argc, argv, 5, 360) * kRad;
    const double pstep = (pe - ps) / (double)st, qstep = (qe - qs) / (double)n;
    placed at(x);
    double p = ps;
    for (int64_t i = 0; i < st; ++i, p += pstep) {
        const double p2 = p + pstep;
        glBegin((GLenum)x->shapeprim);
        double q = qs;
        for (int64_t j = 0; j <= n; ++j, q += qstep) {
            // Distance from the z axis: with R 1 and r 0.25 it varies from 1.25 on the outside (q
            // 0) to 0.75 on the inside (q 180 degrees).
            const double u = (double)j / (double)n, d = R + r * std::cos(q);
            // The normal points away from the middle of the tube, so neither radius appears in it
            // and its length is 1.
            glNormal3d(std::cos(p) * std::cos(q), std::sin(p) * std::cos(q), std::sin(q));
            glTexCoord2d(u, (double)i / (double)st);
            glVertex3d(d * std::cos(p), d * std::sin(p), r * std::sin(q));
            glNormal3d(std::cos(p2) * std::cos(q), std::sin(p2) * std::cos(q), std::sin(q));
            glTexCoord2d(u, (double)(i + 1) / (double)st);
            glVertex3d(d * std::cos(p2), d * std::sin(p2), r * std::sin(q));
        }
        glEnd();
    }
}

void m_cube(t_sketch *x, symbol *, long argc, atom *argv)
{
    // Each face is divided into half the slice count per side: 20 gives 10 by 10, and 21 gives the
    // same. A count below 2 draws nothing.
    const int64_t f = x->slices[0] / 2;
    if (!begin_shape(x) || f < 1)
        return;
    // Half sizes, so the default 1 spans -1 to 1. Y and Z default to X, so one number gives a
    // cube.
    const double X = arg_or(argc, argv, 0, 1), Y = arg_or(argc, argv, 1, X),
                 Z = arg_or(argc, argv, 2, X);
    const double e = 1.0 / (double)f;
    // A climbs from -1 to 1 as k goes from 0 to f, and B descends from 1 to -1. With f 10, A(0) is
    // -1 and B(0) is 1.
    auto A = [e](int64_t k) { return 2 * (double)k * e - 1; };
    auto B = [e](int64_t k) { return 1 - 2 * (double)k * e; };
    struct face {
        double n[3];
    };
    // The order has to match the cases in vertex below, as the same index picks both the normal
    // and the plane.
    const face faces[6] = {{{0, 0, 1}}, {{0, 0, -1}}, {{0, -1, 0}},
                           {{0, 1, 0}}, {{-1, 0, 0}}, {{1, 0, 0}}};
    placed at(x);
    for (int fi = 0; fi < 6; ++fi) {
        // j runs along a strip and i from strip to strip. Each face uses A or B for j so that,
        // with positive sizes, the six have the same winding seen from outside; swapping one would
        // turn that face's front inwards.
        auto vertex = [&](int64_t i, int64_t j) {
            switch (fi) {
            case 0:
                glVertex3d(B(j) * X, A(i) * Y, Z);
                break;
            case 1:
                glVertex3d(A(j) * X, A(i) * Y, -Z);
                break;
            case 2:
                glVertex3d(B(j) * X, -Y, A(i) * Z);
                break;
            case 3:
                glVertex3d(A(j) * X, Y, A(i) * Z);
                break;
            case 4:
                glVertex3d(-X, A(j) * Y, A(i) * Z);
                break;
            default:
                glVertex3d(X, B(j) * Y, A(i) * Z);
                break;
            }
        };
        for (int64_t i = 0; i < f; ++i) {
            glBegin((GLenum)x->shapeprim);
            for (int64_t j = 0; j <= f; ++j) {
                glNormal3dv(faces[fi].n);
                glTexCoord2d((double)j * e, (double)i * e);
                vertex(i, j);
                glNormal3dv(faces[fi].n);
                glTexCoord2d((double)j * e, (double)(i + 1) * e);
                vertex(i + 1, j);
            }
            glEnd();
        }
    }
}

void m_plane(t_sketch *x, symbol *, long argc, atom *argv)
{
    const int64_t n = x->slices[0], st = x->slices[1];
    if (!begin_shape(x) || n < 1 || st < 1)
        return;
    // Half sizes: a0 is the half width of the top edge and a2 of the bottom one, a1 the half
    // height at the left and a3 at the right. "plane 1 0.5" fills in the rest as a 2 by 1
    // rectangle; differing values give other four-sided outlines.
    const double a0 = arg_or(argc, argv, 0, 1), a1 = arg_or(argc, argv, 1, a0),
                 a2 = arg_or(argc, argv, 2, a0), a3 = arg_or(argc, argv, 3, a1);
    const double c00[2] = {-a0, a1}, c10[2] = {a0, a3}, c01[2] = {-a2, -a1}, c11[2] = {a2, -a3};
    auto vertex = [&](double u, double v) {
        double p[2];
        // Blends the four corners bilinearly. u runs from left to right and v from top to bottom,
        // so (0,0) is the top left corner and (0.5,0.5) weighs each corner by a quarter.
        for (int k = 0; k < 2; ++k)
            p[k] = (1 - u) * (1 - v) * c00[k] + u * (1 - v) * c10[k] + (1 - u) * v * c01[k] +
                   u * v * c11[k];
        glVertex3d(p[0], p[1], 0);
    };
    placed at(x);
    for (int64_t i = 0; i < st; ++i) {
        const double v0 = (double)i / (double)st, v1 = (double)(i + 1) / (double)st;
        glBegin((GLenum)x->shapeprim);
        for (int64_t j = 0; j <= n; ++j) {
            const double u = (double)j / (double)n;
            glNormal3f(0, 0, 1);
            glTexCoord2d(u, v0);
            vertex(u, v0);
            glNormal3f(0, 0, 1);
            glTexCoord2d(u, v1);
            vertex(u, v1);
        }
        glEnd();
    }
}

// Draws a quarter disc around (cx, cy), turning clockwise from the angle given. ts and tt are the
// centre in texture units before scaling by L. steps must be at least 1; the caller passes twice a
// stack count it has already checked.
void fan_corner(double r, double cx, double cy, double ts, double tt, double from, int64_t steps,
                double L)
{
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0, 0, 1);
    glTexCoord2d(ts * L, tt * L);
    glVertex3d(cx, cy, 0);
    double a = from;
    const double step = -(M_PI / 2) / (double)steps;
    for (int64_t i = 0; i <= steps; ++i, a += step) {
        glNormal3f(0, 0, 1);
        // Texture t grows downwards while y grows upwards, hence the minus on the sine.
        glTexCoord2d((ts + r * std::cos(a)) * L, (tt - r * std::sin(a)) * L);
        glVertex3d(cx + r * std::cos(a), cy + r * std::sin(a), 0);
    }
    glEnd();
}

void m_roundedplane(t_sketch *x, symbol *, long argc, atom *argv)
{
    const int64_t n = x->slices[0], st = x->slices[1];
    if (!begin_shape(x) || n < 1 || st < 1)
        return;
    double r = arg_or(argc, argv, 0, 0.1);
    const double W = arg_or(argc, argv, 1, 1), H = arg_or(argc, argv, 2, W);
    // The radius is held between 0 and the half sizes, so opposite corners cannot overlap. With W
    // 1, H 0.5 and r 0.8 it becomes 0.5, and the inner rectangle shrinks to a line.
    if (r < 0)
        r = 0;
    if ((W >= 0 && r > W) || (W < 0 && r < W))
        r = W;
    if ((H >= 0 && H < r) || (H < 0 && H > r))
        r = H;
    // x0..x1 and y0..y1 bound the inner rectangle between the corner centres. Texture positions
    // run from 0 to 1 + 2r including the border, and L scales them to 0..1: for r 0.1 it is 1 /
    // 1.2 = 0.833.
    const double x0 = r - W, x1 = W - r, y0 = H - r, y1 = r - H, L = 1 / (1 + 2 * r);
    const GLenum prim = (GLenum)x->shapeprim;
    auto vt = [L](double s0, double t0, double vx, double vy) {
        glNormal3f(0, 0, 1);
        glTexCoord2d(s0 * L, t0 * L);
        glVertex3d(vx, vy, 0);
    };
    placed at(x);
    // The outline goes clockwise from the top left, a corner and then the border strip after it.
    // Corners are always triangle fans, while the borders and the middle follow the shape
    // primitive.
    fan_corner(r, x0, y0, r, r, M_PI, 2 * st, L);
    glBegin(prim);
    for (int64_t j = 0; j <= n; ++j) {
        // The top border runs left to right between the two corner centres, pairing a point on the
        // inner rectangle with one on the outer edge.
        const double u = (double)j / (double)n, px = x0 + u * (x1 - x0);
        vt(u + r, r, px, y0);
        vt(u + r, 0, px, H);
    }
    glEnd();
    fan_corner(r, x1, y0, 1 + r, r, M_PI / 2, 2 * st, L);
    glBegin(prim);
    for (int64_t i = 0; i <= st; ++i) {
        const double v = (double)i / (double)st, py = y0 + v * (y1 - y0);
        vt(1 + r, v + r, x1, py);
        vt(1 + 2 * r, v + r, W, py);
    }
    glEnd();
    fan_corner(r, x1, y1, 1 + r, 1 + r, 0, 2 * st, L);
    glBegin(prim);
    for (int64_t j = 0; j <= n; ++j) {
        // The bottom border runs right to left, so the texture coordinate uses 1 - w to keep the
        // image unmirrored.
        const double w = (double)j / (double)n, px = x1 + w * (x0 - x1);
        vt(1 - w + r, 1 + r, px, y1);
        vt(1 - w + r, 1 + 2 * r, px, -H);
    }
    glEnd();
    fan_corner(r, x0, y1, r, 1 + r, -M_PI / 2, 2 * st, L);
    glBegin(prim);
    for (int64_t i = 0; i <= st; ++i) {
        const double v = (double)i / (double)st, py = y1 + v * (y0 - y1);
        vt(r, 1 - v + r, x0, py);
        vt(0, 1 - v + r, -W, py);
    }
    glEnd();
    // Fills the inner rectangle last, as st strips of n slices. Its edges use the same fractions
    // as the borders, so the vertices along the seams line up.
    for (int64_t i = 0; i < st; ++i) {
        const double v0 = (double)i / (double)st, v1 = (double)(i + 1) / (double)st;
        glBegin(prim);
        for (int64_t j = 0; j <= n; ++j) {
            const double u = (double)j / (double)n, px = x0 + u * (x1 - x0);
            vt(u + r, v0 + r, px, y0 + v0 * (y1 - y0));
            vt(u + r, v1 + r, px, y0 + v1 * (y1 - y0));
        }
        glEnd();
    }
}

}  // namespace

void sketch_shapes_addmethods(kivclass *c)
{
    // The filled and outlined circles and ellipses are registered in pairs on one function. It
    // compares the selector with the "frame" name, so renaming such a message here means changing
    // that comparison too.
    const class_methodentry messages[] = {
        {"moveto", as_method(m_moveto), ATOM_GIMME},
        {"move", as_method(m_move), ATOM_GIMME},
        {"shapeorient", as_method(m_shapeorient), ATOM_GIMME},
        {"shapeslice", as_method(m_shapeslice), ATOM_GIMME},
        {"shapeprim", as_method(m_shapeprim), ATOM_GIMME},
        {"point", as_method(m_point), ATOM_GIMME},
        {"line", as_method(m_line), ATOM_GIMME},
        {"lineto", as_method(m_lineto), ATOM_GIMME},
        {"linesegment", as_method(m_linesegment), ATOM_GIMME},
        {"quad", as_method(m_quad), ATOM_GIMME},
        {"framequad", as_method(m_framequad), ATOM_GIMME},
        {"tri", as_method(m_tri), ATOM_GIMME},
        {"frametri", as_method(m_frametri), ATOM_GIMME},
        {"circle", as_method(m_circle), ATOM_GIMME},
        {"framecircle", as_method(m_circle), ATOM_GIMME},
        {"ellipse", as_method(m_ellipse), ATOM_GIMME},
        {"frameellipse", as_method(m_ellipse), ATOM_GIMME},
        {"sphere", as_method(m_sphere), ATOM_GIMME},
        {"cylinder", as_method(m_cylinder), ATOM_GIMME},
        {"torus", as_method(m_torus), ATOM_GIMME},
        {"cube", as_method(m_cube), ATOM_GIMME},
        {"plane", as_method(m_plane), ATOM_GIMME},
        {"roundedplane", as_method(m_roundedplane), ATOM_GIMME},
    };
    class_addmethods(c, messages);
}
