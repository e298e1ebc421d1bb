// The "jgraphics_tester" box: a developer's check of the drawing API. It
// paints one of its snippets (jgraphicstester_snippets.cpp), or a loaded
// image or SVG, over an optional pattern filling the box, under a matrix the
// messages build; each setting redraws the box. Main thread; "read" runs
// from the low-priority queue.

#include "internals/ui/jgraphicstester.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "internals/ui/jgraphicstester_snippets.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/filedialog.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/attribute_access.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Bounds the stops array inside each box; tester_addcolorstop refuses the 65th stop, so the index
// never runs past the end.
constexpr int kMaxStops = 64;
constexpr double kPi = 3.14159265358979323846;

// One stop as "addcolorstop" gives it: a place along the gradient, then its colour. The numbers
// are stored as they arrive, without a range check.
struct ColourStop {
    double offset, red, green, blue, alpha;
};

// The state of one box. box comes first, so a pointer to the struct is also a pointer to its
// t_jbox. The box owns pattern, image, svg and scroller, and tester_free releases them; snippet is
// a plain function pointer and needs no release.
struct t_jgraphicstester {
    t_jbox box;
    long cursor;
    t_tester_snippet snippet;
    double param[4];
    t_jmatrix matrix;
    // Null means no fill behind the snippet. A gradient here is derived from gradient, radial and
    // stops, and can be rebuilt from them at any time; a solid colour is kept nowhere else.
    t_jpattern *pattern;
    t_jmatrix patternMatrix;
    t_jsurface *image;
    t_jsvg *svg;
    // A linear gradient uses the first four numbers, a radial one all six, in the order the create
    // calls take them.
    double gradient[6];
    char radial;
    // The stops belong to the box and not to the pattern, so they outlast a "setpattern" and are
    // put into the next gradient too.
    ColourStop stops[kMaxStops];
    long stopCount;
    long autoscale;
    symbol *text;
    // Made and replaced by the scrolling snippet, which gets the address of this field and of
    // scrollRow through TesterData. Both must live in the box because the picture grows from one
    // paint to the next.
    t_jsurface *scroller;
    long scrollRow;
};

kivclass *g_tester_class = nullptr;

void redraw(t_jgraphicstester *x) { jbox_redraw(&x->box); }

// Reads argument i as a number, or gives the default when the message is too short, so list
// handlers need no length checks of their own.
double arg(long argc, atom *argv, long i, double missing)
{
    return i < argc ? atom_getfloat(argv + i) : missing;
}

void *tester_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_jgraphicstester *)object_alloc(g_tester_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 329, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->cursor = -1;
    // Both matrices must start as identity: the messages multiply onto what is there, and
    // tester_paint uses them even if none was ever sent.
    jgraphics_matrix_init_identity(&x->matrix);
    jgraphics_matrix_init_identity(&x->patternMatrix);
    x->text = gensym("testing the textlayout stuff");
    // The default size goes only to a box whose dictionary carries no rectangle, so a saved box
    // keeps its own. It comes before the attributes are read from the dictionary.
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 128, 128);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// Clearing the pointer makes a second call harmless, which tester_setpattern relies on: it
// destroys the pattern, then rebuild_gradient does so again.
void destroy_pattern(t_jgraphicstester *x)
{
    if (x->pattern)
        jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
}

void tester_free(t_jgraphicstester *x)
{
    jbox_free(&x->box);
    destroy_pattern(x);
    if (x->image)
        jgraphics_surface_destroy(x->image);
    if (x->svg)
        jsvg_destroy(x->svg);
    if (x->scroller)
        jgraphics_surface_destroy(x->scroller);
}

// Makes the pattern afresh from the stored geometry and stops, dropping the old one, solid or
// gradient. With fewer than two stops the box is left without a pattern. After "setpattern linear
// 0 0 100 0" and no stops there is none yet; the first "addcolorstop" changes nothing, and the
// second builds the gradient with both.
void rebuild_gradient(t_jgraphicstester *x)
{
    destroy_pattern(x);
    if (x->stopCount < 2)
        return;
    const double *v = x->gradient;
    x->pattern = x->radial ? jgraphics_pattern_create_radial(v[0], v[1], v[2], v[3], v[4], v[5])
                           : jgraphics_pattern_create_linear(v[0], v[1], v[2], v[3]);
    for (long i = 0; x->pattern && i < x->stopCount; ++i) {
        const ColourStop &s = x->stops[i];
        jgraphics_pattern_add_color_stop_rgba(x->pattern, s.offset, s.red, s.green, s.blue,
                                              s.alpha);
    }
    redraw(x);
}

// Tells a gradient from a solid colour, so that clearing the stops leaves a solid fill alone.
bool is_gradient(t_jgraphicstester *x)
{
    if (!x->pattern)
        return false;
    const t_jgraphics_pattern_type t = jgraphics_pattern_get_type(x->pattern);
    return t == JGRAPHICS_PATTERN_TYPE_LINEAR || t == JGRAPHICS_PATTERN_TYPE_RADIAL;
}

void tester_int(t_jgraphicstester *x, long n)
{
    // A number outside the table keeps the present snippet; 7, for example, picks gradients.
    if (n >= 0 && n < kTesterSnippets)
        x->snippet = tester_snippet((int)n);
    redraw(x);
}

void tester_paintmeth(t_jgraphicstester *x, symbol *s)
{
    // "rectangle" picks table entry 0. Any other symbol sets no snippet, which leaves just the
    // pattern on show.
    x->snippet = s == _sym_rectangle ? tester_snippet(0) : nullptr;
    redraw(x);
}

void set_param(t_jgraphicstester *x, int i, double v)
{
    x->param[i] = v;
    redraw(x);
}
void tester_param1(t_jgraphicstester *x, double v) { set_param(x, 0, v); }
void tester_param2(t_jgraphicstester *x, double v) { set_param(x, 1, v); }
void tester_param3(t_jgraphicstester *x, double v) { set_param(x, 2, v); }
void tester_param4(t_jgraphicstester *x, double v) { set_param(x, 3, v); }

void tester_settext(t_jgraphicstester *x, symbol *s)
{
    x->text = s;
    redraw(x);
}

void tester_autoscale(t_jgraphicstester *x, long v)
{
    x->autoscale = v;
    redraw(x);
}

void tester_size(t_jgraphicstester *x, long w, long h)
{
    jbox_set_size(&x->box.b_ob, (double)w, (double)h);
}

void tester_identity(t_jgraphicstester *x) { jgraphics_matrix_init_identity(&x->matrix); }
void tester_translate(t_jgraphicstester *x, double tx, double ty)
{
    jgraphics_matrix_translate(&x->matrix, tx, ty);
}
void tester_scale(t_jgraphicstester *x, double sx, double sy)
{
    jgraphics_matrix_scale(&x->matrix, sx, sy);
}
void tester_rotate(t_jgraphicstester *x, symbol *, long argc, atom *argv)
{
    const double cx = arg(argc, argv, 1, 0), cy = arg(argc, argv, 2, 0);
    jgraphics_matrix_translate(&x->matrix, -cx, -cy);
    // The message gives degrees, the matrix call takes radians: 90 becomes about 1.571. The centre
    // is optional and defaults to 0, 0.
    jgraphics_matrix_rotate(&x->matrix, arg(argc, argv, 0, 0) * kPi / 180.0);
    jgraphics_matrix_translate(&x->matrix, cx, cy);
}

void tester_patternidentity(t_jgraphicstester *x)
{
    // The pattern matrix is kept apart from the pattern and handed over at each paint, so it
    // carries over when the pattern is replaced.
    jgraphics_matrix_init_identity(&x->patternMatrix);
}
void tester_patterntranslate(t_jgraphicstester *x, double tx, double ty)
{
    jgraphics_matrix_translate(&x->patternMatrix, tx, ty);
}
void tester_patternrotate(t_jgraphicstester *x, double degrees)
{
    jgraphics_matrix_rotate(&x->patternMatrix, degrees * kPi / 180.0);
}
void tester_patternscale(t_jgraphicstester *x, double sx, double sy)
{
    jgraphics_matrix_scale(&x->patternMatrix, sx, sy);
}

// Takes "linear" with four numbers, "radial" with six, or a bare colour. The old pattern goes
// first in every case, so an empty message or an unknown word clears the fill.
void tester_setpattern(t_jgraphicstester *x, symbol *, long argc, atom *argv)
{
    destroy_pattern(x);
    // kind stays null when the first argument is a number, which is how the colour form is told
    // from an unknown word. Symbols are compared by pointer.
    symbol *kind = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    if (kind == _sym_linear) {
        x->radial = 0;
        for (int i = 0; i < 4; ++i)
            x->gradient[i] = arg(argc, argv, i + 1, 0);
        rebuild_gradient(x);
    } else if (kind == _sym_radial) {
        x->radial = 1;
        // With no numbers both circles sit at 0, 0 with radius 1, the third and sixth values being
        // the radii.
        const double missing[6] = {0, 0, 1, 0, 0, 1};
        for (int i = 0; i < 6; ++i)
            x->gradient[i] = arg(argc, argv, i + 1, missing[i]);
        rebuild_gradient(x);
    } else if (argc > 0 && !kind) {
        // Alpha defaults to 1, so "setpattern 1 0 0" gives opaque red.
        x->pattern = jgraphics_pattern_create_rgba(arg(argc, argv, 0, 0), arg(argc, argv, 1, 0),
                                                   arg(argc, argv, 2, 0), arg(argc, argv, 3, 1));
    }
    redraw(x);
}

void tester_addcolorstop(t_jgraphicstester *x, symbol *, long argc, atom *argv)
{
    if (x->stopCount >= kMaxStops) {
        object_error(&x->box.b_ob, "addcolorstop: at most %d stops", kMaxStops);
        return;
    }
    // Alpha is again 1 if left out: "addcolorstop 0.5 0 0 1" is opaque blue at the middle.
    x->stops[x->stopCount++] = {arg(argc, argv, 0, 0), arg(argc, argv, 1, 0), arg(argc, argv, 2, 0),
                                arg(argc, argv, 3, 0), arg(argc, argv, 4, 1)};
    rebuild_gradient(x);
}

void tester_clearcolorstops(t_jgraphicstester *x)
{
    // The kind of pattern is asked for before the count changes. With the count at 0,
    // rebuild_gradient then only destroys the gradient.
    const bool gradient = is_gradient(x);
    x->stopCount = 0;
    if (gradient)
        rebuild_gradient(x);
}

bool ends_with_svg(const char *name)
{
    const size_t n = std::strlen(name);
    // At least one character must stand before the extension: ".svg" alone fails, "a.SVG" passes.
    if (n < 5)
        return false;
    const char *tail = name + n - 4;
    // The casts matter because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    return tail[0] == '.' && std::tolower((unsigned char)tail[1]) == 's' &&
           std::tolower((unsigned char)tail[2]) == 'v' &&
           std::tolower((unsigned char)tail[3]) == 'g';
}

// Finds a file by the name given, or asks with a dialog when there is none, then loads it as SVG
// or as an image and makes the matching snippet current.
void tester_doread(t_jgraphicstester *x, symbol *, long argc, atom *argv)
{
    char name[4096] = "";
    short path = 0;
    t_fourcc type = 0;
    long failed = 1;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        // The buffer starts all zero and the copy stops one byte short, so a name that is too long
        // is cut but still terminated.
        std::strncpy(name, atom_getsym(argv)->name, sizeof(name) - 1);
        failed = locatefile_extended(name, &path, &type, nullptr, 0);
    } else {
        failed = open_dialog(name, &path, &type, nullptr, 0);
    }
    if (failed) {
        // Without an argument a failure came from the dialog, and nothing is reported.
        if (argc > 0)
            object_error(&x->box.b_ob, "read: can't find %s", name);
    } else if (ends_with_svg(name)) {
        // The new file is loaded before the old one is released, so a file that won't load leaves
        // the present picture and snippet in place. The image branch works the same way.
        if (t_jsvg *svg = jsvg_create_from_file(name, path)) {
            if (x->svg)
                jsvg_destroy(x->svg);
            x->svg = svg;
            x->snippet = tester_snippet_svg;
        }
    } else if (t_jsurface *image = jgraphics_image_surface_create_from_file(name, path)) {
        if (x->image)
            jgraphics_surface_destroy(x->image);
        x->image = image;
        x->snippet = tester_snippet_image;
    }
    redraw(x);
}

void tester_read(t_jgraphicstester *x, symbol *s, long argc, atom *argv)
{
    // At most one atom is passed on, the file name; the rest of a longer list is dropped.
    defer_low(x, as_method(tester_doread), s, (short)(argc > 0 ? 1 : 0), argv);
}

void tester_setmouse(t_jgraphicstester *x, long cursor) { x->cursor = cursor; }

// Draws in two layers under one matrix: the pattern fills first, the snippet goes on top.
// Everything set on the context is undone by the restore at the end.
void tester_paint(t_jgraphicstester *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    jgraphics_save(g);
    t_jmatrix m = x->matrix;
    // With autoscale the box size goes into the matrix and the snippet is told it has a 1 by 1
    // area. In a 200 by 100 box with an identity matrix, its point 1, 1 lands on 200, 100. Without
    // it, the snippet gets 200 and 100 and scales for itself if it wants to.
    if (x->autoscale) {
        t_jmatrix s;
        jgraphics_matrix_init_scale(&s, r.width, r.height);
        jgraphics_matrix_multiply(&m, &s, &x->matrix);
    }
    jgraphics_set_matrix(g, &m);
    if (x->pattern) {
        jgraphics_pattern_set_matrix(x->pattern, &x->patternMatrix);
        jgraphics_set_source(g, x->pattern);
        jgraphics_paint(g);
    }
    if (x->snippet) {
        // Back to opaque black, or a snippet that sets no colour would draw with the pattern.
        jgraphics_set_source_rgba(g, 0, 0, 0, 1);
        // The image, SVG and text are lent as they are; the scroller goes by address, so the
        // snippet can put a new surface into the box.
        const TesterData data{x->image, x->svg, x->text, &x->scroller, &x->scrollRow};
        tester_set_current(&data);
        if (x->autoscale)
            x->snippet(g, 1, 1);
        else
            x->snippet(g, r.width, r.height);
        // data lives on this stack frame, so the snippets' pointer to it must be cleared before
        // the frame ends.
        tester_set_current(nullptr);
    }
    jgraphics_restore(g);
}

}  // namespace

KIV_EXPORT void jgraphicstester_initclass(void)
{
    if (g_tester_class)
        return;
    kivclass *c = class_new("jgraphics_tester", as_method(tester_new), as_method(tester_free),
                            sizeof(t_jgraphicstester), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Goes with tester_new, which expects a dictionary among its arguments and makes no box
    // without one.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // The type in each row must fit the parameters of its function, since as_method hides them
    // from the compiler.
    const class_methodentry messages[] = {
        {"int", as_method(tester_int), ATOM_LONG},
        {"paintmeth", as_method(tester_paintmeth), ATOM_SYM},
        {"param1", as_method(tester_param1), ATOM_FLOAT},
        {"param2", as_method(tester_param2), ATOM_FLOAT},
        {"param3", as_method(tester_param3), ATOM_FLOAT},
        {"param4", as_method(tester_param4), ATOM_FLOAT},
        {"settext", as_method(tester_settext), ATOM_SYM},
        {"autoscale", as_method(tester_autoscale), ATOM_LONG},
        {"identity", as_method(tester_identity), ATOM_NONE},
        {"rotate", as_method(tester_rotate), ATOM_GIMME},
        {"patternidentity", as_method(tester_patternidentity), ATOM_NONE},
        {"patternrotate", as_method(tester_patternrotate), ATOM_FLOAT},
        {"setpattern", as_method(tester_setpattern), ATOM_GIMME},
        {"addcolorstop", as_method(tester_addcolorstop), ATOM_GIMME},
        {"clearcolorstops", as_method(tester_clearcolorstops), ATOM_NONE},
        {"read", as_method(tester_read), ATOM_GIMME},
        {"setmouse", as_method(tester_setmouse), ATOM_LONG},
        {"paint", as_method(tester_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // Two numbers each; a missing one is 0.
    class_addmethod(c, as_method(tester_size), "size", ATOM_DEFLONG, ATOM_DEFLONG, 0);
    // These four take doubles and so are declared with float arguments, unlike "size" above, whose
    // function takes longs.
    const std::pair<const char *, method> pairs[] = {
        {"translate", as_method(tester_translate)},
        {"scale", as_method(tester_scale)},
        {"patterntranslate", as_method(tester_patterntranslate)},
        {"patternscale", as_method(tester_patternscale)},
    };
    for (const auto &[name, fn] : pairs)
        class_addmethod(c, fn, name, ATOM_DEFFLOAT, ATOM_DEFFLOAT, 0);
    class_register(_sym_box, c);
    // Set last, so the guard at the top holds only once the class is registered.
    g_tester_class = c;
}
