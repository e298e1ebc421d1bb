// Box queries for editing: filters that keep, in place and in order, the
// boxes of an atom array that pass a test (under a point, in a rectangle or
// a wedge, connectable, answering a message, an attribute of a value), the
// nearest neighbours below a box, boxes by class, and the straight cord a
// dragged box could line up with. Main thread only.

#include "jpatcherlib/document/jpatcher_services.h"
#include "kiv/commonsyms.h"

#include "jpatcherlib/document/jpatcher.h"
#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The common shape of every filter.
long filter(long *count, atom *boxes, const std::function<bool(object *)> &keep)
{
    // A null array is accepted only with a count of 0 or less. A refused call returns -1 and
    // leaves the count as it was.
    if (!count || (!boxes && *count > 0))
        return -1;
    long kept = 0;
    for (long i = 0; i < *count; i++) {
        // Atoms that hold no object become null here and are dropped like boxes that fail the
        // test.
        object *box =
            atom_gettype(boxes + i) == ATOM_OBJ ? (object *)atom_getobj(boxes + i) : nullptr;
        // kept never runs ahead of i, so compacting in place cannot overwrite an atom that is
        // still unread. If boxes 0 and 2 of three pass, atom 2 moves to slot 1 and the count
        // becomes 2; the slots past the count keep stale atoms.
        if (box && keep(box))
            boxes[kept++] = boxes[i];
    }
    *count = kept;
    return 0;
}

// A null name means the patching rectangle. The rectangle starts zeroed, so a box that does not
// fill it in is tested as an empty one at the origin.
t_rect named_rect(object *box, symbol *name)
{
    t_rect r{};
    jbox_getrect(box, name ? name : _sym_patching_rect, &r);
    return r;
}

std::vector<t_pt> corners(const t_rect &r)
{
    return {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
}

// Screen coordinates: "above" is a smaller y than the line has there.
bool above_line(t_pt p, t_pt a, t_pt b)
{
    return jgraphics_pt_aboveline(p.x, p.y, a.x, a.y, b.x, b.y) != 0;
}

// The region is ten numbers: a reference point in g[0] and g[1], then two lines of two points
// each. A point is inside when it lies on the reference point's side of both lines, so the wedge
// is open-ended away from them.
bool in_region(double x, double y, const double *g)
{
    return jgraphics_points_sameside(x, y, g[0], g[1], g[2], g[3], g[4], g[5]) &&
           jgraphics_points_sameside(x, y, g[0], g[1], g[6], g[7], g[8], g[9]);
}

// The centre of an inlet (which 0) or outlet (which 1) in patcher
// coordinates; false past the last one.
bool io_centre(object *box, object *view, long index, long which, double *x, double *y)
{
    // The tab rectangle is relative to the box, so the box's patching origin is added. A box at x
    // 100 with a tab at 10, 8 wide, gives 100 + 10 + 4 = 114. On failure x and y are left alone,
    // and the callers' index loops rely on the false to stop.
    t_rect tab{};
    if (jbox_ioplacement(box, view, index, &tab, nullptr, which) != 0)
        return false;
    t_rect r = named_rect(box, _sym_patching_rect);
    *x = r.x + tab.x + tab.width / 2;
    *y = r.y + tab.y + tab.height / 2;
    return true;
}

// The types must match before the raw value bytes are compared, so a long 1 and a float 1.0 are
// different. Callers must have checked that both arrays hold n atoms.
bool atoms_equal(long n, const atom *a, const atom *b)
{
    for (long i = 0; i < n; i++)
        if (atom_gettype(a + i) != atom_gettype(b + i) ||
            memcmp(&a[i].value, &b[i].value, sizeof a[i].value) != 0)
            return false;
    return true;
}

// Tests one attribute against argv. op 0 is equality, -1 is less than, 1 is greater than or equal,
// and invert turns the answer round. A missing attribute fails whatever invert says.
bool attr_passes(object *box, symbol *name, long op, long invert, long argc, atom *argv)
{
    long n = 0;
    atom *value = nullptr;
    if (object_attr_getvalueof(box, name, &n, &value) != 0) {
        // The box is asked first and then the object inside it, unless that is the box itself,
        // which has already answered.
        object *o = jbox_get_object(box);
        if (!o || o == box || object_attr_getvalueof(o, name, &n, &value) != 0)
            return false;
    }
    bool result;
    if (n != argc) {
        // Values of different lengths count as unequal before op is looked at, so the comparisons
        // below can rely on n being equal to argc.
        result = invert != 0;
    } else if (op == 0) {
        result = atoms_equal(n, value, argv) != (invert != 0);
    } else if (op == 1 || op == -1) {
        // Both orderings are built from a single "less than": flipped negates it. With op 1,
        // invert 0, a value of 5 and an argument of 3, 5 < 3 is false and flipped is true, so the
        // box passes.
        bool flipped = op == 1 ? !invert : invert != 0;
        if (n != 1) {
            error("jpatcher_queryattr: can't test array attr in this way");
            // An ordering that cannot be tested is treated as if "less than" were false, which
            // leaves just flipped as the answer.
            result = flipped;
        } else if (atom_gettype(value) == ATOM_FLOAT) {
            // The type of the attribute's value decides how both sides are read; the argument's
            // own type is not checked.
            result = (atom_getfloat(value) < atom_getfloat(argv)) != flipped;
        } else if (atom_gettype(value) == ATOM_LONG) {
            result = (atom_getlong(value) < atom_getlong(argv)) != flipped;
        } else {
            error("jpatcher_queryattr: not meaningful on this data type");
            result = flipped;
        }
    } else {
        error("jpatcher_queryattr: unknown attr_op");
        result = invert != 0;
    }
    // The attribute's value was handed over in memory that is ours to free. Each branch above sets
    // result instead of returning so that it gets here.
    if (value)
        sysmem_freeptr(value);
    return result;
}

// Collects the boxes in the patcher's own order before any is examined, so callers walk a fixed
// list.
std::vector<object *> boxes_of(object *patcher)
{
    std::vector<object *> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        out.push_back(b);
    return out;
}

// A box without a separate object answers with its own class.
symbol *class_of(object *box)
{
    object *o = jbox_get_object(box);
    return object_classname(o ? o : box);
}

}  // namespace

KIV_EXPORT long jpatcher_apply_selector(object *, jpatcher_selector_fn fn, void *arg, long *count,
                                        atom *boxes)
{
    // A null test is refused before the filter runs, so the count and the array stay as they were.
    if (!fn)
        return -1;
    return filter(count, boxes, [&](object *box) { return fn(box, arg, 0) != 0; });
}

KIV_EXPORT long jpatcher_understands(object *, symbol *message, long *count, atom *boxes)
{
    return filter(count, boxes, [&](object *box) {
        // Only one of the two is asked: when the box holds an object, a message that just the box
        // itself handles does not count.
        object *o = jbox_get_object(box);
        return object_getmethod(o ? o : box, message) != nullptr;
    });
}

KIV_EXPORT long jpatcher_queryattr(object *, symbol *attr, long op, long invert, long argc,
                                   atom *argv, long *count, atom *boxes)
{
    return filter(count, boxes,
                  [&](object *box) { return attr_passes(box, attr, op, invert, argc, argv); });
}

KIV_EXPORT long jpatcher_ptintersectsboxrect(object *, t_pt pt, symbol *rectname, long *count,
                                             atom *boxes)
{
    return filter(count, boxes, [&](object *box) {
        t_rect r = named_rect(box, rectname);
        // The left and top edges belong to the box, the right and bottom ones do not. A box from x
        // 10, 50 wide, takes 10 but not 60, so a point on the edge shared by two adjoining boxes
        // hits one of them.
        return pt.x >= r.x && pt.x < r.x + r.width && pt.y >= r.y && pt.y < r.y + r.height;
    });
}

KIV_EXPORT long jpatcher_rectintersectsboxrect(object *, t_rect *rect, symbol *rectname,
                                               long *count, atom *boxes)
{
    if (!rect)
        return -1;
    return filter(count, boxes, [&](object *box) {
        t_rect r = named_rect(box, rectname);
        return jgraphics_rectintersectsrect(&r, rect) != 0;
    });
}

KIV_EXPORT long jpatcher_inletcanconnect(object *, object *src, long inlet, long *count,
                                         atom *boxes)
{
    return filter(count, boxes, [&](object *box) {
        // Here the filtered boxes are the receiving ends and src is fixed; -1 stands in the
        // outlet's place because the caller names only an inlet. Any answer other than exactly 1
        // is a refusal.
        return jbox_outletcanconnecttoinlet(box, src, -1, inlet) == 1;
    });
}

KIV_EXPORT long jpatcher_outletcanconnect(object *, object *dst, long outlet, long *count,
                                          atom *boxes)
{
    return filter(count, boxes, [&](object *box) {
        // The mirror case: the filtered box moves to the source argument, and the inlet is the one
        // left as -1.
        return jbox_outletcanconnecttoinlet(dst, box, outlet, -1) == 1;
    });
}

KIV_EXPORT long jpatcher_filterboxes_vertical(object *, long above, long topedge, double y,
                                              long *count, atom *boxes)
{
    return filter(count, boxes, [&](object *box) {
        t_rect r = named_rect(box, _sym_patching_rect);
        double edge = topedge ? r.y : r.y + r.height;
        // The two directions are exact complements, so an edge lying on y counts as below. A box
        // at y 40, 20 high, tested by its bottom edge against 60, is dropped with above set and
        // kept without it.
        return above ? edge < y : edge >= y;
    });
}

KIV_EXPORT long jpatcher_boxesbelowline(object *, symbol *rectname, t_pt a, t_pt b, long *count,
                                        atom *boxes)
{
    return filter(count, boxes, [&](object *box) {
        // One corner above the line is enough to drop the box. A box that the line cuts through is
        // therefore kept neither here nor by jpatcher_boxesaboveline.
        for (t_pt c : corners(named_rect(box, rectname)))
            if (above_line(c, a, b))
                return false;
        return true;
    });
}

KIV_EXPORT long jpatcher_boxesaboveline(object *, symbol *rectname, t_pt a, t_pt b, long *count,
                                        atom *boxes)
{
    return filter(count, boxes, [&](object *box) {
        for (t_pt c : corners(named_rect(box, rectname)))
            if (!above_line(c, a, b))
                return false;
        return true;
    });
}

KIV_EXPORT long jpatcher_boxesinregion(object *, symbol *rectname, const double *region,
                                       long *count, atom *boxes)
{
    if (!region)
        return -1;
    return filter(count, boxes, [&](object *box) {
        // A single corner inside is enough, unlike the line filters, which need all four corners
        // to agree.
        for (t_pt c : corners(named_rect(box, rectname)))
            if (in_region(c.x, c.y, region))
                return true;
        return false;
    });
}

KIV_EXPORT long jpatcher_connectableinlets_inregion(object *, object *view, object *src,
                                                    long outlet, const double *region, long *count,
                                                    atom *boxes)
{
    if (!region)
        return -1;
    return filter(count, boxes, [&](object *box) {
        double x = 0, y = 0;
        // Both conditions must hold for the same inlet: a connectable one outside the region and
        // an unconnectable one inside it do not add up to a match. The loop ends when io_centre
        // finds no further inlet.
        for (long i = 0; io_centre(box, view, i, 0, &x, &y); i++)
            if (jbox_outletcanconnecttoinlet(box, src, outlet, i) == 1 && in_region(x, y, region))
                return true;
        return false;
    });
}

KIV_EXPORT long jpatcher_connectableoutlets_inregion(object *, object *view, object *dst,
                                                     long inlet, const double *region, long *count,
                                                     atom *boxes)
{
    if (!region)
        return -1;
    return filter(count, boxes, [&](object *box) {
        double x = 0, y = 0;
        // Walks the box's outlets, so the box is the source and i is the outlet number, while dst
        // and its inlet stay fixed.
        for (long i = 0; io_centre(box, view, i, 1, &x, &y); i++)
            if (jbox_outletcanconnecttoinlet(dst, box, i, inlet) == 1 && in_region(x, y, region))
                return true;
        return false;
    });
}

KIV_EXPORT long jpatcher_excludemarkedboxes(object *patcher, long *count, atom *boxes)
{
    // Marks are only read here; clearing them is left to whoever set them.
    return filter(count, boxes, [&](object *box) { return !jpatcher_box_checktemp(patcher, box); });
}

// Returns up to maximum boxes closest to the given one, in an array from sysmem_newptr that the
// caller must free. When none qualifies it returns 0 with a count of 0 and a null array.
KIV_EXPORT long jpatcher_getneighbors(object *patcher, object *box, symbol **excluded, long maximum,
                                      long flags, long *count, atom **out)
{
    if (!count || !out)
        return -1;
    *count = 0;
    *out = nullptr;
    if (!patcher || !box || maximum <= 0)
        return 0;
    t_rect anchor_rect = named_rect(box, _sym_patching_rect);
    // The anchor is the middle of the box's bottom edge, where cords leave downwards.
    double ax = anchor_rect.x + anchor_rect.width / 2, ay = anchor_rect.y + anchor_rect.height;
    std::vector<object *> held;
    std::vector<double> distance;
    for (object *b : boxes_of(patcher)) {
        // Boxes without inlets are passed over unless bit 0 of flags asks for them.
        if (b == box || (!(flags & 1) && jbox_getnuminlets(b) == 0))
            continue;
        bool skip = false;
        // The list of excluded classes ends at a null entry or at a symbol with an empty name; a
        // null list excludes nothing.
        for (symbol **e = excluded; e && *e && *(*e)->name; e++)
            if (class_of(b) == *e)
                skip = true;
        if (skip)
            continue;
        t_rect r = named_rect(b, _sym_patching_rect);
        // Distance is horizontal plus vertical, from the anchor to the middle of the other box's
        // top edge. From (120, 70) to a top middle at (130, 100) it is 10 + 30 = 40. Both parts
        // are absolute, so boxes above the anchor compete too.
        double d = std::fabs(r.x + r.width / 2 - ax) + std::fabs(r.y - ay);
        if ((long)held.size() < maximum) {
            held.push_back(b);
            distance.push_back(d);
            continue;
        }
        // With the list full, the farthest held box is replaced if this one is strictly nearer.
        // With 40 and 90 held, a 60 takes the slot of 90; on a tie the earlier box stays. The
        // result is thus not sorted by distance.
        long worst = -1;
        for (long i = 0; i < (long)held.size(); i++)
            if (distance[(size_t)i] > d &&
                (worst < 0 || distance[(size_t)i] > distance[(size_t)worst]))
                worst = i;
        if (worst >= 0) {
            held[(size_t)worst] = b;
            distance[(size_t)worst] = d;
        }
    }
    if (held.empty())
        return 0;
    *out = (atom *)sysmem_newptr((long)(held.size() * sizeof(atom)));
    if (!*out)
        return -1;
    for (size_t i = 0; i < held.size(); i++)
        atom_setobj(*out + i, held[i]);
    *count = (long)held.size();
    return 0;
}

KIV_EXPORT object *jpatcher_nthintobox(object *patcher, symbol *classname, long n)
{
    if (n < 1)
        return nullptr;
    // n counts from 1 and, because of the short-circuit, goes down only on a box of the wanted
    // class.
    for (object *b : boxes_of(patcher))
        if (class_of(b) == classname && --n == 0)
            return b;
    return nullptr;
}

KIV_EXPORT object *jpatcher_classintobox(object *patcher, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return nullptr;
    // Joins the atoms with single spaces, so the symbols "route" and "foo" become "route foo". The
    // box text must equal this exactly, and the box's class must also be the first atom.
    std::string wanted;
    for (long i = 0; i < argc; i++)
        wanted += (i ? " " : "") + std::string(atom_string(argv + i));
    for (object *b : boxes_of(patcher)) {
        const char *text = jbox_get_text(b);
        if (class_of(b) == atom_getsym(argv) && text && wanted == text)
            return b;
    }
    return nullptr;
}

KIV_EXPORT void jpatcher_snapobjecttoconnection(object *patcher, object *box, long excludedcount,
                                                object **excluded, long skipfirst, long *index,
                                                double *x, double *y, long *isdestination,
                                                double *otherx, double *othery, double tolerance)
{
    // Only index is reset. When no cord qualifies it stays -1 and the other outputs are never
    // written, so callers must look at it first.
    if (index)
        *index = -1;
    long chosen = -1;
    bool chosen_into = false;
    for (object *line = jpatcher_get_firstline(patcher); line;
         line = jpatchline_get_nextline(line)) {
        object *src = jpatchline_get_box1(line), *dst = jpatchline_get_box2(line);
        // Only cords touching this box count, and a cord with midpoints has no single straight run
        // to line up.
        if ((src != box && dst != box) || jpatchline_get_nummidpoints(line) > 0)
            continue;
        bool into = dst == box;
        // io is the number at this box's own end: its inlet for an incoming cord, its outlet for
        // an outgoing one.
        long io = into ? jpatchline_get_inletnum(line) : jpatchline_get_outletnum(line);
        if (io == 0 && skipfirst)
            continue;
        // Once a cord is chosen, a lower io cannot replace it, nor can an outgoing cord replace an
        // incoming one. After outlet 1, an incoming cord at inlet 1 takes over; after outlet 2, it
        // does not. At equal io and direction the later cord wins.
        if (chosen >= 0 && ((!into && chosen_into) || chosen > io))
            continue;
        object *other = into ? src : dst;
        bool skip = false;
        for (long i = 0; i < excludedcount && excluded; i++)
            if (excluded[i] == other)
                skip = true;
        if (skip)
            continue;
        double sx = 0, sy = 0, ex = 0, ey = 0;
        if (!io_centre(src, nullptr, jpatchline_get_outletnum(line), 1, &sx, &sy) ||
            !io_centre(dst, nullptr, jpatchline_get_inletnum(line), 0, &ex, &ey))
            continue;
        // The cord must run downwards and already be nearly vertical. With a tolerance of 5, ends
        // at x 120 and 123 qualify, and ends at 120 and 128 do not.
        if (!(sy < ey) || std::fabs(sx - ex) > tolerance)
            continue;
        // The outputs are rewritten for each better cord, so the last one accepted is what the
        // caller sees. x and y are this box's end, otherx and othery the far end; each pointer may
        // be null.
        chosen = io;
        chosen_into = into;
        if (index)
            *index = io;
        if (isdestination)
            *isdestination = into;
        if (x)
            *x = into ? ex : sx;
        if (y)
            *y = into ? ey : sy;
        if (otherx)
            *otherx = into ? sx : ex;
        if (othery)
            *othery = into ? sy : ey;
    }
}
