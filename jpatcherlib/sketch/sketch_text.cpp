// The sketch's text, pixel copies and textures. Text is drawn by the 2D
// drawing API into a context over the off-screen's own memory; copies write
// that memory through the native image operations. The renderer keeps its
// own colour buffer and writes it over the memory when OpenGL finishes, so
// whatever is written to memory here is handed back to OpenGL at once
// (sketch_pixels_to_gl). Textures take a "sketch_image", padded to powers of
// two. Same thread rule as the rest of the sketch.

#include "jpatcherlib/sketch/sketch_internal.h"
#include "kiv/commonsyms.h"
#include "core/internal/methodtable.h"

#include "core/internal/callcast.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/console.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Slant and weight.
constexpr long kNormal = 0;

// Font and alignment

void m_font(t_sketch *x, symbol *, long argc, atom *argv)
{
    // A missing or non-symbol argument falls back to the sans serif name, which the next statement
    // maps to a concrete face like an explicit request for it. The face is only stored here;
    // m_text selects it at each draw.
    symbol *name =
        argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_Sans_Serif;
    x->fontname = name == _sym_Sans_Serif ? S("Geneva") : name;
}

void m_fontsize(t_sketch *x, symbol *, long argc, atom *argv)
{
    // No argument means 9. A size below 1, or NaN, which fails the comparison, becomes 1. The
    // stored size is unscaled; m_text doubles it for a supersampled sketch.
    const float size = argc > 0 ? sketch_arg_float(argc, argv, 0) : 9.f;
    x->fontsize = size >= 1.f ? size : 1.f;
}

void m_textalign(t_sketch *x, symbol *, long argc, atom *argv)
{
    // The two arguments are independent, and one that is not a symbol leaves its setting as it
    // was. Any symbol is stored: m_text treats an unknown horizontal name as left and an unknown
    // vertical one as the baseline.
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_SYM)
        x->halign = atom_getsym(argv);
    if (argc > 1 && argv && atom_gettype(argv + 1) == ATOM_SYM)
        x->valign = atom_getsym(argv + 1);
}

// A measure as an int, NaN and values beyond the range held at its ends: font
// sizes and positions come from messages and may be anything.
int to_int(double v, double lo, double hi)
{
    // The test is negated so that NaN, for which every comparison is false, also ends at lo.
    // Converting an out-of-range double to int would be undefined.
    if (!(v >= lo))
        return (int)lo;
    return (int)std::min(v, hi);
}

symbol *string_arg(long argc, atom *argv)
{
    // Never null, so callers read ->name without a test.
    return argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
}

// The text context over the off-screen's memory. Wrapping premultiplies the
// pixels in place, so the whole image goes back to OpenGL afterwards.
bool build_jgraphics(t_sketch *x)
{
    // The context is built once and reused until sketch_text_release clears it.
    if (x->text_context)
        return true;
    t_sketch_native_image *img = x->offscreen;
    if (!img || !img->data)
        return false;
    // Pending OpenGL drawing must reach the memory before it is wrapped. Otherwise the pixels
    // handed back below would lack that drawing and overwrite it in OpenGL's own buffer.
    if (x->context) {
        t_sketch_context *saved = sketch_getcontext_sys();
        sketch_setcontext_sys(x->context);
        glFinish();
        sketch_setcontext_sys(saved);
    }
    x->text_surface = jgraphics_image_surface_create_for_data_premult(
        img->data, JGRAPHICS_FORMAT_ARGB32, img->width, img->height, img->rowstride, nullptr,
        nullptr);
    if (!x->text_surface)
        return false;
    x->text_context = jgraphics_create(x->text_surface);
    // On failure both fields are null again, so the next call starts afresh.
    if (!x->text_context) {
        jgraphics_surface_destroy(x->text_surface);
        x->text_surface = nullptr;
        return false;
    }
    // A face is selected here because m_gettextinfo may measure before any text has been drawn.
    jgraphics_select_font_face(x->text_context, x->fontname->name, kNormal, kNormal);
    sketch_pixels_to_gl(x, 0, 0, img->width, img->height);
    return true;
}

// Draws one string at the sketch's position and moves that position to where the next string
// starts. The position goes from world to screen, is scaled to off-screen pixels, aligned, and
// finally converted back.
void m_text(t_sketch *x, symbol *, long argc, atom *argv)
{
    const char *text = string_arg(argc, argv)->name;
    // OpenGL rejects glFinish, the state queries and glDrawPixels between glBegin and glEnd, so
    // this comes before all of them.
    sketch_glend(x);
    if (!x->context)
        return;
    const bool ss = sketch_supersampled(x);
    // A supersampled off-screen has two pixels per screen unit: position and font size are doubled
    // for drawing, and the pen is halved again at the end.
    const float factor = ss ? 2.f : 1.f;
    float screen[3];
    sketch_doworldtoscreen(x, x->pos, screen);
    screen[0] *= factor;
    screen[1] *= factor;
    if (!build_jgraphics(x))
        return;
    // build_jgraphics puts back whichever context was current before it, so the sketch's own is
    // made current again before its state is read.
    sketch_enforcecontext(x);
    GLboolean blending = GL_FALSE;
    glGetBooleanv(GL_BLEND, &blending);
    GLfloat colour[4] = {0.f, 0.f, 0.f, 1.f};
    glGetFloatv(GL_CURRENT_COLOR, colour);

    t_jgraphics *g = x->text_context;
    jgraphics_select_font_face(g, x->fontname->name, kNormal, kNormal);
    jgraphics_set_font_size(g, x->fontsize * factor);
    // The current colour's alpha counts only while blending is on; with blending off, an alpha of
    // 0.3 still draws opaque text.
    jgraphics_set_source_rgba(g, colour[0], colour[1], colour[2], blending ? colour[3] : 1.0);
    double w = 0.0, h = 0.0;
    jgraphics_text_measure(g, text, &w, &h);
    t_jgraphics_font_extents ext = {};
    jgraphics_font_extents(g, &ext);

    // Here y grows downwards and dy becomes the baseline. With ascent 12 and descent 4, "top"
    // lowers it by 12 and "center" by 16 / 2 - 4 = 4.
    double dx = screen[0], dy = screen[1];
    if (x->valign == S("top"))
        dy += ext.ascent;
    else if (x->valign == S("center"))
        dy += (ext.ascent + ext.descent) / 2.0 - ext.descent;
    // The pen is where the next string begins. With x at 100 and a width of 40, left alignment
    // draws at 100 and leaves the pen at 140; right draws at 60 and center at 79.75, and both
    // leave the pen at 100.
    double pen = 0.0;
    if (x->halign == S("right")) {
        dx -= w;
        pen = dx + w;
    } else if (x->halign == S("center")) {
        dx -= (w + 0.5) / 2.0;
        pen = screen[0];
    } else {
        pen = dx + w;
    }
    // Glyphs reach at most about a line above and below the baseline. Text
    // that cannot touch the image is not drawn: the renderer's fixed-point
    // coordinates do not reach that far.
    const double line = ext.ascent + ext.descent + 2.0, rows = x->offscreen->height;
    const double far = 1e6;
    const int ix = to_int(dx, -far, far), iy = to_int(dy, -far, far);
    if (ix > -w - line && ix < x->offscreen->width + line && iy > -line && iy < rows + line) {
        jgraphics_move_to(g, ix, iy);
        jgraphics_show_text(g, text);
        // Only the rows the glyphs can touch go back to OpenGL: a baseline at 50 with a line of 18
        // gives rows 32 to 68. If clamping leaves no rows, sketch_pixels_to_gl does nothing.
        const int top = to_int(iy - line, 0.0, rows), bottom = to_int(iy + line, 0.0, rows);
        sketch_pixels_to_gl(x, 0, top, x->offscreen->width, bottom - top);
    }

    // This uses screen[1], not dy, so the vertical alignment shift does not add up over successive
    // strings. The position advances even when the text was outside the image and not drawn.
    const float next[3] = {(float)(pen / factor), screen[1] / factor, screen[2]};
    sketch_doscreentoworld(x, next, x->pos);
}

long m_gettextinfo(t_sketch *x, symbol *, long argc, atom *argv, atom *rv)
{
    double w = 0.0, h = 0.0;
    // Without a text context both measures stay 0, and the caller still gets a two-element array.
    if (build_jgraphics(x))
        jgraphics_text_measure(x->text_context, string_arg(argc, argv)->name, &w, &h);
    if (rv) {
        atom a[2];
        // Fractions are cut off, so 12.9 reports 12; NaN and negative values report 0.
        atom_setlong(a, to_int(w, 0.0, INT_MAX));
        atom_setlong(a + 1, to_int(h, 0.0, INT_MAX));
        atom_setobj(rv, atomarray_new(2, a));
    }
    return 0;
}

// Pixel copies

t_sketch_native_image *native_of(object *o)
{
    // Asking by message lets m_copypixels treat an image and another sketch alike. Callers test
    // the result for null.
    return (t_sketch_native_image *)object_method(o, S("getnative"));
}

// Atom 0 is the source object. The six numbers after it are the destination position, the source
// position, and the width and height, in that order.
void m_copypixels(t_sketch *x, symbol *, long argc, atom *argv)
{
    object *src =
        argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    if (!src || !x->offscreen)
        return;
    const bool from_image = object_classname_compare(src, S("sketch_image"));
    if (!from_image && !object_classname_compare(src, S("sketch")))
        return;
    t_sketch_native_image *image = native_of(src);
    if (!image)
        return;
    long v[6];
    // Clamping happens in 64 bits, before the narrowing to long, so a huge number in a message
    // cannot wrap around.
    for (long k = 0; k < 6; ++k)
        v[k] = (long)std::clamp<int64_t>(sketch_arg_long(argc, argv, k + 1), -(1L << 30), 1L << 30);

    // Saved even without a context of its own, since the restore at the end is unconditional.
    t_sketch_context *saved = sketch_getcontext_sys();
    GLboolean blending = GL_FALSE;
    if (x->context) {
        sketch_setcontext_sys(x->context);
        // Brings the memory up to date before the copy changes it; otherwise older pixels would be
        // handed back over newer drawing.
        glFinish();
        glGetBooleanv(GL_BLEND, &blending);
    }
    const bool here = sketch_supersampled(x);
    long flags = 0;
    if (from_image) {
        flags = (here ? SKETCH_COPY_DOUBLEDEST : 0) | (blending ? SKETCH_COPY_BLEND : 0);
    } else {
        // When both sketches are supersampled, doubling all six numbers gives a copy at equal
        // scale, so 10 becomes 20. When only one is, the numbers stay as given and a flag has the
        // copy do the scaling.
        const bool there = sketch_supersampled((t_sketch *)src);
        if (here && there)
            for (long &n : v)
                n *= 2;
        else if (there)
            flags = SKETCH_COPY_HALFSOURCE;
        else if (here)
            flags = SKETCH_COPY_DOUBLEDEST;
        if (blending)
            flags |= SKETCH_COPY_BLEND | SKETCH_COPY_GIVENALPHA;
    }
    sketch_native_image_copypixels(x->offscreen, image, flags, v[0], v[1], v[4], v[5], v[2], v[3],
                                   v[4], v[5], 1.0);
    // The rows written lie below the destination's top, at most one copy
    // height (the source's whole height for 0) further down.
    const long grow = (flags & SKETCH_COPY_DOUBLEDEST) ? 2 : 1;
    // With destination top 10, height 20 and a doubled destination, rows 20 to 60 are handed back.
    // When both sketches are supersampled the numbers are already doubled, so grow stays 1.
    const long rows = v[5] > 0 ? v[5] : image->height;
    const long top = std::clamp(v[1] * grow, 0L, (long)x->offscreen->height);
    const long bottom = std::clamp((v[1] + rows) * grow, 0L, (long)x->offscreen->height);
    sketch_pixels_to_gl(x, 0, (int)top, x->offscreen->width, (int)(bottom - top));
    sketch_setcontext_sys(saved);
}

// Textures

long power_of_two(long n)
{
    // The smallest result is 4: 3 gives 4, 5 gives 8 and 100 gives 128.
    long p = 4;
    while (p < n)
        p *= 2;
    return p;
}

// Each row padded with its last pixel, the rows below with the last row, so
// that filtering at the image's edge sees no foreign colour.
void fill_staging(unsigned char *staging, long w2, long h2, const t_sketch_native_image *img)
{
    const size_t out_row = (size_t)w2 * 4;
    for (long y = 0; y < h2; ++y) {
        unsigned char *out = staging + (size_t)y * out_row;
        // The copied row is taken from the staging buffer, where it is already padded to full
        // width, so rows must be filled from the top. A 5 by 3 image becomes 8 by 4: columns 5 to
        // 7 repeat column 4, and row 3 repeats row 2.
        if (y >= img->height) {
            std::memcpy(out, staging + (size_t)(img->height - 1) * out_row, out_row);
            continue;
        }
        const unsigned char *in = img->data + (size_t)y * (size_t)img->rowstride;
        std::memcpy(out, in, (size_t)img->width * 4);
        for (long px = img->width; px < w2; ++px)
            std::memcpy(out + px * 4, in + (size_t)(img->width - 1) * 4, 4);
    }
}

void m_glbindtexture(t_sketch *x, symbol *, long argc, atom *argv)
{
    object *src =
        argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    if (!src || !object_classname_compare(src, S("sketch_image")))
        return;
    t_sketch_native_image *img = native_of(src);
    // fill_staging reads the last pixel and the last row, so an image without any must not reach
    // it.
    if (!img || !img->data || img->width < 1 || img->height < 1 || !x->context)
        return;
    sketch_enforcecontext(x);
    const long w2 = power_of_two(img->width), h2 = power_of_two(img->height);
    glEnable(GL_TEXTURE_2D);
    // A sketch has one texture name, made at first use; each later call replaces its contents.
    if (!x->texture_made) {
        glGenTextures(1, &x->texture_name);
        sketch_gl_report_error("bindtexture: glGenTextures");
        x->texture_made = 1;
    }
    // The buffer is kept between calls while the padded size stays the same. If allocation fails,
    // the pointer remains null, so the next call tries again although the size already matches.
    if (x->staging_size[0] != w2 || x->staging_size[1] != h2) {
        sysmem_freeptr(x->staging);
        x->staging = nullptr;
        x->staging_size[0] = w2;
        x->staging_size[1] = h2;
    }
    if (!x->staging) {
        x->staging = (unsigned char *)sysmem_newptr((t_ptr_size)((size_t)w2 * (size_t)h2 * 4));
        if (!x->staging) {
            error("sketch: could not allocate memory for texture");
            return;
        }
    }
    fill_staging(x->staging, w2, h2, img);
    glBindTexture(GL_TEXTURE_2D, x->texture_name);
    sketch_gl_report_error("bindtexture: glBindTexture");
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    sketch_gl_report_error("bindtexture: glTexParameteri");
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Zero means rows are exactly as wide as the texture, which is how fill_staging packs them.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)w2, (GLsizei)h2, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, x->staging);
    glPopClientAttrib();
    sketch_gl_report_error("bindtexture: glTexImage2D");
    // Scales coordinates so that 0 to 1 spans the image without its padding: for a width of 100
    // padded to 128, 1 becomes 0.78125.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScaled((double)img->width / (double)w2, (double)img->height / (double)h2, 1.0);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void sketch_pixels_to_gl(t_sketch *x, int left, int top, int columns, int rows)
{
    t_sketch_native_image *img = x->offscreen;
    // The rectangle must lie wholly inside the image; one that does not is ignored, not clipped.
    if (!x->context || !img || !img->data || left < 0 || top < 0 || columns < 1 || rows < 1 ||
        left + columns > img->width || top + rows > img->height)
        return;
    t_sketch_context *saved = sketch_getcontext_sys();
    sketch_setcontext_sys(x->context);
    // Everything changed below, including zoom and raster position, is restored by the matching
    // pops, so callers can use this in the middle of drawing.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Each of these could alter or reject the written pixels, which must arrive exactly as they
    // are in memory.
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_TEXTURE_2D, GL_FOG,
                       GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP})
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The row length counts pixels, not bytes, and lets a narrower rectangle step over the rest of
    // each memory row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, img->rowstride / 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // Memory rows run top down, OpenGL's bottom up: drawn downwards from
    // just above the first row.
    glPixelZoom(1.f, -1.f);
    // Window positions bypass the sketch's matrices and count from the bottom: in an image 100
    // high, top 30 starts at 70.
    glWindowPos2i(left, img->height - top);
    glDrawPixels(columns, rows, GL_BGRA, GL_UNSIGNED_BYTE,
                 img->data + (size_t)top * (size_t)img->rowstride + (size_t)left * 4);
    glPopClientAttrib();
    glPopAttrib();
    sketch_setcontext_sys(saved);
}

void sketch_text_release(t_sketch *x)
{
    // The context goes before the surface it draws on. This must run before the off-screen is
    // replaced, because build_jgraphics keeps returning the existing context, which is tied to the
    // old memory.
    jgraphics_destroy(x->text_context);
    jgraphics_surface_destroy(x->text_surface);
    x->text_context = nullptr;
    x->text_surface = nullptr;
}

void sketch_text_addmethods(kivclass *c)
{
    // as_method drops the signature, so each type code must match its function: only m_gettextinfo
    // has the extra result atom that goes with ATOM_GIMMEBACK.
    const class_methodentry messages[] = {
        {"text", as_method(m_text), ATOM_GIMME},
        {"textalign", as_method(m_textalign), ATOM_GIMME},
        {"gettextinfo", as_method(m_gettextinfo), ATOM_GIMMEBACK},
        {"font", as_method(m_font), ATOM_GIMME},
        {"fontsize", as_method(m_fontsize), ATOM_GIMME},
        {"copypixels", as_method(m_copypixels), ATOM_GIMME},
        {"glbindtexture", as_method(m_glbindtexture), ATOM_GIMME},
    };
    class_addmethods(c, messages);
}
