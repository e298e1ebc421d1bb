// The "filldemo" box: a box for trying fills out. It paints its "bgcolor"
// fill; in edit mode it also shows the gradient's two points as handles on a
// line and the proportion as a dot on it, and dragging them rewrites the
// fill. Its clients hear "fill_dictionary_drag_start", "..._changed" and
// "..._drag_end". Main thread.

#include "jpatcherlib/styles/style_internal.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jfill.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/styleattr.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include "core/internal/callcast.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Keeps a working fill record beside the box's stored "bgcolor" fill and moves values between the
// two. Painting in edit mode saves the handle centres and the line length along with the box size;
// a press is tested against those saved places, and a drag uses them to turn the pointer back into
// fill units. A drag changes the record, stores it as the fill, then tells the clients. A change
// to the fill comes back through the box's own notification, which reloads the record.
constexpr double kPi = 3.14159265358979323846;
constexpr double kHandle = 8;  // the side of a handle's square

// The box header stands first because the record's pointer is also passed around as a plain
// object.
struct t_filldemo {
    t_jbox box;
    char editmode;
    long handle;  // 0, 1 the points, 2 the dot, -1 none
    t_jfill fill;
    // 1 for a point outside the unit square; it decides whether the handle is drawn at the point
    // or on the box's edge, so it has to follow each change of the points.
    char outside[2];
    t_pt drawn[2];  // the handle centres as last drawn
    // The size at the last paint, or from the patching rectangle before the first one; drags
    // divide by it.
    double w, h;
    double linelength;  // of the gradient line as last drawn
};

kivclass *g_class = nullptr;

// Edges count as inside: {1, 0} passes, {1.01, 0} does not.
bool inside_unit(const t_pt &p) { return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1; }

void read_record(t_filldemo *x)
{
    // A failed read falls back to solid opaque black. That fallback sets no points, so those
    // already in the record stay and are tested below.
    if (object_attr_getfillrecord(x, _sym_bgcolor, &x->fill) != 0)
        fill_fromdictionary(nullptr, &x->fill);
    x->outside[0] = inside_unit(x->fill.pt1) ? 0 : 1;
    x->outside[1] = inside_unit(x->fill.pt2) ? 0 : 1;
}

// The record becomes the box's own "bgcolor" fill.
void write_record(t_filldemo *x)
{
    // The setter stores a clone, so the dictionary built here is still ours to free. Its angle may
    // lag behind moved points, but fill_fromdictionary works the angle out afresh when it finds
    // both points.
    t_dictionary *d = dictionary_new();
    fill_todictionary(&x->fill, d);
    atom a;
    atom_setobj(&a, d);
    object_attr_fill_set(x, _sym_bgcolor, 1, &a);
    object_free(d);
}

// The points on the 0.45 circle for an angle, as the fill reader puts them.
void points_for_angle(t_jfill &f, double angle)
{
    // Example: 270 gives cos 0 and sin 1, so the points are {0.5, 0.05} and {0.5, 0.95}; 0 gives
    // {0.05, 0.5} and {0.95, 0.5}.
    const double t = -angle * kPi / 180.0;
    f.pt1 = {0.5 - 0.45 * std::cos(t), 0.5 - 0.45 * std::sin(t)};
    f.pt2 = {0.5 + 0.45 * std::cos(t), 0.5 + 0.45 * std::sin(t)};
}

// Where the dot sits along the line, 0..1: the proportion, kept a handle's
// half-width from each end. A line shorter than two of those has no room
// for the clamp; the dot then sits in the middle.
double dot_fraction(double proportion, double length)
{
    if (length < 16)
        return 0.5;
    // std::clamp needs a low bound no greater than the high one, which holds from a length of 16
    // up. At length 100 a proportion of 0.01 becomes 0.08, while 0.39 stays.
    return std::clamp(proportion, 8 / length, 1 - 8 / length);
}

long angle_get(t_filldemo *x, t_attr *, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // The angle comes from the points, not from the record's own angle. For {0.5, 0.05} to {0.5,
    // 0.95} atan2 gives 90 degrees; negated and raised by 360 that is 270. The fmod turns 360 into
    // 0.
    const t_pt &a = x->fill.pt1, &b = x->fill.pt2;
    atom_setfloat(*atoms,
                  std::fmod(std::atan2(b.y - a.y, b.x - a.x) * (-180.0 / kPi) + 360.0, 360.0));
    *count = 1;
    return 0;
}

long angle_set(t_filldemo *x, t_attr *, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return 0;
    points_for_angle(x->fill, atom_getfloat(atoms));
    // The 0.45 circle stays within 0.05 to 0.95 on both axes, so neither point needs testing.
    x->outside[0] = x->outside[1] = 0;
    return 0;
}

long points_get(t_filldemo *x, t_attr *, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc_array(4, count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    const double v[4] = {x->fill.pt1.x, x->fill.pt1.y, x->fill.pt2.x, x->fill.pt2.y};
    // An array shorter than four gets as many numbers as it holds.
    const long m = std::min(*count, 4L);
    for (long i = 0; i < m; i++)
        atom_setfloat(*atoms + i, v[i]);
    *count = m;
    return 0;
}

long points_set(t_filldemo *x, t_attr *, long count, atom *atoms)
{
    if (count != 4 || !atoms)
        return 0;
    x->fill.pt1 = {atom_getfloat(atoms), atom_getfloat(atoms + 1)};
    x->fill.pt2 = {atom_getfloat(atoms + 2), atom_getfloat(atoms + 3)};
    // Without this flag write_record would leave the points out of the dictionary and store the
    // angle alone.
    x->fill.haspoints = 1;
    x->outside[0] = inside_unit(x->fill.pt1) ? 0 : 1;
    x->outside[1] = inside_unit(x->fill.pt2) ? 0 : 1;
    write_record(x);
    jbox_redraw(&x->box);
    return 0;
}

// A handle's centre: the point in the box, or where the line between the
// points leaves the box when the point lies outside it.
void handle_centres(t_filldemo *x, t_pt out[2])
{
    const t_rect r = {0, 0, x->w, x->h};
    const t_pt p[2] = {{x->fill.pt1.x * x->w, x->fill.pt1.y * x->h},
                       {x->fill.pt2.x * x->w, x->fill.pt2.y * x->h}};
    for (int i = 0; i < 2; i++) {
        out[i] = p[i];
        if (!x->outside[i])
            continue;
        t_pt other = p[1 - i];
        // The inset of one hundredth puts the far end strictly inside, so the line to the outside
        // point must cross an edge: in a box 200 wide, a handle last drawn at x = 200 counts as
        // 198.
        if (x->outside[1 - i]) {
            // Both outside: the other end is the other handle as last
            // drawn, kept inside the box.
            other = {std::clamp(x->drawn[1 - i].x, 0.01 * x->w, 0.99 * x->w),
                     std::clamp(x->drawn[1 - i].y, 0.01 * x->h, 0.99 * x->h)};
        }
        double ix = 0, iy = 0;
        // If no crossing is found, the handle stays at the point itself.
        if (jgraphics_line_intersectsrect(&ix, &iy, &r, other.x, other.y, p[i].x, p[i].y))
            out[i] = {ix, iy};
    }
}

void filldemo_paint(t_filldemo *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{};
    jbox_get_rect_for_view((object *)x, view, &r);
    x->w = r.width;
    x->h = r.height;
    t_rect at = {0, 0, r.width, r.height};
    jgraphics_attr_fillrect((object *)x, g, _sym_bgcolor, &at);
    if (!x->editmode)
        return;
    // Both centres are worked out before either is saved, because handle_centres reads the
    // previous ones when both points lie outside.
    t_pt c[2];
    handle_centres(x, c);
    x->drawn[0] = c[0];
    x->drawn[1] = c[1];
    jgraphics_set_line_width(g, 2);
    jgraphics_set_source_rgba(g, 0.8, 0.8, 0.8, 1);
    jgraphics_move_to(g, c[0].x, c[0].y);
    jgraphics_line_to(g, c[1].x, c[1].y);
    jgraphics_stroke(g);
    // Saved before the dot is placed; the next press uses the same length and so looks for the dot
    // where it was drawn.
    x->linelength = std::hypot(c[1].x - c[0].x, c[1].y - c[0].y);
    const double p = dot_fraction(x->fill.proportion, x->linelength);
    jgraphics_ellipse(g, c[0].x + (c[1].x - c[0].x) * p - 3, c[0].y + (c[1].y - c[0].y) * p - 3, 6,
                      6);
    jgraphics_fill(g);
    for (int i = 0; i < 2; i++) {
        const double grey = x->outside[i] ? 0.85 : 0.25;
        jgraphics_ellipse(g, c[i].x - kHandle / 2, c[i].y - kHandle / 2, kHandle, kHandle);
        jgraphics_set_source_rgba(g, 1, 1, 1, 1);
        jgraphics_fill(g);
        jgraphics_ellipse(g, c[i].x - kHandle / 2, c[i].y - kHandle / 2, kHandle, kHandle);
        jgraphics_set_source_rgba(g, grey, grey, grey, 1);
        jgraphics_stroke(g);
    }
}

bool in_square(const t_pt &centre, const t_pt &m)
{
    // Edges included: for a centre at 50, x from 46 to 54 hits. The dot is drawn 6 wide but is hit
    // within this same square.
    return std::fabs(m.x - centre.x) <= kHandle / 2 && std::fabs(m.y - centre.y) <= kHandle / 2;
}

void filldemo_mousedown(t_filldemo *x, object *, t_pt pt, long)
{
    if (!x->editmode)
        return;
    const double p = dot_fraction(x->fill.proportion, x->linelength);
    const t_pt dot = {x->drawn[0].x + (x->drawn[1].x - x->drawn[0].x) * p,
                      x->drawn[0].y + (x->drawn[1].y - x->drawn[0].y) * p};
    // The first match wins, so where marks overlap a point is taken before the dot. Clients hear
    // of the start even when nothing was hit.
    x->handle = in_square(x->drawn[0], pt)   ? 0
                : in_square(x->drawn[1], pt) ? 1
                : in_square(dot, pt)         ? 2
                                             : -1;
    object_notify(x, S("fill_dictionary_drag_start"), nullptr);
}

void filldemo_mousedrag(t_filldemo *x, object *, t_pt pt, long)
{
    // A press that hit nothing leaves -1 here, and the size test guards the divisions below.
    if (!x->editmode || x->handle < 0 || x->w <= 0 || x->h <= 0)
        return;
    if (x->handle < 2) {
        t_pt &p = x->handle == 0 ? x->fill.pt1 : x->fill.pt2;
        // Not clamped, since a point may be dragged out of the box: at a width of 200, x = 50
        // gives 0.25 and x = 250 gives 1.25.
        p = {pt.x / x->w, pt.y / x->h};
        x->fill.haspoints = 1;
        x->outside[x->handle] = pt.x < 0 || pt.y < 0 || pt.x > x->w || pt.y > x->h;
    } else {
        const t_pt s = x->drawn[0], e = x->drawn[1];
        const double dx = e.x - s.x, dy = e.y - s.y, len2 = dx * dx + dy * dy;
        // The pointer is projected onto the drawn line: from {0, 0} to {100, 0}, a pointer at {30,
        // 12} gives 3000 / 10000 = 0.3. The length test avoids dividing by zero.
        const double t = len2 > 0 ? ((pt.x - s.x) * dx + (pt.y - s.y) * dy) / len2 : 0;
        x->fill.proportion = len2 > 0 ? std::clamp(t, 0.01, 0.99) : 0;
    }
    // Stored before the clients are told, so one that reads "bgcolor" in answer gets the new fill.
    write_record(x);
    object_notify(x, S("fill_dictionary_changed"), nullptr);
    jbox_redraw(&x->box);
}

void filldemo_mouseup(t_filldemo *x, object *view, t_pt pt, long modifiers)
{
    // The release point counts as a last drag step, so its change is told before the end.
    filldemo_mousedrag(x, view, pt, modifiers);
    object_notify(x, S("fill_dictionary_drag_end"), nullptr);
}

long filldemo_notify(t_filldemo *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_attr_modified && sender == x &&
        object_attr_getsym(data, _sym_name) == _sym_bgcolor)
        read_record(x);
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *filldemo_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_filldemo *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 67, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->editmode = 0;
    x->handle = -1;
    // These defaults go in before the saved attributes are processed, because the attribute
    // setters write into this same record.
    x->fill = {};
    x->fill.proportion = 0.5;
    x->fill.haspoints = 1;
    x->fill.type = 0;
    x->drawn[0] = x->drawn[1] = {};
    x->linelength = 0;
    attr_dictionary_process(x, d);
    t_rect r{};
    jbox_get_patching_rect((object *)x, &r);
    x->w = r.width;
    x->h = r.height;
    // Runs after the attributes, so the record takes up the fill they left in "bgcolor".
    read_record(x);
    // The box attaches to itself so that filldemo_notify hears changes of its own attributes.
    object_attach_byptr_register(x, x, _sym_nobox);
    jbox_ready(&x->box);
    return x;
}

void filldemo_free(t_filldemo *x) { jbox_free(&x->box); }

void add_attr(kivclass *c, t_attr *a)
{
    // An attribute the class refused has no other owner, so it is freed here.
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

}  // namespace

void filldemo_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("filldemo", as_method(filldemo_new), as_method(filldemo_free),
                            sizeof(t_filldemo), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(filldemo_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, as_method(filldemo_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, as_method(filldemo_mousedrag), "mousedrag", ATOM_CANT, 0);
    class_addmethod(c, as_method(filldemo_mouseup), "mouseup", ATOM_CANT, 0);
    class_addmethod(c, as_method(filldemo_notify), "notify", ATOM_CANT, 0);
    // Lies over the record's solid colour. It has to be added before class_attr_setfill, which
    // marks an attribute as a fill only if the class already has it.
    add_attr(c, attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr, nullptr, 0,
                                      offsetof(t_filldemo, fill) + offsetof(t_jfill, color)));
    class_attr_setstyle(c, _sym_bgcolor);
    class_attr_stylemap(c, _sym_bgcolor, S("bgfillcolor"));
    class_attr_setfill(c, _sym_bgcolor, 0);
    class_attr_addattr_format(c, _sym_bgcolor, "label", _sym_symbol, 0, "s", gensym_tr("Fill"));
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    add_attr(c, attr_offset_new("editmode", _sym_char, 0, nullptr, nullptr,
                                offsetof(t_filldemo, editmode)));
    add_attr(c,
             attribute_new("angle", _sym_float64, 0, as_method(angle_get), as_method(angle_set)));
    add_attr(
        c, attribute_new("points", _sym_float64, 0, as_method(points_get), as_method(points_set)));
    add_attr(c, attr_offset_new("proportion", _sym_float64, 0, nullptr, nullptr,
                                offsetof(t_filldemo, fill) + offsetof(t_jfill, proportion)));
    class_register(_sym_box, c);
    g_class = c;
}
