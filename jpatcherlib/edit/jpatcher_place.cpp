// Placing and arranging boxes: what the edit controller does with boxes
// just made (front, paste point, clear of other boxes, placement position,
// auto-connection to the selection, a cord spliced through a new box) and
// the arranging operations (line up, align by a rule, distribute, line up
// connections). Every move goes through the recorded "setboxrect", so an
// arrangement undoes as one step. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The rectangle starts zeroed and the result of jbox_getrect is not looked at, so callers have no
// sign of a failed read.
t_rect rect_of(object *box, symbol *which)
{
    t_rect r{};
    jbox_getrect(box, which, &r);
    return r;
}

// Moves a box without resizing it. A box already at exactly x, y is left alone, so a placement
// that changes nothing makes no setboxrect call.
void place(jpatchercontroller_record *c, object *box, symbol *which, double x, double y)
{
    const t_rect r = rect_of(box, which);
    if (r.x != x || r.y != y)
        jpatchercontroller_setboxrect(&c->ob, which, 1, box, x, y, r.width, r.height);
}

// One rectangle around all the boxes, worked out by jpatcher_boxspan, which takes them as an array
// of object atoms.
t_rect span_of(object *patcher, const std::vector<object *> &boxes)
{
    std::vector<atom> v(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&v[i], boxes[i]);
    t_rect s{};
    jpatcher_boxspan(patcher, nullptr, (long)v.size(), v.data(), &s);
    return s;
}

// Strict comparisons: rectangles that only touch do not intersect. One spanning x 0 to 50 and one
// starting at 50 are clear of each other, and avoid_collision depends on this to get past a box by
// moving to its right edge.
bool intersects(const t_rect &a, const t_rect &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Works on the patching rectangle whatever the view shows, and leaves the test for a zero move to
// its caller. The list is copied because moveboxes takes a pointer to non-const entries.
void move_by(jpatchercontroller_record *c, const std::vector<object *> &boxes, double dx, double dy)
{
    std::vector<object *> v(boxes);
    jpatchercontroller_moveboxes(&c->ob, _sym_patching_rect, dx, dy, (long)v.size(), v.data());
}

// As move_by, but in the rectangle the caller names, and a move of nothing makes no call at all.
void move_in(jpatchercontroller_record *c, symbol *which, const std::vector<object *> &boxes,
             double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return;
    std::vector<object *> v(boxes);
    jpatchercontroller_moveboxes(&c->ob, which, dx, dy, (long)v.size(), v.data());
}

long view_long(object *view, const char *attr) { return object_attr_getlong(view, gensym(attr)); }

void select_boxes(object *view, const std::vector<object *> &boxes)
{
    std::vector<atom> v(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&v[i], boxes[i]);
    object_attr_setvalueof(view, _sym_selectedboxes, (long)v.size(), v.data());
}

// A view that does not answer scrollviewtoshow is left where it is.
void scroll_to_show(object *view, const t_rect &s)
{
    if (!zgetfn(view, _sym_scrollviewtoshow))
        return;
    atom a[5];
    atom_setfloat(a, s.x);
    atom_setfloat(a + 1, s.y);
    atom_setfloat(a + 2, s.width);
    atom_setfloat(a + 3, s.height);
    atom_setlong(a + 4, 1);
    object_method_typed(view, _sym_scrollviewtoshow, 5, a, nullptr);
}

// Slides the new boxes to the right, as one group, until they are clear of the other boxes in the
// patcher. Their vertical position and their places relative to one another stay the same.
void avoid_collision(jpatchercontroller_record *c, const std::vector<object *> &made)
{
    const t_rect s = span_of(c->patcher, made);
    // A margin of 3 on each side keeps the group from ending flush against a neighbour.
    const t_rect R{s.x - 3, s.y - 3, s.width + 6, s.height + 6};
    std::vector<object *> others;
    for (object *b = jpatcher_get_firstobject(c->patcher); b; b = jbox_get_nextobject(b))
        if (std::find(made.begin(), made.end(), b) == made.end())
            others.push_back(b);
    if (others.empty())
        return;
    // Only the trial rectangle moves in the loop; the boxes move once, at the end. R keeps the
    // starting position so that dx is the total distance and not the last hop.
    t_rect work = R;
    double dx = 0;
    for (;;) {
        std::vector<object *> hit;
        for (object *b : others)
            if (intersects(work, rect_of(b, _sym_patching_rect)))
                hit.push_back(b);
        if (hit.empty())
            break;
        // Jumps past everything hit at once. A group at x 100 has R.x 97; hitting a box from 120
        // to 170 puts work.x at 170 and dx at 73, so the group lands at 173, 3 clear of it. A hit
        // box ends to the right of work.x, so work.x grows on each pass and the loop comes to an
        // end.
        const t_rect h = span_of(c->patcher, hit);
        work.x = h.x + h.width;
        dx = work.x - R.x;
        // With no room within 500 to the right, the group stays where it was, overlap included,
        // rather than landing far from where it was put.
        if (dx > 500) {
            dx = 0;
            break;
        }
    }
    if (dx != 0)
        move_by(c, made, dx, 0);
}

// The horizontal centre of one inlet (which 0) or outlet (which 1) in patching coordinates. The
// placement is added to the box's own x, so the result follows the box as it moves and must be
// asked for again after a move.
double io_centre(object *box, long index, long which)
{
    t_rect io{};
    jbox_ioplacement(box, nullptr, index, &io, nullptr, which);
    return rect_of(box, _sym_patching_rect).x + io.x + io.width * 0.5;
}

// The mouse in canvas coordinates of the view.
void mouse_in_canvas(object *view, double *x, double *y)
{
    int sx = 0, sy = 0;
    jmouse_getposition_global(&sx, &sy);
    *x = sx, *y = sy;
    static symbol *const s_screentocanvas = gensym("screentocanvas");
    // Without a view, or with one that has no screentocanvas, *x and *y keep the screen position.
    // The cast spells out the full argument list because the method is called directly, with plain
    // numbers and pointers instead of atoms.
    if (method m = view ? zgetfn(view, s_screentocanvas) : nullptr)
        as_fn<void (*)(object *, long, long, double *, double *)>(m)(view, sx, sy, x, y);
}

// The new box goes above the selected one when the mouse is in its upper
// half, below it otherwise, lined up on the inlet or outlet nearest the
// mouse.
void autoconnect_at_mouse(jpatchercontroller_record *c, object *a, object *n)
{
    // a is the selected box and n the new one. The cord runs from the upper box to the lower, so n
    // gives its first outlet when placed above and takes its first inlet when placed below.
    symbol *pr = _sym_patching_rect;
    double mx = 0, my = 0;
    mouse_in_canvas(c->view, &mx, &my);
    const t_rect ra = rect_of(a, pr), rn = rect_of(n, pr);
    // A box that reports no height yet is taken as 25 high, otherwise its position above the
    // selected box would be too low by its real height.
    const double nh = rn.height == 0 ? 25 : rn.height;
    atom box;
    atom_setobj(&box, a);
    object *found = nullptr;
    long index = 0;
    if (ra.y + ra.height / 2 > my) {
        // When no inlet is found near the mouse, the leftmost index, 0, is used, so the connection
        // is still tried.
        if (jpatcher_nearestinlet(c->patcher, c->view, 1, &box, &found, &index, mx, my) != 0 ||
            !found)
            index = 0;
        // The bracket is how far n's first outlet lies from n's left edge. With the inlet centred
        // at 140 and that outlet 10 in from the edge, n goes to x 130 and the cord hangs straight.
        const double x = io_centre(a, index, 0) - (io_centre(n, 0, 1) - rn.x);
        place(c, n, pr, x, ra.y - nh - 10);
        jpatcher_connect(c->patcher, n, 0, a, index);
    } else {
        if (jpatcher_nearestoutlet(c->patcher, c->view, 1, &box, &found, &index, mx, my) != 0 ||
            !found)
            index = 0;
        const double x = io_centre(a, index, 1) - (io_centre(n, 0, 0) - rn.x);
        place(c, n, pr, x, ra.y + ra.height + 10);
        jpatcher_connect(c->patcher, a, index, n, 0);
    }
}

// Connects the new box to what the controller holds as selected: exactly one box, or no box and
// exactly one cord. Any other selection leaves the new box unconnected.
void autoconnect(jpatchercontroller_record *c, object *n)
{
    symbol *pr = _sym_patching_rect;
    if (c->selboxes->size() == 1) {
        object *s = c->selboxes->front();
        if (s == n || jbox_get_patcher(s) != c->patcher)
            return;
        if (c->view && preferences_getlong("autoconnectusesmouseposition")) {
            autoconnect_at_mouse(c, s, n);
            return;
        }
        // Without the mouse, height decides: a new box level with the selected one or lower
        // receives from it, a higher one feeds it. First outlet and first inlet are used either
        // way.
        if (rect_of(n, pr).y >= rect_of(s, pr).y)
            jpatcher_connect(c->patcher, s, 0, n, 0);
        else
            jpatcher_connect(c->patcher, n, 0, s, 0);
        return;
    }
    if (!c->selboxes->empty() || c->sellines->size() != 1)
        return;
    // A new box splices itself into the one selected cord.
    object *cord = c->sellines->front();
    // The ends and their numbers are read before the cord is removed, since both new connections
    // are built from them.
    object *b1 = jpatchline_get_box1(cord), *b2 = jpatchline_get_box2(cord);
    const long o = jpatchline_get_outletnum(cord), i = jpatchline_get_inletnum(cord);
    if (!b1 || !b2)
        return;
    const t_rect r1 = rect_of(b1, pr), r2 = rect_of(b2, pr), rn = rect_of(n, pr);
    // Halfway between the two tops: 100 and 200 give 150. This puts n between its neighbours in
    // the order that distribute sorts by, when they are at different heights.
    place(c, n, pr, rn.x, r1.y + (r2.y - r1.y) / 2);
    jpatchercontroller_removelines(&c->ob, 1, &cord);
    // The selection would otherwise still point at the cord just removed.
    c->sellines->clear();
    jpatchercontroller_connectobjects(&c->ob, b1, o, n, 0, "insertobject");
    jpatchercontroller_connectobjects(&c->ob, n, 0, b2, i, "insertobject");
    object *pair[2] = {b1, n};
    // The cord from b1 enters n at inlet 0, so alignconnections moves n beneath the outlet and
    // leaves b1 where it is.
    jpatchercontroller_alignconnections(&c->ob, 2, pair);
    object *chain[3] = {b1, n, b2};
    // Evens out the vertical gaps with all three boxes. If n is too tall for the space between,
    // the gap becomes 0 and the lowest box is pushed down.
    jpatchercontroller_distribute(&c->ob, pr, gensym("distribute_vertically"), 3, chain);
}

bool opens_editor(object *box)
{
    symbol *cls = object_classname(box);
    return cls == _sym_newobj || cls == _sym_message || cls == _sym_comment;
}

// Turns the atoms after the first skip ones into boxes. The guard keeps a zero or negative count
// from reaching jedit_boxes.
std::vector<object *> boxes_after(jpatchercontroller_record *c, long skip, long argc, atom *argv)
{
    return argc > skip ? jedit_boxes(c, argc - skip, argv + skip) : std::vector<object *>{};
}

}  // namespace

// Finishes boxes just made, as the bits of flags ask: flags 36, for instance, is 4 + 32, a move to
// the patcher's offset and then clear of other boxes. The steps depend on their order: widths are
// settled before the group is measured, and the group is placed before it is checked for
// collisions and connected. With bit 1024 made must not be empty, as its first box is used.
void jedit_processnewobjects(jpatchercontroller_record *c, const std::vector<object *> &made,
                             long flags)
{
    // During a replay, joining the presentation, selecting, bringing to front and auto-connecting
    // are skipped. Width fitting and placement still follow flags.
    const bool replaying = jedit_replaying(c);
    object *view = c->view;
    const bool presenting = view && view_long(view, "presentation");
    // Typing starts only for a single new box of a class that opens_editor accepts. Such a box is
    // not selected below, since its editor opens instead.
    const bool edit = c->autoeditnext && made.size() == 1 && opens_editor(made.front());
    if (view && !replaying && presenting) {
        // Boxes made in presentation mode join the presentation.
        atom on;
        atom_setlong(&on, -1);
        std::vector<object *> v(made);
        jpatchercontroller_setattr(&c->ob, _sym_presentation, 0, 1, &on, (long)v.size(), v.data());
    }
    if (view && (flags & 16) && !replaying && !edit && !patcherview_get_locked(view))
        select_boxes(view, made);
    if (!replaying && (flags & 1))
        for (object *b : made)
            jbox_bringtofront(b);
    if (flags & 8)
        for (object *b : made)
            jpatchercontroller_dofixwidth(b, nullptr);
    // The prototype name serves one batch: it is cleared once given out, but stays pending through
    // calls that lack bit 128.
    if ((flags & 128) && c->protoname) {
        for (object *b : made)
            object_attr_setsym(b, _sym_prototypename, c->protoname);
        c->protoname = nullptr;
    }
    symbol *which = gensym(presenting ? "presentation_rect" : "patching_rect");
    // S is measured after the width fitting above, and is then kept up to date by hand as the
    // group moves, so that later steps need not measure again.
    t_rect S = span_of(c->patcher, made);
    if (view && (flags & 64)) {
        double v[4] = {0, 0, 0, 0};
        if (object_attr_getdouble_array(view, _sym_visiblecanvasrect, 4, v) == 4 &&
            (v[2] > 0 || v[3] > 0)) {
            const t_rect V{v[0], v[1], v[2], v[3]};
            // References into the record, so a reset to 15 lasts beyond this call.
            double &ox = c->pasteoffset[0], &oy = c->pasteoffset[1];
            if (ox > V.x + V.width - 50 || oy > V.y + V.height - 50)
                ox = oy = 15;
            // Boxes pasted far from where the user is looking come to the
            // visible corner.
            if (!intersects(S, V)) {
                // Puts the group's corner at the visible corner plus the paste offset. With V.x
                // 200, ox 15 and S.x 900, dx is -685 and the group lands at 215.
                const double dx = V.x - S.x + ox, dy = V.y - S.y + oy;
                move_in(c, which, made, dx, dy);
                S.x += dx, S.y += dy;
            }
        }
    }
    // Runs with or without a view. It brings the group's corner to the patcher's offset, so when
    // bit 64 has also moved the group, this later move decides.
    if (flags & 4) {
        double px = 0, py = 0;
        jpatcher_getoffset(c->patcher, &px, &py);
        move_in(c, which, made, px - S.x, py - S.y);
        S.x = px, S.y = py;
    }
    if (view && ((flags & 2) || replaying))
        scroll_to_show(view, S);
    // A position from setposition is used once, then dropped, so that it does not catch the next
    // new box. Without a view or without bit 256 it goes on waiting.
    if (view && (flags & 256) && c->positioned) {
        std::vector<object *> v(made);
        jpatchercontroller_assignboxposition(&c->ob, (long)v.size(), v.data(), which,
                                             c->position[0], c->position[1]);
        c->positioned = 0;
    }
    // Comes after the placement steps, since a later move could put the group back on top of
    // another box.
    if (flags & 32)
        avoid_collision(c, made);
    if (!replaying && (flags & 1024))
        autoconnect(c, made.front());
    // Opened last, when the box has reached its final place and width.
    if (edit && view) {
        atom box;
        atom_setobj(&box, made.front());
        object_method_typed(view, _sym_begineditbox, 1, &box, nullptr);
    }
    // The request is spent whether or not an editor opened; a batch of two boxes uses it up as
    // well.
    c->autoeditnext = 0;
}

KIV_EXPORT void jpatchercontroller_setautoeditnextbox(object *controller)
{
    if (jpatchercontroller_record *c = jpatchercontroller_cast(controller))
        c->autoeditnext = 1;
}

KIV_EXPORT void jpatchercontroller_setprotoname(object *controller, symbol *name)
{
    if (jpatchercontroller_record *c = jpatchercontroller_cast(controller))
        c->protoname = name;
}

// Kept until jedit_processnewobjects takes it with bit 256. A second call before that replaces the
// first position.
KIV_EXPORT void jpatchercontroller_setposition(object *controller, double x, double y)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return;
    c->positioned = 1;
    c->position[0] = x;
    c->position[1] = y;
}

// Fits the width for the given view, or without one for the patching rectangle and, if the box is
// in the presentation, that rectangle too. A box with no bfixwidth method is left alone.
KIV_EXPORT void jpatchercontroller_dofixwidth(object *box, object *view)
{
    if (!box || !zgetfn(box, _sym_bfixwidth))
        return;
    if (view) {
        object_method(box, _sym_bfixwidth, view);
        return;
    }
    object_method(box, _sym_bfixwidth, _sym_patching_rect);
    if (jbox_get_presentation(box))
        object_method(box, _sym_bfixwidth, _sym_presentation_rect);
}

// Gives all the boxes the same corner and keeps their sizes. It writes through jbox_setrect
// directly, not through the controller's setboxrect as place does. Null entries and boxes whose
// rectangle cannot be read are passed over.
KIV_EXPORT void jpatchercontroller_assignboxposition(object *controller, long nboxes,
                                                     object **boxes, symbol *which, double x,
                                                     double y)
{
    if (!jpatchercontroller_cast(controller) || !boxes || !which)
        return;
    for (long i = 0; i < nboxes; i++) {
        t_rect r{};
        if (boxes[i] && jbox_getrect(boxes[i], which, &r) == 0) {
            jbox_setrect(boxes[i], which, x, y, r.width, r.height);
        }
    }
}

// Replaces both lists; a null array or a count below 1 empties its list. The lists hold bare
// pointers that autoconnect follows later, so an entry has to leave before its object is freed.
KIV_EXPORT void jpatchercontroller_setselection(object *controller, long nboxes, object **boxes,
                                                long nlines, object **lines)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return;
    c->selboxes->assign(boxes, boxes + (boxes && nboxes > 0 ? nboxes : 0));
    c->sellines->assign(lines, lines + (lines && nlines > 0 ? nlines : 0));
}

// Lines boxes up in a row or a column, whichever they already resemble. The arguments are the
// rectangle's name and then the boxes, at least two of which must resolve.
long jedit_alignboxes(object *x, symbol *, long argc, atom *argv, atom *)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(x);
    if (!c || argc < 3 || atom_gettype(argv) != ATOM_SYM)
        return -1;
    symbol *which = atom_getsym(argv);
    std::vector<object *> boxes = boxes_after(c, 1, argc, argv);
    if (boxes.size() < 2)
        return -1;
    double minx = 1e10, maxx = -1e10, miny = 1e10, maxy = -1e10;
    for (object *b : boxes) {
        const t_rect r = rect_of(b, which);
        minx = std::min(minx, r.x), maxx = std::max(maxx, r.x);
        miny = std::min(miny, r.y), maxy = std::max(maxy, r.y);
    }
    // Corners spread wider across than down make a row. Boxes at (10,50), (100,60) and (200,40)
    // spread 190 by 20, so they take the y of the leftmost one, 50. An equal spread counts as a
    // column.
    const bool row = maxx - minx > maxy - miny;
    double anchor = 0;
    for (object *b : boxes) {
        const t_rect r = rect_of(b, which);
        // The exact comparison holds because minx came from these same rectangles. If several
        // boxes share it, the first in argument order sets the line.
        if (row && r.x == minx) {
            anchor = r.y;
            break;
        }
        if (!row && r.y == miny) {
            anchor = r.x;
            break;
        }
    }
    const bool opened = jedit_open_level(c, "lineup");
    for (object *b : boxes) {
        const t_rect r = rect_of(b, which);
        jpatchercontroller_setboxrect(x, which, 1, b, row ? r.x : anchor, row ? anchor : r.y,
                                      r.width, r.height);
    }
    jedit_close_level(c, opened);
    return 0;
}

long jedit_alignboxes_specific(object *x, symbol *, long argc, atom *argv, atom *)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(x);
    if (!c || argc < 4 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return -1;
    symbol *which = atom_getsym(argv);
    const std::string mode = atom_getsym(argv + 1)->name;
    std::vector<object *> boxes = boxes_after(c, 2, argc, argv);
    // The bounds are taken before any box moves, so all boxes align to the same original edges.
    double L = 1e10, T = 1e10, R = -1e10, B = -1e10;
    for (object *b : boxes) {
        const t_rect r = rect_of(b, which);
        L = std::min(L, r.x), T = std::min(T, r.y);
        R = std::max(R, r.x + r.width), B = std::max(B, r.y + r.height);
    }
    // The mode also names the undo level. A mode that matches none of the names below sets the
    // rectangles back unchanged.
    const bool opened = jedit_open_level(c, mode.c_str());
    for (object *b : boxes) {
        t_rect r = rect_of(b, which);
        // With L 10, R 210 and a box 40 wide, align_left gives x 10, align_center 90 and
        // align_right 170.
        if (mode == "align_left")
            r.x = L;
        else if (mode == "align_center")
            r.x = (L + R) / 2 - r.width / 2;
        else if (mode == "align_right")
            r.x = R - r.width;
        else if (mode == "align_top")
            r.y = T;
        else if (mode == "align_middle")
            r.y = (T + B) / 2 - r.height / 2;
        else if (mode == "align_bottom")
            r.y = B - r.height;
        jpatchercontroller_setboxrect(x, which, 1, b, r.x, r.y, r.width, r.height);
    }
    jedit_close_level(c, opened);
    return 0;
}

long jedit_distribute(object *x, symbol *, long argc, atom *argv, atom *)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(x);
    if (!c || argc < 5 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return -1;
    symbol *which = atom_getsym(argv);
    // Any mode other than distribute_horizontally is treated as vertical.
    const bool horizontal = atom_getsym(argv + 1) == gensym("distribute_horizontally");
    std::vector<object *> boxes = boxes_after(c, 2, argc, argv);
    if (boxes.size() < 3)
        return -1;
    double lo = 1e10, hi = -1e10, sum = 0;
    for (object *b : boxes) {
        const t_rect r = rect_of(b, which);
        lo = std::min(lo, horizontal ? r.x : r.y);
        hi = std::max(hi, horizontal ? r.x + r.width : r.y + r.height);
        sum += horizontal ? r.width : r.height;
    }
    // Sorted by leading edge before anything moves, so the order on screen is kept whatever order
    // the boxes came in. Boxes that start at the same place keep their argument order.
    std::stable_sort(boxes.begin(), boxes.end(), [&](object *a, object *b) {
        const t_rect ra = rect_of(a, which), rb = rect_of(b, which);
        return horizontal ? ra.x < rb.x : ra.y < rb.y;
    });
    // Three boxes 50 wide at 0, 60 and 300 span 350 and fill 150, so each gap is 100 and they end
    // at 0, 150 and 300. Boxes that overlap too much would give a negative gap; it is held at 0,
    // which packs them edge to edge and lets the last run past hi.
    const double gap = std::max(0.0, (hi - lo - sum) / (double)(boxes.size() - 1));
    const bool opened = jedit_open_level(c, atom_getsym(argv + 1)->name);
    const t_rect first = rect_of(boxes[0], which);
    double at = (horizontal ? first.x + first.width : first.y + first.height) + gap;
    // The first box stays put and anchors the rest.
    for (size_t i = 1; i < boxes.size(); i++) {
        const t_rect r = rect_of(boxes[i], which);
        jpatchercontroller_setboxrect(x, which, 1, boxes[i], horizontal ? at : r.x,
                                      horizontal ? r.y : at, r.width, r.height);
        at += (horizontal ? r.width : r.height) + gap;
    }
    jedit_close_level(c, opened);
    return 0;
}

namespace {

// Builds the argument list the handlers above read: rectangle, mode if there is one, then boxes. A
// null box array adds none, which leaves the list too short, so the handler returns -1.
std::vector<atom> arrange_args(symbol *which, symbol *mode, long nboxes, object **boxes)
{
    std::vector<atom> v(1);
    atom_setsym(&v[0], which);
    if (mode) {
        atom m;
        atom_setsym(&m, mode);
        v.push_back(m);
    }
    for (long i = 0; i < nboxes && boxes; i++) {
        atom a;
        atom_setobj(&a, boxes[i]);
        v.push_back(a);
    }
    return v;
}

}  // namespace

KIV_EXPORT long jpatchercontroller_alignboxes(object *controller, symbol *which, long nboxes,
                                              object **boxes)
{
    std::vector<atom> v = arrange_args(which, nullptr, nboxes, boxes);
    return jedit_alignboxes(controller, _sym_alignboxes, (long)v.size(), v.data(), nullptr);
}

KIV_EXPORT long jpatchercontroller_alignboxes_specific(object *controller, symbol *which,
                                                       symbol *mode, long nboxes, object **boxes)
{
    std::vector<atom> v = arrange_args(which, mode, nboxes, boxes);
    return jedit_alignboxes_specific(controller, gensym("alignboxes_specific"), (long)v.size(),
                                     v.data(), nullptr);
}

KIV_EXPORT long jpatchercontroller_distribute(object *controller, symbol *which, symbol *mode,
                                              long nboxes, object **boxes)
{
    std::vector<atom> v = arrange_args(which, mode, nboxes, boxes);
    return jedit_distribute(controller, gensym("distribute"), (long)v.size(), v.data(), nullptr);
}

// Straightens the cords that run between the given boxes by moving one end of each sideways;
// heights do not change.
KIV_EXPORT long jpatchercontroller_alignconnections(object *controller, long nboxes, object **boxes)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || nboxes < 1 || !boxes)
        return -1;
    std::vector<object *> set(boxes, boxes + nboxes), marked;
    symbol *pr = _sym_patching_rect;
    auto is_marked = [&](object *b) {
        return std::find(marked.begin(), marked.end(), b) != marked.end();
    };
    std::vector<object *> cords;
    for (object *l = jpatcher_get_firstline(c->patcher); l; l = jpatchline_get_nextline(l))
        if (std::find(set.begin(), set.end(), jpatchline_get_box1(l)) != set.end() &&
            std::find(set.begin(), set.end(), jpatchline_get_box2(l)) != set.end())
            cords.insert(cords.begin(), l);
    // The level is opened at the first usable cord, so a call that finds none opens nothing.
    bool opened = false;
    for (object *l : cords) {
        const long o = jpatchline_get_outletnum(l), i = jpatchline_get_inletnum(l);
        // Only cords that use a first outlet or a first inlet are straightened.
        if (o != 0 && i != 0)
            continue;
        object *src = jpatchline_get_box1(l), *dst = jpatchline_get_box2(l);
        // How far the outlet lies to the right of the inlet, measured afresh for each cord because
        // earlier ones may have moved either box. With centres at 120 and 100, d is 20: the
        // destination moves 20 right, or the source 20 left.
        const double d = io_centre(src, o, 1) - io_centre(dst, i, 0);
        if (!opened)
            opened = jedit_open_level(c, "lineupconnections");
        if (i != 0) {
            if (is_marked(src))
                continue;
            // The end that stays is marked, and no later cord may move it, which would bend this
            // one again. The moved end is not marked, so a later cord can still shift it.
            marked.push_back(dst);
            const t_rect r = rect_of(src, pr);
            place(c, src, pr, r.x - d, r.y);
        } else {
            if (is_marked(dst))
                continue;
            marked.push_back(src);
            const t_rect r = rect_of(dst, pr);
            place(c, dst, pr, r.x + d, r.y);
        }
    }
    jedit_close_level(c, opened);
    return 0;
}
