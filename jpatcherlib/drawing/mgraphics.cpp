// The scriptable drawing object: a table maps message names to drawing-API
// calls with their argument counts, relative-coordinate converters and
// autofill flags; the rest are messages of their own that return values as
// atom arrays and path and pattern objects. The class and its table are made
// once on the main thread and only read afterwards. Every message that draws
// or reads the context checks that there is one.

#include "jpatcherlib/drawing/mgraphics.h"
#include "kiv/commonsyms.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"

#include <cmath>
#include <cstring>

namespace {

// Set once by mgraphics_initclass, where a non-null value also marks the class as already made.
// mgraphics_new allocates from it.
kivclass *g_class = nullptr;
// Maps a message symbol to the address of its kTable row, stored as an object pointer. The rows
// have static storage, so the addresses stay valid as long as the program runs.
t_hashtab *g_table = nullptr;

constexpr int64_t kMaxSide = 32768;  // the largest surface the drawing API makes

// ---- Relative coordinates ----

double half_height(const t_mgraphics *x) { return (double)x->size[1] / 2; }
// Width over height, which is also the relative x of the right edge: 2 on a 200 by 100 surface. A
// zero height gives 0 instead of a division by zero.
double aspect(const t_mgraphics *x)
{
    return x->size[1] ? (double)x->size[0] / (double)x->size[1] : 0;
}
// Relative x runs from -aspect at the left edge to +aspect at the right, with 0 in the middle. On
// 200 by 100, -2 gives (-2 + 2) * 50 = 0, 0 gives 100 and 2 gives 200.
double to_x(const t_mgraphics *x, double v) { return (v + aspect(x)) * half_height(x); }
// Relative y points up, from 1 at the top to -1 at the bottom, while pixel y points down. With a
// height of 100, 1 gives 0, 0 gives 50 and -1 gives 100.
double to_y(const t_mgraphics *x, double v) { return (1 - v) * half_height(x); }
// Inverse of to_x: on 200 by 100, pixel 200 gives 2 * 200 / 100 - 2 = 2. The two must change
// together, or a point read back will differ from the one drawn. Zero height gives 0.
double from_x(const t_mgraphics *x, double v)
{
    return x->size[1] ? 2 * v / (double)x->size[1] - aspect(x) : 0;
}
// Inverse of to_y: with a height of 100, pixel 25 gives 1 - 50 / 100 = 0.5. Zero height gives 0.
double from_y(const t_mgraphics *x, double v)
{
    return x->size[1] ? 1 - 2 * v / (double)x->size[1] : 0;
}

// The converters rewrite the argument array in place, from relative units to pixels. Each one
// touches fixed slots, so it has to match the argument order of the drawing call it is paired with
// in kTable.
void conv_position(t_mgraphics *x, double *v)
{
    v[0] = to_x(x, v[0]);
    v[1] = to_y(x, v[1]);
}
void conv_length(t_mgraphics *x, double *v) { v[0] *= half_height(x); }
// Slots 0 and 1 are the centre and slot 2 the radius. The angles in slots 3 and 4 have no length
// unit and pass through unchanged.
void conv_arc(t_mgraphics *x, double *v)
{
    conv_position(x, v);
    conv_length(x, v + 2);
}
// Like conv_arc, with a second radius in slot 3, so here the untouched angles are slots 4 and 5.
void conv_ovalarc(t_mgraphics *x, double *v)
{
    conv_arc(x, v);
    conv_length(x, v + 3);
}
void conv_three_points(t_mgraphics *x, double *v)
{
    for (int i = 0; i < 6; i += 2)
        conv_position(x, v + i);
}
// An offset has a direction but no origin, so neither the aspect shift nor the 1 - v of a position
// applies. The y sign is turned because relative y points up: with a height of 100, (0.5, 0.5)
// becomes (25, -25), right and up.
void conv_offset(t_mgraphics *x, double *v)
{
    v[0] *= half_height(x);
    v[1] *= -half_height(x);
}
void conv_three_offsets(t_mgraphics *x, double *v)
{
    for (int i = 0; i < 6; i += 2)
        conv_offset(x, v + i);
}
// The corner is a position, but width and height are plain lengths. Running them through
// conv_position would shift them by the origin and turn the height round.
void conv_rectangle(t_mgraphics *x, double *v)
{
    conv_position(x, v);
    conv_length(x, v + 2);
    conv_length(x, v + 3);
}
// The corner radii in slots 4 and 5 are lengths as well.
void conv_rounded_rectangle(t_mgraphics *x, double *v)
{
    conv_rectangle(x, v);
    conv_length(x, v + 4);
    conv_length(x, v + 5);
}
// Scales both values by the same positive factor without turning y, unlike conv_offset. With a
// height of 100, (0.5, 0.5) becomes (25, 25). m_get_matrix divides by the same factor to undo this
// for the matrix translation.
void conv_scaled_pair(t_mgraphics *x, double *v)
{
    v[0] *= half_height(x);
    v[1] *= half_height(x);
}

// ---- The method table ----

using op_fn = void (*)();
using converter_fn = void (*)(t_mgraphics *, double *);
using handler_fn = void (*)(t_mgraphics *, symbol *, long, atom *);

// One drawing message. A row has either fn, which takes plain doubles and goes through call_op, or
// handler, which reads the atoms itself. When a handler is set, convert is not applied, so the
// handler has to deal with relative coordinates on its own.
struct table_entry {
    const char *name;
    op_fn fn;
    // Null where the arguments carry no coordinates or lengths, as for colours, angles and scale
    // factors.
    converter_fn convert;
    handler_fn handler;
    // Least number of atoms the message needs and, for an fn row, the exact number of doubles
    // passed on. It must not exceed 6, the size of the dispatcher's buffer and the last case in
    // call_op.
    long nargs;
    // Marks shapes that are filled at once when the object's own autofill attribute is on as well.
    long autofill;
};

// The cast drops the signature, so the compiler can no longer check nargs in a row against the
// function it names. A new row needs that checked by hand.
template <typename F> op_fn op(F f) { return reinterpret_cast<op_fn>(f); }

// Casts fn back to a function of the context and n doubles. Calling through a function pointer
// type other than the function's own is undefined, so n has to equal its real number of double
// parameters. For n outside 0 to 6 nothing is called.
void call_op(op_fn fn, t_jgraphics *g, long n, const double *v)
{
    switch (n) {
    case 0:
        reinterpret_cast<void (*)(t_jgraphics *)>(fn)(g);
        break;
    case 1:
        reinterpret_cast<void (*)(t_jgraphics *, double)>(fn)(g, v[0]);
        break;
    case 2:
        reinterpret_cast<void (*)(t_jgraphics *, double, double)>(fn)(g, v[0], v[1]);
        break;
    case 3:
        reinterpret_cast<void (*)(t_jgraphics *, double, double, double)>(fn)(g, v[0], v[1], v[2]);
        break;
    case 4:
        reinterpret_cast<void (*)(t_jgraphics *, double, double, double, double)>(fn)(g, v[0], v[1],
                                                                                      v[2], v[3]);
        break;
    case 5:
        reinterpret_cast<void (*)(t_jgraphics *, double, double, double, double, double)>(fn)(
            g, v[0], v[1], v[2], v[3], v[4]);
        break;
    case 6:
        reinterpret_cast<void (*)(t_jgraphics *, double, double, double, double, double, double)>(
            fn)(g, v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
    default:
        break;
    }
}

const char *text_of(long argc, atom *argv) { return argc > 0 ? atom_getsym(argv)->name : ""; }

void handle_show_text(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    jgraphics_show_text(x->jgraphics, text_of(argc, argv));
}
void handle_text_path(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    jgraphics_text_path(x->jgraphics, text_of(argc, argv));
}

// Compares class names before a caller casts the pointer. An object atom from a script can hold an
// object of another class, whose memory must not be read as a path, pattern or svg.
bool is_instance(void *o, const char *class_name)
{
    return o && object_classname_compare(o, S(class_name));
}

// An object that is not a pattern, or a pattern object holding none, leaves the current source as
// it was.
void handle_set_source(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    void *o = argc > 0 ? atom_getobj(argv) : nullptr;
    if (is_instance(o, "mgraphics_pattern") && ((t_mgraphics_pattern *)o)->pattern)
        jgraphics_set_source(x->jgraphics, ((t_mgraphics_pattern *)o)->pattern);
}

// Declared ahead because the handler below needs it; the definition follows the result helpers.
t_jsurface *image_surface_from_args(long *argc, atom **argv, object **temporary);

// Takes an image and an optional x and y for its origin.
void handle_set_source_surface(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    object *temporary = nullptr;
    t_jsurface *s = image_surface_from_args(&argc, &argv, &temporary);
    if (s) {
        double xy[2];
        static const double origin[2] = {0, 0};
        // argc and argv may have been moved past a leading keyword by now, so argv[0] is the image
        // itself and the offset starts at argv + 1.
        mgraphics_doubles_from_atoms(argc - 1, argv + 1, 2, xy, origin);
        jgraphics_set_source_surface(x->jgraphics, s, xy[0], xy[1]);
    }
    // Done outside the surface test, since a temporary can exist even when it yielded no surface.
    if (temporary)
        object_free(temporary);
}

// Symbols are compared by pointer, which works because S gives the one symbol for a name. An
// unknown name falls back to 0, the first entry of the list.
long index_of_name(symbol *s, const char *const *names, long count)
{
    for (long i = 0; i < count; ++i)
        if (s == S(names[i]))
            return i;
    return 0;
}

// Positions in these two lists are cast to and from the drawing API's cap and join enums, by the
// setters here and by m_get_line_cap and m_get_line_join. Reordering a list changes what both
// directions mean.
const char *const kCaps[] = {"butt", "round", "square"};
const char *const kJoins[] = {"miter", "round", "bevel"};

// argv is read without looking at argc: the row asks for one argument, and the dispatcher turns
// shorter messages away before it gets here. An unknown name gives "butt".
void handle_set_line_cap(t_mgraphics *x, symbol *, long, atom *argv)
{
    jgraphics_set_line_cap(x->jgraphics,
                           (t_jgraphics_line_cap)index_of_name(atom_getsym(argv), kCaps, 3));
}
void handle_set_line_join(t_mgraphics *x, symbol *, long, atom *argv)
{
    jgraphics_set_line_join(x->jgraphics,
                            (t_jgraphics_line_join)index_of_name(atom_getsym(argv), kJoins, 3));
}

// Two zeros switch dashing off by passing an empty pattern. If either value is non-zero, both go
// through as a two-element pattern: 4 and 0 is still passed as a dash.
void handle_set_dash(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    static const double none[2] = {0, 0};
    double dash[2];
    mgraphics_doubles_from_atoms(argc, argv, 2, dash, none);
    if (dash[0] == 0 && dash[1] == 0)
        jgraphics_set_dash(x->jgraphics, nullptr, 0, 0);
    else
        jgraphics_set_dash(x->jgraphics, dash, 2, 0);
}

// Reads six atoms into a matrix for transform and set_matrix. The first four are ratios and stay
// as given; the translation in slots 4 and 5 is a length pair and is scaled when relative
// coordinates are on. With a height of 100, a translation of 0.5 becomes 25 pixels.
t_jmatrix matrix_from_atoms(t_mgraphics *x, long argc, atom *argv)
{
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    double v[6];
    mgraphics_doubles_from_atoms(argc, argv, 6, v, identity);
    if (x->relative_coords)
        conv_scaled_pair(x, v + 4);
    t_jmatrix m;
    jgraphics_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    return m;
}

void handle_transform(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    t_jmatrix m = matrix_from_atoms(x, argc, argv);
    jgraphics_transform(x->jgraphics, &m);
}
void handle_set_matrix(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    t_jmatrix m = matrix_from_atoms(x, argc, argv);
    jgraphics_set_matrix(x->jgraphics, &m);
}

// The 48 drawing messages: name, operation, converter, handler, arguments
// needed, autofill.
const table_entry kTable[] = {
    {"new_path", op(jgraphics_new_path), nullptr, nullptr, 0, 0},
    {"close_path", op(jgraphics_close_path), nullptr, nullptr, 0, 0},
    {"path_roundcorners", op(jgraphics_path_roundcorners), conv_length, nullptr, 1, 0},
    {"arc", op(jgraphics_arc), conv_arc, nullptr, 5, 0},
    {"arc_negative", op(jgraphics_arc_negative), conv_arc, nullptr, 5, 0},
    {"ovalarc", op(jgraphics_ovalarc), conv_ovalarc, nullptr, 6, 0},
    {"curve_to", op(jgraphics_curve_to), conv_three_points, nullptr, 6, 0},
    {"rel_curve_to", op(jgraphics_rel_curve_to), conv_three_offsets, nullptr, 6, 0},
    {"line_to", op(jgraphics_line_to), conv_position, nullptr, 2, 0},
    {"rel_line_to", op(jgraphics_rel_line_to), conv_offset, nullptr, 2, 0},
    {"move_to", op(jgraphics_move_to), conv_position, nullptr, 2, 0},
    {"rel_move_to", op(jgraphics_rel_move_to), conv_offset, nullptr, 2, 0},
    {"rectangle", op(jgraphics_rectangle), conv_rectangle, nullptr, 4, 1},
    {"rectangle_rounded", op(jgraphics_rectangle_rounded), conv_rounded_rectangle, nullptr, 6, 1},
    {"ellipse", op(jgraphics_ellipse), conv_rectangle, nullptr, 4, 1},
    {"set_font_size", op(jgraphics_set_font_size), nullptr, nullptr, 1, 0},
    {"show_text", nullptr, nullptr, handle_show_text, 1, 0},
    {"text_path", nullptr, nullptr, handle_text_path, 1, 0},
    {"translate", op(jgraphics_translate), conv_scaled_pair, nullptr, 2, 0},
    {"scale", op(jgraphics_scale), nullptr, nullptr, 2, 0},
    {"rotate", op(jgraphics_rotate), nullptr, nullptr, 1, 0},
    {"transform", nullptr, nullptr, handle_transform, 6, 0},
    {"set_matrix", nullptr, nullptr, handle_set_matrix, 6, 0},
    {"identity_matrix", op(jgraphics_identity_matrix), nullptr, nullptr, 0, 0},
    {"save", op(jgraphics_save), nullptr, nullptr, 0, 0},
    {"restore", op(jgraphics_restore), nullptr, nullptr, 0, 0},
    {"push_group", op(jgraphics_push_group), nullptr, nullptr, 0, 0},
    {"pop_group_to_source", op(jgraphics_pop_group_to_source), nullptr, nullptr, 0, 0},
    {"set_source_rgba", op(jgraphics_set_source_rgba), nullptr, nullptr, 4, 0},
    {"set_source_rgb", op(jgraphics_set_source_rgb), nullptr, nullptr, 3, 0},
    {"set_source", nullptr, nullptr, handle_set_source, 1, 0},
    {"set_source_surface", nullptr, nullptr, handle_set_source_surface, 1, 0},
    {"scale_source_rgba", op(jgraphics_scale_source_rgba), nullptr, nullptr, 4, 0},
    {"translate_source_rgba", op(jgraphics_translate_source_rgba), nullptr, nullptr, 4, 0},
    {"set_line_cap", nullptr, nullptr, handle_set_line_cap, 1, 0},
    {"set_line_join", nullptr, nullptr, handle_set_line_join, 1, 0},
    {"set_line_width", op(jgraphics_set_line_width), conv_length, nullptr, 1, 0},
    {"set_dash", nullptr, nullptr, handle_set_dash, 2, 0},
    {"fill", op(jgraphics_fill), nullptr, nullptr, 0, 0},
    {"fill_preserve", op(jgraphics_fill_preserve), nullptr, nullptr, 0, 0},
    {"fill_with_alpha", op(jgraphics_fill_with_alpha), nullptr, nullptr, 1, 0},
    {"fill_preserve_with_alpha", op(jgraphics_fill_preserve_with_alpha), nullptr, nullptr, 1, 0},
    {"paint", op(jgraphics_paint), nullptr, nullptr, 0, 0},
    {"paint_with_alpha", op(jgraphics_paint_with_alpha), nullptr, nullptr, 1, 0},
    {"stroke", op(jgraphics_stroke), nullptr, nullptr, 0, 0},
    {"stroke_preserve", op(jgraphics_stroke_preserve), nullptr, nullptr, 0, 0},
    {"stroke_with_alpha", op(jgraphics_stroke_with_alpha), nullptr, nullptr, 1, 0},
    {"stroke_preserve_with_alpha", op(jgraphics_stroke_preserve_with_alpha), nullptr, nullptr, 1,
     0},
};

// Reports to the console when there is nothing to draw on, as for an object made for a box that
// has not been given a context. Queries that answer through rv mostly test the pointer themselves
// and return -1 without a message.
bool has_context(t_mgraphics *x)
{
    if (x->jgraphics)
        return true;
    error("mgraphics: no jgraphics context");
    return false;
}

// Shared entry point of all the kTable messages; the selector s tells it which row applies. It
// checks the name, the argument count and the context in that order, and only then converts and
// draws, so a refused message leaves the drawing state untouched.
void mgraphics_call_jgraphics_method(t_mgraphics *x, symbol *s, long argc, atom *argv)
{
    object *found = nullptr;
    if (!s || hashtab_lookup(g_table, s, &found) != 0 || !found) {
        error("mgraphics: %s is an unrecognized method", s ? s->name : "");
        return;
    }
    // The table holds row addresses, not real objects, so this cast undoes the one made when the
    // row was stored.
    const table_entry *e = (const table_entry *)found;
    if (e->nargs > argc) {
        error("mgraphics: not enough arguments for %s", s->name);
        return;
    }
    if (!has_context(x))
        return;
    if (e->handler) {
        e->handler(x, s, argc, argv);
    } else if (e->fn) {
        // Sized for the largest nargs in the table. No defaults are needed because argc is already
        // known to cover nargs; surplus atoms are ignored, so line_to with three numbers uses the
        // first two.
        double v[6];
        mgraphics_doubles_from_atoms(argc, argv, e->nargs, v, nullptr);
        if (e->convert && x->relative_coords)
            e->convert(x, v);
        call_op(e->fn, x->jgraphics, e->nargs, v);
    }
    // Needs both the row's flag and the object's attribute. rectangle, rectangle_rounded and
    // ellipse carry the flag, so with autofill on they are filled without a separate fill message.
    if (e->autofill && x->autofill)
        jgraphics_fill(x->jgraphics);
}

// Stores the row and binds its name to the shared dispatcher. Both steps are needed: without the
// binding the message never arrives, and without the row the dispatcher calls it unrecognized.
void mgraphics_add_jgraphics_method(kivclass *c, const table_entry *e)
{
    hashtab_store(g_table, S(e->name), (object *)e);
    class_addmethod(c, as_method(mgraphics_call_jgraphics_method), e->name, ATOM_GIMME, 0);
}

// ---- Results ----

void return_floats(atom *rv, long n, const double *v)
{
    atom a[6];
    for (long i = 0; i < n; ++i)
        atom_setfloat(a + i, v[i]);
    atom_setobj(rv, atomarray_new(n, a));
}

// Takes pixels and answers in the units the script uses, so a point read back can be passed to
// move_to or line_to as it is.
void return_point(t_mgraphics *x, atom *rv, double px, double py)
{
    double v[2] = {px, py};
    if (x->relative_coords) {
        v[0] = from_x(x, px);
        v[1] = from_y(x, py);
    }
    return_floats(rv, 2, v);
}

// Writes a plain number as the answer and returns 0. Failures therefore show up to the script as
// -1 in rv, not as an error code from the method. A null rv is allowed.
long no_result(atom *rv, long value)
{
    if (rv)
        atom_setlong(rv, value);
    return 0;
}

// ---- Taking an image from the arguments ----

t_jsurface *image_surface_from_args(long *argc, atom **argv, object **temporary)
{
    *temporary = nullptr;
    if (*argc < 1)
        return nullptr;
    void *o = nullptr;
    if (atom_gettype(*argv) == ATOM_SYM) {
        // The keyword is skipped by moving the caller's own argc and argv, so that the image ends
        // up in argv[0]. Keyword, name, 10, 20 goes from argc 4 to 3, with 10 at argv + 1, just as
        // if the keyword had been left out.
        if (atom_getsym(*argv) == _sym_rvl_matrix) {
            --*argc;
            ++*argv;
            if (*argc < 1)
                return nullptr;
        }
        o = object_findregistered(S("ravlen"), atom_getsym(*argv));
        if (!o) {
            o = object_new_typed(_sym_nobox, S("sketch_image"), 1, *argv);
            *temporary = (object *)o;
        }
    } else {
        o = atom_getobj(*argv);
    }
    // Objects without a get_image_surface method yield no surface, which lets any kind of object
    // be passed in.
    method get = o ? zgetfn((object *)o, S("get_image_surface")) : nullptr;
    return get ? (t_jsurface *)get(o) : nullptr;
}

// ---- Messages of their own ----

void m_init(t_mgraphics *x)
{
    x->autosketch = 0;
    x->autopaint = 1;
}

// Without a context rv is left unwritten, unlike the queries that answer -1.
long m_copy_path(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (x->jgraphics && rv)
        atom_setobj(rv, mgraphics_path_new_cant(jgraphics_copy_path(x->jgraphics)));
    return 0;
}

// Accepts the path objects that copy_path returns. Any other object, or one with an empty path, is
// ignored without a message.
void m_append_path(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    if (!has_context(x))
        return;
    void *o = argc > 0 ? atom_getobj(argv) : nullptr;
    if (is_instance(o, "mgraphics_path") && ((t_mgraphics_path *)o)->path)
        jgraphics_append_path(x->jgraphics, ((t_mgraphics_path *)o)->path);
}

long m_get_current_point(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->jgraphics || !rv)
        return no_result(rv, -1);
    double px = 0, py = 0;
    jgraphics_get_current_point(x->jgraphics, &px, &py);
    return_point(x, rv, px, py);
    return 0;
}

void m_select_font_face(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    if (argc < 1) {
        error("mgraphics: not enough arguments for %s", "select_font_face");
        return;
    }
    if (!has_context(x))
        return;
    // Style words may come second or third and in either order: a face followed by bold italic or
    // italic bold gives slant 1 and weight 1. Words that are neither leave the value at 0.
    long slant = 0, weight = 0;
    symbol *second = argc > 1 ? atom_getsym(argv + 1) : nullptr;
    if (second == _sym_italic)
        slant = 1;
    else if (second == _sym_bold)
        weight = 1;
    symbol *third = argc > 2 ? atom_getsym(argv + 2) : nullptr;
    if (third == _sym_italic)
        slant = 1;
    else if (third == _sym_bold)
        weight = 1;
    jgraphics_select_font_face(x->jgraphics, atom_getsym(argv)->name, slant, weight);
}

long m_font_extents(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->jgraphics || !rv)
        return no_result(rv, -1);
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(x->jgraphics, &e);
    double v[3] = {e.ascent, e.descent, e.height};
    return_floats(rv, 3, v);
    return 0;
}

// Answers with width and height as the drawing API reports them; relative_coords plays no part
// here.
long m_text_measure(t_mgraphics *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->jgraphics || argc < 1 || !rv)
        return no_result(rv, -1);
    double v[2] = {0, 0};
    jgraphics_text_measure(x->jgraphics, atom_getsym(argv)->name, v, v + 1);
    return_floats(rv, 2, v);
    return 0;
}

long m_getfontlist(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    long count = 0;
    symbol **list = nullptr;
    long code = jfont_getfontlist(&count, &list);
    // The font call's own error code is returned directly, and rv is not written.
    if (code != 0) {
        sysmem_freeptr(list);
        return code;
    }
    if (count <= 0 || !list) {
        sysmem_freeptr(list);
        object_error((object *)x, "no fonts available");
        return no_result(rv, -1);
    }
    // At most 512 names are returned; with 600 fonts the last 88 are left out.
    long n = count < 512 ? count : 512;
    atom *names = (atom *)sysmem_newptr((t_ptr_size)(n * (long)sizeof(atom)));
    if (names && rv) {
        for (long i = 0; i < n; ++i)
            atom_setsym(names + i, list[i]);
        atom_setobj(rv, atomarray_new(n, names));
    }
    sysmem_freeptr(names);
    sysmem_freeptr(list);
    return 0;
}

// Wraps a new pattern for the script. With no rv there is nobody to hand it to, so it is destroyed
// here instead of leaking.
long return_pattern(atom *rv, t_jpattern *p)
{
    if (rv)
        atom_setobj(rv, mgraphics_pattern_new_cant(p));
    else
        jgraphics_pattern_destroy(p);
    return 0;
}

long m_pattern_create_rgba(t_mgraphics *, symbol *, long argc, atom *argv, atom *rv)
{
    // The last value is alpha, so a colour given without one is opaque. Like the other
    // pattern_create messages, this needs no context.
    static const double defaults[4] = {0, 0, 0, 1};
    if (argc < 1)
        return no_result(rv, -1);
    double v[4];
    mgraphics_doubles_from_atoms(argc, argv, 4, v, defaults);
    return return_pattern(rv, jgraphics_pattern_create_rgba(v[0], v[1], v[2], v[3]));
}

long m_pattern_create_linear(t_mgraphics *, symbol *, long argc, atom *argv, atom *rv)
{
    static const double zeros[4] = {0, 0, 0, 0};
    if (argc < 1)
        return no_result(rv, -1);
    double v[4];
    mgraphics_doubles_from_atoms(argc, argv, 4, v, zeros);
    return return_pattern(rv, jgraphics_pattern_create_linear(v[0], v[1], v[2], v[3]));
}

long m_pattern_create_radial(t_mgraphics *, symbol *, long argc, atom *argv, atom *rv)
{
    static const double zeros[6] = {0, 0, 0, 0, 0, 0};
    if (argc < 1)
        return no_result(rv, -1);
    double v[6];
    mgraphics_doubles_from_atoms(argc, argv, 6, v, zeros);
    return return_pattern(rv, jgraphics_pattern_create_radial(v[0], v[1], v[2], v[3], v[4], v[5]));
}

long m_pattern_create_for_surface(t_mgraphics *, symbol *, long argc, atom *argv, atom *rv)
{
    if (argc < 1)
        return no_result(rv, -1);
    object *temporary = nullptr;
    t_jsurface *s = image_surface_from_args(&argc, &argv, &temporary);
    // The pattern has to be made before the temporary image is freed, since the surface was
    // obtained from that image.
    long result =
        s ? return_pattern(rv, jgraphics_pattern_create_for_surface(s)) : no_result(rv, -1);
    if (temporary)
        object_free(temporary);
    return result;
}

long m_get_matrix(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!has_context(x))
        return no_result(rv, -1);
    t_jmatrix m;
    jgraphics_get_matrix(x->jgraphics, &m);
    // The same order that set_matrix and transform take, so the answer can be sent straight back
    // to them.
    double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    // Undoes the scaling in matrix_from_atoms: with a height of 100, 25 pixels gives 2 * 25 / 100
    // = 0.5. The height test avoids dividing by zero, in which case the translation stays in
    // pixels.
    if (x->relative_coords && x->size[1]) {
        v[4] = 2 * m.x0 / (double)x->size[1];
        v[5] = 2 * m.y0 / (double)x->size[1];
    }
    if (rv)
        return_floats(rv, 6, v);
    return 0;
}

// Common body of user_to_device and device_to_user. Relative input becomes pixels, fn changes the
// pair in place through the two pointers, and return_point turns the result back into relative
// units.
long convert_point(t_mgraphics *x, long argc, atom *argv, atom *rv,
                   void (*fn)(t_jgraphics *, double *, double *))
{
    if (!x->jgraphics || argc < 2 || !rv)
        return no_result(rv, -1);
    double v[2];
    mgraphics_doubles_from_atoms(argc, argv, 2, v, nullptr);
    if (x->relative_coords)
        conv_position(x, v);
    fn(x->jgraphics, v, v + 1);
    return_point(x, rv, v[0], v[1]);
    return 0;
}

long m_user_to_device(t_mgraphics *x, symbol *, long argc, atom *argv, atom *rv)
{
    return convert_point(x, argc, argv, rv, jgraphics_user_to_device);
}

long m_device_to_user(t_mgraphics *x, symbol *, long argc, atom *argv, atom *rv)
{
    return convert_point(x, argc, argv, rv, jgraphics_device_to_user);
}

// Returns the surface pointer as the C result instead of through rv. It is registered as
// ATOM_CANT, for calls from C code and not from scripts.
void *m_get_surface_private(t_mgraphics *x)
{
    return x->jgraphics ? jgraphics_get_target(x->jgraphics) : nullptr;
}

// The group is popped whether or not the caller takes the answer; return_pattern destroys the
// pattern when rv is null.
long m_pop_group(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->jgraphics)
        return no_result(rv, -1);
    return return_pattern(rv, jgraphics_pop_group(x->jgraphics));
}

long m_get_line_cap(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!rv)
        return -1;
    // With no context the answer is the first name, "butt". A value outside the three names is
    // treated the same way, which keeps the index inside the list.
    long cap = x->jgraphics ? (long)jgraphics_get_line_cap(x->jgraphics) : 0;
    atom_setsym(rv, S(kCaps[cap >= 0 && cap < 3 ? cap : 0]));
    return 0;
}

long m_get_line_join(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!rv)
        return -1;
    long join = x->jgraphics ? (long)jgraphics_get_line_join(x->jgraphics) : 0;
    atom_setsym(rv, S(kJoins[join >= 0 && join < 3 ? join : 0]));
    return 0;
}

long m_get_line_width(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->jgraphics)
        return no_result(rv, -1);
    if (rv)
        atom_setfloat(rv, jgraphics_get_line_width(x->jgraphics));
    return 0;
}

// Arguments are the image, then optionally four numbers for the source rectangle and four more for
// the destination. With no numbers the whole image is the source.
void m_image_surface_draw(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    if (!has_context(x))
        return;
    object *temporary = nullptr;
    t_jsurface *s = image_surface_from_args(&argc, &argv, &temporary);
    t_rect src{0, 0, 0, 0};
    if (s)
        src = {0, 0, (double)jgraphics_image_surface_get_width(s),
               (double)jgraphics_image_surface_get_height(s)};
    double v[8];
    // The image itself counts, so 5 means a source rectangle is complete and 9 means a destination
    // is too. Image, 0 0 32 32, 10 20 64 64 has argc 9 and stretches a 32 pixel square to 64 at
    // (10, 20). An incomplete group of four is ignored.
    if (argc >= 5) {
        mgraphics_doubles_from_atoms(4, argv + 1, 4, v, nullptr);
        src = {v[0], v[1], v[2], v[3]};
    }
    t_rect dst = src;
    if (argc >= 9) {
        mgraphics_doubles_from_atoms(4, argv + 5, 4, v, nullptr);
        dst = {v[0], v[1], v[2], v[3]};
    }
    // The destination alone is converted; the source rectangle is measured in the image's own
    // pixels.
    if (x->relative_coords) {
        dst.x = to_x(x, dst.x);
        dst.y = to_y(x, dst.y);
        dst.width *= half_height(x);
        dst.height *= half_height(x);
    }
    if (s)
        jgraphics_image_surface_draw(x->jgraphics, s, src, dst);
    if (temporary)
        object_free(temporary);
}

void m_image_surface_draw_fast(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    if (!has_context(x))
        return;
    object *temporary = nullptr;
    if (t_jsurface *s = image_surface_from_args(&argc, &argv, &temporary))
        jgraphics_image_surface_draw_fast(x->jgraphics, s);
    if (temporary)
        object_free(temporary);
}

// argv[0] stands for the svg, so a placement rectangle needs argc of at least 5; with fewer the
// svg is rendered without one. A sixth atom gives the opacity, which is 1 when left out.
void draw_svg(t_mgraphics *x, t_jsvg *svg, long argc, atom *argv)
{
    if (argc <= 4) {
        jsvg_render(svg, x->jgraphics);
        return;
    }
    static const double opaque[5] = {0, 0, 0, 0, 1};
    double v[5];
    mgraphics_doubles_from_atoms(argc - 1, argv + 1, 5, v, opaque);
    t_rect r{v[0], v[1], v[2], v[3]};
    jgraphics_draw_jsvg(x->jgraphics, svg, &r, v[4]);
}

// Draws either an existing mgraphics_svg object or, for other arguments, one made from them for
// this single call and freed afterwards.
void m_svg_render(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !has_context(x))
        return;
    void *o = atom_getobj(argv);
    if (is_instance(o, "mgraphics_svg")) {
        auto *svg = (t_mgraphics_svg *)o;
        if (!svg->svg)
            return;
        // With a remap set, drawing uses a fresh copy made for this call and destroyed right
        // after. If no copy comes back, nothing is drawn, not even the unmapped svg.
        if (svg->remap) {
            t_jsvg *copy = nullptr;
            jsvg_remap_perform(svg->remap, &copy);
            if (copy) {
                draw_svg(x, copy, argc, argv);
                jsvg_destroy(copy);
            }
        } else {
            draw_svg(x, svg->svg, argc, argv);
        }
        return;
    }
    auto *temporary =
        (t_mgraphics_svg *)object_new_typed(_sym_nobox, S("mgraphics_svg"), argc, argv);
    if (!temporary)
        return;
    if (temporary->svg)
        draw_svg(x, temporary->svg, argc, argv);
    object_free(temporary);
}

long m_in_fill(t_mgraphics *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (argc < 2) {
        error("mgraphics: in_fill needs x and y args");
        return no_result(rv, -1);
    }
    if (!x->jgraphics)
        return no_result(rv, -1);
    double v[2];
    mgraphics_doubles_from_atoms(argc, argv, 2, v, nullptr);
    if (x->relative_coords)
        conv_position(x, v);
    // Here no_result carries the real answer: the hit test goes into rv as a number. A -1 means
    // the test could not be made.
    return no_result(rv, jgraphics_in_fill(x->jgraphics, v[0], v[1]));
}

long m_fill_extents(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->jgraphics || !rv)
        return no_result(rv, -1);
    double v[4] = {0, 0, 0, 0};
    jgraphics_fill_extents(x->jgraphics, v, v + 1, v + 2, v + 3);
    // The four values are two corners, not a corner and a size, so each pair is converted as a
    // position. Because y is turned, the top edge gets the larger number: with a height of 100,
    // pixel rows 0 and 100 become 1 and -1.
    if (x->relative_coords) {
        v[0] = from_x(x, v[0]);
        v[1] = from_y(x, v[1]);
        v[2] = from_x(x, v[2]);
        v[3] = from_y(x, v[3]);
    }
    return_floats(rv, 4, v);
    return 0;
}

// Repainting belongs to the box layer; a standalone object has nothing to
// repaint, and an owned one asks its box by message.
void m_redraw(t_mgraphics *x)
{
    if (x->box)
        if (method redraw = zgetfn(x->box, _sym_redraw))
            redraw(x->box);
}

void m_parentpaint(t_mgraphics *x)
{
    if (!x->box || !x->jgraphics || !x->view)
        return;
    method paint = zgetfn(x->box, _sym_paint);
    if (!paint)
        return;
    // The box's paint method may change colour, matrix or line settings on the same context. Save
    // and restore keep those changes from reaching the drawing that follows.
    jgraphics_save(x->jgraphics);
    paint(x->box, x->view);
    jgraphics_restore(x->jgraphics);
}

// A fill attribute read as its solid colour.
void m_attr_setfill(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    if (!x->box || !has_context(x) || argc < 1)
        return;
    symbol *name = atom_getsym(argv);
    if (!name || !*name->name)
        return;
    // Not initialised, so it may be used only when the attribute call returns 0. Otherwise the
    // current source colour stays.
    t_jrgba c;
    if (object_attr_getjrgba(x->box, name, &c) == 0)
        jgraphics_set_source_jrgba(x->jgraphics, &c);
}

void m_clear_surface(t_mgraphics *x)
{
    if (x->surface)
        jgraphics_image_surface_clear(x->surface, 0, 0, (int)x->size[0], (int)x->size[1]);
}

// ---- Creation ----

int64_t side_from(const atom *a)
{
    double v = atom_getfloat(a);
    // Written as a negated test so that NaN, which fails every comparison, ends up here too.
    // Converting NaN to an integer would be undefined.
    if (!(v >= 1))
        return 1;
    return v > (double)kMaxSide ? kMaxSide : (int64_t)v;
}

// Makes one of two kinds. Given an object, it belongs to that box and gets neither surface nor
// context here. Otherwise it stands alone and draws into an image surface of its own.
void *mgraphics_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_mgraphics *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->autosketch = 1;
    if (argc > 0 && atom_gettype(argv) == ATOM_OBJ) {
        x->box = atom_getobj(argv) ? (object *)atom_getobj(argv) : nullptr;
        return x;
    }
    x->size[0] = x->size[1] = 64;
    if (argc > 0 && (atom_gettype(argv) == ATOM_LONG || atom_gettype(argv) == ATOM_FLOAT)) {
        x->size[0] = side_from(argv);
        // A single number gives a square: 200 makes 200 by 200. Arguments that start with neither
        // an object nor a number keep the 64 by 64 default.
        x->size[1] = argc > 1 ? side_from(argv + 1) : x->size[0];
    }
    x->surface =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)x->size[0], (int)x->size[1]);
    // If the surface cannot be made the object is still returned, without a context, and its
    // drawing messages then stop at has_context.
    x->jgraphics = x->surface ? jgraphics_create(x->surface) : nullptr;
    return x;
}

void mgraphics_free(t_mgraphics *x)
{
    // An object with a box did not create its context or surface, so it must not destroy them.
    if (x->box)
        return;
    // The context goes first because it draws into the surface.
    jgraphics_destroy(x->jgraphics);
    jgraphics_surface_destroy(x->surface);
    x->jgraphics = nullptr;
    x->surface = nullptr;
}

}  // namespace

KIV_EXPORT void mgraphics_initclass(void)
{
    // A second call would otherwise build the class and table again and register them twice.
    if (g_class)
        return;
    kivclass *c = class_new("mgraphics", as_method(mgraphics_new), as_method(mgraphics_free),
                            sizeof(t_mgraphics), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_mgraphics, obex));
    g_class = c;
    g_table = hashtab_new(29);
    // The stored values are pointers to constant table rows, so the table is flagged as holding
    // data and not objects.
    hashtab_flags(g_table, CONTAINER_FLAG_DATA);
    for (const table_entry &e : kTable)
        mgraphics_add_jgraphics_method(c, &e);

    // The type tag must match the function's parameters, since as_method hides them from the
    // compiler: GIMMEBACK methods take a trailing rv, GIMME ones stop at argv, and NONE ones get
    // the object alone.
    const class_methodentry direct_messages[] = {
        {"init", as_method(m_init), ATOM_NONE},
        {"copy_path", as_method(m_copy_path), ATOM_GIMMEBACK},
        {"append_path", as_method(m_append_path), ATOM_GIMME},
        {"get_current_point", as_method(m_get_current_point), ATOM_GIMMEBACK},
        {"select_font_face", as_method(m_select_font_face), ATOM_GIMME},
        {"font_extents", as_method(m_font_extents), ATOM_GIMMEBACK},
        {"text_measure", as_method(m_text_measure), ATOM_GIMMEBACK},
        {"getfontlist", as_method(m_getfontlist), ATOM_GIMMEBACK},
        {"pattern_create_rgba", as_method(m_pattern_create_rgba), ATOM_GIMMEBACK},
        {"pattern_create_linear", as_method(m_pattern_create_linear), ATOM_GIMMEBACK},
        {"pattern_create_radial", as_method(m_pattern_create_radial), ATOM_GIMMEBACK},
        {"pattern_create_for_surface", as_method(m_pattern_create_for_surface), ATOM_GIMMEBACK},
        {"get_matrix", as_method(m_get_matrix), ATOM_GIMMEBACK},
        {"user_to_device", as_method(m_user_to_device), ATOM_GIMMEBACK},
        {"device_to_user", as_method(m_device_to_user), ATOM_GIMMEBACK},
        {"get_surface_private", as_method(m_get_surface_private), ATOM_CANT},
        {"pop_group", as_method(m_pop_group), ATOM_GIMMEBACK},
        {"get_line_cap", as_method(m_get_line_cap), ATOM_GIMMEBACK},
        {"get_line_join", as_method(m_get_line_join), ATOM_GIMMEBACK},
        {"get_line_width", as_method(m_get_line_width), ATOM_GIMMEBACK},
        {"image_surface_draw", as_method(m_image_surface_draw), ATOM_GIMME},
        {"image_surface_draw_fast", as_method(m_image_surface_draw_fast), ATOM_GIMME},
        {"svg_render", as_method(m_svg_render), ATOM_GIMME},
        {"in_fill", as_method(m_in_fill), ATOM_GIMMEBACK},
        {"fill_extents", as_method(m_fill_extents), ATOM_GIMMEBACK},
        {"redraw", as_method(m_redraw), ATOM_NONE},
        {"parentpaint", as_method(m_parentpaint), ATOM_NONE},
        {"attr_setfill", as_method(m_attr_setfill), ATOM_GIMME},
        {"clear_surface", as_method(m_clear_surface), ATOM_NONE},
    };
    class_addmethods(c, direct_messages);

    // Plain long fields exposed as attributes by their offset in the struct, with no getter or
    // setter of their own. Changing one has no immediate effect; the code that reads the field
    // sees it the next time.
    const struct {
        const char *name;
        size_t offset;
    } longs[] = {{"autosketch", offsetof(t_mgraphics, autosketch)},
                 {"autopaint", offsetof(t_mgraphics, autopaint)},
                 {"autofill", offsetof(t_mgraphics, autofill)},
                 {"relative_coords", offsetof(t_mgraphics, relative_coords)}};
    for (const auto &l : longs)
        mgraphics_class_addattr(
            c, attr_offset_new(l.name, _sym_long, 0, nullptr, nullptr, (long)l.offset));
    mgraphics_class_addattr(c, attr_offset_array_new("size", _sym_long, 2, 0, nullptr, nullptr, 0,
                                                     offsetof(t_mgraphics, size)));
    // These two hold raw pointers. Hiding them from users keeps a script from reading or replacing
    // them, while code can still reach them by attribute name.
    const long hidden = ATTR_FLAG_NOUSERGET | ATTR_FLAG_NOUSERSET;
    mgraphics_class_addattr(c, attr_offset_new("jgraphics", _sym_object, hidden, nullptr, nullptr,
                                               offsetof(t_mgraphics, jgraphics)));
    mgraphics_class_addattr(c, attr_offset_new("view", _sym_object, hidden, nullptr, nullptr,
                                               offsetof(t_mgraphics, view)));
    // Registered once all messages and attributes are in place, so the class cannot be looked up
    // half built.
    class_register(_sym_nobox, c);
    mgraphics_values_initclass();
}
