// Patch cord geometry (kiv/jpatchline_geometry.h): end points from the
// boxes' inlet and outlet tabs, "lineup" and "route" of the bend points,
// the drawing path with the patcher's curvature, the rectangle hit test
// and painting. The route's cost function is the cord's "movementcost"
// method, which the grid search calls back. Main thread only.

#include "kiv/jpatchline_geometry.h"
#include "kiv/commonsyms.h"

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/gridsearch.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/legacy.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/wiretap.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The patcher's drawing parameters, at their initial values.
constexpr double kCordWidth = 3.0;
constexpr double kOutlineWidth = 0.5;
constexpr double kOutlineContrast = 0.3;
constexpr double kCurvature = 0.3;
constexpr bool kOutline = true;

struct Pt {
    double x, y;
};

std::vector<Pt> bends(jpatchline_record *l)
{
    std::vector<Pt> out;
    for (long i = 0; i < l->nummidpoints; i++)
        out.push_back({l->midpoints[2 * i], l->midpoints[2 * i + 1]});
    return out;
}

void set_bends(object *line, const std::vector<Pt> &pts)
{
    std::vector<atom> a(pts.size() * 2);
    for (size_t i = 0; i < pts.size(); i++) {
        atom_setfloat(&a[2 * i], pts[i].x);
        atom_setfloat(&a[2 * i + 1], pts[i].y);
    }
    object_attr_setvalueof(line, _sym_midpoints, (long)a.size(), a.data());
}

long io_point(object *box, long index, long which, double extra_y, double *x, double *y)
{
    t_rect b{}, io{};
    if (jbox_getrect(box, _sym_patching_rect, &b) != 0 ||
        jbox_ioplacement(box, nullptr, index, &io, nullptr, which) != 0)
        return -1;
    *x = b.x + io.x + io.width / 2;
    *y = b.y + io.y + io.height / 2 + extra_y;
    return 0;
}

// The "patchline_curved" preference.
long g_curved = 0;

long curved_get(void *, void *, long *count, atom **atoms)
{
    if (!(*count >= 1 && *atoms))
        *atoms = (atom *)sysmem_newptr(sizeof(atom));
    if (!*atoms)
        return -1;
    *count = 1;
    atom_setlong(*atoms, g_curved);
    return 0;
}

long curved_set(void *, void *, long count, atom *atoms)
{
    const long was = g_curved;
    g_curved = count > 0 && atoms && atom_getlong(atoms) ? 1 : 0;
    // Every cord eases into its new shape; setting the same value again
    // leaves the drawing alone.
    if (g_curved != was)
        jpatchline_curvedchanged(g_curved);
    return 0;
}

// ---- Routing ----

struct Route {
    std::vector<t_rect> boxes, grown;
};
Route *g_route = nullptr;  // only while "route" runs (main thread)

bool meets(const t_rect &a, const t_rect &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

t_rect integral(const t_rect &r)
{
    return {(double)(long)r.x, (double)(long)r.y, (double)(long)r.width, (double)(long)r.height};
}

long cord_movementcost(object *, t_astar *search, t_astarnode *node, long x, long y, long dir)
{
    long cost = astar_movementcost(search, node, x, y, dir);
    if (node->parent && node->direction != dir)
        cost *= 2;
    t_rect cell{3.0 * x, 3.0 * y, 3, 3};
    if (x < 0 || y < 0)
        return cost * 10;
    if (!g_route)
        return cost;
    for (const t_rect &r : g_route->boxes)
        if (meets(cell, r))
            return cost * 50;
    for (const t_rect &r : g_route->grown)
        if (meets(cell, r))
            return cost * 2;
    return cost;
}

// ---- Path ----

void curve_to(t_jgraphics *g, double c, double w, double o, double x1, double y1, double x2,
              double y2)
{
    const double ax = std::fabs(x2 - x1), ay = std::fabs(y2 - y1);
    const double len = std::hypot(x2 - x1, y2 - y1);
    if (w == 1.0 && ax == 0) {
        jgraphics_line_to(g, x2, y2);
        return;
    }
    if (len < 100)
        c = c * len / 100;
    double a = 0;
    if (w < 1) {
        a = std::exp(-1.5 * w) * 25 * std::sin(4 * M_PI * w);
        if (len < 100)
            a = a * len / 100;
    }
    c *= ay <= 50 ? 1.0 : 1 + 0.8 * std::min(140.0, ay - 50) / 140;
    const double dx = x2 - x1, dy = y2 - y1;
    auto along = [&](double s, double p) -> Pt {
        if (len == 0)
            return {x1, y1};
        return {x1 + (dx * s - dy * p) / len, y1 + (dy * s + dx * p) / len};
    };
    Pt P = along(0, a), Q = along(len, -a);
    double c1x = std::trunc(P.x), c1y = std::trunc(100 * c + P.y);
    double c2x = std::trunc(Q.x), c2y = std::trunc(Q.y - 100 * c);
    if (y1 > y2) {
        double s = std::trunc(std::min({30.0, 2 * ax * c, y1 - y2}));
        if (x2 > x1)
            c1x += s, c2x -= s;
        else
            c1x -= s, c2x += s;
    }
    jgraphics_curve_to(g, c1x + o, c1y + o, c2x + o, c2y + o, std::trunc(x2) + o,
                       std::trunc(y2) + o);
}

// The context a cord's path is built in to be measured, hit-tested or
// copied: one kept until the program quits, since making a context makes
// an image and a renderer, which for a patcher of many cords cost more than
// the cords' arithmetic every time its extent was computed. Main thread
// only, like the callers; a use while another is open gets a context of its
// own.
t_jgraphics *g_scratch = nullptr;
bool g_scratch_busy = false;

void scratch_free(void *)
{
    jgraphics_destroy(g_scratch);
    g_scratch = nullptr;
}

class ScratchPath
{
public:
    ScratchPath()
    {
        static const bool installed = [] {
            quittask_install(as_method(scratch_free), nullptr);
            return true;
        }();
        (void)installed;
        if (!g_scratch)
            g_scratch = jgraphics_create(nullptr);
        if (g_scratch && !g_scratch_busy) {
            g = g_scratch;
            g_scratch_busy = shared = true;
            jgraphics_save(g);
            jgraphics_new_path(g);
        } else {
            g = jgraphics_create(nullptr);
        }
    }
    ~ScratchPath()
    {
        if (!shared) {
            jgraphics_destroy(g);
            return;
        }
        jgraphics_new_path(g);
        jgraphics_restore(g);
        g_scratch_busy = false;
    }
    ScratchPath(const ScratchPath &) = delete;
    ScratchPath &operator=(const ScratchPath &) = delete;
    t_jgraphics *g = nullptr;

private:
    bool shared = false;
};

}  // namespace

KIV_EXPORT long jpatchline_getstartpoint(object *line, double *x, double *y)
{
    double px = 0, py = 0;
    long r = -1;
    if (jpatchline_record *l = jpatchline_cast(line)) {
        if (l->box1)
            r = io_point(l->box1, (long)l->outletnum, 1, 0, &px, &py);
        else if (l->nummidpoints > 0)
            px = l->midpoints[0], py = l->midpoints[1], r = 0;
    }
    if (r != 0)
        px = py = 0;
    if (x)
        *x = px;
    if (y)
        *y = py;
    return r;
}

KIV_EXPORT long jpatchline_getendpoint(object *line, double *x, double *y)
{
    double px = 0, py = 0;
    long r = -1;
    if (jpatchline_record *l = jpatchline_cast(line)) {
        if (l->box2)
            r = io_point(l->box2, (long)l->inletnum, 0, -1.0, &px, &py);
        else if (l->nummidpoints > 0)
            px = l->midpoints[2 * l->nummidpoints - 2], py = l->midpoints[2 * l->nummidpoints - 1],
            r = 0;
    }
    if (r != 0)
        px = py = 0;
    if (x)
        *x = px;
    if (y)
        *y = py;
    return r;
}

KIV_EXPORT long jpatchline_lineup(object *line)
{
    double sx, sy, ex, ey;
    if (jpatchline_getstartpoint(line, &sx, &sy) || jpatchline_getendpoint(line, &ex, &ey))
        return -1;
    if (ey > sy) {
        const double m = (sy + ey) / 2;
        set_bends(line, {{sx, m}, {ex, m}});
    } else {
        const double c = (sx + ex) / 2;
        set_bends(line, {{sx, sy + 10}, {c, sy + 10}, {c, ey - 10}, {ex, ey - 10}});
    }
    return 0;
}

KIV_EXPORT long jpatchline_route(object *line)
{
    jpatchline_record *l = jpatchline_cast(line);
    double sx, sy, ex, ey;
    if (!l || jpatchline_getstartpoint(line, &sx, &sy) || jpatchline_getendpoint(line, &ex, &ey))
        return -1;
    Route route;
    t_rect r1{}, r2{};
    if (l->box1)
        jbox_getrect(l->box1, _sym_patching_rect, &r1);
    if (l->box2)
        jbox_getrect(l->box2, _sym_patching_rect, &r2);
    for (object *b = jpatcher_get_firstobject(l->patcher); b; b = jbox_get_nextobject(b)) {
        t_rect r{};
        if (jbox_getrect(b, _sym_patching_rect, &r) != 0)
            continue;
        // A box that holds one of the ends (a panel behind them) is no
        // obstacle.
        if ((b != l->box1 && l->box1 && jgraphics_rectcontainsrect(&r, &r1)) ||
            (b != l->box2 && l->box2 && jgraphics_rectcontainsrect(&r, &r2)))
            continue;
        t_rect i = integral(r);
        route.boxes.push_back(i);
        route.grown.push_back(
            {i.x - 10, i.y - 10, std::max(0.0, i.width + 20), std::max(0.0, i.height + 20)});
    }
    t_astar *search = astar_new(line, 1500);
    if (!search)
        return -1;
    astar_setorthogonal(search, 1);
    g_route = &route;
    long err =
        astar_process(search, (long)sx / 3, (long)sy / 3 + 1, (long)ex / 3, (long)ey / 3 - 1);
    g_route = nullptr;
    long count = 0;
    int64_t *cells = nullptr;
    if (err == 0)
        astar_getpath(search, &count, &cells);
    astar_free(search);
    if (err != 0) {
        jpatchline_lineup(line);
        return err;
    }
    if (count == 0)
        return 0;
    std::vector<Pt> path;
    for (long i = 0; i < count; i++)
        path.push_back({(double)cells[2 * i], (double)cells[2 * i + 1]});
    sysmem_freeptr(cells);
    if (path.size() == 1)
        path.push_back(path[0]);
    std::vector<Pt> kept{path.front()};
    for (size_t i = 1; i + 1 < path.size(); i++) {
        const double dx1 = path[i].x - path[i - 1].x, dy1 = path[i].y - path[i - 1].y;
        const double dx2 = path[i + 1].x - path[i].x, dy2 = path[i + 1].y - path[i].y;
        if (dx1 != dx2 || dy1 != dy2)
            kept.push_back(path[i]);
    }
    kept.push_back(path.back());
    for (Pt &p : kept)
        p = {p.x * 3, p.y * 3};
    if (kept.size() == 2) {
        kept[1].y = kept[0].y;
    } else {
        if (kept.size() > 2 && kept[kept.size() - 1].x == kept[kept.size() - 2].x)
            kept.pop_back();
        if (kept.size() > 2 && kept[0].x == kept[1].x)
            kept.erase(kept.begin());
    }
    kept.front().x = sx;
    kept.back().x = ex;
    set_bends(line, kept);
    return 0;
}

KIV_EXPORT long jpatchline_lineintersectsrect(double x1, double y1, double x2, double y2,
                                              const t_rect *r)
{
    if (!r)
        return 0;
    const double left = r->x, top = r->y, right = r->x + r->width, bottom = r->y + r->height;
    if ((x1 < left && x2 < left) || (y1 < top && y2 < top) || (x1 > right && x2 > right) ||
        (y1 > bottom && y2 > bottom))
        return 0;
    // Segment against segment in single precision, end points included.
    auto crosses = [&](float ax, float ay, float bx, float by, float cx, float cy, float dx,
                       float dy) {
        if (bx == cx && by == cy)
            return true;
        const float d = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
        if (d == 0)
            return false;
        const float t = ((cx - ax) * (dy - cy) - (cy - ay) * (dx - cx)) / d;
        const float u = ((cx - ax) * (by - ay) - (cy - ay) * (bx - ax)) / d;
        return t >= 0 && t <= 1 && u >= 0 && u <= 1;
    };
    const float fx1 = (float)x1, fy1 = (float)y1, fx2 = (float)x2, fy2 = (float)y2;
    const float l = (float)left, t = (float)top, rr = (float)right, b = (float)bottom;
    return crosses(fx1, fy1, fx2, fy2, l, t, l, b) || crosses(fx1, fy1, fx2, fy2, l, t, rr, t) ||
                   crosses(fx1, fy1, fx2, fy2, l, b, rr, b) ||
                   crosses(fx1, fy1, fx2, fy2, rr, t, rr, b)
               ? 1
               : 0;
}

KIV_EXPORT long jpatchline_hittest(object *line, double x, double y, double width, double height)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return -1;
    const t_rect r{x, y, width, height};
    double sx, sy, ex, ey;
    const bool has_start = jpatchline_getstartpoint(line, &sx, &sy) == 0;
    const bool has_end = jpatchline_getendpoint(line, &ex, &ey) == 0;
    std::vector<Pt> pts = bends(l);
    if (!pts.empty()) {
        Pt prev{sx, sy};
        for (size_t k = 0; k < pts.size(); k++) {
            if ((k > 0 || has_start) &&
                jpatchline_lineintersectsrect(prev.x, prev.y, pts[k].x, pts[k].y, &r))
                return (long)k;
            prev = pts[k];
        }
        if (l->box2 && has_end && jpatchline_lineintersectsrect(prev.x, prev.y, ex, ey, &r))
            return (long)pts.size();
        return -1;
    }
    if (!has_start || !has_end)
        return -1;
    // The drawn path: curved cords bend away from the straight segment.
    ScratchPath scratch;
    t_jgraphics *g = scratch.g;
    if (!g)
        return -1;
    long hit = -1;
    if (jpatchline_buildpath(line, g, g_curved) == 0) {
        t_jpath *path = jgraphics_copy_path(g);
        const double right = x + width, bottom = y + height;
        if (path && (jgraphics_path_intersectsline(path, x, y, right, y) ||
                     jgraphics_path_intersectsline(path, right, y, right, bottom) ||
                     jgraphics_path_intersectsline(path, x, bottom, right, bottom) ||
                     jgraphics_path_intersectsline(path, x, y, x, bottom)))
            hit = 0;
        if (path)
            jgraphics_path_destroy(path);
    }
    return hit;
}

KIV_EXPORT long jpatchline_buildpath(object *line, t_jgraphics *g, long curved)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l || !g)
        return -1;
    double w = 1.0, t = 1.0;
    jpatchline_pathphase(l, curved, &w, &t, &curved);
    const jpatchline_animation *anim = l->animation;
    const double o = kOutline ? (((long)kCordWidth % 2) ? 0.5 : 0.0) : 0.5;
    auto px = [o](double v) { return std::trunc(v) + o; };
    double sx, sy, ex, ey;
    bool has_start = jpatchline_getstartpoint(line, &sx, &sy) == 0;
    bool has_end = jpatchline_getendpoint(line, &ex, &ey) == 0;
    // An animated end travels between the drop point and where it belongs.
    if (anim && anim->startanimated) {
        if (!has_start && has_end)
            sx = ex, sy = ey, has_start = true;
        if (has_start)
            sx = sx * t + anim->dropx * (1 - t), sy = sy * t + anim->dropy * (1 - t);
    }
    if (!has_start)
        return -1;
    if (anim && anim->endanimated) {
        if (!has_end)
            ex = sx, ey = sy, has_end = true;
        ex = ex * t + anim->dropx * (1 - t), ey = ey * t + anim->dropy * (1 - t);
    }
    std::vector<Pt> pts = bends(l);
    const bool loose = !l->box1 || !l->box2;
    jgraphics_move_to(g, px(sx), px(sy));
    Pt last{sx, sy};
    for (size_t k = 0; k < pts.size(); k++) {
        if (curved && k == 0 && loose && l->straightthresh == 0.0)
            curve_to(g, kCurvature, w, o, last.x, last.y, pts[k].x, pts[k].y);
        else
            jgraphics_line_to(g, px(pts[k].x), px(pts[k].y));
        last = pts[k];
    }
    if (!has_end) {
        if (!pts.empty())
            jgraphics_ellipse(g, last.x - 2.0, last.y - 2.0, 4.0, 4.0);
    } else if (curved && pts.empty()) {
        curve_to(g, kCurvature, w, o, sx, sy, ex, ey);
    } else if (curved && pts.size() == 1 && !l->box2 && l->straightthresh == 0.0) {
        curve_to(g, kCurvature, w, o, last.x, last.y, ex, ey);
    } else {
        jgraphics_line_to(g, px(ex), px(ey));
    }
    jgraphics_path_roundcorners(g, curved ? kCurvature * 50 : 3.0);
    return 0;
}

t_jpath *jpatchline_newpath(object *line)
{
    ScratchPath scratch;
    t_jgraphics *g = scratch.g;
    if (!g)
        return nullptr;
    return jpatchline_buildpath(line, g, g_curved) == 0 ? jgraphics_copy_path(g) : nullptr;
}

KIV_EXPORT void jpatchline_getbounds(object *line, t_rect *r)
{
    if (!r)
        return;
    *r = {0, 0, 0, 0};
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return;
    ScratchPath scratch;
    t_jgraphics *g = scratch.g;
    if (!g)
        return;
    if (jpatchline_buildpath(line, g, g_curved) == 0) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
        const double m = l->box1 && l->box2 ? 2.0 : 3.0;
        *r = {x1 - m, y1 - m, x2 - x1 + 2 * m, y2 - y1 + 2 * m};
    }
}

KIV_EXPORT void jpatchline_paint(object *line, t_jgraphics *g, long selected)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l || !g)
        return;
    jgraphics_new_path(g);
    if (jpatchline_buildpath(line, g, g_curved) != 0)
        return;
    t_jpath *path = jgraphics_copy_path(g);
    if (!path)
        return;
    t_jrgba c{};
    jpatchline_getcolor(line, &c);
    if (jpatchline_painter painter = jpatchline_findpainter(l)) {
        painter(line, g, selected, 0);
    } else if (kOutline) {
        const double w = kCordWidth > 1 ? kCordWidth - 1 : kCordWidth;
        t_jpath *body = jgraphics_path_createstroked(path, JGRAPHICS_LINE_JOIN_MITER,
                                                     JGRAPHICS_LINE_CAP_ROUND, w);
        if (body) {
            jgraphics_new_path(g);
            jgraphics_append_path(g, body);
            jgraphics_set_source_jrgba(g, &c);
            jgraphics_fill_preserve(g);
            t_jrgba edge = jgraphics_jrgba_contrasting(&c, kOutlineContrast);
            jgraphics_set_source_jrgba(g, &edge);
            jgraphics_set_line_width(g, kOutlineWidth);
            jgraphics_stroke(g);
            jgraphics_path_destroy(body);
        }
    } else {
        jgraphics_new_path(g);
        jgraphics_append_path(g, path);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_set_line_width(g, 1);
        jgraphics_stroke(g);
    }
    if ((l->box1 != nullptr) != (l->box2 != nullptr)) {
        double x, y;
        long ok =
            l->box1 ? jpatchline_getendpoint(line, &x, &y) : jpatchline_getstartpoint(line, &x, &y);
        if (ok == 0) {
            const t_jrgba grey{0.7, 0.7, 0.7, 1.0};
            jgraphics_new_path(g);
            jgraphics_ellipse(g, x - 3, y - 3, 6, 6);
            jgraphics_set_source_jrgba(g, &grey);
            jgraphics_fill(g);
        }
    }
    if (object *tap = wiretap_forline(line)) {
        // The watchpoint's badge sits halfway along the cord; its colour
        // follows what the watchpoint does.
        double sx, sy, ex, ey;
        if (jpatchline_getstartpoint(line, &sx, &sy) == 0 &&
            jpatchline_getendpoint(line, &ex, &ey) == 0) {
            std::vector<Pt> pts = bends(l);
            Pt mid = pts.empty() ? Pt{(sx + ex) / 2, (sy + ey) / 2} : pts[pts.size() / 2];
            const long flags = wiretap_get_flags(tap);
            const t_jrgba watch{0.25, 0.55, 0.95, 1.0}, stop{0.9, 0.2, 0.2, 1.0},
                both{0.65, 0.3, 0.8, 1.0}, none{0.6, 0.6, 0.6, 1.0};
            const t_jrgba &badge = flags == 3   ? both
                                   : flags == 2 ? stop
                                   : flags == 1 ? watch
                                                : none;
            jgraphics_new_path(g);
            jgraphics_ellipse(g, mid.x - 6, mid.y - 6, 12, 12);
            jgraphics_set_source_jrgba(g, &badge);
            jgraphics_fill(g);
        }
    }
    if (selected) {
        const t_jrgba blue{0.0, 0.2, 0.8, 0.35};
        jgraphics_new_path(g);
        jgraphics_append_path(g, path);
        jgraphics_set_source_jrgba(g, &blue);
        jgraphics_set_line_width(g, 5.0);
        jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_BUTT);
        jgraphics_stroke(g);
    }
    jgraphics_path_destroy(path);
}

KIV_EXPORT long jpatchline_setmidpoint(object *line, long i, double x, double y)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l || l->nummidpoints < 1)
        return -1;
    if (i < 0 || i >= l->nummidpoints)
        i = l->nummidpoints - 1;
    if (l->straightthresh > 0) {
        double rx = 0, ry = 0;
        bool have = true;
        if (i > 0)
            rx = l->midpoints[2 * i - 2], ry = l->midpoints[2 * i - 1];
        else if (l->box1)
            have = jpatchline_getstartpoint(line, &rx, &ry) == 0;
        else if (l->nummidpoints >= 2)
            rx = l->midpoints[2], ry = l->midpoints[3];
        else
            have = jpatchline_getendpoint(line, &rx, &ry) == 0;
        if (have) {
            const double dx = std::fabs(rx - x), dy = std::fabs(ry - y);
            if (dx > dy && dy <= l->straightthresh) {
                // The first segment of a connected cord leaves its outlet
                // vertically, so point 0 keeps its own height.
                if (!(i == 0 && l->box1))
                    y = ry;
            } else if (dx <= l->straightthresh) {
                x = rx;
            }
        }
    }
    l->midpoints[2 * i] = x;
    l->midpoints[2 * i + 1] = y;
    jpatcher_notifyviews(l->patcher, _sym_linenotify, _sym_linechanged, line);
    return 0;
}

KIV_EXPORT long jpatchline_movesegment(object *line, long i, double dx, double dy,
                                       long unconstrained)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l || i < 1 || i >= l->nummidpoints)
        return -1;
    double *a = l->midpoints + 2 * (i - 1), *b = l->midpoints + 2 * i;
    if (!unconstrained) {
        // A horizontal segment moves only up and down, a vertical one only
        // sideways.
        if (a[0] == b[0])
            dy = 0;
        if (a[1] == b[1])
            dx = 0;
    }
    a[0] += dx, a[1] += dy, b[0] += dx, b[1] += dy;
    jpatcher_notifyviews(l->patcher, _sym_linenotify, _sym_linechanged, line);
    return 0;
}

long jpatchline_dostraighten(jpatchline_record *l, long notify)
{
    const long n = l->nummidpoints;
    if (n < 2)
        return 0;
    bool aligned = false;
    double x = 0, y = 0;
    // A loose end is itself bend point 0 (or the last), so the first real
    // bend point is the one after it.
    if (l->straightstart && jpatchline_getstartpoint(&l->ob, &x, &y) == 0) {
        l->midpoints[l->box1 ? 0 : 2] = x;
        aligned = true;
    }
    if (l->straightend && jpatchline_getendpoint(&l->ob, &x, &y) == 0) {
        l->midpoints[2 * (l->box2 ? n - 1 : n - 2)] = x;
        aligned = true;
    }
    if (notify && aligned)
        jpatcher_notifyviews(l->patcher, _sym_linenotify, _sym_linechanged, &l->ob);
    return 0;
}

void jpatchline_straightenends(jpatchline_record *l)
{
    const long n = l->nummidpoints;
    if (n < 2)
        return;
    // Fixed, not straightthresh: a bend point this close above its outlet
    // (or below its inlet) was meant to stand in line with it.
    constexpr double kNear = 6.0;
    double *m = l->midpoints;
    double x = 0, y = 0;
    if (jpatchline_getstartpoint(&l->ob, &x, &y) == 0) {
        if (m[1] == m[3])
            m[0] = x;
        const double bend = m[l->box1 ? 0 : 2];
        l->straightstart = std::fabs(bend - x) < kNear ? 1 : 0;
    }
    if (jpatchline_getendpoint(&l->ob, &x, &y) == 0) {
        if (m[2 * n - 1] == m[2 * n - 3])
            m[2 * n - 2] = x;
        const double bend = m[2 * (l->box2 ? n - 1 : n - 2)];
        l->straightend = std::fabs(bend - x) < kNear ? 1 : 0;
    }
    jpatchline_dostraighten(l, 0);
}

namespace {

// "offsetmidpoints" dx dy: the aligned ends stay aligned.
long offsetmidpoints_msg(object *line, double dx, double dy)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return -1;
    for (long i = 0; i < l->nummidpoints; i++) {
        l->midpoints[2 * i] += dx;
        l->midpoints[2 * i + 1] += dy;
    }
    jpatchline_dostraighten(l, 0);
    jpatcher_notifyviews(l->patcher, _sym_linenotify, _sym_linechanged, line);
    return 0;
}

// "straighten" [notify]: without an argument the views hear of it.
long straighten_msg(object *line, symbol *, long argc, atom *argv)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return KIV_ERR_GENERIC;
    return jpatchline_dostraighten(l, argc && argv ? (long)atom_getlong(argv) : 1);
}

// The view's call: the cord draws into the view's current drawing context.
void paint_msg(object *line, object *view, long selected, long)
{
    if (t_jgraphics *g = patcherview_get_jgraphics(view))
        jpatchline_paint(line, g, selected);
}

void getbounds_msg(object *line, t_rect *r) { jpatchline_getbounds(line, r); }

// "hittest" x y width height: the segment met, as the result atom.
long hittest_msg(object *line, symbol *, long argc, atom *argv, atom *rv)
{
    if (argc < 4 || !argv)
        return -1;
    const long hit = jpatchline_hittest(line, atom_getfloat(argv), atom_getfloat(argv + 1),
                                        atom_getfloat(argv + 2), atom_getfloat(argv + 3));
    if (rv)
        atom_setlong(rv, hit);
    return 0;
}

// "setmidpoint" i x y.
long setmidpoint_msg(object *line, symbol *, long argc, atom *argv, atom *)
{
    if (argc < 3 || !argv)
        return -1;
    return jpatchline_setmidpoint(line, (long)atom_getlong(argv), atom_getfloat(argv + 1),
                                  atom_getfloat(argv + 2));
}

// "movesegment" i dx dy [free].
long movesegment_msg(object *line, symbol *, long argc, atom *argv, atom *)
{
    if (argc < 3 || !argv)
        return -1;
    return jpatchline_movesegment(line, (long)atom_getlong(argv), atom_getfloat(argv + 1),
                                  atom_getfloat(argv + 2),
                                  argc > 3 ? (long)atom_getlong(argv + 3) : 0);
}

}  // namespace

// The cord's messages for the view and for the grid search.
void jpatchline_addgeometrymethods(kivclass *c)
{
    class_addmethod(c, as_method(jpatchline_lineup), "lineup", 0);
    class_addmethod(c, as_method(jpatchline_route), "route", 0);
    class_addmethod(c, as_method(cord_movementcost), "movementcost", ATOM_CANT, 0);
    class_addmethod(c, as_method(paint_msg), "paint", ATOM_CANT, 0);
    class_addmethod(c, as_method(getbounds_msg), "getbounds", ATOM_CANT, 0);
    class_addmethod(c, as_method(hittest_msg), "hittest", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(setmidpoint_msg), "setmidpoint", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(movesegment_msg), "movesegment", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(offsetmidpoints_msg), "offsetmidpoints", ATOM_FLOAT, ATOM_FLOAT,
                    0);
    class_addmethod(c, as_method(straighten_msg), "straighten", ATOM_GIMME, 0);
    jpatchline_addanimationmethods(c);
    jpatchline_definepreferences();
}

void jpatchline_definepreferences(void)
{
    static bool defined = false;
    if (defined)
        return;
    defined = true;
    preferences_define("patchline_curved", "long", "Curved Patch Cords", "onoff", "Patching", 0,
                       as_method(curved_get), as_method(curved_set), 0);
}
