/* Copying only what changed between two frames of a page: both frames are
   compared in square tiles and each run of changed tiles in one row of tiles
   is copied and reported as one dirty rectangle. Header-only, so the engine
   module and the benchmark share the one routine. Any thread; the frames
   are the caller's. */
#ifndef KIV_WEB_TILECOPY_H
#define KIV_WEB_TILECOPY_H

#include <cstddef>
#include <cstring>

/* Pixels are compared and copied in tiles of this size. */
enum { TILECOPY_TILE = 32 };

inline bool tilecopy_differs(const unsigned char *a, const unsigned char *b, int stride, int x,
                             int y, int w, int h)
{
    for (int row = y; row < y + h; ++row)
        if (std::memcmp(a + (size_t)row * stride + (size_t)x * 4,
                        b + (size_t)row * stride + (size_t)x * 4, (size_t)w * 4) != 0)
            return true;
    return false;
}

/* Brings `to` up to `from` (both w by h 32-bit pixels, rows `stride` bytes
   apart), calling report(ctx, x, y, width, height) for every rectangle
   copied; returns the number of rectangles. */
template <typename Report>
inline long tilecopy_update(unsigned char *to, const unsigned char *from, int w, int h, int stride,
                            Report report)
{
    long rectangles = 0;
    for (int y = 0; y < h; y += TILECOPY_TILE) {
        const int th = h - y < TILECOPY_TILE ? h - y : TILECOPY_TILE;
        int start = -1;
        // One step past the last tile, at the right edge itself, ends a run
        // that reaches it, whether or not the width is a whole number of
        // tiles.
        for (int x = 0;; x = x + TILECOPY_TILE < w ? x + TILECOPY_TILE : w) {
            const int tw = w - x < TILECOPY_TILE ? w - x : TILECOPY_TILE;
            const bool changed = x < w && tilecopy_differs(to, from, stride, x, y, tw, th);
            if (changed && start < 0)
                start = x;
            if (!changed && start >= 0) {
                const int run = x - start;
                for (int row = y; row < y + th; ++row)
                    std::memcpy(to + (size_t)row * stride + (size_t)start * 4,
                                from + (size_t)row * stride + (size_t)start * 4, (size_t)run * 4);
                report(start, y, run, th);
                rectangles += 1;
                start = -1;
            }
            if (x >= w)
                break;
        }
    }
    return rectangles;
}

#endif
