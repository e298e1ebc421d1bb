// Paths: the current path of a context (points mapped into device space as
// they are added), the shapes and arcs built on it, stand-alone path handles
// with their listings and measures, and the hit tests. The current path is
// not part of the saved state. One thread at a time per context or handle.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include "kiv/sysmem.h"

#include <cmath>

namespace {

// Builds a context's current path and reads it back. Reading goes through the inverse of the user
// transform, and a changed transform affects just the points added later; the base transform is
// left to painting. Several shapes are laid out in a local path in user units and joined on by
// append_user, while arcs go through add_arc so that they connect to the current point. Path
// handles hold a copy of their own that the caller destroys, and their measures and hit tests work
// in that copy's coordinates with no transform.
constexpr double kPi = 3.14159265358979323846;

void append_user(t_jgraphics *g, const juce::Path &p) { g->path.addPath(p, g->state->user); }

// The last point of the path; the start of the sub-path after a close.
juce::Point<float> device_current_point(const juce::Path &path)
{
    // Both points start at 0, 0, which is the answer for an empty path. The start is remembered
    // for closes: move to 1, 1, line to 5, 1, close gives 1, 1.
    juce::Point<float> current, start;
    for (juce::Path::Iterator it(path); it.next();) {
        switch (it.elementType) {
        case juce::Path::Iterator::startNewSubPath:
            current = start = {it.x1, it.y1};
            break;
        case juce::Path::Iterator::lineTo:
            current = {it.x1, it.y1};
            break;
        case juce::Path::Iterator::quadraticTo:
            current = {it.x2, it.y2};
            break;
        case juce::Path::Iterator::cubicTo:
            current = {it.x3, it.y3};
            break;
        case juce::Path::Iterator::closePath:
            current = start;
            break;
        }
    }
    return current;
}

// Adds an arc between angles already in the toolkit's convention (0 at
// twelve o'clock, clockwise), joined by a line to the current point when the
// path has one (so move_to, arc, close_path is a pie slice). Under a user transform the path is taken back
// to user space, the arc added there and the whole path mapped forward.
void add_arc(t_jgraphics *g, double xc, double yc, double rx, double ry, double a1, double a2)
{
    const auto &st = *g->state;
    // A path holding only a move has a current point the arc must join, yet
    // the toolkit counts such a path as empty; any element at all counts.
    const bool start = !juce::Path::Iterator(g->path).next();
    // The toolkit takes the ellipse's box: centre 10, 10 with radii 4 and 2 gives x 6, y 8, w 8, h
    // 4.
    const float x = (float)(xc - rx), y = (float)(yc - ry), w = (float)(2 * rx),
                h = (float)(2 * ry);
    if (st.user.isIdentity()) {
        jg::add_arc(g->path, x, y, w, h, (float)a1, (float)a2, start);
        return;
    }
    // The toolkit's arc box is upright, so a rotated arc has to be added in user space. Points
    // already in the path make the round trip too and return to their places within float
    // rounding.
    g->path.applyTransform(st.inverse);
    jg::add_arc(g->path, x, y, w, h, (float)a1, (float)a2, start);
    g->path.applyTransform(st.user);
}

// Raises a2 by whole turns until it is not below a1, then cuts the sweep to one turn. From 1.5 pi
// to 0 becomes 1.5 pi to 2 pi; from 0 to 5 pi becomes 0 to 2 pi. Equal angles stay equal.
void normalise_clockwise(double a1, double &a2)
{
    while (a2 < a1)
        a2 += 2 * kPi;
    if (a2 - a1 > 2 * kPi)
        a2 = a1 + 2 * kPi;
}

}  // namespace

KIV_EXPORT void jgraphics_new_path(t_jgraphics *g) { g->path.clear(); }

KIV_EXPORT void jgraphics_move_to(t_jgraphics *g, double x, double y)
{
    g->path.startNewSubPath(juce::Point<float>((float)x, (float)y).transformedBy(g->state->user));
}

KIV_EXPORT void jgraphics_line_to(t_jgraphics *g, double x, double y)
{
    g->path.lineTo(juce::Point<float>((float)x, (float)y).transformedBy(g->state->user));
}

KIV_EXPORT void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                   double x3, double y3)
{
    const auto &t = g->state->user;
    g->path.cubicTo(juce::Point<float>((float)x1, (float)y1).transformedBy(t),
                    juce::Point<float>((float)x2, (float)y2).transformedBy(t),
                    juce::Point<float>((float)x3, (float)y3).transformedBy(t));
}

KIV_EXPORT void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y)
{
    // Under a scale of 2 a move to 3, 4 is stored as 6, 8 and read back as 3, 4. An empty path
    // reads as the device origin, which is -10, 0 under a translation by 10, 0.
    juce::Point<float> p = device_current_point(g->path).transformedBy(g->state->inverse);
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

KIV_EXPORT void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_move_to(g, x + dx, y + dy);
}

KIV_EXPORT void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_line_to(g, x + dx, y + dy);
}

KIV_EXPORT void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2,
                                       double dy2, double dx3, double dy3)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    // The three offsets count from the same current point, not from one another: from 10, 10 an
    // end offset of 5, 0 ends at 15, 10 whatever the control offsets are.
    jgraphics_curve_to(g, x + dx1, y + dy1, x + dx2, y + dy2, x + dx3, y + dy3);
}

KIV_EXPORT void jgraphics_close_path(t_jgraphics *g) { g->path.closeSubPath(); }

KIV_EXPORT void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height)
{
    // Sorting the edges gives one walking direction whatever the signs, so rectangles in one path
    // wind alike in user space. x 10 with width -4 gives l 6 and r 10.
    const float l = (float)std::min(x, x + width), r = (float)std::max(x, x + width);
    const float t = (float)std::min(y, y + height), b = (float)std::max(y, y + height);
    juce::Path p;
    p.startNewSubPath(l, t);
    p.lineTo(r, t);
    p.lineTo(r, b);
    p.lineTo(l, b);
    p.lineTo(l, t);
    p.closeSubPath();
    append_user(g, p);
}

KIV_EXPORT void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width,
                                            double height, double ovalwidth, double ovalheight)
{
    // The oval sizes are a corner ellipse's full width and height, twice its radii. Limiting them
    // to the side lets neighbouring corners meet but not overlap: width 10 with ovalwidth 30 gives
    // 10. A negative side gives 0 and so takes the square-cornered branch.
    const double ow = juce::jlimit(0.0, std::max(width, 0.0), ovalwidth);
    const double oh = juce::jlimit(0.0, std::max(height, 0.0), ovalheight);
    // Under no user transform the points go straight into the current path,
    // as adding them through one would leave finite points as they are.
    const bool direct = g->state->user.isIdentity() && std::isfinite(x) && std::isfinite(y) &&
                        std::isfinite(width) && std::isfinite(height) &&
                        std::abs(x) + std::abs(width) < 1e30 &&
                        std::abs(y) + std::abs(height) < 1e30;
    juce::Path local;
    // p may be the context's own path with earlier sub-paths in it, so both branches open a new
    // sub-path, and append_user must be skipped when the points are already there.
    juce::Path &p = direct ? g->path : local;
    if (ow > 0 && oh > 0) {
        // Room for the four corners' points (one per 0.05 radians of a
        // quarter turn, three numbers each) and the sides, made once.
        p.preallocateSpace(4 * 3 * 34 + 16);
        const float fx = (float)x, fy = (float)y, fw = (float)ow, fh = (float)oh;
        const float right = (float)(x + width - ow), bottom = (float)(y + height - oh);
        // The walk is clockwise from the left side. A 20 by 10 box at 0, 0 with ovals of 4 by 4
        // starts at 0, 2, curves to 2, 0, runs to 18, 0 and curves to 20, 2; right is 16 and
        // bottom 6, where the far ovals' boxes begin.
        p.startNewSubPath(fx, (float)(y + oh / 2));
        jg::add_arc(p, fx, fy, fw, fh, (float)(1.5 * kPi), (float)(2 * kPi), false);
        // When the oval is as wide as the box, the next arc begins where this one ended and no
        // line is needed.
        if (width - ow > 0)
            p.lineTo((float)(x + width - ow / 2), fy);
        jg::add_arc(p, right, fy, fw, fh, 0.0f, (float)(0.5 * kPi), false);
        if (height - oh > 0)
            p.lineTo((float)(x + width), (float)(y + height - oh / 2));
        jg::add_arc(p, right, bottom, fw, fh, (float)(0.5 * kPi), (float)kPi, false);
        if (width - ow > 0)
            p.lineTo((float)(x + ow / 2), (float)(y + height));
        jg::add_arc(p, fx, bottom, fw, fh, (float)kPi, (float)(1.5 * kPi), false);
        p.closeSubPath();
    } else {
        p.startNewSubPath((float)x, (float)y);
        p.lineTo((float)(x + width), (float)y);
        p.lineTo((float)(x + width), (float)(y + height));
        p.lineTo((float)x, (float)(y + height));
        p.closeSubPath();
    }
    if (!direct)
        append_user(g, p);
}

KIV_EXPORT void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height)
{
    juce::Path p;
    p.addEllipse((float)x, (float)y, (float)width, (float)height);
    append_user(g, p);
}

KIV_EXPORT void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height)
{
    g->path.startNewSubPath((float)(x + width / 2), (float)y);
    jg::add_arc(g->path, (float)x, (float)y, (float)width, (float)height, 0.0f, (float)(2 * kPi),
                true);
    g->path.closeSubPath();
}

KIV_EXPORT void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                   double x3, double y3)
{
    juce::Path p;
    p.addTriangle((float)x1, (float)y1, (float)x2, (float)y2, (float)x3, (float)y3);
    append_user(g, p);
}

// A rounded body with an arrow on one side (0 top, 1 left, 2 bottom, 3
// right) whose base sits at the proportion along that side.
KIV_EXPORT void jgraphics_bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth,
                                 double bodyheight, double cornersize, double arrowtipx,
                                 double arrowtipy, long whichside, double arrowedgeprop,
                                 double arrowwidth)
{
    const juce::Rectangle<float> body((float)bodyx, (float)bodyy, (float)bodywidth,
                                      (float)bodyheight);
    // A corner can take at most half the shorter side: a 40 by 20 body turns a cornersize of 15
    // into 10.
    const float cs = std::min({(float)cornersize, body.getWidth() / 2, body.getHeight() / 2});
    const float prop = juce::jlimit(0.0f, 1.0f, (float)arrowedgeprop);
    const float half = (float)arrowwidth / 2;
    const juce::Point<float> tip((float)arrowtipx, (float)arrowtipy);
    const float l = body.getX(), t = body.getY(), r = body.getRight(), b = body.getBottom();
    juce::Path p;
    // Walk clockwise from the top-left corner, inserting the arrow on its side.
    auto arrow = [&](juce::Point<float> a, juce::Point<float> c) {
        // a must be the end of the arrow's base that the walk meets first, or the outline would
        // cross itself. The bottom and left sides are walked backwards, so they pass their larger
        // coordinate first.
        p.lineTo(a);
        p.lineTo(tip);
        p.lineTo(c);
    };
    // The proportion runs left to right or top to bottom whatever the walk's direction: 0.25 on a
    // bottom side from 0 to 100 is at 25.
    auto along = [&](float from, float to) { return from + (to - from) * prop; };
    p.startNewSubPath(l + cs, t);
    if (whichside == 0) {
        // Keeps the base off the curved corners: on a side from 0 to 100 with cs 10 and half 5 the
        // centre stays within 15 to 85, so a proportion of 0 puts the base from 10 to 20.
        float cx = juce::jlimit(l + cs + half, r - cs - half, along(l, r));
        arrow({cx - half, t}, {cx + half, t});
    }
    p.lineTo(r - cs, t);
    p.quadraticTo(r, t, r, t + cs);
    if (whichside == 3) {
        float cy = juce::jlimit(t + cs + half, b - cs - half, along(t, b));
        arrow({r, cy - half}, {r, cy + half});
    }
    p.lineTo(r, b - cs);
    p.quadraticTo(r, b, r - cs, b);
    if (whichside == 2) {
        float cx = juce::jlimit(l + cs + half, r - cs - half, along(l, r));
        arrow({cx + half, b}, {cx - half, b});
    }
    p.lineTo(l + cs, b);
    p.quadraticTo(l, b, l, b - cs);
    if (whichside == 1) {
        float cy = juce::jlimit(t + cs + half, b - cs - half, along(t, b));
        arrow({l, cy + half}, {l, cy - half});
    }
    p.lineTo(l, t + cs);
    p.quadraticTo(l, t, l + cs, t);
    p.closeSubPath();
    append_user(g, p);
}

KIV_EXPORT void jgraphics_arc(t_jgraphics *g, double xc, double yc, double radius, double angle1,
                              double angle2)
{
    jgraphics_ovalarc(g, xc, yc, radius, radius, angle1, angle2);
}

KIV_EXPORT void jgraphics_ovalarc(t_jgraphics *g, double xc, double yc, double radiusx,
                                  double radiusy, double angle1, double angle2)
{
    normalise_clockwise(angle1, angle2);
    // The angles given have 0 at three o'clock, the toolkit's at twelve, hence a quarter turn more
    // on both ends; the sweep is unchanged.
    add_arc(g, xc, yc, radiusx, radiusy, angle1 + kPi / 2, angle2 + kPi / 2);
}

KIV_EXPORT void jgraphics_arc_negative(t_jgraphics *g, double xc, double yc, double radius,
                                       double angle1, double angle2)
{
    // The mirror of normalise_clockwise: angle2 comes down to angle1 or below, at most one turn
    // away. From 0 to pi / 2 becomes 0 to -1.5 pi, three quarters of a turn anticlockwise.
    while (angle2 > angle1)
        angle2 -= 2 * kPi;
    if (angle1 - angle2 > 2 * kPi)
        angle2 = angle1 - 2 * kPi;
    add_arc(g, xc, yc, radius, radius, angle1 + kPi / 2, angle2 + kPi / 2);
}

KIV_EXPORT void jgraphics_piesegment(t_jgraphics *g, double xc, double yc, double radius,
                                     double angle1, double angle2,
                                     double innercircleproportionalsize)
{
    normalise_clockwise(angle1, angle2);
    juce::Path p;
    // The slice is a sub-path of its own, not joined to the current point. The last value is the
    // hole's share of the radius, 0 for none.
    p.addPieSegment((float)(xc - radius), (float)(yc - radius), (float)(2 * radius),
                    (float)(2 * radius), (float)(angle1 + kPi / 2), (float)(angle2 + kPi / 2),
                    (float)juce::jlimit(0.0, 1.0, innercircleproportionalsize));
    append_user(g, p);
}

// The handle's points are taken as user coordinates. A handle from jgraphics_copy_path holds
// points already mapped, so adding it back maps them again: under a scale of 2, 3, 4 was stored as
// 6, 8 and lands at 12, 16.
KIV_EXPORT void jgraphics_append_path(t_jgraphics *g, t_jpath *path)
{
    if (path)
        append_user(g, path->path);
}

t_jpath *jgraphics_path_from_juce_path(const juce::Path &p)
{
    // Null when the record cannot be allocated; otherwise the caller owns it and ends it with
    // jgraphics_path_destroy. The path is copied, so the source may change afterwards.
    auto *out = new (std::nothrow) _jpath;
    if (out)
        out->path = p;
    return out;
}

KIV_EXPORT t_jpath *jgraphics_copy_path(t_jgraphics *g)
{
    return jgraphics_path_from_juce_path(g->path);
}

KIV_EXPORT void jgraphics_path_roundcorners(t_jgraphics *g, double cornerradius)
{
    // The radius is in the units of the stored points; the user transform does not scale it.
    g->path = g->path.createPathWithRoundedCorners((float)cornerradius);
}

KIV_EXPORT long jgraphics_in_fill(t_jgraphics *g, double x, double y)
{
    // The path holds mapped points, so the point asked about is mapped the same way first. The
    // 1.0f is how closely curves are flattened, not a margin around the shape.
    juce::Point<float> p = juce::Point<float>((float)x, (float)y).transformedBy(g->state->user);
    return g->path.contains(p, 1.0f) ? 1 : 0;
}

KIV_EXPORT long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2,
                                               double y2)
{
    const auto &t = g->state->user;
    juce::Line<float> line(juce::Point<float>((float)x1, (float)y1).transformedBy(t),
                           juce::Point<float>((float)x2, (float)y2).transformedBy(t));
    return g->path.intersectsLine(line, 1.0f) ? 1 : 0;
}

KIV_EXPORT void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2,
                                       double *y2)
{
    if (!x1 || !y1 || !x2 || !y2)
        return;
    // The values start inside out so that the first segment replaces them. An empty path leaves
    // them so: with no user transform x1 is 1e9 and x2 is -1e9.
    float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
    for (juce::PathFlatteningIterator it(g->path, {}, 0.6f); it.next();) {
        lx = std::min({lx, it.x1, it.x2});
        ly = std::min({ly, it.y1, it.y2});
        hx = std::max({hx, it.x1, it.x2});
        hy = std::max({hy, it.y1, it.y2});
    }
    // Two corners are enough to map the box back where the user transform just moves and scales by
    // positive factors.
    juce::Point<float> lo = juce::Point<float>(lx, ly).transformedBy(g->state->inverse);
    juce::Point<float> hi = juce::Point<float>(hx, hy).transformedBy(g->state->inverse);
    *x1 = lo.x;
    *y1 = lo.y;
    *x2 = hi.x;
    *y2 = hi.y;
}

// ---- Path handles ----

juce::Path &jgraphics_juce_path_from_path(t_jpath *p) { return p->path; }

KIV_EXPORT void jgraphics_path_destroy(t_jpath *path) { delete path; }

// Hands out a new block that the caller owns. Given a non-null elems, a return of 0 goes with a
// null *elems: for a null path, an empty one or a failed allocation.
KIV_EXPORT long jgraphics_path_getpathelems(t_jpath *path, t_jgraphics_path_elem **elems)
{
    if (!elems)
        return 0;
    *elems = nullptr;
    if (!path)
        return 0;
    long count = 0;
    for (juce::Path::Iterator it(path->path); it.next();)
        ++count;
    if (count == 0)
        return 0;
    // The memory must be cleared, since a close sets its type alone and its coordinates are to
    // read as 0. A move, two lines and a close give four elements of types 0, 1, 1 and 4.
    auto *out =
        (t_jgraphics_path_elem *)sysmem_newptrclear(count * (long)sizeof(t_jgraphics_path_elem));
    if (!out)
        return 0;
    long i = 0;
    for (juce::Path::Iterator it(path->path); it.next(); ++i) {
        t_jgraphics_path_elem &e = out[i];
        switch (it.elementType) {
        case juce::Path::Iterator::startNewSubPath:
            e = {it.x1, it.y1, 0, 0, 0, 0, 0};
            break;
        case juce::Path::Iterator::lineTo:
            e = {it.x1, it.y1, 0, 0, 0, 0, 1};
            break;
        case juce::Path::Iterator::quadraticTo:
            e = {it.x1, it.y1, it.x2, it.y2, 0, 0, 2};
            break;
        case juce::Path::Iterator::cubicTo:
            e = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3, 3};
            break;
        case juce::Path::Iterator::closePath:
            e.type = 4;
            break;
        }
    }
    *elems = out;
    return count;
}

KIV_EXPORT double jgraphics_path_getlength(t_jpath *path)
{
    return path ? path->path.getLength() : 0.0;
}

KIV_EXPORT void jgraphics_path_getpointalongpath(t_jpath *path, double distance, double *x,
                                                 double *y)
{
    if (!path)
        return;
    juce::Point<float> p = path->path.getPointAlongPath((float)distance);
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

KIV_EXPORT double jgraphics_path_getnearestpoint(t_jpath *path, double x, double y, double *px,
                                                 double *py)
{
    if (!path)
        return 0.0;
    juce::Point<float> nearest;
    // The result is the distance along the path to the nearest point, in the units
    // jgraphics_path_getpointalongpath takes. A null path also returns 0 but leaves px and py
    // unwritten.
    float along = path->path.getNearestPoint({(float)x, (float)y}, nearest);
    if (px)
        *px = nearest.x;
    if (py)
        *py = nearest.y;
    return along;
}

// Codes other than 0 and 1 fall to beveled and square, so none is refused. stroke_path uses this
// too, so contexts and handles read the codes alike.
juce::PathStrokeType jg_stroke_type(float thickness, long join, long cap)
{
    auto j = join == 0   ? juce::PathStrokeType::mitered
             : join == 1 ? juce::PathStrokeType::curved
                         : juce::PathStrokeType::beveled;
    auto c = cap == 0   ? juce::PathStrokeType::butt
             : cap == 1 ? juce::PathStrokeType::rounded
                        : juce::PathStrokeType::square;
    return juce::PathStrokeType(thickness, j, c);
}

KIV_EXPORT t_jpath *jgraphics_path_createstroked(t_jpath *path, long join, long cap,
                                                 double thickness)
{
    if (!path)
        return nullptr;
    juce::Path out;
    // With no transform the thickness is in the path's own units; the source path stays as it was.
    jg_stroke_type((float)thickness, join, cap).createStrokedPath(out, path->path, {}, 1.0f);
    return jgraphics_path_from_juce_path(out);
}

KIV_EXPORT long jgraphics_path_intersectsline(t_jpath *path, double x1, double y1, double x2,
                                              double y2)
{
    return path && path->path.intersectsLine({(float)x1, (float)y1, (float)x2, (float)y2}, 1.0f)
               ? 1
               : 0;
}

KIV_EXPORT long jgraphics_path_contains(t_jpath *path, double x, double y)
{
    return path && path->path.contains((float)x, (float)y, 1.0f) ? 1 : 0;
}

KIV_EXPORT long jgraphics_ptinroundedrect(t_rect r, double x, double y, double ovalwidth,
                                          double ovalheight)
{
    // The left and top edges are inside, the right and bottom ones outside, so rectangles side by
    // side do not both claim a point on the shared edge.
    if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height)
        return 0;
    // A corner reaches ovalwidth in from its side, so the band between the corners is inside at
    // any height: width 100 with ovalwidth 10 settles x from 10 to below 90 without building a
    // path.
    if (r.width >= 2 * ovalwidth && x >= r.x + ovalwidth && x < r.x + r.width - ovalwidth)
        return 1;
    if (r.height >= 2 * ovalheight && y >= r.y + ovalheight && y < r.y + r.height - ovalheight)
        return 1;
    juce::Path p;
    p.addRoundedRectangle((float)r.x, (float)r.y, (float)r.width, (float)r.height, (float)ovalwidth,
                          (float)ovalheight, true, true, true, true);
    return p.contains((float)x, (float)y, 1.0f) ? 1 : 0;
}
