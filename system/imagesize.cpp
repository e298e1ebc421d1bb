// The image-size reader. Each format states its size near the start: PNG in
// its first chunk (IHDR), GIF in its screen descriptor, JPEG in the first
// start-of-frame segment, which may follow metadata segments (EXIF, ICC
// profiles), so a JPEG is walked segment by segment. Only the first
// kReadLimit bytes of a file are read: a header further in is "no size".

#include "system/imagesize.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr long kReadLimit = 1L << 20;

// A stated side above this is taken as damage, not as a picture.
constexpr unsigned long kMaxSide = 1UL << 20;

unsigned long be16(const unsigned char *p) { return (unsigned long)p[0] << 8 | p[1]; }
unsigned long le16(const unsigned char *p) { return (unsigned long)p[1] << 8 | p[0]; }
unsigned long be32(const unsigned char *p) { return be16(p) << 16 | be16(p + 2); }

bool starts_with(const unsigned char *data, long size, const char *magic, long n)
{
    if (size < n)
        return false;
    for (long i = 0; i < n; ++i)
        if (data[i] != (unsigned char)magic[i])
            return false;
    return true;
}

bool png_size(const unsigned char *d, long size, unsigned long *w, unsigned long *h)
{
    // Signature (8), chunk length (4), "IHDR" (4), width (4), height (4).
    if (!starts_with(d, size, "\x89PNG\r\n\x1a\n", 8) || size < 24)
        return false;
    if (!starts_with(d + 12, size - 12, "IHDR", 4))
        return false;
    *w = be32(d + 16);
    *h = be32(d + 20);
    return true;
}

bool gif_size(const unsigned char *d, long size, unsigned long *w, unsigned long *h)
{
    if (!(starts_with(d, size, "GIF87a", 6) || starts_with(d, size, "GIF89a", 6)) || size < 10)
        return false;
    *w = le16(d + 6);
    *h = le16(d + 8);
    return true;
}

// Start-of-frame markers carry the size; C4 (Huffman tables), C8 (reserved)
// and CC (arithmetic conditioning) share the range but do not.
bool is_sof(unsigned char m)
{
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

bool jpeg_size(const unsigned char *d, long size, unsigned long *w, unsigned long *h)
{
    if (size < 4 || d[0] != 0xff || d[1] != 0xd8)
        return false;
    long at = 2;
    while (at + 4 <= size) {
        if (d[at] != 0xff)
            return false;
        const unsigned char marker = d[at + 1];
        if (marker == 0xff) {  // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)  // end of picture, or scan data with no frame
            return false;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {  // no length field
            at += 2;
            continue;
        }
        const long length = (long)be16(d + at + 2);
        if (length < 2)
            return false;
        if (is_sof(marker)) {
            // Length (2), precision (1), height (2), width (2).
            if (length < 7 || at + 9 > size)
                return false;
            *h = be16(d + at + 5);
            *w = be16(d + at + 7);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

}  // namespace

t_imagesize_err imagesize_frombytes(const unsigned char *data, long size, long *width, long *height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!width || !height || (!data && size > 0) || size < 0)
        return IMAGESIZE_ERR_PARAM;
    unsigned long w = 0, h = 0;
    const bool found = png_size(data, size, &w, &h) || gif_size(data, size, &w, &h) ||
                       jpeg_size(data, size, &w, &h);
    if (!found || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        return IMAGESIZE_ERR_NOSIZE;
    *width = (long)w;
    *height = (long)h;
    return IMAGESIZE_ERR_NONE;
}

t_imagesize_err imagesize_read(const char *path, long *width, long *height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!path || !width || !height)
        return IMAGESIZE_ERR_PARAM;
    std::unique_ptr<FILE, int (*)(FILE *)> f(fopen(path, "rb"), fclose);
    if (!f)
        return IMAGESIZE_ERR_NOTFOUND;
    std::vector<unsigned char> head((size_t)kReadLimit);
    const size_t got = fread(head.data(), 1, head.size(), f.get());
    return imagesize_frombytes(head.data(), (long)got, width, height);
}
