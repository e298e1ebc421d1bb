// Native images and the off-screen OpenGL contexts that render into them,
// for the sketch drawing object. OSMesa renders in software into the image's
// own memory (bytes blue, green, red, alpha, top row first), so no display
// and no GPU are needed. Byte counts are computed in size_t and checked, so
// a size that cannot be held gives no image rather than a short buffer.
// Main thread: the current sketch context is one process-wide value.

#include "kiv/console.h"
#include "kiv/sketch.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/sketch_gl.h"

#include <GL/osmesa.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <climits>
#include <cstddef>
#include <cstring>

// Ties one OSMesa context to the image it draws into. Destroying the context frees the renderer's
// context and this struct but not the image, so the image must stay alive while the context can
// still be bound.
struct _sketch_context {
    OSMesaContext gl;
    t_sketch_native_image *target;
    t_sketch_native_image *readback;
    // A copy of element 1 of the caller's option array, or 0 when no array was given.
    int64_t options;
    void *reserved1;
    void *reserved2;
};

namespace {

// A plain pointer that owns nothing. Creating or setting a context replaces it, and destroying the
// context it names resets it to null.
t_sketch_context *g_current = nullptr;
// Set after the first load attempt whatever its result, so a failed load is remembered and not
// tried again.
bool g_initialised = false;
bool g_gl_loaded = false;

unsigned char to_byte(float v)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0 instead of
    // reaching the cast below.
    if (!(v > 0.f))
        return 0;
    if (v > 1.f)
        return 255;
    // The cast truncates: 0.5 becomes 127.5 and is stored as 127.
    return (unsigned char)(v * 255.f);
}

// The renderer keeps a few records per context for the life of the process
// (they are not freed when the context is); leak checking excuses them.
struct renderer_allocations {
#if defined(__SANITIZE_ADDRESS__)
    renderer_allocations() { __lsan_disable(); }
    ~renderer_allocations() { __lsan_enable(); }
#endif
};

bool has_pixels(const t_sketch_native_image *image) { return image && image->data; }

// Does no range check, so callers test x and y first. With a stride of 16, pixel (2, 1) lies at
// byte 16 + 8 = 24.
unsigned char *pixel_at(const t_sketch_native_image *image, int x, int y)
{
    return image->data + (size_t)y * (size_t)image->rowstride + (size_t)x * 4;
}

// Binds the image's memory as the colour buffer. The two pixel-store calls act on the current
// context, so they must come after the bind.
bool make_current(t_sketch_context *c)
{
    [[maybe_unused]] renderer_allocations excused;
    t_sketch_native_image *t = c->target;
    if (!OSMesaMakeCurrent(c->gl, t->data, GL_UNSIGNED_BYTE, t->width, t->height))
        return false;
    // OSMesa counts the row length in pixels, not bytes. Strides made here are multiples of 16, so
    // the division by 4 is exact.
    OSMesaPixelStore(OSMESA_ROW_LENGTH, t->rowstride / 4);
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    return true;
}

}  // namespace

KIV_EXPORT t_sketch_native_image *sketch_native_image_new(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    // Rounds each row up to a multiple of 16 bytes: a width of 5 needs 20 bytes and gets 32.
    size_t stride = ((size_t)width * 4 + 15) & ~(size_t)15;
    // The first test lets the stride fit the int field rowstride; the second divides instead of
    // multiplying, so the test itself cannot overflow.
    if (stride > (size_t)INT_MAX || stride > SIZE_MAX / (size_t)height)
        return nullptr;
    size_t bytes = stride * (size_t)height;
    auto *image = (t_sketch_native_image *)sysmem_newptrclear(sizeof(t_sketch_native_image));
    if (!image)
        return nullptr;
    // The pixels, unlike the struct, are not requested cleared, so their contents mean nothing
    // until something is drawn or a clear function runs.
    image->data = (unsigned char *)sysmem_newptr((t_ptr_size)bytes);
    if (!image->data) {
        sysmem_freeptr(image);
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->rowstride = (int)stride;
    image->bytesperpixel = 4;
    image->bitspercomponent = 8;
    return image;
}

KIV_EXPORT void sketch_native_image_free(t_sketch_native_image *image)
{
    if (!image)
        return;
    // The pixels go first because their address is held in the struct freed next.
    sysmem_freeptr(image->data);
    sysmem_freeptr(image);
}

KIV_EXPORT int sketch_native_image_getwidth(const t_sketch_native_image *image)
{
    return image ? image->width : -1;
}

KIV_EXPORT int sketch_native_image_getheight(const t_sketch_native_image *image)
{
    return image ? image->height : -1;
}

KIV_EXPORT int sketch_native_image_getrowstride(const t_sketch_native_image *image)
{
    return image ? image->rowstride : -1;
}

KIV_EXPORT unsigned char *sketch_native_image_getdata(const t_sketch_native_image *image)
{
    return image ? image->data : nullptr;
}

KIV_EXPORT long sketch_native_image_getpixelfloat(const t_sketch_native_image *image, int x, int y,
                                                  float *rgba)
{
    if (!has_pixels(image) || !rgba)
        return -1;
    if (x < 0 || y < 0 || x >= image->width || y >= image->height)
        return -1;
    // Memory holds blue first, so indices 0 and 2 are swapped on the way out. A stored byte of 51
    // reads back as 0.2.
    const unsigned char *p = pixel_at(image, x, y);
    rgba[0] = p[2] / 255.f;
    rgba[1] = p[1] / 255.f;
    rgba[2] = p[0] / 255.f;
    rgba[3] = p[3] / 255.f;
    return 0;
}

KIV_EXPORT long sketch_native_image_setpixelfloat(t_sketch_native_image *image, int x, int y,
                                                  const float *rgba)
{
    if (!has_pixels(image) || !rgba)
        return -1;
    if (x < 0 || y < 0 || x >= image->width || y >= image->height)
        return -1;
    unsigned char *p = pixel_at(image, x, y);
    // The same swap in reverse: {1, 0.5, 0, 1} is stored as the bytes 0, 127, 255, 255.
    p[0] = to_byte(rgba[2]);
    p[1] = to_byte(rgba[1]);
    p[2] = to_byte(rgba[0]);
    p[3] = to_byte(rgba[3]);
    return 0;
}

KIV_EXPORT long sketch_native_image_clearchar(t_sketch_native_image *image,
                                              const unsigned char *rgba)
{
    if (!has_pixels(image) || !rgba)
        return -1;
    const unsigned char bgra[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
    uint32_t word;
    // The four bytes are copied as one word per pixel; memcpy keeps their order on any machine and
    // asks for no alignment.
    std::memcpy(&word, bgra, 4);
    // Goes row by row through pixel_at, so the padding at the end of each row is left untouched.
    for (int y = 0; y < image->height; ++y) {
        unsigned char *row = pixel_at(image, 0, y);
        for (int x = 0; x < image->width; ++x)
            std::memcpy(row + (size_t)x * 4, &word, 4);
    }
    return 0;
}

KIV_EXPORT long sketch_native_image_clearfloat(t_sketch_native_image *image, const float *rgba)
{
    // Checked here because the colour is read before the call below, which checks the image
    // itself.
    if (!rgba)
        return -1;
    const unsigned char bytes[4] = {to_byte(rgba[0]), to_byte(rgba[1]), to_byte(rgba[2]),
                                    to_byte(rgba[3])};
    return sketch_native_image_clearchar(image, bytes);
}

// Gives a channel's byte offset within a stored pixel. Symbols are unique per name, so comparing
// pointers is enough; an unknown name gives -1.
KIV_EXPORT long sketch_native_image_channel_sym2int(symbol *s)
{
    if (s == gensym("red"))
        return 2;
    if (s == gensym("green"))
        return 1;
    if (s == gensym("blue"))
        return 0;
    if (s == gensym("alpha"))
        return 3;
    return -1;
}

KIV_EXPORT t_sketch_context *sketch_create_context(t_sketch_native_image *target, int64_t *options)
{
    // Written before any check, so it is 0 even when creation fails. An array passed in needs at
    // least three elements.
    if (options)
        options[2] = 0;
    if (!target) {
        post("sketch_create_context: NULL target");
        return nullptr;
    }
    if (!target->data)
        return nullptr;
    sketch_sys_init();
    if (!g_gl_loaded) {
        post("sketch_create_context: nsglCreateContext failed");
        return nullptr;
    }
    // The pixel format is fixed whatever the caller's flags: 8 bits per
    // channel, 16 depth bits, no stencil or accumulation buffer.
    [[maybe_unused]] renderer_allocations excused;
    // The BGRA format matches the byte order the pixel functions expect, and the null last
    // argument means no objects are shared with another context.
    OSMesaContext gl = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
    if (!gl) {
        post("sketch_create_context: nsglCreateContext failed");
        return nullptr;
    }
    auto *c = (t_sketch_context *)sysmem_newptrclear(sizeof(t_sketch_context));
    if (!c) {
        OSMesaDestroyContext(gl);
        return nullptr;
    }
    c->gl = gl;
    c->target = target;
    c->readback = target;
    c->options = options ? options[1] : 0;
    // The context is bound before it is published, so on failure both allocations are undone and
    // g_current still names the earlier context.
    if (!make_current(c)) {
        post("sketch_create_context: nsglCreateContext failed");
        OSMesaDestroyContext(gl);
        sysmem_freeptr(c);
        return nullptr;
    }
    g_current = c;
    return c;
}

KIV_EXPORT long sketch_destroy_context(t_sketch_context *context)
{
    if (!context)
        return 1;
    // Cleared first so that sketch_getcontext_sys cannot hand out a freed pointer.
    if (g_current == context)
        g_current = nullptr;
    if (context->gl) {
        // The renderer is unbound before its current context is destroyed, so it keeps no binding
        // to that context or to the image's memory.
        if (OSMesaGetCurrentContext() == context->gl)
            OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
        OSMesaDestroyContext(context->gl);
        context->gl = nullptr;
        context->target = context->readback = nullptr;
    }
    sysmem_freeptr(context);
    return 1;
}

KIV_EXPORT long sketch_setcontext_sys(t_sketch_context *context)
{
    // The context is recorded even when it cannot be bound, and the result is 1 either way. Null
    // clears the record.
    g_current = context;
    if (context && context->gl && context->target)
        make_current(context);
    return 1;
}

KIV_EXPORT t_sketch_context *sketch_getcontext_sys(void) { return g_current; }

sketch_gl_table g_sketch_gl = {};

bool sketch_gl_load(void)
{
    bool complete = true;
// Expanded once per listed function: looks the name up as text and stores it in the matching table
// slot. A missing entry makes the result false, but the remaining names are still loaded.
#define SKETCH_GL_LOAD(name)                                                                       \
    g_sketch_gl.p_##name = reinterpret_cast<sketch_##name##_fn>(OSMesaGetProcAddress(#name));      \
    complete = complete && g_sketch_gl.p_##name;
    SKETCH_GL_FUNCTIONS(SKETCH_GL_LOAD)
#undef SKETCH_GL_LOAD
    return complete;
}

KIV_EXPORT void sketch_sys_init(void)
{
    if (!g_initialised)
        g_gl_loaded = sketch_gl_load();
    g_initialised = true;
}
