// The "sketch" object: an off-screen OpenGL drawing surface driven by
// messages, made by name in the "nobox" name space. It owns a native image
// and the context that renders into it (glcontext.cpp), rebuilds both when an
// attribute changes, and under supersampling renders at twice its size and
// converts every pixel measure. The state, set-up, camera and shape messages
// live here and in sketch_shapes.cpp. No lock: the current GL context is one
// process-wide value, so sketches are driven from one thread at a time.

#include "jpatcherlib/sketch/sketch_internal.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

// Manages sketch objects, each pairing a native image with a context that draws into it.
// sketch_init registers the class and must run first, because sketch_new allocates from it.
// Creation and the attribute setters store their values and then go through rebuild, which throws
// away the old surface with everything drawn on it. Pixel reads finish pending drawing first, and
// pixel writes update both the memory and the renderer. The selected context is shared by all
// sketches, so helpers that borrow it put the former one back.
kivclass *g_class = nullptr;

// Applies at creation only; the size setter allows sides down to 1.
constexpr int64_t kMinCreate = 8;
// The limit before supersampling, so an off-screen side can reach 4096.
constexpr int64_t kMaxSide = 2048;

// ---- Rebuild ----

void release(t_sketch *x)
{
    if (x->stroke) {
        object_free(x->stroke);
        x->stroke = nullptr;
    }
    if (x->texture_made) {
        // The texture belongs to this sketch's context, so that context must be selected, and
        // still exist, when it is deleted. The former selection is put back afterwards.
        t_sketch_context *saved = sketch_getcontext_sys();
        sketch_setcontext_sys(x->context);
        glDeleteTextures(1, &x->texture_name);
        sketch_gl_report_error("glDeleteTextures");
        sketch_setcontext_sys(saved);
        x->texture_made = 0;
        x->texture_name = 0;
        x->staging_size[0] = x->staging_size[1] = 0;
    }
    sysmem_freeptr(x->staging);
    x->staging = nullptr;
    sketch_text_release(x);
    // The context goes before the image, since it renders into the image's memory. If it was the
    // selected one, the selection becomes null.
    sketch_destroy_context(x->context);
    sketch_native_image_free(x->offscreen);
    // Cleared so that a second release, such as freeing after a failed rebuild, finds nothing left
    // to free.
    x->context = nullptr;
    x->offscreen = nullptr;
}

void rebuild(t_sketch *x)
{
    release(x);
    int64_t w = x->size[0], h = x->size[1];
    if (sketch_supersampled(x)) {
        // A 100 x 50 sketch gets a 200 x 100 surface, four real pixels for each one the user
        // addresses.
        w *= 2;
        h *= 2;
    }
    // Sizes are kept within 1 .. 2048 by creation and the "size" setter, so
    // the doubled size always fits an int.
    x->offscreen = sketch_native_image_new((int)w, (int)h);
    if (!x->offscreen) {
        error("sketch: could not create offscreen");
    } else {
        // Four entries because sketch_create_context reads entry 1 and writes entry 2 of the array
        // it is given.
        int64_t request[4] = {(x->depthbuffer ? 2 : 0) + (x->quality > 0 ? 16 : 0), 0, 0, 0};
        x->context = sketch_create_context(x->offscreen, request);
        // Creation left the new context selected, so set-up can issue OpenGL calls at once. A
        // defaultmode other than 1 or 2 is passed on as 0.
        if (x->context)
            sketch_setup(x, x->defaultmode == 1 || x->defaultmode == 2 ? (int)x->defaultmode : 0);
    }
    // Failure is only reported. The sketch lives on without a context, which is why other routines
    // test for one before drawing.
    if (!x->context)
        error("sketch: could not create context");
}

int64_t clamp_side(int64_t v, int64_t lo) { return std::clamp<int64_t>(v, lo, kMaxSide); }

void *sketch_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_sketch *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // A missing side defaults to 32; given ones are held to 8..2048, so 4 becomes 8 and 5000
    // becomes 2048.
    x->size[0] = clamp_side(argc > 0 ? atom_getlong(argv) : 32, kMinCreate);
    x->size[1] = clamp_side(argc > 1 ? atom_getlong(argv + 1) : 32, kMinCreate);
    x->depthbuffer = 1;
    x->fsaa = 1;
    x->color[3] = 1.f;
    for (int64_t &n : x->slices)
        n = 40;
    x->shapeprim = GL_QUAD_STRIP;
    x->fontname = S("Geneva");
    x->fontsize = 9.f;
    x->halign = S("left");
    x->valign = S("bottom");
    // Must come after the defaults, because it reads size, fsaa and depthbuffer to shape the
    // surface.
    rebuild(x);
    return x;
}

void sketch_free(t_sketch *x) { release(x); }

// ---- Attributes ----

long set_size(t_sketch *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    // A size outside what an off-screen can hold would reach the pixel
    // allocation; small sizes stay as given.
    x->size[0] = clamp_side(atom_getlong(argv), 1);
    // A single value makes a square: 64 gives 64 x 64.
    x->size[1] = clamp_side(argc > 1 ? atom_getlong(argv + 1) : atom_getlong(argv), 1);
    rebuild(x);
    return 0;
}

long get_size(t_sketch *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(2, argc, argv, &alloc))
        return -1;
    // Reports the size the user asked for, not the doubled size of the surface.
    atom_setlong(*argv, x->size[0]);
    atom_setlong(*argv + 1, x->size[1]);
    *argc = 2;
    return 0;
}

long get_fsaa(t_sketch *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    // Reports what is in effect, not what was stored: with fsaa on and nofsaa set it answers 0.
    atom_setlong(*argv, sketch_supersampled(x) ? 1 : 0);
    *argc = 1;
    return 0;
}

long set_fsaa(t_sketch *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    // Stored even while nofsaa overrides it, so it takes effect once the override is lifted. Until
    // then nothing visible changes and the rebuild is skipped.
    x->fsaa = atom_getlong(argv) != 0;
    if (!x->nofsaa)
        rebuild(x);
    return 0;
}

// One setter for several attributes, with the field picked at compile time. With Flag, any nonzero
// value is stored as 1; without it the number is kept, so 5 stays 5 for defaultmode.
template <int64_t t_sketch::*Field, bool Flag>
long set_field(t_sketch *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    int64_t v = atom_getlong(argv);
    x->*Field = Flag ? (v != 0) : v;
    rebuild(x);
    return 0;
}

// ---- Internal calls ----

// The software renderer writes into the off-screen's memory when OpenGL
// finishes, so everything that hands out or reads the pixels finishes first.
void sync_pixels(t_sketch *x)
{
    if (!x->context)
        return;
    // Finishing applies to the selected context, so this one is selected for the call and the
    // caller's is restored.
    t_sketch_context *saved = sketch_getcontext_sys();
    sketch_setcontext_sys(x->context);
    glFinish();
    sketch_setcontext_sys(saved);
}

// The image stays the sketch's own, and the next rebuild frees it, so callers should fetch it
// again after changing an attribute.
void *m_getnative(t_sketch *x)
{
    sync_pixels(x);
    return x->offscreen;
}

void *m_getnativedata(t_sketch *x)
{
    sync_pixels(x);
    return sketch_native_image_getdata(x->offscreen);
}

void *m_getnativerowbytes(t_sketch *x)
{
    // The number travels in the pointer-sized return value. Under supersampling it is the row size
    // of the doubled surface.
    return (void *)(intptr_t)(x->offscreen ? x->offscreen->rowstride : 0);
}

// Without a platform image type, the off-screen record itself is handed on;
// the sketch keeps ownership.
void *m_getoffscreen(t_sketch *x)
{
    sync_pixels(x);
    return x->offscreen;
}

// A pixel written into memory must also reach the renderer's own colour
// buffer, or the next finish would overwrite it.
void write_pixel(t_sketch *x, int px, int py, const float *rgba)
{
    // A position outside the surface fails in the first call, so the renderer is not touched
    // either.
    if (sketch_native_image_setpixelfloat(x->offscreen, px, py, rgba) == 0)
        sketch_pixels_to_gl(x, px, py, 1, 1);
}

void m_nofsaa(t_sketch *x, long flag)
{
    int64_t v = flag != 0;
    // Repeating the same flag must not cost the drawing, so only a real change rebuilds.
    if (v == x->nofsaa)
        return;
    x->nofsaa = v;
    rebuild(x);
}

// Leaves this sketch's context selected, without saving the former one.
void m_setcontext(t_sketch *x, symbol *, long, atom *) { sketch_setcontext_sys(x->context); }
void m_restorecontext(t_sketch *, symbol *, long, atom *) {}

// ---- Pixels ----

long m_getpixel(t_sketch *x, symbol *, long argc, atom *argv, atom *rv)
{
    int px = sketch_arg_position(argc, argv, 0);
    int py = sketch_arg_position(argc, argv, 1);
    // Opaque black is the answer for a position outside a plain surface, because a failed read
    // leaves these values alone.
    float out[4] = {0.f, 0.f, 0.f, 1.f};
    sync_pixels(x);
    if (!x->offscreen) {
        out[3] = 0.f;
    } else if (!sketch_supersampled(x)) {
        sketch_native_image_getpixelfloat(x->offscreen, px, py, out);
    } else {
        float sum[4] = {0.f, 0.f, 0.f, 0.f};
        for (int k = 0; k < 4; ++k) {
            float p[4] = {0.f, 0.f, 0.f, 0.f};
            // Reads the 2 x 2 block behind one user pixel: (3, 5) covers (6, 10), (7, 10), (6, 11)
            // and (7, 11). Samples outside the surface stay zero, and the sum is divided by 4
            // below.
            sketch_native_image_getpixelfloat(x->offscreen, 2 * px + (k & 1), 2 * py + (k >> 1), p);
            for (int c = 0; c < 4; ++c)
                sum[c] += p[c];
        }
        for (int c = 0; c < 4; ++c)
            out[c] = sum[c] / 4.f;
    }
    if (rv) {
        atom a[4];
        for (int c = 0; c < 4; ++c)
            atom_setfloat(a + c, out[c]);
        atom_setobj(rv, atomarray_new(4, a));
    }
    return 0;
}

void m_setpixel(t_sketch *x, symbol *, long argc, atom *argv)
{
    int px = sketch_arg_position(argc, argv, 0);
    int py = sketch_arg_position(argc, argv, 1);
    // Missing colour components read as 0, but a missing alpha means opaque.
    float rgba[4] = {sketch_arg_float(argc, argv, 2), sketch_arg_float(argc, argv, 3),
                     sketch_arg_float(argc, argv, 4),
                     argc > 5 ? sketch_arg_float(argc, argv, 5) : 1.f};
    if (!sketch_supersampled(x)) {
        write_pixel(x, px, py, rgba);
        return;
    }
    // Fills the whole 2 x 2 block, so averaging it in getpixel gives the same colour back.
    for (int k = 0; k < 4; ++k)
        write_pixel(x, 2 * px + (k & 1), 2 * py + (k >> 1), rgba);
}

}  // namespace

// The single test for doubled coordinates. Each change to either flag that alters the result must
// be followed by a rebuild, or coordinates and surface size would disagree.
bool sketch_supersampled(const t_sketch *x) { return x->fsaa && !x->nofsaa; }

// A missing argument reads as 0, so handlers need not check argc themselves.
int64_t sketch_arg_long(long argc, const atom *argv, long i)
{
    return argv && i < argc ? atom_getlong(argv + i) : 0;
}

float sketch_arg_float(long argc, const atom *argv, long i)
{
    return argv && i < argc ? (float)atom_getfloat(argv + i) : 0.f;
}

int sketch_arg_position(long argc, const atom *argv, long i)
{
    // The bounds leave room for doubling: 2 * 2^28 + 1 still fits an int, and -1 becomes -2 or -1,
    // which is still outside the surface.
    return (int)std::clamp<int64_t>(sketch_arg_long(argc, argv, i), -1, 1 << 28);
}

void sketch_enforcecontext(t_sketch *x)
{
    // Skips the switch when this context is already selected. Unlike sync_pixels it does not
    // restore the former one.
    if (x->context && sketch_getcontext_sys() != x->context)
        sketch_setcontext_sys(x->context);
}

void sketch_glend(t_sketch *x)
{
    sketch_enforcecontext(x);
    if (!x->context)
        return;
    // glEnd without an open glBegin is an OpenGL error, and glFinish is not allowed between the
    // two, so the primitive is closed first.
    if (x->primitive_open)
        glEnd();
    glFinish();
    x->primitive_open = 0;
}

void sketch_gl_report_error(const char *label)
{
    // Reading the error also clears it, so a call made after each suspect step ties the report to
    // that step's label.
    GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return;
    char prefix[512];
    if (label)
        std::snprintf(prefix, sizeof prefix, "sketch - %s:", label);
    else
        std::snprintf(prefix, sizeof prefix, "sketch: ");
    switch (code) {
    case GL_INVALID_ENUM:
        error("%s: GL Error: Invalid enumeration", prefix);
        break;
    case GL_INVALID_VALUE:
        error("%s: GL Error: Invalid value", prefix);
        break;
    case GL_INVALID_OPERATION:
        error("%s: GL Error: Invalid operation", prefix);
        break;
    case GL_STACK_OVERFLOW:
        error("%s: GL Error: Stack overflow", prefix);
        break;
    case GL_STACK_UNDERFLOW:
        error("%s: GL Error: Stack underflow", prefix);
        break;
    case GL_OUT_OF_MEMORY:
        error("%s: GL Error: Out of memory", prefix);
        break;
    default:
        error("%s: GL Error: %d, hex %x", prefix, (int)code, (unsigned)code);
        break;
    }
}

KIV_EXPORT void sketch_init(void)
{
    // The class pointer doubles as the guard, so later calls return without registering twice.
    if (g_class)
        return;
    // The OpenGL entry points are loaded with the first context, not here:
    // most runs draw no sketch.
    kivclass *c = class_new("sketch", as_method(sketch_new), as_method(sketch_free),
                            sizeof(t_sketch), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_sketch, obex));
    g_class = c;

    class_addattr(c, (object *)attr_offset_array_new("size", _sym_long, 2, 0, as_method(get_size),
                                                     as_method(set_size), 0,
                                                     offsetof(t_sketch, size)));
    class_addattr(c, (object *)attr_offset_new("fsaa", _sym_long, 0, as_method(get_fsaa),
                                               as_method(set_fsaa), offsetof(t_sketch, fsaa)));
    class_addattr(c, (object *)attr_offset_new("depthbuffer", _sym_long, 0, nullptr,
                                               as_method(set_field<&t_sketch::depthbuffer, true>),
                                               offsetof(t_sketch, depthbuffer)));
    class_addattr(c, (object *)attr_offset_new("quality", _sym_long, 0, nullptr,
                                               as_method(set_field<&t_sketch::quality, true>),
                                               offsetof(t_sketch, quality)));
    class_addattr(c, (object *)attr_offset_new("defaultmode", _sym_long, 0, nullptr,
                                               as_method(set_field<&t_sketch::defaultmode, false>),
                                               offsetof(t_sketch, defaultmode)));

    // Handlers that return raw pointers or take a plain C argument are registered as ATOM_CANT,
    // those that take an atom list as ATOM_GIMME. getpixel also needs a result atom, hence
    // ATOM_GIMMEBACK.
    class_addmethod(c, as_method(m_getnative), "getnative", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_getnativedata), "getnativedata", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_getnativerowbytes), "getnativerowbytes", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_getoffscreen), "getoffscreen", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_nofsaa), "nofsaa", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_setcontext), "setcontext", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_restorecontext), "restorecontext", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_getpixel), "getpixel", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_setpixel), "setpixel", ATOM_GIMME, 0);
    // The remaining message groups are added here, before the class is registered.
    sketch_state_addmethods(c);
    sketch_setup_addmethods(c);
    sketch_shapes_addmethods(c);
    sketch_stroke_addmethods(c);
    sketch_text_addmethods(c);
    class_register(_sym_nobox, c);
    sketch_image_init();
}
