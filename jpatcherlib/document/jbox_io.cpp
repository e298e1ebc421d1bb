// Where a box's inlet and outlet tabs sit on its edges, what a point in
// patcher coordinates hits (body, inlet, outlet or nothing), and which outlet
// may be joined to which inlet. Placement reads the patcher's tab width W,
// scale ratio R and inset I, and the tab heights, edge distances and corner
// radius of the box's drawing parameters. Main thread only.

#include "jpatcherlib/document/jbox_drawparams.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher.h"

#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// Tab width, scale ratio and inset in that order, which the brace initialisers in tab_values rely
// on.
struct Tabs {
    double W, R, I;
};

// The radius the painter rounds the tabs with, handed back by the placement.
constexpr double kTabRadius = 4.0;

t_jboxdrawparams geometry(object *box, object *view)
{
    t_jboxdrawparams d;
    jbox_drawparams_fill(box, view, &d, false);
    return d;
}

// A box outside a patcher gets fixed values, so placement and hit testing still work for it;
// jbox_iowidth answers 0 before it would use them.
Tabs tab_values(t_jbox *b)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    if (!p)
        return {10.0, 0.8, 4.0};
    return {p->inlettargetwidth, p->inletscaleratio, p->inletinset};
}

// The right and bottom edges are excluded, so of two rectangles that only touch, one claims the
// shared edge.
bool in_rect(double x, double y, const t_rect &r)
{
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

}  // namespace

// The rectangle is relative to the box's top left corner. On -1 neither r nor extra has been
// written.
KIV_EXPORT long jbox_ioplacement(object *box, object *view, long index, t_rect *r, double *extra,
                                 long which)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !r || index < 0)
        return -1;
    const long n = which ? jbox_getnumoutlets(box) : jbox_getnuminlets(box);
    if (index >= n)
        return -1;
    const t_jboxdrawparams d = geometry(box, view);
    const Tabs tv = tab_values(b);
    const double w = b->b_patching_rect.width;
    if (which) {
        r->height = d.d_outletheight;
        r->y = b->b_patching_rect.height - 0.5 * d.d_outletheight - d.d_outletoffset;
    } else {
        r->height = d.d_inletheight;
        r->y = d.d_inletoffset - 0.5 * d.d_inletheight;
    }
    // c is the centre of the first tab, and by symmetry w - c that of the last: with W 10 and I 4
    // it is 9.
    double c = 0.5 * tv.W + tv.I;
    double t = tv.W;
    if (extra)
        *extra = kTabRadius;
    if (n < 2) {
        const double e = w - 3;
        if (0.5 * tv.W + c > e) {
            if (e - c >= 3) {
                t = 2 * (e - c);
            } else if (e - 6 > 1) {
                // Too narrow for an inset tab: six units ending three before the right edge. With
                // W 10 and I 4, a box 12 wide gets x 3 and width 6.
                r->x = w - 9;
                r->width = 6;
                return 0;
            } else {
                // Boxes up to 10 wide scale the margin instead: at width 5 the tab starts at 0.5
                // and is 4 wide.
                r->x = 0.1 * w;
                r->width = std::min(0.8 * w, 6.0);
                return 0;
            }
        }
    } else {
        const double a = w - 2 * c;
        // Solves t = R * (a + t) / n: the tabs together cover the share R of the stretch from the
        // first tab's left edge to the last one's right. For w 40, n 3, W 10, I 4 and R 0.8, a is
        // 22 and t is 8.
        t = std::min(tv.R * a / (n - tv.R), tv.W);
        if (t < 4) {
            t = 4;
            // Four-wide tabs no longer fit between the usual end centres, so the ends move outward
            // until the tabs touch. With w 30 and n 6, c becomes 5 and the centres are 4 apart,
            // unless the corner radius sets a larger c.
            if (4.0 * n > a + 4)
                c = std::max((w - 4.0 * (n - 1)) / 2, 0.3 * d.d_cornersize);
        }
        if (index >= 1)
            c = c + index * (w - 2 * c) / (n - 1);
    }
    double x = c - t / 2;
    if (x < 0) {
        x = 0;
    } else if (index == 0 && x > tv.I) {
        x = tv.I;
        t = tv.W;
    }
    r->x = x;
    r->width = t;
    return 0;
}

// Room for the larger of the two tab rows at full width, with half a tab between neighbours: three
// tabs with W 10 and I 4 need 8 + 30 + 10 = 48.
KIV_EXPORT double jbox_iowidth(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !b->b_patcher)
        return 0;
    const Tabs tv = tab_values(b);
    const long m = std::max(jbox_getnuminlets(box), jbox_getnumoutlets(box));
    if (m <= 0)
        return 2 * tv.I;
    return 2 * tv.I + m * tv.W + (m - 1) * 0.5 * tv.W;
}

// Tabs are tried before the body, so a point on both reports the tab. For a non-box the outputs
// stay unwritten.
KIV_EXPORT long jbox_hittest(object *box, object *view, long, long *hitcode, long *index, double x,
                             double y)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return 0;
    long code = 0, at = -1;
    const t_jboxdrawparams d = geometry(box, view);
    const t_rect &box_rect = b->b_patching_rect;
    const double px = x - box_rect.x, py = y - box_rect.y;
    auto tab_hit = [&](long which) {
        const long n = which ? jbox_getnumoutlets(box) : jbox_getnuminlets(box);
        for (long i = 0; i < n; i++) {
            t_rect t;
            if (jbox_ioplacement(box, view, i, &t, nullptr, which) != 0)
                continue;
            // The margin makes small tabs easier to hit; where widened tabs overlap, the lower
            // index wins.
            t_rect wide = {t.x - 2, t.y - 1.5, t.width + 4, t.height + 3};
            if (in_rect(px, py, wide)) {
                at = i;
                return true;
            }
        }
        return false;
    };
    if (py <= d.d_inletheight + d.d_inletoffset && tab_hit(0))
        code = 2;
    else if (py >= box_rect.height - (d.d_outletheight + d.d_outletoffset) && tab_hit(1))
        code = 3;
    else if (px >= 0 && py >= 0 && px <= box_rect.width && py <= box_rect.height) {
        // Inside the rounded rectangle: the corners' arcs cut the corners.
        const double rr = d.d_cornersize;
        // The inner max keeps the upper bound from falling below the lower one in a box narrower
        // than two radii, which std::clamp does not allow. With radius 8, point (2, 2) is measured
        // from (8, 8): 72 exceeds 64, so it misses.
        const double cx = std::clamp(px, rr, std::max(rr, box_rect.width - rr));
        const double cy = std::clamp(py, rr, std::max(rr, box_rect.height - rr));
        if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= rr * rr)
            code = 1;
    }
    if (hitcode)
        *hitcode = code;
    if (index)
        *index = code >= 2 ? at : -1;
    return code != 0;
}

// A negative number means any outlet or any inlet, but not both at once. A box is never joined to
// itself.
KIV_EXPORT long jbox_outletcanconnecttoinlet(object *dst, object *src, long outletnum,
                                             long inletnum)
{
    if (!jbox_isbox(dst) || !jbox_isbox(src) || dst == src || jbox_getnuminlets(dst) < 1 ||
        jbox_getnumoutlets(src) < 1)
        return 0;
    if (outletnum < 0 && inletnum < 0)
        return 0;
    if (outletnum >= 0 && !jbox_getoutlet(src, outletnum))
        return 0;
    if (inletnum >= 0 && !jbox_getinlet(dst, inletnum))
        return 0;
    if (outletnum >= 0 && inletnum >= 0) {
        outlet *o = (outlet *)jbox_getoutlet(src, outletnum);
        void *i = jbox_getinlet(dst, inletnum);
        if (!outlet_canadd(o, i))
            return 0;
        object *so = jbox_get_object(src), *dob = jbox_get_object(dst);
        static symbol *const s_accept = gensym("connectionaccept");
        // The source's held object has the last word, and its answer is returned as it is. It is
        // asked only about an exact pair that outlet_canadd already allowed, so a yes to an "any"
        // question can still become a refusal here.
        if (method m = zgetfn(so, s_accept))
            return (long)(intptr_t)((void *(*)(object *, object *, long, long, void *, void *))m)(
                so, dob, outletnum, inletnum, o, i);
        return 1;
    }
    if (outletnum >= 0) {
        outlet *o = (outlet *)jbox_getoutlet(src, outletnum);
        for (long k = 0, n = jbox_getnuminlets(dst); k < n; k++)
            if (outlet_canadd(o, jbox_getinlet(dst, k)))
                return 1;
        return 0;
    }
    void *i = jbox_getinlet(dst, inletnum);
    for (long k = 0, n = jbox_getnumoutlets(src); k < n; k++)
        if (outlet_canadd((outlet *)jbox_getoutlet(src, k), i))
            return 1;
    return 0;
}
