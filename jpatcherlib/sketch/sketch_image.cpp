// The "sketch_image" object: an image in main memory (a native image, bytes
// blue, green, red, alpha, not premultiplied) made by name in the "nobox"
// name space. Clients load it from an image file, copy it from a "sketch",
// another sketch image or a 2D drawing object, exchange it with a named
// matrix of the matrix extension, work on its pixels and channels, resample
// it, and take it as an image surface; "sketch" uses it as a texture and copy
// source. No lock: one thread at a time, like the sketch.

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "core/internal/methodtable.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/bitwrap.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/pathname.h"
#include "kiv/sketch.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The object owns both image and surface. While there is an image, size mirrors its width and
// height. After a failed allocation image is null and size keeps the requested values, so code
// that touches pixels has to test image and not size.
struct t_sketch_image {
    object ob;
    void *obex;
    int64_t size[2];
    t_sketch_native_image *image;
    // Built on demand by m_get_image_surface and null until then.
    t_jsurface *surface;
};

// Null until sketch_image_init has registered the class, which also makes it the guard against a
// second registration.
kivclass *g_class = nullptr;

// The largest side the resampler and the image surfaces take.
constexpr int64_t kMaxSide = 32768;

// Sizes use 1 as the lower bound and m_scale uses 4. With lo 1, a side of 0 becomes 1 and 40000
// becomes 32768, so the result fits an int.
int64_t clamp_side(int64_t v, int64_t lo) { return std::clamp<int64_t>(v, lo, kMaxSide); }

// The fallback covers only a missing atom. One that is present goes to atom_getlong whatever its
// type.
int64_t long_arg(long argc, const atom *argv, long i, int64_t absent)
{
    return argv && i < argc ? atom_getlong(argv + i) : absent;
}

// A pixel position: one beyond the int range is outside the image as well.
int position_arg(long argc, const atom *argv, long i)
{
    // For example -5 becomes -1 and 3000000000 becomes 2147483647. A bare cast could turn
    // 4294967296 into 0 and hit a real pixel.
    return (int)std::clamp<int64_t>(long_arg(argc, argv, i, 0), -1, INT_MAX);
}

float float_arg(long argc, const atom *argv, long i, float absent)
{
    return argv && i < argc ? (float)atom_getfloat(argv + i) : absent;
}

// A missing channel name counts as red.
long channel_arg(long argc, const atom *argv, long i)
{
    return sketch_native_image_channel_sym2int(argv && i < argc ? atom_getsym(argv + i) : _sym_red);
}

// Null means there is no first atom or it holds no object. Callers take that as a reason to stop.
object *object_arg(long argc, const atom *argv)
{
    return argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv)
                                                              : nullptr;
}

// The pixels stay the property of the object asked. A sketch_image answers with its own image
// pointer, which can be null and is freed when that object replaces its pixels.
t_sketch_native_image *native_of(object *o)
{
    return (t_sketch_native_image *)object_method(o, S("getnative"));
}

// Replaces the pixels; the surface, a copy of the old ones, goes with them.
void set_image(t_sketch_image *x, t_sketch_native_image *image)
{
    jgraphics_surface_destroy(x->surface);
    // The null makes the next m_get_image_surface build a copy from the new pixels.
    x->surface = nullptr;
    sketch_native_image_free(x->image);
    // Ownership passes to the object here. The caller must not free the image afterwards, nor pass
    // in the one already held, which has just been freed.
    x->image = image;
    // With a null image size is left alone, and rebuild relies on this to read the wanted
    // dimensions afterwards.
    if (image) {
        x->size[0] = image->width;
        x->size[1] = image->height;
    }
}

// Replaces the pixels with opaque black at the dimensions in size. The old image is released
// before the new one is requested, so a failure leaves the object without pixels.
void rebuild(t_sketch_image *x)
{
    set_image(x, nullptr);
    x->image = sketch_native_image_new((int)x->size[0], (int)x->size[1]);
    if (!x->image) {
        error("sketch_image: could not create image");
        return;
    }
    // Bytes in image order: blue, green, red, then full alpha.
    const unsigned char black[4] = {0, 0, 0, 255};
    sketch_native_image_clearchar(x->image, black);
}

// The pixels are discarded even when the dimensions do not change, so anything needed from them
// has to be copied out first.
void resize(t_sketch_image *x, int64_t w, int64_t h)
{
    x->size[0] = clamp_side(w, 1);
    x->size[1] = clamp_side(h, 1);
    rebuild(x);
}

// A new native image from a surface's premultiplied 32-bit pixels, the
// colours divided by alpha again; null when the surface has no such pixels.
t_sketch_native_image *native_from_surface(t_jsurface *s)
{
    if (!s)
        return nullptr;
    const long w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    // The upper bound also keeps the int casts below exact.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return nullptr;
    int linestride = 0, pixelstride = 0;
    unsigned char *pixels = jgraphics_image_surface_lockpixels_readonly(s, 0, 0, (int)w, (int)h,
                                                                        &linestride, &pixelstride);
    if (!pixels)
        return nullptr;
    t_sketch_native_image *image = nullptr;
    // The loop steps 4 bytes per pixel, so a row has to hold at least that: 400 bytes for a width
    // of 100. With any other layout image stays null, and control still reaches the unlock below.
    if (pixelstride == 4 && linestride >= w * 4)
        image = sketch_native_image_new((int)w, (int)h);
    if (image) {
        for (long y = 0; y < h; ++y) {
            const unsigned char *in = pixels + (size_t)y * (size_t)linestride;
            unsigned char *out = image->data + (size_t)y * (size_t)image->rowstride;
            for (long px = 0; px < w; ++px, in += 4, out += 4) {
                const unsigned a = in[3];
                // Divides by alpha through an integer reciprocal. With alpha 128, 65536 / 128 is
                // 512, and a stored 64 gives 64 * 512 >> 8 = 128. A colour above its alpha would
                // overflow the byte (200 gives 400), hence the limit of 255. Alpha 0 is copied as
                // it is, which avoids a division by zero, and alpha 255 needs no change.
                for (int c = 0; c < 3; ++c)
                    out[c] = a == 0 || a == 255
                                 ? in[c]
                                 : (unsigned char)std::min(255u, (in[c] * (65536u / a)) >> 8);
                out[3] = (unsigned char)a;
            }
        }
    }
    // Pairs with the lock above and has to be reached whether or not an image was made.
    jgraphics_image_surface_unlockpixels_readonly(s, pixels);
    return image;
}

// ---- Files ----

// The file's pixels, or null. A file in a collective or another special
// folder is read from a temporary copy.
t_sketch_native_image *native_from_file(const char *name, short path)
{
    char tempname[KIV_PATH_MAX] = "";
    short temppath = 0;
    const bool copied = path > 0;
    if (copied) {
        if (path_copytotempfile(path, name, &temppath, tempname) != 0) {
            post("jgraphics_image_surface_create_from_file: unable to write temp file");
            return nullptr;
        }
        // From here on name and path mean the temporary copy, so both cases share the code below,
        // and copied remembers that there is a file to delete.
        name = tempname;
        path = temppath;
    }
    char full[KIV_PATH_MAX] = "", conformed[KIV_PATH_MAX] = "";
    t_sketch_native_image *image = nullptr;
    // If either path step fails, image stays null and control still runs on to the deletion of the
    // temporary copy.
    if (path_topathname(path, name, full) == 0 &&
        path_nameconform(full, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) == 0) {
        t_jsurface *s = jgraphics_image_surface_create_from_file(conformed, 0);
        // The pixels are copied out, so the surface can go at once and the temporary file after
        // it. A null surface gives a null image.
        image = native_from_surface(s);
        jgraphics_surface_destroy(s);
    }
    if (copied)
        path_deletefile(tempname, temppath);
    return image;
}

// Returns 0 on success and -1 on failure. The current pixels are replaced only once the new ones
// are fully loaded, so a failed read leaves the object as it was.
long read_file(t_sketch_image *x, symbol *file)
{
    char name[KIV_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", file ? file->name : "");
    short path = 0;
    t_fourcc type = 0;
    // A null symbol yields an empty name, which is refused here before any lookup.
    if (!name[0] || locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
        error("sketch_image: can't find file %s", name);
        return -1;
    }
    t_sketch_native_image *image = native_from_file(name, path);
    if (!image)
        return -1;
    set_image(x, image);
    return 0;
}

// ---- Filling from another object ----

long from_object(t_sketch_image *x, object *o)
{
    // Both classes answer getnative. If the answer is null, control falls through to the black
    // image at the end.
    if (object_classname_compare(o, S("sketch_image")) ||
        object_classname_compare(o, S("sketch"))) {
        t_sketch_native_image *src = native_of(o);
        if (src) {
            // Pixels of a sketch are made opaque, a supersampled one averaged
            // down to its client size.
            long mode = 0;
            if (object_classname_compare(o, S("sketch")))
                mode = SKETCH_COPY_GIVENALPHA |
                       (object_attr_getlong(o, _sym_fsaa) ? SKETCH_COPY_HALFSOURCE : 0);
            // A supersampled source of 640 by 480 gives a 320 by 240 image here.
            const int64_t div = (mode & SKETCH_COPY_HALFSOURCE) ? 2 : 1;
            // This replaces x->image, so it has to come before the copy, which writes into the new
            // image.
            resize(x, src->width / div, src->height / div);
            sketch_native_image_copypixels(x->image, src, mode, 0, 0, 0, 0, 0, 0, 0, 0, 1.0);
            return x->image ? 0 : -1;
        }
    } else if (object_classname_compare(o, S("mgraphics")) ||
               object_classname_compare(o, S("mgraphics_pattern"))) {
        // When the surface yields no pixels, the object ends up with no image at all, unlike the
        // fallback below. The surface is only read here and not destroyed.
        set_image(x, native_from_surface((t_jsurface *)object_method(o, S("get_surface_private"))));
        return x->image ? 0 : -1;
    }
    // An unsupported class, or a source without pixels, leaves a black image of the current size
    // and still reports failure.
    rebuild(x);
    return -1;
}

// ---- Creation ----

void *sketch_image_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_sketch_image *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // Arguments are an optional file name or source object, then width and height. The variable
    // first is the index of the width: 1 after a name or object, otherwise 0.
    symbol *file = nullptr;
    object *source = nullptr;
    long first = 0;
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_SYM) {
        file = atom_getsym(argv);
        first = 1;
    } else if (argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ) {
        source = (object *)atom_getobj(argv);
        first = 1;
    }
    // Each side defaults to 32 by itself, so a lone 64 makes a 64 by 32 image, whereas the size
    // attribute would make it square.
    x->size[0] = clamp_side(long_arg(argc, argv, first, 32), 1);
    x->size[1] = clamp_side(long_arg(argc, argv, first + 1, 32), 1);
    // The size has to be set by now because rebuild reads it. A source or file that loads then
    // overrides it. The object is returned even when filling failed, possibly without an image.
    if (source)
        from_object(x, source);
    else if (file)
        read_file(x, file);
    else
        rebuild(x);
    return x;
}

// Passing null releases both the pixels and the cached surface.
void sketch_image_free(t_sketch_image *x) { set_image(x, nullptr); }

// Setter of the size attribute. One number gives a square, so 64 means 64 by 64, and an empty list
// changes nothing. Setting the size clears the picture to black, even at the same dimensions.
long set_size(t_sketch_image *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    resize(x, atom_getlong(argv), argc > 1 ? atom_getlong(argv + 1) : atom_getlong(argv));
    return 0;
}

// ---- Pixels ----

long m_read(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    return read_file(x, argc > 0 && argv ? atom_getsym(argv) : nullptr);
}

// Takes x, y and four colour components. Missing colours count as 0 and a missing alpha as 1.
void m_setpixel(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    const float rgba[4] = {float_arg(argc, argv, 2, 0.f), float_arg(argc, argv, 3, 0.f),
                           float_arg(argc, argv, 4, 0.f), float_arg(argc, argv, 5, 1.f)};
    sketch_native_image_setpixelfloat(x->image, position_arg(argc, argv, 0),
                                      position_arg(argc, argv, 1), rgba);
}

long m_getpixel(t_sketch_image *x, symbol *, long argc, atom *argv, atom *rv)
{
    // Opaque black is the answer if the call below writes nothing.
    float rgba[4] = {0.f, 0.f, 0.f, 1.f};
    sketch_native_image_getpixelfloat(x->image, position_arg(argc, argv, 0),
                                      position_arg(argc, argv, 1), rgba);
    // The four components go back in a newly made atomarray, to which this object keeps no
    // reference. Without rv there is nowhere to put it, so none is made.
    if (rv) {
        atom a[4];
        for (int c = 0; c < 4; ++c)
            atom_setfloat(a + c, rgba[c]);
        atom_setobj(rv, atomarray_new(4, a));
    }
    return 0;
}

void m_clear(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    const float rgba[4] = {float_arg(argc, argv, 0, 0.f), float_arg(argc, argv, 1, 0.f),
                           float_arg(argc, argv, 2, 0.f), float_arg(argc, argv, 3, 1.f)};
    sketch_native_image_clearfloat(x->image, rgba);
}

// Takes a channel name and a value. Without arguments it sets red to 1.
long m_clearchannel(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    return sketch_native_image_clearchannelfloat(x->image, channel_arg(argc, argv, 0),
                                                 float_arg(argc, argv, 1, 1.f));
}

// A float in 0..1 as a byte, truncated.
long unit_byte(float v) { return (long)(std::clamp(std::isnan(v) ? 0.f : v, 0.f, 1.f) * 255.f); }

// A non-negative amount in 1/256 steps; beyond 1e6 every distance compares alike.
int64_t steps_of(float v)
{
    // The sign is dropped, so -2 counts as 2 and gives 512 steps. NaN counts as 0.
    const double a = std::isnan(v) ? 0.0 : std::fabs((double)v);
    // The limit comes before the cast because converting an out-of-range double to an integer is
    // undefined. The largest result is 256000000.
    return (int64_t)(std::min(a, 1e6) * 256.0);
}

// Sets each pixel's alpha by its distance from a key colour and leaves the colours alone.
// Arguments are red, green, blue, tolerance, fade width, alpha near the key and alpha far from it.
void m_alphachroma(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    t_sketch_native_image *img = x->image;
    if (!img || !img->data)
        return;
    const long kr = unit_byte(float_arg(argc, argv, 0, 0.f));
    const long kg = unit_byte(float_arg(argc, argv, 1, 0.f));
    const long kb = unit_byte(float_arg(argc, argv, 2, 0.f));
    const int64_t t = steps_of(float_arg(argc, argv, 3, 0.f));
    const int64_t f = steps_of(float_arg(argc, argv, 4, 0.f));
    const int64_t lo = unit_byte(float_arg(argc, argv, 5, 0.f));
    const int64_t hi = unit_byte(float_arg(argc, argv, 6, 1.f));
    for (int y = 0; y < img->height; ++y) {
        unsigned char *p = img->data + (size_t)y * (size_t)img->rowstride;
        for (int px = 0; px < img->width; ++px, p += 4) {
            // Sum of the three channel differences, from 0 to 765. A tolerance of 1 equals 256 on
            // this scale. Pixels are stored blue first, hence the indices 2, 1, 0.
            const int64_t d = std::abs(p[2] - kr) + std::abs(p[1] - kg) + std::abs(p[0] - kb);
            // Up to t the alpha is lo, from t + f on it is hi, and between them it runs linearly.
            // With tolerance and fade both 0.5, t and f are 128: a distance of 192 gives 64 * 256
            // / 128 = 128, then 128 * 255 / 256 = 127 for the default alphas. A fade of 0 never
            // reaches the division, because no d is both above t and below t + 0. The ramp also
            // works with lo above hi.
            int64_t a = hi;
            if (d <= t)
                a = lo;
            else if (d < t + f)
                a = lo + (d - t) * 256 / f * (hi - lo) / 256;
            p[3] = (unsigned char)a;
        }
    }
}

// "copypixels" and "blendpixels": the numbers start after the source (and
// the alpha, when blending).
void copy_pixels(t_sketch_image *x, long argc, atom *argv, bool blend)
{
    object *o = object_arg(argc, argv);
    if (!o || !x->image)
        return;
    // The mode follows from_object: a sketch needs its alpha filled in and perhaps halving, while
    // a sketch_image is copied as stored. Any other class ends the call before getnative is sent.
    long mode = 0;
    if (object_classname_compare(o, S("sketch")))
        mode = SKETCH_COPY_GIVENALPHA |
               (object_attr_getlong(o, _sym_fsaa) ? SKETCH_COPY_HALFSOURCE : 0);
    else if (!object_classname_compare(o, S("sketch_image")))
        return;
    t_sketch_native_image *src = native_of(o);
    const long first = blend ? 2 : 1;
    const double alpha = blend ? float_arg(argc, argv, 1, 1.f) : 1.0;
    long v[6];
    // Missing numbers become 0. Six zeros are also what from_object passes to copy a whole source.
    for (long k = 0; k < 6; ++k)
        v[k] = (long)long_arg(argc, argv, first + k, 0);
    // The fifth and sixth numbers are passed twice, once after each of the two leading pairs, so
    // both rectangles get the same extent. For 0 0 10 10 64 64 the call receives 0 0 64 64, then
    // 10 10 64 64.
    sketch_native_image_copypixels(x->image, src, mode | (blend ? SKETCH_COPY_BLEND : 0), v[0],
                                   v[1], v[4], v[5], v[2], v[3], v[4], v[5], alpha);
}

void m_copypixels(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    copy_pixels(x, argc, argv, false);
}

void m_blendpixels(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    copy_pixels(x, argc, argv, true);
}

// After the source, and the alpha when blending, come two channel names and an invert flag. Only
// another sketch_image is accepted as source. A sketch is refused with -1.
long copy_channel(t_sketch_image *x, long argc, atom *argv, bool blend)
{
    object *o = object_arg(argc, argv);
    if (!o || !object_classname_compare(o, S("sketch_image")))
        return -1;
    const long first = blend ? 2 : 1;
    const double alpha = blend ? float_arg(argc, argv, 1, 1.f) : 1.0;
    const long mode = (blend ? SKETCH_COPY_BLEND : 0) |
                      (long_arg(argc, argv, first + 2, 0) ? SKETCH_COPY_INVERT : 0);
    // The channel names are passed on in the reverse of their order in the message, so keep the +
    // 1 on the first of them.
    return sketch_native_image_copychannel(x->image, native_of(o), mode,
                                           channel_arg(argc, argv, first + 1),
                                           channel_arg(argc, argv, first), alpha);
}

long m_copychannel(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    return copy_channel(x, argc, argv, false);
}

long m_blendchannel(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    return copy_channel(x, argc, argv, true);
}

// Both flags default to 1, so a bare flip sets both.
void m_flip(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    sketch_native_image_flip(x->image, (long)long_arg(argc, argv, 0, 1),
                             (long)long_arg(argc, argv, 1, 1));
}

// Missing numbers are passed as 1 and 0.
long m_adjustchannel(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    return sketch_native_image_adjustchannel(x->image, channel_arg(argc, argv, 0),
                                             float_arg(argc, argv, 1, 1.f),
                                             float_arg(argc, argv, 2, 0.f));
}

void m_swapxy(t_sketch_image *x, symbol *, long, atom *)
{
    if (!x->image)
        return;
    // Width and height are exchanged: a 320 by 240 image needs a target of 240 by 320. The old
    // image stays in place if this allocation fails.
    t_sketch_native_image *swapped = sketch_native_image_new(x->image->height, x->image->width);
    if (!swapped) {
        error("sketch_image: could not create image");
        return;
    }
    sketch_native_image_swapxy(swapped, x->image);
    // The old image is the source of the swap and can be freed only after it.
    sketch_native_image_free(x->image);
    x->image = swapped;
    std::swap(x->size[0], x->size[1]);
}

// The old pixels stay when the new image or the resampling fails.
void m_scale(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || !x->image)
        return;
    // One number scales to a square, and each side is at least 4, so scale 2 gives 4 by 4.
    const int64_t w = clamp_side(atom_getlong(argv), 4);
    const int64_t h = clamp_side(argc > 1 ? atom_getlong(argv + 1) : atom_getlong(argv), 4);
    t_sketch_native_image *scaled = sketch_native_image_new((int)w, (int)h);
    if (!scaled) {
        error("sketch_image: could not create image");
        return;
    }
    // These describe the two images for the resampler, so both images have to stay alive until it
    // returns.
    t_bitwrap from, to;
    sketch_native_image_to_bitwrap(x->image, &from);
    sketch_native_image_to_bitwrap(scaled, &to);
    if (bitwrap_interp(&from, &to, bitwrap_filter_default(&from, &to), 0) != 0) {
        sketch_native_image_free(scaled);
        return;
    }
    sketch_native_image_free(x->image);
    x->image = scaled;
    x->size[0] = w;
    x->size[1] = h;
}

// ---- Named matrices ----

// A matrix's cells can be taken as pixels when they are four chars and its
// dimensions and row stride describe rows that hold them: the record comes
// from outside, and the pixels are copied by what it says.
bool pixel_cells(const t_sketch_matrix_info &info, const void *data)
{
    if (!data || info.type != _sym_char || info.planecount != 4 || info.dimcount < 1)
        return false;
    // A matrix with one dimension counts as a single row.
    const int64_t w = info.dim[0], h = info.dimcount > 1 ? info.dim[1] : 1;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return false;
    // With one row the stride is never used to step, so its value does not matter. Otherwise a
    // width of 320 needs at least 1280 bytes per row, and padding beyond that is accepted.
    return h == 1 || info.dimstride[1] >= 4 * w;
}

// Copies cells (alpha, red, green, blue) into pixels or back, over what both
// the image and the matrix hold (a matrix may keep another size).
void exchange_cells(t_sketch_native_image *img, unsigned char *cells,
                    const t_sketch_matrix_info &info, bool to_matrix)
{
    // A 320 by 240 matrix and a 300 by 200 image exchange 300 by 200 cells. Whatever lies outside
    // that area stays untouched on the receiving side.
    const int64_t w = std::min<int64_t>(info.dim[0], img->width);
    const int64_t h = std::min<int64_t>(info.dimcount > 1 ? info.dim[1] : 1, img->height);
    // Cell byte k holds pixel byte kOrder[k].
    constexpr int kOrder[4] = {3, 2, 1, 0};
    for (int64_t y = 0; y < h; ++y) {
        unsigned char *cell = cells + (size_t)y * (size_t)info.dimstride[1];
        unsigned char *p = img->data + (size_t)y * (size_t)img->rowstride;
        for (int64_t px = 0; px < w; ++px, cell += 4, p += 4)
            for (int k = 0; k < 4; ++k) {
                // The order is a plain reversal, so cell bytes 10 20 30 40 become pixel bytes 40
                // 30 20 10. The same table serves both directions.
                if (to_matrix)
                    cell[k] = p[kOrder[k]];
                else
                    p[kOrder[k]] = cell[k];
            }
    }
}

// Sends a message to a matrix through the bridge, with the unused arguments filled with nulls.
// Numbers such as the lock state travel as pointers in both directions.
void *call(const rvl_bridge *b, void *m, const char *name, void *arg = nullptr)
{
    return b->object_method(m, S(name), arg, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr);
}

// Looks up the matrix named by the first atom and also hands out the bridge. A result that is not
// null implies a usable bridge, so callers test only the result.
void *find_matrix(const rvl_bridge **b, long argc, atom *argv)
{
    *b = rvl_bridge_get();
    if (!*b || argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return nullptr;
    return (*b)->object_findregistered(atom_getsym(argv));
}

long m_fromnamedmatrix(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    const rvl_bridge *b = nullptr;
    void *m = find_matrix(&b, argc, argv);
    if (!m)
        return -1;
    // The lock covers the record, the data pointer and the copy, so that they belong together. The
    // returned state is put back at the end, which keeps an outer lock in force.
    void *saved = call(b, m, "lock", (void *)1);
    // Zeroed so that a getinfo that writes nothing leaves a plane count of 0, which pixel_cells
    // refuses.
    t_sketch_matrix_info info = {};
    call(b, m, "getinfo", &info);
    auto *data = (unsigned char *)call(b, m, "getdata");
    long result = -1;
    if (pixel_cells(info, data)) {
        // The old pixels are given up only after the matrix has been accepted. The sides are
        // already within range, so resize does not alter them.
        resize(x, info.dim[0], info.dimcount > 1 ? info.dim[1] : 1);
        if (x->image) {
            exchange_cells(x->image, data, info, false);
            result = 0;
        }
    }
    call(b, m, "lock", saved);
    return result;
}

long m_tonamedmatrix(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    const rvl_bridge *b = nullptr;
    void *m = find_matrix(&b, argc, argv);
    if (!m || !x->image)
        return -1;
    t_sketch_matrix_info info = {};
    // The record is read first so that the fields not set below go back as they were.
    call(b, m, "getinfo", &info);
    info.dim[0] = x->image->width;
    info.dim[1] = x->image->height;
    info.dimcount = 2;
    info.type = _sym_char;
    call(b, m, "setinfo", &info);
    void *saved = call(b, m, "lock", (void *)1);
    // Read again under the lock, since the matrix need not have taken the requested record. The
    // copy has to follow what it really holds, and the data pointer is fetched after the change
    // for the same reason.
    info = {};
    call(b, m, "getinfo", &info);
    auto *data = (unsigned char *)call(b, m, "getdata");
    long result = -1;
    if (pixel_cells(info, data)) {
        exchange_cells(x->image, data, info, true);
        result = 0;
    }
    call(b, m, "lock", saved);
    return result;
}

// ---- Internal calls ----

void *m_getnative(t_sketch_image *x) { return x->image; }

// A premultiplied copy, made once: later changes to the pixels do not show.
void *m_get_image_surface(t_sketch_image *x)
{
    // Returns the cached surface, or null when there are no pixels to copy.
    if (x->surface || !x->image)
        return x->surface;
    const t_sketch_native_image *img = x->image;
    const size_t bytes = (size_t)img->rowstride * (size_t)img->height;
    auto *copy = (unsigned char *)sysmem_newptr((t_ptr_size)bytes);
    if (!copy)
        return nullptr;
    for (int y = 0; y < img->height; ++y) {
        const unsigned char *in = img->data + (size_t)y * (size_t)img->rowstride;
        unsigned char *out = copy + (size_t)y * (size_t)img->rowstride;
        for (int px = 0; px < img->width; ++px, in += 4, out += 4) {
            // Scales each colour by alpha: 200 at alpha 128 gives 200 * 128 >> 8 = 100. The shift
            // rounds down, so a colour never exceeds its alpha.
            for (int c = 0; c < 3; ++c)
                out[c] = (unsigned char)((in[c] * in[3]) >> 8);
            out[3] = in[3];
        }
    }
    // The surface works on this buffer and frees it through the callback, so the buffer must not
    // be freed here once a surface exists.
    x->surface = jgraphics_image_surface_create_for_data(
        copy, JGRAPHICS_FORMAT_ARGB32, img->width, img->height, img->rowstride,
        [](void *p) { sysmem_freeptr(p); }, copy);
    if (!x->surface)
        sysmem_freeptr(copy);
    // The object keeps ownership and destroys the surface in set_image, so callers only borrow it.
    return x->surface;
}

}  // namespace

KIV_EXPORT void sketch_image_init(void)
{
    // Makes repeated calls harmless, as the class is built only once.
    if (g_class)
        return;
    kivclass *c =
        class_new("sketch_image", as_method(sketch_image_new), as_method(sketch_image_free),
                  sizeof(t_sketch_image), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_sketch_image, obex));
    // The attribute covers both elements of size at their offset in the struct. Writes go through
    // set_size so that the image follows the numbers.
    class_addattr(c, (object *)attr_offset_array_new("size", _sym_long, 2, 0, nullptr,
                                                     as_method(set_size), 0,
                                                     offsetof(t_sketch_image, size)));
    // The type has to match the handler's signature: getpixel takes an extra atom for its result
    // and so uses ATOM_GIMMEBACK, while the last two receive only the object. The name getnative
    // is the one native_of sends, so the two must change together.
    const class_methodentry messages[] = {
        {"read", as_method(m_read), ATOM_GIMME},
        {"setpixel", as_method(m_setpixel), ATOM_GIMME},
        {"getpixel", as_method(m_getpixel), ATOM_GIMMEBACK},
        {"clear", as_method(m_clear), ATOM_GIMME},
        {"clearchannel", as_method(m_clearchannel), ATOM_GIMME},
        {"alphachroma", as_method(m_alphachroma), ATOM_GIMME},
        {"copypixels", as_method(m_copypixels), ATOM_GIMME},
        {"blendpixels", as_method(m_blendpixels), ATOM_GIMME},
        {"copychannel", as_method(m_copychannel), ATOM_GIMME},
        {"blendchannel", as_method(m_blendchannel), ATOM_GIMME},
        {"flip", as_method(m_flip), ATOM_GIMME},
        {"adjustchannel", as_method(m_adjustchannel), ATOM_GIMME},
        {"swapxy", as_method(m_swapxy), ATOM_GIMME},
        {"scale", as_method(m_scale), ATOM_GIMME},
        {"fromnamedmatrix", as_method(m_fromnamedmatrix), ATOM_GIMME},
        {"tonamedmatrix", as_method(m_tonamedmatrix), ATOM_GIMME},
        {"getnative", as_method(m_getnative), ATOM_CANT},
        {"get_image_surface", as_method(m_get_image_surface), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    // Set last, so a non-null g_class means the class is complete and registered. sketch_image_new
    // allocates from it.
    g_class = c;
}
