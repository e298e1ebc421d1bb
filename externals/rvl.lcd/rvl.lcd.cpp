// rvl.lcd: a drawing surface driven by drawing messages, whose picture leaves
// as a 4-plane char matrix (alpha, red, green, blue). This file is the box:
// registration, creation, the inner object's surface, and the copies between
// the surface and matrices. "bang" asks for an output on the main thread, a
// newer request replacing a pending one; "rvl_matrix" copies a matrix in
// there too, so copy-in, replay and copy-out of one box never overlap.
// Built against the API stub and the matrix framework only.

#include "lcd.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>

namespace {

struct t_lcd_box {
    object ob;
    t_rvl_box rvl;
    t_rvl_matrix *input;  // the last matrix that came in
    char newpict;         // the input holds a picture not yet painted
    t_qelem *output;      // the pending output request
};

kivclass *s_box_class;

// A surface of that size filled with the background colour, its context and
// a drawing state on it; false, with nothing kept, when one is not made.
bool make_surface(long width, long height, const t_jrgba &bg, t_jsurface **s, t_jgraphics **g,
                  t_qd **qd)
{
    *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)width, (int)height);
    *g = *s ? jgraphics_create(*s) : nullptr;
    *qd = *g ? qd_new(*g) : nullptr;
    if (!*qd) {
        if (*g)
            jgraphics_destroy(*g);
        jgraphics_surface_destroy(*s);
        return false;
    }
    jgraphics_set_source_jrgba(*g, &bg);
    jgraphics_rectangle_fill_fast(*g, 0, 0, (double)width, (double)height);
    return true;
}

void free_surface(t_rvl_lcd *x)
{
    if (!x->surface)
        return;
    object_free(x->qd);
    jgraphics_destroy(x->g);
    jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
    x->g = nullptr;
    x->qd = nullptr;
}

// Keeps the top-left part both sizes share; the rest is background.
void lcd_resize(t_rvl_lcd *x, long width, long height)
{
    width = std::max(width, 1L);
    height = std::max(height, 1L);
    if (width == x->width && height == x->height && x->surface)
        return;
    t_jsurface *s;
    t_jgraphics *g;
    t_qd *qd;
    if (!make_surface(width, height, x->bg, &s, &g, &qd))
        return;
    if (x->qd)
        qd_copystate(qd, x->qd);
    if (x->surface) {
        const t_rect r = {0, 0, (double)std::min<long>(x->width, width),
                          (double)std::min<long>(x->height, height)};
        jgraphics_image_surface_draw(g, x->surface, r, r);
    }
    free_surface(x);
    x->surface = s;
    x->g = g;
    x->qd = qd;
    x->width = width;
    x->height = height;
}

long lcd_new(t_rvl_object *ob, long argc, atom *argv)
{
    auto *x = (t_rvl_lcd *)ob;
    long w = argc > 0 ? (long)atom_getlong(argv) : 1,
         h = argc > 1 ? (long)atom_getlong(argv + 1) : 1;
    w = std::max(w, 1L);
    h = std::max(h, 1L);
    x->target_first = &x->first;
    x->target_last = &x->last;
    x->fg = t_jrgba{0, 0, 0, 1};
    x->bg = t_jrgba{1, 1, 1, 1};
    x->penmode = 8;
    x->penwidth = x->penheight = 1;
    x->fontsize = 12;
    x->fontname = gensym("Geneva");
    x->outputmode = 1;
    x->dim[0] = w;
    x->dim[1] = h;
    if (!make_surface(w, h, x->bg, &x->surface, &x->g, &x->qd))
        return -1;
    x->width = w;
    x->height = h;
    x->qd->textsize = 12;
    x->qd->textface = 0;
    return 0;
}

void lcd_free(t_rvl_object *ob)
{
    auto *x = (t_rvl_lcd *)ob;
    lcd_freechain(x->first);
    lcd_freechain(x->rfirst);
    lcd_freepicts(x->pfirst);
    x->first = x->rfirst = nullptr;
    x->pfirst = nullptr;
    free_surface(x);
}

// One row of `count` 4-byte cells, each cell's bytes in the reverse order:
// the surface holds blue, green, red, alpha where the matrix holds alpha,
// red, green, blue.
inline void copy_reversed(const unsigned char *from, long fromstep, unsigned char *to, long tostep,
                          long count)
{
    for (long i = 0; i < count; i++, from += fromstep, to += tostep) {
        to[0] = from[3];
        to[1] = from[2];
        to[2] = from[1];
        to[3] = from[0];
    }
}

// The surface's pixels (blue, green, red, alpha bytes) into the output as
// alpha, red, green, blue planes.
long lcd_calc(t_rvl_object *ob, long, t_rvl_matrix **, long numoutputs, t_rvl_matrix **outputs)
{
    auto *x = (t_rvl_lcd *)ob;
    t_rvl_matrix *out = numoutputs > 0 ? outputs[0] : nullptr;
    if (!x || !out)
        return RVL_ERR_INVALID_PTR;
    long lock = rvl_matrix_lock(out, 1);
    long err = 0;
    if (x->surface) {
        int stride = 0, pixel = 0;
        unsigned char *px = jgraphics_image_surface_lockpixels_readonly(
            x->surface, 0, 0, (int)x->width, (int)x->height, &stride, &pixel);
        if (px && pixel == 4) {
            t_rvl_matrix_info info;
            const long dim[2] = {x->width, x->height};
            rvl_matrix_info_make(&info, gensym("char"), 4, 2, dim);
            rvl_matrix_setinfo(out, &info);
            rvl_matrix_getinfo(out, &info);
            auto *d = (unsigned char *)rvl_matrix_getdata(out);
            if (!d) {
                err = RVL_ERR_INVALID_OUTPUT;
            } else {
                for (long y = 0; y < x->height; y++)
                    copy_reversed(px + y * stride, 4, d + y * info.dimstride[1], 4, x->width);
            }
        }
        if (px)
            jgraphics_image_surface_unlockpixels_readonly(x->surface, px);
    }
    rvl_matrix_lock(out, lock);
    return err;
}

// Paints the input matrix over the surface where both have cells; the
// input's own strides are used, whatever its size.
long lcd_drawmatrix(t_rvl_lcd *x, t_rvl_matrix *m)
{
    if (!m || !x || !x->surface)
        return RVL_ERR_INVALID_PTR;
    long lock = rvl_matrix_lock(m, 1);
    t_rvl_matrix_info info;
    rvl_matrix_getinfo(m, &info);
    long err = 0;
    if (info.type != gensym("char"))
        err = RVL_ERR_MISMATCH_TYPE;
    else if (info.planecount != 4)
        err = RVL_ERR_MISMATCH_PLANE;
    int stride = 0, pixel = 0;
    unsigned char *px = err ? nullptr
                            : jgraphics_image_surface_lockpixels(x->surface, 0, 0, (int)x->width,
                                                                 (int)x->height, &stride, &pixel);
    if (px && pixel == 4) {
        const auto *d = (const unsigned char *)rvl_matrix_getdata(m);
        if (!d) {
            err = RVL_ERR_INVALID_INPUT;
        } else {
            long w = std::min<long>(x->width, info.dimcount > 0 ? info.dim[0] : 0);
            long h = std::min<long>(x->height, info.dimcount > 1 ? info.dim[1] : 1);
            long rowstride = info.dimcount > 1 ? info.dimstride[1] : 0;
            for (long y = 0; y < h; y++)
                copy_reversed(d + y * rowstride, info.dimstride[0], px + y * stride, 4, w);
        }
    }
    if (px)
        jgraphics_image_surface_unlockpixels(x->surface, px);
    rvl_matrix_lock(m, lock);
    return err;
}

t_lcd_box *box_of(void *box)
{
    return box && object_class(box) == s_box_class ? (t_lcd_box *)box : nullptr;
}

// The output, on the main thread.
void box_output(t_lcd_box *b)
{
    t_rvl_lcd *x = lcd_of(b);
    if (!x || x->outputmode == 0)
        return;
    if (x->outputmode == 1) {
        lcd_resize(x, (long)x->dim[0], (long)x->dim[1]);
        if (b->newpict) {
            long err = lcd_drawmatrix(x, b->input);
            b->newpict = 0;
            if (err)
                rvl_box_reporterror(b, err);
        }
        lcd_draw(x);
        long err = rvl_object_calc(&x->ob, 0, nullptr, 1, b->rvl.outputs);
        if (err) {
            rvl_box_reporterror(b, err);
            return;
        }
    }
    rvl_box_outputmatrices(b);
}

long box_request(void *box, t_rvl_box *)
{
    if (t_lcd_box *b = box_of(box))
        qelem_set(b->output);
    return 0;
}

void box_outputmatrix(void *box) { box_request(box, nullptr); }

void box_domatrix(void *box, symbol *, short argc, atom *argv)
{
    t_lcd_box *b = box_of(box);
    t_rvl_lcd *x = lcd_of(box);
    if (!b || !x || argc < 1)
        return;
    t_rvl_matrix *m = rvl_matrix_findbyname(atom_getsym(argv));
    if (!m) {
        rvl_box_reporterror(box, RVL_ERR_INVALID_INPUT);
        return;
    }
    if (x->outputmode != 1)
        return;
    long err = rvl_matrix_frommatrix(b->input, m);
    if (err) {
        rvl_box_reporterror(box, err);
        return;
    }
    b->newpict = 1;
}

void box_matrix(void *box, symbol *s, long argc, atom *argv)
{
    defer_low(box, as_method(box_domatrix), s, (short)std::min<long>(argc, 1), argv);
}

void *box_new(symbol *, long argc, atom *argv)
{
    auto *b = (t_lcd_box *)object_alloc(s_box_class);
    if (!b)
        return nullptr;
    long plain = 0;
    while (plain < argc &&
           !(atom_gettype(argv + plain) == ATOM_SYM && atom_getsym(argv + plain)->name[0] == '@'))
        plain++;
    long planes = 4, width = 1, height = 1;
    symbol *type = gensym("char");
    if (plain > 0) {
        if (atom_gettype(argv) == ATOM_LONG)
            planes = (long)atom_getlong(argv);
        if (plain > 1 && atom_gettype(argv + 1) == ATOM_SYM)
            type = atom_getsym(argv + 1);
        if (plain > 2 && atom_gettype(argv + 2) == ATOM_LONG)
            width = (long)atom_getlong(argv + 2);
        if (plain > 3 && atom_gettype(argv + 3) == ATOM_LONG)
            height = (long)atom_getlong(argv + 3);
    }
    if (planes != 4)
        object_error((object *)b, "rvl.lcd: does not support planecount %ld", planes);
    if (type != gensym("char"))
        object_error((object *)b, "rvl.lcd: does not support type %s", type->name);
    width = std::max(width, 1L);
    height = std::max(height, 1L);
    t_rvl_matrix_info info;
    const long dim[2] = {width, height};
    rvl_matrix_info_make(&info, gensym("char"), 4, 2, dim);
    b->input = rvl_matrix_new(&info);
    b->newpict = 0;
    // The operator takes the size; attribute arguments follow as given.
    long n = 2 + (argc - plain);
    auto *args = (atom *)sysmem_newptr((long)(sizeof(atom) * (size_t)n));
    if (!args || !b->input) {
        sysmem_freeptr(args);
        rvl_matrix_free(b->input);
        object_free(b);
        return nullptr;
    }
    atom_setlong(args, width);
    atom_setlong(args + 1, height);
    for (long i = plain; i < argc; i++)
        args[2 + i - plain] = argv[i];
    long err = rvl_box_setup(b, n, args);
    sysmem_freeptr(args);
    if (err) {
        rvl_matrix_free(b->input);
        b->input = nullptr;
        object_free(b);
        return nullptr;
    }
    t_rvl_lcd *x = lcd_of(b);
    x->dumpout = b->rvl.outlets[1];
    b->output = qelem_new(b, as_method(box_output));
    return b;
}

void box_free(t_lcd_box *b)
{
    if (b->output)
        qelem_free(b->output);
    rvl_box_free(b);
    rvl_matrix_free(b->input);
}

// "dim" below 1 is kept as given; the resize brings it to 1.
const t_rvl_attrdef kAttrs[] = {
    {"dim", "long", 2, offsetof(t_rvl_lcd, dim), "Dimensions", nullptr, nullptr},
    {"outputmode", "long", 1, offsetof(t_rvl_lcd, outputmode), "Output Mode", nullptr, nullptr},
};

}  // namespace

t_rvl_lcd *lcd_of(void *box)
{
    if (!box_of(box))
        return nullptr;
    t_rvl_box *st = rvl_box_state(box);
    return st ? (t_rvl_lcd *)st->op : nullptr;
}

KIV_BEGIN_C
KIV_EXPORT void ext_main(void *)
{
    t_rvl_opclass *c =
        rvl_opclass_new("rvl_lcd", sizeof(t_rvl_lcd), lcd_new, lcd_free, lcd_calc, 0, 1);
    if (!c)
        return;
    rvl_opclass_addattrs(c, kAttrs, sizeof kAttrs / sizeof kAttrs[0]);
    s_box_class = class_new("rvl.lcd", as_method(box_new), as_method(box_free), sizeof(t_lcd_box),
                            nullptr, ATOM_GIMME, 0);
    rvl_box_wrap(s_box_class, gensym("rvl_lcd"), offsetof(t_lcd_box, rvl), box_request);
    // The box's own matrix input and output replace the framework's.
    class_addmethod(s_box_class, as_method(box_matrix), "rvl_matrix", ATOM_GIMME, 0);
    class_addmethod(s_box_class, as_method(box_outputmatrix), "outputmatrix", 0);
    lcd_addmessages(s_box_class);
    lcd_addpictmessages(s_box_class);
    class_register(gensym("box"), s_box_class);
}
KIV_END_C
