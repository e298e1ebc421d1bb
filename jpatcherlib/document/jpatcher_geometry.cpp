// Patcher geometry (kiv/jpatcher_geometry.h): hit testing, nearest boxes
// and tabs, snapping, arrow navigation, spans and the cords of box sets.
// Every search is linear over the boxes it is given; none posts anything.
// Main thread only.

#include "kiv/jpatcher_geometry.h"
#include "kiv/commonsyms.h"

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_hooks.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Starting value for the searches. Where squared distances are compared with it, only a box or
// inlet closer than 100000 units (1e5 squared is 1e10) can replace it; jpatcher_boxspan uses it as
// a plain coordinate.
constexpr double kFar = 1e10;

// A null view counts as the patching layout, so callers without a view measure patching
// rectangles.
bool presenting(object *view) { return view && object_attr_getlong(view, _sym_presentation) != 0; }

symbol *layout(object *view)
{
    return gensym(presenting(view) ? "presentation_rect" : "patching_rect");
}

t_rect rect_of(object *box, object *view)
{
    t_rect r{};
    jbox_getrect(box, layout(view), &r);
    return r;
}

// Half open: the left and top edges belong to the rectangle, the right and bottom ones don't.
// Where two boxes touch, a point on the shared edge is in one of them only, and a box of zero
// width or height contains no point.
bool inside(const t_rect &r, double x, double y)
{
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

// Null when the atom doesn't hold a box. The tests run from cheap to specific: the pointer must be
// non-null before its magic is read, and the magic must match before jbox_isbox is asked.
object *box_at(const atom *a)
{
    if (atom_gettype(a) != ATOM_OBJ)
        return nullptr;
    object *o = (object *)atom_getobj(a);
    return o && o->magic == OBJECT_MAGIC && jbox_isbox(o) ? o : nullptr;
}

// Keeps one entry for each atom, null where the atom names no box, so callers must test the
// entries before using them. A null array or a count of zero or less gives an empty list.
std::vector<object *> boxes_of(long count, atom *boxes)
{
    std::vector<object *> out;
    for (long i = 0; i < count && boxes; i++)
        out.push_back(box_at(boxes + i));
    return out;
}

std::vector<object *> all_boxes(object *patcher)
{
    std::vector<object *> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        out.push_back(b);
    return out;
}

// The array comes from sysmem_newptr and passes to the caller, who frees it with sysmem_freeptr.
// An empty list gives null and a count of 0, and so does a failed allocation; callers see no
// difference between the two.
atom *new_atoms(const std::vector<object *> &items, long *count)
{
    *count = (long)items.size();
    if (items.empty())
        return nullptr;
    atom *v = (atom *)sysmem_newptr((t_ptr_size)(sizeof(atom) * items.size()));
    if (!v) {
        *count = 0;
        return nullptr;
    }
    for (size_t i = 0; i < items.size(); i++)
        atom_setobj(v + i, items[i]);
    return v;
}

// Works in two stages: if any boxes contain the point, the frontmost of them wins; otherwise the
// box whose rectangle is closest to the point. Null entries are skipped, and the result is null
// when nothing qualifies.
object *nearest(object *view, const std::vector<object *> &boxes, double x, double y)
{
    std::vector<object *> under;
    for (object *b : boxes)
        if (b && inside(rect_of(b, view), x, y))
            under.push_back(b);
    if (!under.empty()) {
        // The frontmost: the latest in the box list.
        object *best = nullptr;
        // Walks the patcher's own list from its end, because the boxes given may come in any order
        // and so say nothing about which is in front.
        for (object *b = jpatcher_get_lastobject(jbox_get_patcher(under[0])); b && !best;
             b = jbox_get_prevobject(b))
            if (std::find(under.begin(), under.end(), b) != under.end())
                best = b;
        return best ? best : under[0];
    }
    object *best = nullptr;
    double bestd = kFar;
    for (object *b : boxes) {
        if (!b)
            continue;
        t_rect r = rect_of(b, view);
        // Distance to the nearest edge, or 0 when the point lies within the box's extent on that
        // axis. For a box at x 10 with width 20, a point at 35 gives 35 - 30 = 5, a point at 4
        // gives 6 and a point at 15 gives 0.
        double dx = r.x > x ? r.x - x : x > r.x + r.width ? x - (r.x + r.width) : 0;
        double dy = r.y > y ? r.y - y : y > r.y + r.height ? y - (r.y + r.height) : 0;
        double d = dx * dx + dy * dy;
        // Squared distances order the same way as real ones, so no root is taken. The strict
        // comparison leaves a tie with the box that came first in the list.
        if (d < bestd) {
            bestd = d;
            best = b;
        }
    }
    return best;
}

using LineTest = bool (*)(bool from_in, bool to_in);

// Shared body of the four cord queries: the test is told whether box1 and box2 of each cord are in
// the set and decides if the cord is listed. Finding none is still success, with a null array and
// a count of 0.
long lines_where(object *patcher, long count, atom *boxes, long *outcount, atom **lines,
                 LineTest test)
{
    if (!jpatcher_cast(patcher) || !outcount || !lines)
        return -1;
    std::vector<object *> set = boxes_of(count, boxes), out;
    // A null end is never in the set, even though boxes_of may have put nulls there; without the
    // first test, a cord with a null end would match such an entry.
    auto in = [&](object *b) { return b && std::find(set.begin(), set.end(), b) != set.end(); };
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (test(in(jpatchline_get_box1(l)), in(jpatchline_get_box2(l))))
            out.push_back(l);
    *lines = new_atoms(out, outcount);
    return 0;
}

}  // namespace

// An object that isn't a patcher gives an empty result and 0, not an error; -1 is returned only
// when an output pointer is null.
KIV_EXPORT long jpatcher_getboxes(object *patcher, long *count, atom **boxes)
{
    if (!count || !boxes)
        return -1;
    *boxes =
        new_atoms(jpatcher_cast(patcher) ? all_boxes(patcher) : std::vector<object *>{}, count);
    return 0;
}

KIV_EXPORT long jpatcher_nearestbox(object *patcher, object *view, long count, atom *boxes,
                                    object **box, double x, double y)
{
    if (!jpatcher_cast(patcher) || !boxes || !box)
        return -1;
    *box = nearest(view, boxes_of(count, boxes), x, y);
    return 0;
}

// Offers the point to the nearest box first and, when that box refuses it, to the next nearest, so
// a box with a transparent area lets the click through to what lies behind. A miss returns 0 with
// kind 0, a null box and index -1. On -1 the index is left unwritten.
KIV_EXPORT long jpatcher_hittest(object *patcher, object *view, uint32_t *kind, object **box,
                                 long *index, double x, double y)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !view) {
        if (kind)
            *kind = 0;
        if (box)
            *box = nullptr;
        return -1;
    }
    // Boxes that have already refused the point; each pass leaves them out, so that nearest picks
    // a different one.
    std::vector<object *> tried;
    long hit = 0, io = -1;
    object *found = nullptr;
    for (;;) {
        std::vector<object *> candidates;
        for (object *b : all_boxes(patcher))
            if (!jbox_get_hidden(b) && !jbox_get_ignoreclick(b) &&
                std::find(tried.begin(), tried.end(), b) == tried.end() &&
                !(p->bglocked && jbox_get_background(b)))
                candidates.push_back(b);
        if (candidates.empty())
            break;
        object *b = nearest(view, candidates, x, y);
        long code = 0, n = -1;
        // A box takes the point only if it both answers yes and sets a non-zero code. The code
        // becomes the kind, where 0 is kept for a miss.
        if (b && jbox_hittest(b, view, 0, &code, &n, x, y) && code) {
            hit = code;
            io = n;
            found = b;
            break;
        }
        tried.push_back(b);
    }
    if (kind)
        *kind = (uint32_t)hit;
    if (box)
        *box = found;
    if (index)
        *index = io;
    return 0;
}

// All the nearest-inlet and nearest-outlet calls end here. The outlets and inlets flags choose the
// sides searched. With a refbox, only connections it could make count, and refindex is its inlet
// while outlets are searched and its outlet while inlets are; a null refbox turns that test off.
KIV_EXPORT long jpatcher_nearestconnectableio(object *patcher, object *view, object *refbox,
                                              long refindex, long outlets, long inlets, long count,
                                              atom *boxes, object **box, long *index, long *kind,
                                              double x, double y)
{
    // Cleared before the arguments are checked, so a failing call leaves a null box and index -1
    // too. The kind isn't cleared: it is written only when something is found.
    if (box)
        *box = nullptr;
    if (index)
        *index = -1;
    if (!jpatcher_cast(patcher) || !boxes)
        return -1;
    double best = kFar;
    object *bestbox = nullptr;
    long bestindex = -1, bestkind = 0;
    for (object *b : boxes_of(count, boxes)) {
        if (!b || b == refbox)
            continue;
        const t_rect r = rect_of(b, view);
        for (long side = 0; side < 2; side++) {
            const bool outlet_side = side == 0;
            if ((outlet_side && !outlets) || (!outlet_side && !inlets))
                continue;
            const long n = outlet_side ? jbox_getnumoutlets(b) : jbox_getnuminlets(b);
            for (long i = 0; i < n; i++) {
                // The receiving box is passed first, then the sending one, then the outlet and the
                // inlet index. The two arms therefore swap both the boxes and the indices.
                if (refbox && !(outlet_side ? jbox_outletcanconnecttoinlet(refbox, b, i, refindex)
                                            : jbox_outletcanconnecttoinlet(b, refbox, refindex, i)))
                    continue;
                t_rect io{};
                if (jbox_ioplacement(b, view, i, &io, nullptr, outlet_side ? 1 : 0) != 0)
                    continue;
                // The placement is relative to the box's corner, so that corner is added before
                // the centre is taken. A box at x 100 with an inlet at 20, 10 wide, gives 100 + 20
                // + 5 = 125.
                const double cx = r.x + io.x + io.width * 0.5, cy = r.y + io.y + io.height * 0.5;
                const double d = (cx - x) * (cx - x) + (cy - y) * (cy - y);
                // On equal distance the first one found stays: the earlier box, and within a box
                // an outlet before an inlet.
                if (d < best) {
                    best = d;
                    bestbox = b;
                    bestindex = i;
                    bestkind = outlet_side ? 0 : 1;
                }
            }
        }
    }
    if (box)
        *box = bestbox;
    if (index)
        *index = bestindex;
    if (kind && bestbox)
        *kind = bestkind;
    return 0;
}

KIV_EXPORT long jpatcher_nearestio(object *patcher, object *view, long count, atom *boxes,
                                   object **box, long *index, long *kind, double x, double y)
{
    return jpatcher_nearestconnectableio(patcher, view, nullptr, 0, 1, 1, count, boxes, box, index,
                                         kind, x, y);
}

// The caller already knows which side it asked for, so no kind is passed on; the other single-side
// calls below do the same.
KIV_EXPORT long jpatcher_nearestoutlet(object *patcher, object *view, long count, atom *boxes,
                                       object **box, long *index, double x, double y)
{
    return jpatcher_nearestconnectableio(patcher, view, nullptr, 0, 1, 0, count, boxes, box, index,
                                         nullptr, x, y);
}

KIV_EXPORT long jpatcher_nearestinlet(object *patcher, object *view, long count, atom *boxes,
                                      object **box, long *index, double x, double y)
{
    return jpatcher_nearestconnectableio(patcher, view, nullptr, 0, 0, 1, count, boxes, box, index,
                                         nullptr, x, y);
}

KIV_EXPORT long jpatcher_nearestconnectableoutlet(object *patcher, object *view, object *dst,
                                                  long inlet, long count, atom *boxes, object **box,
                                                  long *index, double x, double y)
{
    return jpatcher_nearestconnectableio(patcher, view, dst, inlet, 1, 0, count, boxes, box, index,
                                         nullptr, x, y);
}

KIV_EXPORT long jpatcher_nearestconnectableinlet(object *patcher, object *view, object *src,
                                                 long outlet, long count, atom *boxes, object **box,
                                                 long *index, double x, double y)
{
    return jpatcher_nearestconnectableio(patcher, view, src, outlet, 0, 1, count, boxes, box, index,
                                         nullptr, x, y);
}

// Rounds each coordinate to the nearest multiple of its own grid step. Either pointer may be null,
// and a step that isn't positive leaves its coordinate as it was, which also keeps fmod from
// dividing by zero.
KIV_EXPORT void jpatcher_snappointtogrid(object *patcher, double *x, double *y)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    auto snap = [](double *c, double g) {
        if (!c || !(g > 0))
            return;
        // Half a step is added away from zero because fmod keeps the sign of its first argument.
        // With a step of 15, 22 becomes 29.5 - 14.5 = 15, 23 becomes 30.5 - 0.5 = 30, and -8
        // becomes -15.5 + 0.5 = -15.
        double v = *c > 0 ? *c + 0.5 * g : *c - 0.5 * g;
        *c = v - std::fmod(v, g);
    };
    snap(x, p->gridsize[0]);
    snap(y, p->gridsize[1]);
}

// Moves one coordinate onto a line of a nearby box and returns that box, or null with the point
// unchanged. Modes 1, 3 and 6 set x to the left edge, right edge or centre; modes 2, 4 and 5 set y
// to the top, bottom or middle. A count of zero or less searches the whole patcher.
KIV_EXPORT object *jpatcher_snappointtoobject(object *patcher, object *view, double *x, double *y,
                                              long count, atom *boxes, long excludecount,
                                              atom *exclude, long mode, double threshold)
{
    if (!jpatcher_cast(patcher) || !x || !y || mode < 1 || mode > 6)
        return nullptr;
    std::vector<object *> set = count > 0 ? boxes_of(count, boxes) : all_boxes(patcher);
    std::vector<object *> skip = boxes_of(excludecount, exclude);
    t_rect canvas{};
    bool clip = false;
    if (view) {
        long n = 0;
        atom *v = nullptr;
        // Boxes outside the visible canvas are no snap targets. Without a view, or when the
        // attribute gives fewer than four values, nothing is clipped.
        if (object_attr_getvalueof(view, _sym_visiblecanvasrect, &n, &v) == 0 && n >= 4) {
            canvas = {atom_getfloat(v), atom_getfloat(v + 1), atom_getfloat(v + 2),
                      atom_getfloat(v + 3)};
            clip = true;
        }
        if (v)
            sysmem_freeptr(v);
    }
    std::vector<object *> near;
    for (object *b : set) {
        if (!b || std::find(skip.begin(), skip.end(), b) != skip.end())
            continue;
        const t_rect r = rect_of(b, view);
        if (clip && !(r.x < canvas.x + canvas.width && canvas.x < r.x + r.width &&
                      r.y < canvas.y + canvas.height && canvas.y < r.y + r.height))
            continue;
        // In the order of the modes, so that mode - 1 is the index: mode 5 reads the fifth entry,
        // the vertical middle.
        const double edge[] = {
            r.x, r.y, r.x + r.width, r.y + r.height, r.y + r.height * 0.5, r.x + r.width * 0.5};
        const bool horizontal = mode == 1 || mode == 3 || mode == 6;
        // Measured along one axis only, so a box far away on the other axis still qualifies.
        // Choosing among those that do is left to nearest, which measures to the whole rectangle:
        // a box closer to the point can win over one whose edge is better aligned.
        if (std::fabs(edge[mode - 1] - (horizontal ? *x : *y)) <= threshold)
            near.push_back(b);
    }
    object *to = nearest(view, near, *x, *y);
    if (to) {
        const t_rect r = rect_of(to, view);
        switch (mode) {
        case 1:
            *x = r.x;
            break;
        case 2:
            *y = r.y;
            break;
        case 3:
            *x = r.x + r.width;
            break;
        case 4:
            *y = r.y + r.height;
            break;
        case 5:
            *y = r.y + r.height * 0.5;
            break;
        case 6:
            *x = r.x + r.width * 0.5;
            break;
        }
    }
    return to;
}

// Directions are 1 up, 2 down, 3 left and 4 right. Finding no box is success with a null next.
KIV_EXPORT long jpatcher_findnextbox(object *patcher, object *view, object *box, long direction,
                                     long count, atom *boxes, object **next)
{
    if (next)
        *next = nullptr;
    if (!jpatcher_cast(patcher) || !box || !next)
        return -1;
    const t_rect c = rect_of(box, view);
    const double x = c.x, y = c.y, r = c.x + c.width, b = c.y + c.height;
    std::vector<object *> set = count > 0 ? boxes_of(count, boxes) : all_boxes(patcher);
    object *best = nullptr;
    double bestd = kFar;
    bool bestoverlap = false;
    for (object *o : set) {
        if (!o || o == box)
            continue;
        const t_rect k = rect_of(o, view);
        const double x2 = k.x, y2 = k.y, r2 = k.x + k.width, b2 = k.y + k.height;
        double d = 0;
        bool overlap = false;
        const bool vertical = direction == 1 || direction == 2;
        // Whether the two boxes share some extent across the direction of travel: moving up or
        // down compares their x ranges, moving sideways their y ranges. The last clause catches a
        // box that spans the whole of the current one.
        if (vertical)
            overlap = (x2 >= x && x2 <= r) || (r2 >= x && r2 <= r) || (x2 <= x && r2 >= r);
        else
            overlap = (y2 >= y && y2 <= b) || (b2 >= y && b2 <= b) || (y2 <= y && b2 >= b);
        switch (direction) {
        case 1:
            // The gap between facing edges or, when the boxes overlap on this axis, how far the
            // other one's far edge sticks out. From a top of 100, a box from 50 to 80 is 20 away;
            // one from 90 to 120 gives -20, so 100 - 90 = 10 is used instead.
            d = y - b2 < 0 ? y - y2 : y - b2;
            break;
        case 2:
            d = y2 - b < 0 ? b2 - b : y2 - b;
            break;
        case 3:
            d = x - r2 < 0 ? x - x2 : x - r2;
            break;
        case 4:
            d = x2 - r < 0 ? r2 - r : x2 - r;
            break;
        default:
            // An unknown direction finds nothing and isn't an error; next is already null.
            return 0;
        }
        if (d <= 0)
            continue;
        if (best && bestoverlap && !overlap)
            continue;
        // An overlapping box beats any that doesn't overlap, whatever the distances: moving down,
        // one straight below at 200 wins over one off to the side at 10. Within the same class the
        // smaller distance wins, and a tie goes to the later box.
        if (!best || (overlap && !bestoverlap) || d <= bestd) {
            best = o;
            bestd = d;
            bestoverlap = overlap;
        }
    }
    *next = best;
    return 0;
}

// The smallest rectangle around the boxes and, in the patching layout, the cords that run between
// them. It is all zeros when no box is found.
KIV_EXPORT long jpatcher_boxspan(object *patcher, object *view, long count, atom *boxes,
                                 t_rect *span)
{
    if (!jpatcher_cast(patcher) || !span)
        return -1;
    *span = {0, 0, 0, 0};
    std::vector<object *> set;
    const jpatcher_hooks &h = g_jpatcher_hooks;
    // Here the atoms are resolved by the edit controller, which also accepts box ids, and not by
    // boxes_of. When there is no controller, a non-empty request finds no boxes and the span stays
    // zero.
    object *controller = count > 0 && boxes && h.get_controller && h.controller_boxfromatom
                             ? h.get_controller(patcher)
                             : nullptr;
    for (long i = 0; i < count && controller; i++)
        if (object *b = h.controller_boxfromatom(controller, boxes + i))
            set.push_back(b);
    if (count == 0)
        set = all_boxes(patcher);
    if (set.empty())
        return 0;
    // The limits start inside out, so that the first rectangle replaces all four of them.
    double x1 = kFar, y1 = kFar, x2 = -kFar, y2 = -kFar;
    bool any = false;
    symbol *const which = layout(view);  // once, not for each of many boxes
    for (object *b : set) {
        if (view && jbox_get_hidden(b))
            continue;
        t_rect r{};
        jbox_getrect(b, which, &r);
        x1 = std::min(x1, r.x), y1 = std::min(y1, r.y);
        x2 = std::max(x2, r.x + r.width), y2 = std::max(y2, r.y + r.height);
        any = true;
    }
    // Without this the untouched limits would give a width and height of -2e10.
    if (!any)
        x1 = y1 = x2 = y2 = 0;
    if (!presenting(view)) {
        const bool locked = view && object_attr_getlong(view, _sym_locked);
        // Sorted, so that each cord's ends are looked up in log time: the
        // view asks for the span of every box of a big patcher several
        // times while it opens.
        std::sort(set.begin(), set.end());
        const auto in_set = [&set](object *b) {
            return std::binary_search(set.begin(), set.end(), b);
        };
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
            // Both ends must be in the set; a cord leaving it would stretch the span towards a box
            // that wasn't asked about.
            if (!in_set(jpatchline_get_box1(l)) || !in_set(jpatchline_get_box2(l)))
                continue;
            if (locked && jpatchline_get_hidden(l))
                continue;
            t_rect r{};
            jpatchline_getbounds(l, &r);
            x1 = std::min(x1, r.x), y1 = std::min(y1, r.y);
            x2 = std::max(x2, r.x + r.width), y2 = std::max(y2, r.y + r.height);
        }
    }
    *span = {x1, y1, x2 - x1, y2 - y1};
    return 0;
}

// Reorders the caller's array in place. The atoms must be distinct boxes of this patcher, so that
// the sorted list has as many entries as the array.
KIV_EXPORT long jpatcher_sortboxes_byzorder(object *patcher, long fronttoback, long count,
                                            atom *boxes)
{
    if (!jpatcher_cast(patcher) || !boxes)
        return -1;
    if (count < 2)
        return 0;
    std::vector<object *> set = boxes_of(count, boxes), order;
    std::vector<object *> all = all_boxes(patcher);
    // The patcher's list runs from back to front, so it is turned round when the front box is to
    // come first.
    if (fronttoback)
        std::reverse(all.begin(), all.end());
    for (object *b : all)
        if (std::find(set.begin(), set.end(), b) != set.end())
            order.push_back(b);
    for (size_t i = 0; i < order.size(); i++)
        atom_setobj(boxes + i, order[i]);
    return 0;
}

// Removes the excluded boxes in place, keeps the order of the rest and lowers the count. Atoms
// that name no box are kept.
KIV_EXPORT long jpatcher_excludeboxes(object *patcher, long excludecount, atom *exclude,
                                      long *count, atom *boxes)
{
    if (!jpatcher_cast(patcher) || !count || !boxes)
        return -1;
    std::vector<object *> skip = boxes_of(excludecount, exclude);
    long kept = 0;
    for (long i = 0; i < *count; i++) {
        object *b = box_at(boxes + i);
        if (b && std::find(skip.begin(), skip.end(), b) != skip.end())
            continue;
        // kept never runs ahead of i, so no atom is overwritten before it has been read. Excluding
        // B from A, B, C copies C into slot 1 and leaves a count of 2.
        boxes[kept++] = boxes[i];
    }
    *count = kept;
    return 0;
}

KIV_EXPORT long jpatcher_getlinesfromboxes(object *patcher, long count, atom *boxes, long *outcount,
                                           atom **lines)
{
    return lines_where(patcher, count, boxes, outcount, lines, [](bool a, bool) { return a; });
}

KIV_EXPORT long jpatcher_getlinestoboxes(object *patcher, long count, atom *boxes, long *outcount,
                                         atom **lines)
{
    return lines_where(patcher, count, boxes, outcount, lines, [](bool, bool b) { return b; });
}

// A cord with both ends in the set is listed once, since each cord is tested once.
KIV_EXPORT long jpatcher_getsemiconnectedlines(object *patcher, long count, atom *boxes,
                                               long *outcount, atom **lines)
{
    return lines_where(patcher, count, boxes, outcount, lines,
                       [](bool a, bool b) { return a || b; });
}

KIV_EXPORT long jpatcher_getfullyconnectedlines(object *patcher, long count, atom *boxes,
                                                long *outcount, atom **lines)
{
    return lines_where(patcher, count, boxes, outcount, lines,
                       [](bool a, bool b) { return a && b; });
}

// Describes each cord touching the box as a read-only dictionary, wrapped in another under the
// patchline key. The array and its dictionaries are left to the caller. No cords, an invalid
// patcher or a failed array allocation all give 0 with a null array and a count of 0.
KIV_EXPORT long jpatcher_baglines(object *patcher, object *box, long *count, atom **bags)
{
    if (!count || !bags)
        return -1;
    *count = 0;
    *bags = nullptr;
    atom a;
    atom_setobj(&a, box);
    long n = 0;
    atom *lines = nullptr;
    if (jpatcher_getsemiconnectedlines(patcher, 1, &a, &n, &lines) != 0 || n == 0)
        return 0;
    *bags = (atom *)sysmem_newptr((t_ptr_size)(sizeof(atom) * n));
    if (*bags) {
        for (long i = 0; i < n; i++) {
            t_dictionary *inner = dictionary_new(), *outer = dictionary_new();
            jpatchline_appendtodictionary((object *)atom_getobj(lines + i), inner);
            // Locked only after the cord has written itself in; the outer dictionary likewise is
            // closed once it holds the inner one.
            dictionary_readonly(inner, 1);
            dictionary_appenddictionary(outer, _sym_patchline, &inner->ob);
            dictionary_readonly(outer, 1);
            atom_setobj(*bags + i, outer);
        }
        *count = n;
    }
    // Frees only the array of atoms; the cords it named stay in the patcher.
    sysmem_freeptr(lines);
    return 0;
}
