// Native images, their pixel operations and the off-screen OpenGL contexts
// that render into them, for the sketch drawing object and its image class.
// OSMesa renders in software into the image's own memory (bytes blue, green,
// red, alpha, top row first), so no display and no GPU are needed. Byte
// counts are computed in size_t and checked, so a size that cannot be held
// gives no image rather than a short buffer; copies scale by 2 x 2 and blend
// with 8-bit fixed-point weights (256 = opaque), and every rectangle is
// clipped to both images before a byte is touched.
// Main thread: the current sketch context is one process-wide value.

#include "kiv/bitwrap.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/sketch.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/sketch/sketch_gl.h"

#include <GL/osmesa.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

// Gives sketches their drawing surface: an image in plain memory and an OpenGL context that
// renders straight into it. sketch_create_context loads the entry points on first use, binds a new
// context to its target image and leaves it selected, and sketch_setcontext_sys switches between
// contexts later. The image routines work on the same bytes without going through OpenGL, and
// those that touch pixels return 0 when done and -1 for an image without pixels. A context only
// borrows its target, so it must be destroyed before that image is freed.
struct _sketch_context {
    OSMesaContext gl;
    t_sketch_native_image *target;
    t_sketch_native_image *readback;
    int64_t options;
    void *reserved1;
    void *reserved2;
};

namespace {

// The context last selected, not owned. sketch_destroy_context clears it when that context goes,
// so it does not keep pointing at freed memory.
t_sketch_context *g_current = nullptr;
// Set after the first load attempt whatever its outcome. A failed load is therefore not tried
// again: g_gl_loaded stays false and every later sketch_create_context returns null.
bool g_initialised = false;
bool g_gl_loaded = false;

// Truncates instead of rounding: 0.5 gives 127.5 and so 127, and only 1.0 or more reaches 255.
unsigned char to_byte(float v)
{
    // Written as a negated test so that NaN also lands here; converting NaN to an integer is
    // undefined.
    if (!(v > 0.f))
        return 0;
    if (v > 1.f)
        return 255;
    return (unsigned char)(v * 255.f);
}

// The renderer keeps a few records per context for the life of the process
// (they are not freed when the context is); leak checking excuses them.
struct renderer_allocations {
#if defined(__SANITIZE_ADDRESS__)
    // Works as a scope guard: leak checking is off from the declaration of a local until its block
    // ends, on every return path. In other builds the struct is empty.
    renderer_allocations() { __lsan_disable(); }
    ~renderer_allocations() { __lsan_enable(); }
#endif
};

bool has_pixels(const t_sketch_native_image *image) { return image && image->data; }

// Does no bounds check; callers clip first. The product is taken in size_t so large images do not
// overflow an int. With a rowstride of 32, pixel (3, 2) starts at byte 2 * 32 + 3 * 4 = 76.
unsigned char *pixel_at(const t_sketch_native_image *image, long x, long y)
{
    return image->data + (size_t)y * (size_t)image->rowstride + (size_t)x * 4;
}

// A channel is the byte's offset within a pixel: 0 blue, 1 green, 2 red, 3 alpha.
bool valid_channel(long channel) { return channel >= 0 && channel <= 3; }

// Runs fn on one byte of every pixel; -1 without pixels or for a channel
// outside 0..3.
template <typename F> long each_channel_byte(t_sketch_native_image *image, long channel, F fn)
{
    if (!has_pixels(image) || !valid_channel(channel))
        return -1;
    for (int y = 0; y < image->height; ++y) {
        // Each row starts afresh from pixel_at, because padding may follow the last pixel of the
        // row before.
        unsigned char *p = pixel_at(image, 0, y) + channel;
        for (int x = 0; x < image->width; ++x, p += 4)
            fn(*p);
    }
    return 0;
}

// A double turned into an integer after clamping, NaN reading as lo: values
// from messages may be anything.
long fixed_point(double v, double lo, double hi, double unit)
{
    if (!(v >= lo))
        v = lo;
    if (v > hi)
        v = hi;
    // The cast drops the fraction toward zero: 0.3 with unit 256 is 76.8 and gives 76.
    return (long)(v * unit);
}

// Points the renderer at the target's pixels. The two pixel store settings apply to the current
// context, so they have to follow a successful OSMesaMakeCurrent.
bool make_current(t_sketch_context *c)
{
    [[maybe_unused]] renderer_allocations excused;
    t_sketch_native_image *t = c->target;
    if (!OSMesaMakeCurrent(c->gl, t->data, GL_UNSIGNED_BYTE, t->width, t->height))
        return false;
    // The row length is counted in pixels, not bytes. An image 5 pixels wide has 32-byte rows, so
    // 8 is passed; without this the renderer would assume rows of 5 pixels and shear the picture.
    OSMesaPixelStore(OSMESA_ROW_LENGTH, t->rowstride / 4);
    // Puts the top row first in memory, the order pixel_at assumes.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    return true;
}

}  // namespace

KIV_EXPORT t_sketch_native_image *sketch_native_image_new(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    // Rounds each row up to a multiple of 16 bytes: width 4 needs 16 and stays 16, width 5 needs
    // 20 and becomes 32.
    size_t stride = ((size_t)width * 4 + 15) & ~(size_t)15;
    // The first test is needed because rowstride is stored as an int, the second keeps stride *
    // height from wrapping in size_t.
    if (stride > (size_t)INT_MAX || stride > SIZE_MAX / (size_t)height)
        return nullptr;
    size_t bytes = stride * (size_t)height;
    auto *image = (t_sketch_native_image *)sysmem_newptrclear(sizeof(t_sketch_native_image));
    if (!image)
        return nullptr;
    // Unlike the record, the pixels come from the plain allocator and not the clearing one, so
    // callers should clear or fill them before relying on their contents.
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

// Accepts null. Frees the pixels too, so pointers from sketch_native_image_getdata and bitmaps
// filled by sketch_native_image_to_bitwrap end with the image.
KIV_EXPORT void sketch_native_image_free(t_sketch_native_image *image)
{
    if (!image)
        return;
    sysmem_freeptr(image->data);
    sysmem_freeptr(image);
}

KIV_EXPORT int sketch_native_image_getwidth(const t_sketch_native_image *image)
{
    // A null image reads as -1, which cannot be mistaken for a real width since creation demands
    // at least 1.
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

// On failure rgba is left untouched, so a caller can fill in defaults beforehand, as the sketch's
// getpixel does.
KIV_EXPORT long sketch_native_image_getpixelfloat(const t_sketch_native_image *image, int x, int y,
                                                  float *rgba)
{
    if (!has_pixels(image) || !rgba)
        return -1;
    if (x < 0 || y < 0 || x >= image->width || y >= image->height)
        return -1;
    const unsigned char *p = pixel_at(image, x, y);
    // Memory holds blue first while the caller gets red first, hence the crossed indices. A byte
    // of 51 reads as 0.2.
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
    // to_byte clamps each component, so values outside 0..1 do not wrap around.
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
    // Put into memory order once, then copied whole to each pixel; memcpy avoids alignment and
    // aliasing trouble with the 32-bit word.
    const unsigned char bgra[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
    uint32_t word;
    std::memcpy(&word, bgra, 4);
    for (int y = 0; y < image->height; ++y) {
        unsigned char *row = pixel_at(image, 0, y);
        for (int x = 0; x < image->width; ++x)
            std::memcpy(row + (size_t)x * 4, &word, 4);
    }
    return 0;
}

KIV_EXPORT long sketch_native_image_clearfloat(t_sketch_native_image *image, const float *rgba)
{
    if (!rgba)
        return -1;
    const unsigned char bytes[4] = {to_byte(rgba[0]), to_byte(rgba[1]), to_byte(rgba[2]),
                                    to_byte(rgba[3])};
    // The bytes are still in red, green, blue, alpha order; clearchar does the reordering and
    // refuses a null image.
    return sketch_native_image_clearchar(image, bytes);
}

// Compares symbol pointers, not text. The result is the byte offset the channel routines take, and
// -1 for another symbol is refused by their range check.
KIV_EXPORT long sketch_native_image_channel_sym2int(symbol *s)
{
    if (s == _sym_red)
        return 2;
    if (s == _sym_green)
        return 1;
    if (s == _sym_blue)
        return 0;
    if (s == _sym_alpha)
        return 3;
    return -1;
}

KIV_EXPORT long sketch_native_image_clearchannelchar(t_sketch_native_image *image, long channel,
                                                     unsigned char value)
{
    return each_channel_byte(image, channel, [value](unsigned char &b) { b = value; });
}

KIV_EXPORT long sketch_native_image_clearchannelfloat(t_sketch_native_image *image, long channel,
                                                      float value)
{
    return sketch_native_image_clearchannelchar(image, channel, to_byte(value));
}

// Positions and sizes are in units of copied pixels: with SKETCH_COPY_HALFSOURCE one unit is 2 x 2
// source pixels, with SKETCH_COPY_DOUBLEDEST it is 2 x 2 destination pixels. Returns 0 also when
// clipping leaves nothing to copy.
KIV_EXPORT long sketch_native_image_copypixels(t_sketch_native_image *dst,
                                               const t_sketch_native_image *src, long mode,
                                               long dstx, long dsty, long dstw, long dsth,
                                               long srcx, long srcy, long srcw, long srch,
                                               double alpha)
{
    if (!has_pixels(dst) || !has_pixels(src))
        return -1;
    // Far beyond any image, so the sums below stay in range.
    for (long *n : {&dstx, &dsty, &dstw, &dsth, &srcx, &srcy, &srcw, &srch})
        *n = std::clamp(*n, -(1L << 30), 1L << 30);
    // When both flags are set, halving wins and the destination is not doubled. A 64 x 64 source
    // then counts as 32 x 32 below.
    const bool half = mode & SKETCH_COPY_HALFSOURCE;
    const bool twice = !half && (mode & SKETCH_COPY_DOUBLEDEST);
    const long sw_eff = half ? src->width / 2 : src->width;
    const long sh_eff = half ? src->height / 2 : src->height;
    const long dw_eff = twice ? dst->width / 2 : dst->width;
    const long dh_eff = twice ? dst->height / 2 : dst->height;
    // A size below 1 stands for the whole source, on the destination side as well.
    if (srcw < 1)
        srcw = sw_eff;
    if (srch < 1)
        srch = sh_eff;
    if (dstw < 1)
        dstw = sw_eff;
    if (dsth < 1)
        dsth = sh_eff;
    // One rectangle is copied; unequal sizes copy what both cover.
    long w = std::min(dstw, srcw), h = std::min(dsth, srch);
    if (dstx >= dw_eff || dsty >= dh_eff || srcx >= sw_eff || srcy >= sh_eff)
        return 0;
    if (dstx + w <= 0 || dsty + h <= 0 || srcx + w <= 0 || srcy + h <= 0)
        return 0;
    // A negative start on either side moves the other start by as much.
    if (dstx < 0) {
        // With dstx -3, srcx 0 and w 10 this gives srcx 3, w 7 and dstx 0: the three columns off
        // the left edge are skipped on both sides.
        srcx -= dstx;
        w += dstx;
        dstx = 0;
    }
    if (dsty < 0) {
        srcy -= dsty;
        h += dsty;
        dsty = 0;
    }
    // Comes after the destination step, which may already have raised srcx. It can only increase
    // dstx, so the start fixed above does not turn negative again.
    if (srcx < 0) {
        dstx -= srcx;
        w += srcx;
        srcx = 0;
    }
    if (srcy < 0) {
        dsty -= srcy;
        h += srcy;
        srcy = 0;
    }
    // Cuts the far edges, now that both starts are known to be zero or more.
    w = std::min({w, dw_eff - dstx, sw_eff - srcx});
    h = std::min({h, dh_eff - dsty, sh_eff - srcy});
    if (w <= 0 || h <= 0)
        return 0;

    const bool given = mode & SKETCH_COPY_GIVENALPHA;
    const bool blend = mode & SKETCH_COPY_BLEND;
    // A given alpha may be stored as a byte, so it is scaled to 255; otherwise it multiplies the
    // source alpha and is divided out by 256.
    const long a = fixed_point(alpha, 0.0, 1.0, given ? 255.0 : 256.0);
    const long scale = half ? 2 : 1, grow = twice ? 2 : 1;
    for (long j = 0; j < h; ++j) {
        for (long i = 0; i < w; ++i) {
            const long sx = (srcx + i) * scale, sy = (srcy + j) * scale;
            unsigned char s[4];
            if (half) {
                // Averages four source pixels. The effective size was halved rounding down, so the
                // second row and column exist: width 5 counts as 2, and the last block covers
                // columns 2 and 3.
                const unsigned char *p0 = pixel_at(src, sx, sy), *p1 = pixel_at(src, sx, sy + 1);
                for (int c = 0; c < 4; ++c)
                    s[c] = (unsigned char)((p0[c] + p0[c + 4] + p1[c] + p1[c + 4]) / 4);
            } else {
                std::memcpy(s, pixel_at(src, sx, sy), 4);
            }
            long weight = 0;
            if (blend) {
                // Without a given alpha, a source alpha of 200 and alpha 0.5 give 200 * 128 / 256
                // = 100.
                weight = given ? a : s[3] * a / 256;
                // A byte tops out at 255 while full weight is 256. Without this step an opaque 255
                // over 0 would come out as 255 * 255 / 256 = 254.
                if (weight == 255)
                    weight = 256;
            } else if (given) {
                s[3] = (unsigned char)a;
            }
            // Runs once, or four times when doubling: the low bit of k picks the column and the
            // high bit the row. With grow 1 both offsets are 0.
            for (long k = 0; k < grow * grow; ++k) {
                unsigned char *d = pixel_at(dst, (dstx + i) * grow + (k & 1) * (grow - 1),
                                            (dsty + j) * grow + (k >> 1) * (grow - 1));
                if (!blend) {
                    std::memcpy(d, s, 4);
                    continue;
                }
                // Blending mixes the three colour bytes only; the destination keeps its own alpha.
                for (int c = 0; c < 3; ++c)
                    d[c] = (unsigned char)((d[c] * (256 - weight) + s[c] * weight) / 256);
            }
        }
    }
    return 0;
}

// Covers the area both images share, from the top left corner. The amount counts only with
// SKETCH_COPY_BLEND; 200 over 100 at 0.5 gives (200 * 128 + 100 * 128) / 256 = 150.
KIV_EXPORT long sketch_native_image_copychannel(t_sketch_native_image *dst,
                                                const t_sketch_native_image *src, long mode,
                                                long dstchannel, long srcchannel, double amount)
{
    if (!has_pixels(dst) || !has_pixels(src) || !valid_channel(dstchannel) ||
        !valid_channel(srcchannel))
        return -1;
    const int w = std::min(dst->width, src->width), h = std::min(dst->height, src->height);
    const long k = fixed_point(amount, 0.0, 1.0, 256.0);
    for (int y = 0; y < h; ++y) {
        const unsigned char *s = pixel_at(src, 0, y) + srcchannel;
        unsigned char *d = pixel_at(dst, 0, y) + dstchannel;
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            const long v = (mode & SKETCH_COPY_INVERT) ? 255 - *s : *s;
            *d = (mode & SKETCH_COPY_BLEND) ? (unsigned char)((v * k + *d * (256 - k)) / 256)
                                            : (unsigned char)v;
        }
    }
    return 0;
}

KIV_EXPORT long sketch_native_image_adjustchannel(t_sketch_native_image *image, long channel,
                                                  double scale, double offset)
{
    // Beyond these bounds every byte already clamps to 0 or 255.
    const long s = fixed_point(scale, -65536.0, 65536.0, 256.0);
    const long o = fixed_point(offset, -65536.0, 65536.0, 255.0);
    return each_channel_byte(image, channel, [s, o](unsigned char &b) {
        // Scales first, then offsets: a byte of 100 with scale 1.5 and offset 0.1 becomes 100 *
        // 384 / 256 + 25 = 175.
        b = (unsigned char)std::clamp(b * s / 256 + o, 0L, 255L);
    });
}

KIV_EXPORT long sketch_native_image_flip(t_sketch_native_image *image, long horizontal,
                                         long vertical)
{
    if (!has_pixels(image))
        return -1;
    const int w = image->width, h = image->height;
    if (horizontal && h >= 1 && w >= 2) {
        for (int y = 0; y < h; ++y) {
            // Reverses whole pixels as 32-bit words, which keeps the channel order within each.
            // Rows start on multiples of 16 bytes from the data, so the words are aligned.
            auto *row = (uint32_t *)(void *)pixel_at(image, 0, y);
            std::reverse(row, row + w);
        }
    }
    if (vertical && h >= 2) {
        // Swaps rows from the outside in. With 5 rows, 0 trades with 4 and 1 with 3, and the
        // middle row stays.
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(pixel_at(image, 0, y), pixel_at(image, 0, y) + (size_t)w * 4,
                             pixel_at(image, 0, h - 1 - y));
    }
    return 0;
}

KIV_EXPORT long sketch_native_image_swapxy(t_sketch_native_image *dst,
                                           const t_sketch_native_image *src)
{
    // Refuses to work in place, since writing one pixel would destroy another that is still to be
    // read.
    if (!has_pixels(dst) || !has_pixels(src) || dst == src)
        return -1;
    // The source's height limits the columns and its width the rows. A 4 x 3 source fills 3 x 4
    // pixels; destination pixels beyond that are left alone.
    const int cols = std::min(src->height, dst->width), rows = std::min(src->width, dst->height);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            std::memcpy(pixel_at(dst, x, y), pixel_at(src, y, x), 4);
    return 0;
}

KIV_EXPORT long sketch_native_image_to_bitwrap(const t_sketch_native_image *image,
                                               t_bitwrap *wrapper)
{
    if (!wrapper)
        return -1;
    // Cleared before the image is checked, so a failed call leaves an empty wrapper and no stale
    // pointer. On success the wrapper borrows the pixels.
    std::memset(wrapper, 0, sizeof *wrapper);
    if (!has_pixels(image))
        return -1;
    wrapper->data = image->data;
    wrapper->width = image->width;
    wrapper->height = image->height;
    wrapper->rowbytes = image->rowstride;
    wrapper->planecount = 4;
    wrapper->bitdepth = 8;
    return 0;
}

// The options array, when given, needs at least three entries: entry 1 is read and entry 2 is set
// to 0, even if creation then fails.
KIV_EXPORT t_sketch_context *sketch_create_context(t_sketch_native_image *target, int64_t *options)
{
    if (options)
        options[2] = 0;
    if (!target) {
        post("sketch_create_context: NULL target");
        return nullptr;
    }
    if (!target->data)
        return nullptr;
    // Has to come before the context is used, as drawing goes through the loaded entry points.
    sketch_sys_init();
    if (!g_gl_loaded) {
        post("sketch_create_context: nsglCreateContext failed");
        return nullptr;
    }
    // The pixel format is fixed whatever the caller's flags: 8 bits per
    // channel, 16 depth bits, no stencil or accumulation buffer.
    [[maybe_unused]] renderer_allocations excused;
    // The null last argument means nothing is shared with other contexts, so a texture name is
    // valid only in the context that made it.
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
    if (!make_current(c)) {
        post("sketch_create_context: nsglCreateContext failed");
        OSMesaDestroyContext(gl);
        sysmem_freeptr(c);
        return nullptr;
    }
    // Recorded only after binding succeeded. Creating a context therefore changes the selected
    // one, and a caller who needs the former one must save it first.
    g_current = c;
    return c;
}

// Accepts null and returns 1 in every case. The target image is not freed.
KIV_EXPORT long sketch_destroy_context(t_sketch_context *context)
{
    if (!context)
        return 1;
    if (g_current == context)
        g_current = nullptr;
    if (context->gl) {
        // Unbinds the context first if the renderer still has it current. This is asked of OSMesa,
        // not of g_current, because the two can differ.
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
    // Passing null clears only this record; the renderer keeps its last context bound.
    g_current = context;
    if (context && context->gl && context->target)
        make_current(context);
    return 1;
}

KIV_EXPORT t_sketch_context *sketch_getcontext_sys(void) { return g_current; }

// All entries are null until sketch_gl_load fills them.
sketch_gl_table g_sketch_gl = {};

// Looks up each name in SKETCH_GL_FUNCTIONS. A missing one does not stop the loop, so the rest are
// still filled, but the result is then false.
bool sketch_gl_load(void)
{
    bool complete = true;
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
