// Pixel operations on native images for the sketch engine and "sketch_image":
// channel fills, rectangle copies with 2 x 2 scaling and 8-bit fixed-point
// blending (256 = opaque), channel copies and adjustments, flips and the
// transposition. Every rectangle is clipped to both images before a byte is
// touched. No lock: an image is used by one thread at a time.

#include "kiv/bitwrap.h"
#include "kiv/sketch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Gathers the null-image and no-pixels cases into one test; the exported operations run it before
// they form a pixel address, and answer -1 when it fails.
bool has_pixels(const t_sketch_native_image *image) { return image && image->data; }

// A channel is a byte offset inside a four-byte pixel, so 4 or more would land in the next pixel.
bool valid_channel(long channel) { return channel >= 0 && channel <= 3; }

// Does no bounds check, so callers clip first. Both coordinates are cast to size_t and must
// already be zero or more.
unsigned char *pixel_at(const t_sketch_native_image *image, long x, long y)
{
    return image->data + (size_t)y * (size_t)image->rowstride + (size_t)x * 4;
}

// A double turned into an integer after clamping, NaN reading as lo: values
// from messages may be anything.
long fixed_point(double v, double lo, double hi, double unit)
{
    // Written as a negated comparison because NaN fails every comparison; v < lo would let NaN
    // through to the integer cast.
    if (!(v >= lo))
        v = lo;
    if (v > hi)
        v = hi;
    // The cast drops the fraction toward zero: 0.5 with a unit of 256 gives 128, and -0.3 with a
    // unit of 255 gives -76.
    return (long)(v * unit);
}

unsigned char to_byte(float v)
{
    // The negated test sends NaN to 0 along with zero and negatives.
    if (!(v > 0.f))
        return 0;
    if (v > 1.f)
        return 255;
    // Truncates instead of rounding: 0.5 becomes 127, and only 1.0 and above reach 255.
    return (unsigned char)(v * 255.f);
}

}  // namespace

KIV_EXPORT long sketch_native_image_clearchannelchar(t_sketch_native_image *image, long channel,
                                                     unsigned char value)
{
    if (!has_pixels(image) || !valid_channel(channel))
        return -1;
    for (int y = 0; y < image->height; ++y) {
        // Each row is addressed afresh through the row stride, so bytes beyond width * 4 in a row
        // are never written.
        unsigned char *p = pixel_at(image, 0, y) + channel;
        for (int x = 0; x < image->width; ++x, p += 4)
            *p = value;
    }
    return 0;
}

KIV_EXPORT long sketch_native_image_clearchannelfloat(t_sketch_native_image *image, long channel,
                                                      float value)
{
    return sketch_native_image_clearchannelchar(image, channel, to_byte(value));
}

// Works in three stages: missing sizes are filled in, the rectangle is clipped, then each source
// pixel is read, weighted and written. A rectangle that misses an image returns 0, not -1; the
// error is kept for missing pixels.
KIV_EXPORT long sketch_native_image_copypixels(t_sketch_native_image *dst,
                                               const t_sketch_native_image *src, long mode,
                                               long dstx, long dsty, long dstw, long dsth,
                                               long srcx, long srcy, long srcw, long srch,
                                               double alpha)
{
    if (!has_pixels(dst) || !has_pixels(src))
        return -1;
    // Halving wins when both scaling flags are set, so the two never combine.
    const bool half = mode & SKETCH_COPY_HALFSOURCE;
    const bool twice = !half && (mode & SKETCH_COPY_DOUBLEDEST);
    // From here on, positions and sizes count scaled units. Halving a 101-pixel-wide source gives
    // 50 units, and dropping the odd column guarantees that every unit has a full 2 x 2 block to
    // read.
    const long sw_eff = half ? src->width / 2 : src->width;
    const long sh_eff = half ? src->height / 2 : src->height;
    const long dw_eff = twice ? dst->width / 2 : dst->width;
    const long dh_eff = twice ? dst->height / 2 : dst->height;
    if (srcw < 1)
        srcw = sw_eff;
    if (srch < 1)
        srch = sh_eff;
    // A missing destination size is taken from the source, not from the destination image.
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
        // With dstx = -3, srcx = 0 and w = 10, the copy becomes srcx = 3, w = 7, dstx = 0: the
        // three hidden columns are skipped on the source side too.
        srcx -= dstx;
        w += dstx;
        dstx = 0;
    }
    if (dsty < 0) {
        srcy -= dsty;
        h += dsty;
        dsty = 0;
    }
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
    // Only the far edges are left to trim, since both starts are now zero or more. The shifts
    // above may have used up the whole size or pushed a start past an edge, hence the test that
    // follows.
    w = std::min({w, dw_eff - dstx, sw_eff - srcx});
    h = std::min({h, dh_eff - dsty, sh_eff - srcy});
    if (w <= 0 || h <= 0)
        return 0;

    const bool given = mode & SKETCH_COPY_GIVENALPHA;
    const bool blend = mode & SKETCH_COPY_BLEND;
    // A given alpha may be stored as a byte, so it scales to 255. Otherwise it is a factor on the
    // source's own alpha and scales to 256, which divides out exactly at 1.0.
    const long a = fixed_point(alpha, 0.0, 1.0, given ? 255.0 : 256.0);
    const long scale = half ? 2 : 1, grow = twice ? 2 : 1;
    for (long j = 0; j < h; ++j) {
        for (long i = 0; i < w; ++i) {
            const long sx = (srcx + i) * scale, sy = (srcy + j) * scale;
            unsigned char s[4];
            if (half) {
                // The four neighbours are averaged per channel with truncation, alpha included:
                // 10, 11, 11 and 11 give 10.
                const unsigned char *p0 = pixel_at(src, sx, sy), *p1 = pixel_at(src, sx, sy + 1);
                for (int c = 0; c < 4; ++c)
                    s[c] = (unsigned char)((p0[c] + p0[c + 4] + p1[c] + p1[c + 4]) / 4);
            } else {
                std::memcpy(s, pixel_at(src, sx, sy), 4);
            }
            long weight = 0;
            if (blend) {
                // A given alpha replaces the source pixel's alpha; otherwise the two multiply. A
                // source alpha of 255 at alpha 0.5 gives 255 * 128 / 256 = 127.
                weight = given ? a : s[3] * a / 256;
                // Full opacity arrives as 255 but the blend divides by 256. Without this step, 255
                // drawn over 0 would come out as 254.
                if (weight == 255)
                    weight = 256;
            } else if (given) {
                s[3] = (unsigned char)a;
            }
            // The low bit of k picks the column and the next bit the row of the 2 x 2 destination
            // block. With grow at 1 the loop runs once and both offsets are zero.
            for (long k = 0; k < grow * grow; ++k) {
                unsigned char *d = pixel_at(dst, (dstx + i) * grow + (k & 1) * (grow - 1),
                                            (dsty + j) * grow + (k >> 1) * (grow - 1));
                if (!blend) {
                    std::memcpy(d, s, 4);
                    continue;
                }
                // Stops before channel 3, so blending leaves the destination's alpha as it was.
                for (int c = 0; c < 3; ++c)
                    d[c] = (unsigned char)((d[c] * (256 - weight) + s[c] * weight) / 256);
            }
        }
    }
    return 0;
}

// Covers the top-left area that both images share, without scaling. The amount counts only with
// the blend flag; inversion is applied before blending.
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

// Scales first, then adds the offset as a fraction of 255. With scale 0.5 and offset 0.1, a byte
// of 200 becomes 200 * 128 / 256 + 25 = 125.
KIV_EXPORT long sketch_native_image_adjustchannel(t_sketch_native_image *image, long channel,
                                                  double scale, double offset)
{
    if (!has_pixels(image) || !valid_channel(channel))
        return -1;
    // Beyond these bounds every byte already clamps to 0 or 255.
    const long s = fixed_point(scale, -65536.0, 65536.0, 256.0);
    const long o = fixed_point(offset, -65536.0, 65536.0, 255.0);
    for (int y = 0; y < image->height; ++y) {
        unsigned char *p = pixel_at(image, 0, y) + channel;
        for (int x = 0; x < image->width; ++x, p += 4)
            *p = (unsigned char)std::clamp(*p * s / 256 + o, 0L, 255L);
    }
    return 0;
}

KIV_EXPORT long sketch_native_image_flip(t_sketch_native_image *image, long horizontal,
                                         long vertical)
{
    if (!has_pixels(image))
        return -1;
    const int w = image->width, h = image->height;
    if (horizontal && h >= 1 && w >= 2) {
        for (int y = 0; y < h; ++y) {
            // Whole pixels are reversed as 32-bit units, so the channel order inside each one
            // survives.
            auto *row = (uint32_t *)(void *)pixel_at(image, 0, y);
            std::reverse(row, row + w);
        }
    }
    if (vertical && h >= 2) {
        // Stops at half the height: going on would swap the rows back. The middle row of an odd
        // height stays in place.
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(pixel_at(image, 0, y), pixel_at(image, 0, y) + (size_t)w * 4,
                             pixel_at(image, 0, h - 1 - y));
    }
    return 0;
}

KIV_EXPORT long sketch_native_image_swapxy(t_sketch_native_image *dst,
                                           const t_sketch_native_image *src)
{
    // The same image is refused because a transposition in place would overwrite pixels that are
    // still to be read.
    if (!has_pixels(dst) || !has_pixels(src) || dst == src)
        return -1;
    // The source's height limits the columns and its width the rows. Destination pixels outside
    // that area keep their contents.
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
    // Cleared before the image is checked, so a failed call leaves an empty wrapper and not stale
    // fields.
    std::memset(wrapper, 0, sizeof *wrapper);
    if (!has_pixels(image))
        return -1;
    // The wrapper borrows the image's pixels and copies nothing, so it must not be used after they
    // are released.
    wrapper->data = image->data;
    wrapper->width = image->width;
    wrapper->height = image->height;
    wrapper->rowbytes = image->rowstride;
    wrapper->planecount = 4;
    wrapper->bitdepth = 8;
    return 0;
}
