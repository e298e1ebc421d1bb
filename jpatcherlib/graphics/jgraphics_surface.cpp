// Image surfaces and image files: surfaces over caller memory, surfaces read
// from files, memory and base64 text, the referenced-surface cache, pixel
// locks and pixel access, drawing a surface into a context, and writing PNG
// (with its resolution) and JPEG. Surfaces and the cache carry no lock: one
// thread at a time loads, uses and frees them.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "kiv/commonsyms.h"
#include "core/internal/files.h"

#include "core/internal/layerhooks.h"

#include "kiv/fileops.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Pixels that belong to the caller: drawn into in place, released through the
// caller's free function.
class ExternalDataImage final : public juce::ImagePixelData
{
public:
    // The pixels are neither copied nor checked here, so the memory must stay valid until the free
    // function has run. The stride is in bytes and may be larger than a row's pixels need.
    ExternalDataImage(juce::Image::PixelFormat format, int w, int h, int stride,
                      unsigned char *pixels, t_jsurface_freefun freefun, void *freearg)
        : juce::ImagePixelData(format, w, h), data(pixels), linestride(stride),
          pixelstride(format == juce::Image::ARGB  ? 4
                      : format == juce::Image::RGB ? 3
                                                   : 1),
          fun(freefun), arg(freearg)
    {}
    // Runs when the last juce::Image sharing these pixels lets go, which can be later than the end
    // of the surface that wrapped them. A null function leaves the memory with the caller.
    ~ExternalDataImage() override
    {
        if (fun)
            fun(arg);
    }
    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Drawing through the context changes the pixels without passing through
        // initialiseBitmapData first, so listeners that cache them are told here. The renderer
        // holds a counted image on this object, which keeps the memory alive while it draws.
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(this));
    }
    // The copy lives in the toolkit's own memory and has no tie to the caller's free function.
    Ptr clone() override
    {
        juce::Image copy(pixelFormat, width, height, false);
        juce::Image::BitmapData out(copy, juce::Image::BitmapData::writeOnly);
        // Goes row by row because the two strides can differ; only width * pixelstride bytes are
        // taken, so padding at the end of a caller's row is not read.
        for (int y = 0; y < height; ++y)
            std::memcpy(out.getLinePointer(y), data + (size_t)y * (size_t)linestride,
                        (size_t)(width * pixelstride));
        return copy.getPixelData();
    }
    std::unique_ptr<juce::ImageType> createType() const override
    {
        return std::make_unique<juce::SoftwareImageType>();
    }
    void initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // With ARGB pixels and a stride of 400, x = 3 and y = 2 give 3 * 4 + 2 * 400 = 812. The
        // size set below is what remains of the block from that byte on.
        const size_t offset = (size_t)x * (size_t)pixelstride + (size_t)y * (size_t)linestride;
        bitmap.data = data + offset;
        bitmap.size = (size_t)height * (size_t)linestride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = linestride;
        bitmap.pixelStride = pixelstride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

private:
    unsigned char *data;
    int linestride, pixelstride;
    t_jsurface_freefun fun;
    void *arg;
};

// Maps a filename-and-path key to its loaded surface. An entry is a bare pointer that adds no
// reference, so it has to leave the map before its surface is freed. As a function-local static,
// the map is built on first use and does not depend on static initialisation order.
std::unordered_map<symbol *, t_jsurface *> &surface_cache()
{
    static std::unordered_map<symbol *, t_jsurface *> cache;
    return cache;
}

// The right and bottom edges are exclusive: in an image 100 wide, x = 99 is inside and x = 100 is
// not.
bool inside(const juce::Image &image, int x, int y)
{
    return image.isValid() && x >= 0 && y >= 0 && x < image.getWidth() && y < image.getHeight();
}

// Only RGB is converted. ARGB and single-channel images come back as they are, sharing their
// pixels with the argument.
juce::Image to_argb(const juce::Image &image)
{
    return image.isRGB() ? image.convertedToFormat(juce::Image::ARGB) : image;
}

// A 512 x 512 picture shown in place of base64 data that is no image: a grey
// field with a darker cross.
juce::Image placeholder_image()
{
    juce::Image image(juce::Image::ARGB, 512, 512, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xffc8c8c8));
    g.setColour(juce::Colour(0xff707070));
    g.drawLine(0, 0, 512, 512, 8);
    g.drawLine(512, 0, 0, 512, 8);
    return image;
}

// PNG stores its integers most significant byte first: 2835 becomes 00 00 0B 13.
void put_be32(juce::uint8 *p, juce::uint32 v)
{
    p[0] = (juce::uint8)(v >> 24);
    p[1] = (juce::uint8)(v >> 16);
    p[2] = (juce::uint8)(v >> 8);
    p[3] = (juce::uint8)v;
}

// Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not shift
// into the sign bit of an int.
juce::uint32 get_be32(const juce::uint8 *p)
{
    return ((juce::uint32)p[0] << 24) | ((juce::uint32)p[1] << 16) | ((juce::uint32)p[2] << 8) |
           p[3];
}

// The toolkit's PNG writer has no resolution: a pHYs chunk (pixels per
// metre) goes in right after the header chunk.
void add_png_resolution(juce::MemoryBlock &png, long dpi)
{
    // 33 bytes: the signature, the header chunk's length and type, its 13 data bytes and its CRC.
    // Inserting at any other offset would split a chunk.
    constexpr size_t kAfterHeader = 8 + 8 + 13 + 4;
    if (dpi <= 0 || png.getSize() < kAfterHeader)
        return;
    // 72 dpi gives 72 / 0.0254 = 2834.6, stored as 2835 pixels per metre;
    // jgraphics_png_dpi_from_filedata turns that back into 72.
    const juce::uint32 ppm = (juce::uint32)std::lround(dpi / 0.0254);
    juce::uint8 chunk[21];
    // The length field counts the data alone: two 4-byte densities and a unit byte. With length,
    // type and CRC the chunk fills all 21 bytes.
    put_be32(chunk, 9);
    std::memcpy(chunk + 4, "pHYs", 4);
    put_be32(chunk + 8, ppm);
    put_be32(chunk + 12, ppm);
    // Unit 1 means metre; with 0 the two numbers would give only an aspect ratio.
    chunk[16] = 1;
    // The CRC covers the type and the data, 4 + 9 bytes, but not the length field.
    put_be32(chunk + 17, (juce::uint32)crc32(0, chunk + 4, 13));
    png.insert(chunk, sizeof chunk, kAfterHeader);
}

// 8-bit channels go between straight and premultiplied alpha with rounding
// both ways, so a premultiplied value taken to straight and back is the same
// and a PNG written and read again keeps its pixels (the toolkit's own
// conversions truncate, which darkens translucent pixels on every cycle).
juce::uint8 premultiplied(unsigned c, unsigned a) { return (juce::uint8)((c * a + 127) / 255); }

// Example with alpha 128: premultiplied 100 becomes (100 * 255 + 64) / 128 = 199, and
// premultiplied(199, 128) gives 100 again. Alpha 0 holds no colour and yields 0; the clamp catches
// a channel larger than its alpha, which would otherwise overflow the byte.
juce::uint8 straight(unsigned c, unsigned a)
{
    return a == 0 ? 0 : (juce::uint8)std::min(255u, (c * 255 + a / 2) / a);
}

juce::PixelARGB premultiplied_pixel(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return juce::PixelARGB((juce::uint8)a, premultiplied(r, a), premultiplied(g, a),
                           premultiplied(b, a));
}

// The pixel's straight colour; ARGB pixels through the rounding above.
juce::Colour straight_colour(const juce::Image::BitmapData &bits, int x, int y)
{
    if (bits.pixelFormat != juce::Image::ARGB)
        return bits.getPixelColour(x, y);
    // The coordinates are relative to the locked rectangle, not to the image: a caller that locked
    // a single pixel passes 0, 0.
    const juce::PixelARGB p = *(const juce::PixelARGB *)bits.getPixelPointer(x, y);
    const unsigned a = p.getAlpha();
    return juce::Colour(straight(p.getRed(), a), straight(p.getGreen(), a),
                        straight(p.getBlue(), a), (juce::uint8)a);
}

// PNG through libpng's simplified writer from straight RGBA (RGB for an
// image without alpha).
bool encode_png(const juce::Image &image, juce::MemoryBlock &out)
{
    const int w = image.getWidth(), h = image.getHeight();
    const bool alpha = image.hasAlphaChannel();
    const int channels = alpha ? 4 : 3;
    // Rows are packed without padding, matching the stride passed to libpng below. The cast comes
    // first so that the whole product is computed as size_t.
    std::vector<unsigned char> pixels((size_t)w * h * channels);
    {
        const juce::Image::BitmapData bits(image, juce::Image::BitmapData::readOnly);
        unsigned char *dst = pixels.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, dst += channels) {
                const juce::Colour c = straight_colour(bits, x, y);
                dst[0] = c.getRed();
                dst[1] = c.getGreen();
                dst[2] = c.getBlue();
                if (alpha)
                    dst[3] = c.getAlpha();
            }
    }
    png_image png;
    // libpng's simplified interface needs the struct zeroed and its version set before the first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = (png_uint_32)w;
    png.height = (png_uint_32)h;
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    const png_int_32 stride = (png_int_32)(w * channels);
    // With a null buffer this call writes nothing and only stores the number of bytes needed in
    // size; the second call then encodes into a block of that length.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), stride, nullptr) ||
        size == 0) {
        png_image_free(&png);
        return false;
    }
    out.setSize(size);
    const bool ok =
        png_image_write_to_memory(&png, out.getData(), &size, 0, pixels.data(), stride, nullptr);
    png_image_free(&png);
    // The write puts the final length into size, so the block is cut to it and carries no unused
    // tail.
    if (ok)
        out.setSize(size);
    return ok;
}

// Type 0 is PNG and 1 is JPEG; any other type fails. A negative quality keeps the toolkit's JPEG
// default, and PNG ignores quality.
bool encode(const juce::Image &image, long type, juce::MemoryBlock &out, float quality)
{
    if (type == 0)
        return encode_png(image, out);
    // Replaces what the block held instead of appending. The stream trims the block to the written
    // length when it is destroyed on return, so callers may read the block only after that.
    juce::MemoryOutputStream stream(out, false);
    if (type == 1) {
        juce::JPEGImageFormat jpeg;
        if (quality >= 0)
            jpeg.setQuality(quality);
        return jpeg.writeImageToStream(image, stream);
    }
    return false;
}

}  // namespace

namespace jg {

// Every failure gives an empty juce::File, which callers must recognise: the file loader compares
// against it, and write_file_atomically refuses it.
juce::File file_for(const char *filename, short path, bool mustexist)
{
    if (!filename || !*filename)
        return {};
    // With path 0, an absolute name is used directly, without asking whether the file exists even
    // when mustexist is set; a missing file then shows up when it is read.
    if (path == 0 && filename[0] == '/')
        return juce::File(jg::utf8(filename));
    char full[4096] = {0};
    // Both path functions report failure with a nonzero result.
    if (mustexist ? path_toabsolutesystempath(path, filename, full) != 0
                  : path_topotentialname(path, filename, full, 0) != 0)
        return {};
    if (!mustexist) {
        char native[4096] = {0};
        if (path_toabsolutesystempath(path, filename, native) == 0)
            return juce::File(jg::utf8(native));
        // A file that does not exist yet: its folder's system path plus the name.
        char folder[4096] = {0};
        if (path_toabsolutesystempath(path, "", folder) != 0)
            return {};
        return juce::File(jg::utf8(folder)).getChildFile(jg::utf8(filename));
    }
    return juce::File(jg::utf8(full));
}

// The string is assigned only on success, so a failed call leaves its former contents. A dpi of 0
// or less adds no resolution.
bool png_bytes(t_jsurface *s, long dpi, std::string *out)
{
    juce::MemoryBlock bytes;
    if (!s || !s->image.isValid() || !encode(s->image, 0, bytes, -1))
        return false;
    add_png_resolution(bytes, dpi);
    out->assign((const char *)bytes.getData(), bytes.getSize());
    return true;
}

bool write_file_atomically(const juce::File &destination, const juce::MemoryBlock &bytes)
{
    // An empty File is what file_for returns for a name it can't resolve, so the writers can pass
    // its result here without a check of their own.
    if (destination == juce::File() || destination.isDirectory())
        return false;
    // The explicit length matters: image data contains zero bytes, at which a C string would end.
    const std::string text((const char *)bytes.getData(), bytes.getSize());
    return replacefile_write(destination.getFullPathName().toStdString(), text) == 0;
}

}  // namespace jg

// Takes a surface out of the cache so that later lookups can't return it. The surface must not be
// null.
void jg_surface_cache_forget(t_jsurface *s)
{
    auto &cache = surface_cache();
    auto it = cache.find(s->cachekey);
    // The entry goes only if it still points to this surface; another one stored under the same
    // key stays.
    if (it != cache.end() && it->second == s)
        cache.erase(it);
    s->cachekey = nullptr;
}

// The decoders signal failure with an invalid image; this is where that becomes a null surface.
t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image)
{
    return image.isValid() ? jg::surface_from_image(image) : nullptr;
}

// ---- Making surfaces ----

KIV_EXPORT t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data,
                                                               t_jgraphics_format format, int width,
                                                               int height, int stride,
                                                               t_jsurface_freefun freefun,
                                                               void *freearg)
{
    const juce::Image::PixelFormat pf = jg::pixel_format(format);
    const int pixelstride = pf == juce::Image::ARGB ? 4 : pf == juce::Image::RGB ? 3 : 1;
    // Checked before the image object exists, so a refused call never runs the free function and
    // the memory stays with the caller. The stride must cover a full row: 100 RGB pixels need at
    // least 300 bytes. It is compared as long to keep the product from overflowing an int.
    if (!data || width < 1 || height < 1 || width > 32768 || height > 32768 ||
        (long)stride < (long)width * pixelstride)
        return nullptr;
    // From here the free function is tied to the lifetime of the pixel object, not to this call.
    juce::Image image(new ExternalDataImage(pf, width, height, stride, data, freefun, freearg));
    return jg::surface_from_image(image);
}

KIV_EXPORT t_jsurface *
jgraphics_image_surface_create_for_data_premult(unsigned char *data, t_jgraphics_format format,
                                                int width, int height, int stride,
                                                t_jsurface_freefun freefun, void *freearg)
{
    // Converts the caller's own memory in place, so the same buffer must not be passed twice.
    // Arguments that fail this test leave the pixels untouched, and the shared constructor below
    // decides about them.
    if (data && format == JGRAPHICS_FORMAT_ARGB32 && width >= 1 && height >= 1 &&
        stride >= width * 4) {
        for (int y = 0; y < height; ++y) {
            unsigned char *p = data + (size_t)y * (size_t)stride;
            for (int x = 0; x < width; ++x, p += 4) {
                const unsigned a = p[3];
                // Opaque pixels are the same in straight and premultiplied form.
                if (a == 255)
                    continue;
                for (int i = 0; i < 3; ++i)
                    p[i] = a == 0 ? 0 : (unsigned char)((p[i] * a + 127) >> 8);
            }
        }
    }
    return jgraphics_image_surface_create_for_data(data, format, width, height, stride, freefun,
                                                   freearg);
}

// A picture file larger than this is refused unread: a decode keeps within
// 512 MB of pixels, and no picture of that size needs a larger file.
constexpr size_t kMaxPictureFileBytes = 256u << 20;

KIV_EXPORT t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path)
{
    juce::File file = jg::file_for(filename, path, true);
    if (file == juce::File())
        return nullptr;
    const std::string native = file.getFullPathName().toStdString();
    std::string bytes;
    // Any outcome but ok, an oversized file included, is reported and ends the load before
    // decoding starts.
    BoundedRead read = boundedread_file(native, kMaxPictureFileBytes, &bytes);
    if (read != BoundedRead::ok) {
        boundedread_report("jgraphics", native, kMaxPictureFileBytes, read);
        return nullptr;
    }
    t_jsurface *s =
        jgraphics_image_surface_create_from_filedata(bytes.data(), (unsigned long)bytes.size());
    // JPEG files decode to RGB. They become ARGB here so that a surface loaded from a file has an
    // alpha channel; surfaces made from bytes in memory keep RGB.
    if (s && s->image.isRGB())
        s->image = to_argb(s->image);
    return s;
}

KIV_EXPORT t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path)
{
    if (!filename)
        return nullptr;
    // The path id is part of the key, so one filename under two paths gives two entries: "a.png"
    // with path 3 is stored as "a.png_3".
    symbol *key = gensym((std::string(filename) + "_" + std::to_string(path)).c_str());
    auto &cache = surface_cache();
    // A hit adds a reference to the shared surface, so each successful call has to be balanced by
    // one release. Drawing into the result changes it for every holder.
    if (auto it = cache.find(key); it != cache.end())
        return jgraphics_surface_reference(it->second);
    t_jsurface *s = jgraphics_image_surface_create_from_file(filename, path);
    // A failed load is not remembered, so the next call tries the file again. The key is kept in
    // the surface as well because jg_surface_cache_forget finds the entry through it.
    if (s) {
        s->cachekey = key;
        cache[key] = s;
    }
    return s;
}

namespace {

// PNG through libpng's own reader, which reports damaged data as a failure:
// the toolkit's reader, built against the system's libpng, crashes on a
// truncated file.
// Decoded images stay within 32768 pixels a side and 2^27 pixels in all
// (512 MB as ARGB): a damaged header can claim any size, and a decode of
// what it claims would take more memory than the machine has.
bool decodable_size(unsigned w, unsigned h)
{
    // 32768 x 4096 is exactly 2^27 and passes; 32768 x 32768 passes the side limits but not the
    // total. The product is taken in 64 bits so that it can't wrap.
    return w >= 1 && h >= 1 && w <= 32768 && h <= 32768 && (uint64_t)w * h <= (uint64_t)1 << 27;
}

juce::Image decode_png(const void *data, size_t size)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    // Reads only the header, which gives the size before any pixel memory is committed.
    if (!png_image_begin_read_from_memory(&png, data, size))
        return {};
    if (!decodable_size(png.width, png.height)) {
        png_image_free(&png);
        return {};
    }
    // Asks for 8-bit blue, green, red, alpha whatever the file stores, so palette, grey and 16-bit
    // images need no code of their own. The alpha is straight, hence the premultiplying in the
    // loop below.
    png.format = PNG_FORMAT_BGRA;
    std::vector<unsigned char> pixels((size_t)png.width * png.height * 4);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), (png_int_32)(png.width * 4),
                               nullptr)) {
        png_image_free(&png);
        return {};
    }
    // The image is not cleared first, since the loop writes every pixel.
    juce::Image image(juce::Image::ARGB, (int)png.width, (int)png.height, false);
    juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < (int)png.height; ++y) {
        const unsigned char *src = pixels.data() + (size_t)y * png.width * 4;
        for (int x = 0; x < (int)png.width; ++x, src += 4) {
            *(juce::PixelARGB *)out.getPixelPointer(x, y) =
                premultiplied_pixel(src[3], src[2], src[1], src[0]);
        }
    }
    return image;
}

// The manager must stay the first member: libjpeg knows only a pointer to it, and jpeg_fail casts
// that pointer back to the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump lands in decode_jpeg's setjmp branch.
void jpeg_fail(j_common_ptr info) { std::longjmp(((JpegError *)info->err)->jump, 1); }

// Keeps libjpeg's messages off stderr, where its default handler prints them.
void jpeg_quiet(j_common_ptr) {}

// JPEG through libjpeg with an error handler that stops the decoding: the
// toolkit's handler returns to libjpeg, which then runs on in a broken state.
// Only plain locals live across the jump.
juce::Image decode_jpeg(const void *data, size_t size)
{
    jpeg_decompress_struct info;
    JpegError err;
    // The error manager goes in before jpeg_create_decompress, which can already report an error
    // through it.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_fail;
    err.mgr.output_message = jpeg_quiet;
    // Assigned after setjmp and read after a jump; without volatile its value would be
    // indeterminate there and the buffer could leak or a stale pointer be freed.
    unsigned char *volatile pixels = nullptr;
    // The first pass returns 0 and carries on. Any later failure comes back here with 1, and
    // freeing a pixel pointer that is still null does nothing.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, (const unsigned char *)data, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    // Has to be set between reading the header and starting the decompression. Grey and YCbCr
    // files are converted to RGB; a colour space libjpeg can't convert ends in the error handler.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const unsigned w = info.output_width, h = info.output_height;
    // Leaves through the same jump as libjpeg's own errors, so one place does the cleanup.
    if (!decodable_size(w, h) || info.output_components != 3)
        std::longjmp(err.jump, 1);
    pixels = (unsigned char *)std::malloc((size_t)w * h * 3);
    if (!pixels)
        std::longjmp(err.jump, 1);
    // libjpeg advances output_scanline itself, so the row pointer is worked out afresh from it on
    // each pass.
    while (info.output_scanline < h) {
        unsigned char *row = pixels + (size_t)info.output_scanline * w * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // Built only after the last libjpeg call: a jump past a live juce::Image would skip its
    // destructor.
    juce::Image image(juce::Image::RGB, (int)w, (int)h, false);
    {
        juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const unsigned char *src = pixels + ((size_t)y * w + x) * 3;
                ((juce::PixelRGB *)out.getPixelPointer((int)x, (int)y))
                    ->setARGB(255, src[0], src[1], src[2]);
            }
    }
    std::free(pixels);
    return image;
}

}  // namespace

// PNG and JPEG only: the toolkit's GIF reader reads outside its tables on
// damaged input, and image data comes from documents.
KIV_EXPORT t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data,
                                                                    unsigned long datalen)
{
    if (!data || datalen == 0)
        return nullptr;
    // The format is judged by the leading bytes, not by a file name. The length is tested first so
    // that short data is not read past its end.
    if (datalen >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return jgraphics_image_surface_create_from_juce_image(decode_png(data, (size_t)datalen));
    if (datalen >= 3 && std::memcmp(data, "\xff\xd8\xff", 3) == 0)
        return jgraphics_image_surface_create_from_juce_image(decode_jpeg(data, (size_t)datalen));
    return nullptr;
}

KIV_EXPORT t_jsurface *jgraphics_image_surface_create_from_resource(const void *bundle,
                                                                    const char *resname)
{
    // The order is the precedence: if both a .png and a .jpg exist, the .png is taken.
    atom extensions[2];
    atom_setsym(extensions, _sym_png);
    atom_setsym(extensions + 1, _sym_jpg);
    void *data = nullptr;
    long size = 0;
    jgraphics_get_resource_data(bundle, resname, 2, extensions, &data, &size);
    // The outcome is read from the data pointer, not from the call's return value.
    if (!data)
        return nullptr;
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(data, (unsigned long)size);
    // The decoded surface has its own pixels, so the raw file bytes can go whether or not decoding
    // succeeded.
    sysmem_freeptr(data);
    return s;
}

KIV_EXPORT t_jsurface *jgraphics_image_surface_create_from_base64(const char *text, long length)
{
    if (!text || length <= 0)
        return nullptr;
    juce::MemoryOutputStream decoded;
    // Text that is not base64 gives null, while valid base64 whose bytes are no PNG or JPEG gives
    // the placeholder. At most 2^30 characters are taken.
    if (!juce::Base64::convertFromBase64(decoded, jg::utf8(text, (long)std::min(length, 1L << 30))))
        return nullptr;
    t_jsurface *s =
        jgraphics_image_surface_create_from_filedata(decoded.getData(), decoded.getDataSize());
    return s ? s : jgraphics_image_surface_create_from_juce_image(placeholder_image());
}

// ---- Pixels ----

namespace {

// A surface holds one lock at a time, kept in the surface itself. The strides are optional outputs
// and are written only on success.
unsigned char *lock(t_jsurface *s, int x, int y, int width, int height, int *linestride,
                    int *pixelstride, juce::Image::BitmapData::ReadWriteMode mode)
{
    if (!s || !s->image.isValid())
        return nullptr;
    // Ends an earlier lock before anything else, so pointers from it are invalid even when the new
    // rectangle is refused.
    s->lock.reset();
    // Only rectangles wholly inside the image: a caller walks the whole
    // rectangle it asked for.
    const juce::Rectangle<int> area(x, y, width, height);
    // Nothing is clipped: on a 100 x 100 image, x = 90 with width 20 returns null. Empty or
    // negative sizes are refused too.
    if (area.isEmpty() || !s->image.getBounds().contains(area))
        return nullptr;
    s->lock = std::make_unique<juce::Image::BitmapData>(s->image, area.getX(), area.getY(),
                                                        area.getWidth(), area.getHeight(), mode);
    if (linestride)
        *linestride = s->lock->lineStride;
    if (pixelstride)
        *pixelstride = s->lock->pixelStride;
    // Points to the rectangle's top left pixel, not the image's; the next row starts one line
    // stride further on.
    return s->lock->data;
}

}  // namespace

KIV_EXPORT unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, int x, int y, int width,
                                                             int height, int *linestride,
                                                             int *pixelstride)
{
    return lock(s, x, y, width, height, linestride, pixelstride,
                juce::Image::BitmapData::readWrite);
}

KIV_EXPORT unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, int x, int y,
                                                                      int width, int height,
                                                                      int *linestride,
                                                                      int *pixelstride)
{
    // The read-only mode spares an image over caller memory its change message, so writing through
    // this pointer would go unnoticed by listeners.
    return lock(s, x, y, width, height, linestride, pixelstride, juce::Image::BitmapData::readOnly);
}

// The pointer is ignored because the surface knows its only lock. Unlocking twice, or without a
// lock, does nothing.
KIV_EXPORT void jgraphics_image_surface_unlockpixels(t_jsurface *s, unsigned char *)
{
    if (s)
        s->lock.reset();
}

KIV_EXPORT void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *s, unsigned char *data)
{
    jgraphics_image_surface_unlockpixels(s, data);
}

KIV_EXPORT void jgraphics_image_surface_get_pixel(t_jsurface *s, int x, int y, t_jrgba *color)
{
    if (!color)
        return;
    // Outside the image, or without a surface, the answer is transparent black, so the colour is
    // set whenever the pointer is given.
    if (!s || !inside(s->image, x, y)) {
        *color = {0, 0, 0, 0};
        return;
    }
    const juce::Image::BitmapData bits(s->image, x, y, 1, 1, juce::Image::BitmapData::readOnly);
    *color = jg::jrgba_from_colour(straight_colour(bits, 0, 0));
}

KIV_EXPORT void jgraphics_image_surface_set_pixel(t_jsurface *s, int x, int y, t_jrgba color)
{
    if (!s || !inside(s->image, x, y))
        return;
    const juce::Colour c = jg::colour_from_jrgba(color);
    // Premultiplying concerns ARGB only; the other formats go through the toolkit's own setter.
    if (s->image.getFormat() != juce::Image::ARGB) {
        s->image.setPixelAt(x, y, c);
        return;
    }
    // The pixel is replaced, not blended, so a translucent colour also lowers the alpha that was
    // there.
    juce::Image::BitmapData bits(s->image, x, y, 1, 1, juce::Image::BitmapData::writeOnly);
    *(juce::PixelARGB *)bits.getPixelPointer(0, 0) =
        premultiplied_pixel(c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue());
}

KIV_EXPORT void jgraphics_image_surface_clear(t_jsurface *s, int x, int y, int width, int height)
{
    // Overwrites with zero alpha instead of painting over, and the toolkit clips the rectangle to
    // the image.
    if (s && s->image.isValid())
        s->image.clear(juce::Rectangle<int>(x, y, width, height), juce::Colours::transparentBlack);
}

KIV_EXPORT void jgraphics_image_surface_scroll(t_jsurface *s, int x, int y, int width, int height,
                                               int dx, int dy, t_jpath **invalid)
{
    if (!s || !s->image.isValid())
        return;
    if (invalid) {
        // What needs redrawing is the source rectangle minus its moved copy. Scrolling 0, 0, 100 x
        // 50 by dy = -10 covers rows -10 to 39 and leaves the strip 0, 40, 100 x 10.
        juce::RectangleList<int> uncovered(juce::Rectangle<int>(x, y, width, height));
        uncovered.subtract(juce::Rectangle<int>(x + dx, y + dy, width, height));
        *invalid = jgraphics_path_from_juce_path(uncovered.toPath());
    }
    // The destination comes before the source in this call. Uncovered pixels are not cleared.
    s->image.moveImageSection(x + dx, y + dy, x, y, width, height);
}

KIV_EXPORT void jgraphics_surface_set_device_offset(t_jsurface *s, double x, double y)
{
    // Moving from 0 to 0.4 to 0.8 shifts the origin by 0 and then by 1, where rounding each step
    // of 0.4 would never move it. Without a graphics object the offset is only stored.
    if (!s)
        return;
    // The origin follows the rounded offset itself, so small steps add up
    // instead of each rounding away.
    if (s->graphics)
        s->graphics->setOrigin((int)(jgraphics_round(x) - jgraphics_round(s->offsetx)),
                               (int)(jgraphics_round(y) - jgraphics_round(s->offsety)));
    s->offsetx = x;
    s->offsety = y;
}

// Returns the exact offset as set, not the rounded one. With a null surface the outputs keep their
// values.
KIV_EXPORT void jgraphics_surface_get_device_offset(t_jsurface *s, double *x, double *y)
{
    if (!s)
        return;
    if (x)
        *x = s->offsetx;
    if (y)
        *y = s->offsety;
}

// ---- Drawing surfaces ----

KIV_EXPORT void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, t_rect src, t_rect dst)
{
    juce::Graphics *out = jg::graphics_of(g);
    if (!out || !s || !s->image.isValid())
        return;
    // Only two opposite corners are transformed, so the picture is scaled and moved but stays
    // upright under a rotation.
    const juce::AffineTransform t = jg::full_transform(g);
    juce::Point<float> p0 = juce::Point<float>((float)dst.x, (float)dst.y).transformedBy(t);
    juce::Point<float> p1 =
        juce::Point<float>((float)(dst.x + dst.width), (float)(dst.y + dst.height))
            .transformedBy(t);
    // The toolkit takes the opacity for images from the current colour, so the state's colour has
    // to be set before the draw. The final false draws the image's own colours instead of using it
    // as a mask.
    out->setColour(g->state->colour);
    out->drawImage(s->image, (int)jgraphics_round(p0.x), (int)jgraphics_round(p0.y),
                   (int)jgraphics_round(p1.x - p0.x), (int)jgraphics_round(p1.y - p0.y),
                   (int)jgraphics_round(src.x), (int)jgraphics_round(src.y),
                   (int)jgraphics_round(src.width), (int)jgraphics_round(src.height), false);
}

KIV_EXPORT void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *s)
{
    juce::Graphics *out = jg::graphics_of(g);
    if (!out || !s || !s->image.isValid())
        return;
    // Only the origin is transformed: the whole image is drawn at its own size, whatever the
    // scale. std::nearbyint rounds halves to even in the default mode, so 2.5 becomes 2 and 3.5
    // becomes 4.
    juce::Point<float> p = juce::Point<float>(0, 0).transformedBy(jg::full_transform(g));
    out->setColour(g->state->colour);
    out->drawImageAt(s->image, (int)std::nearbyint(p.x), (int)std::nearbyint(p.y));
}

// ---- Writing ----

KIV_EXPORT long jgraphics_image_surface_writepng(t_jsurface *s, const char *filename, short path,
                                                 long dpi)
{
    if (!s || !s->image.isValid())
        return -1;
    juce::MemoryBlock bytes;
    // Encoding finishes in memory before the destination is touched, so a failed encode leaves an
    // existing file as it was.
    if (!encode(s->image, 0, bytes, -1))
        return -1;
    add_png_resolution(bytes, dpi);
    return jg::write_file_atomically(jg::file_for(filename, path, false), bytes) ? 0 : -1;
}

KIV_EXPORT long jgraphics_image_surface_writejpeg(t_jsurface *s, const char *filename, short path)
{
    if (!s || !s->image.isValid())
        return -1;
    juce::MemoryBlock bytes;
    // JPEG has no alpha channel, so other formats are reduced to RGB first; the surface itself
    // keeps its format.
    juce::Image rgb = s->image.isRGB() ? s->image : s->image.convertedToFormat(juce::Image::RGB);
    if (!encode(rgb, 1, bytes, 1.0f))
        return -1;
    return jg::write_file_atomically(jg::file_for(filename, path, false), bytes) ? 0 : -1;
}

KIV_EXPORT void jgraphics_write_image_surface_to_filedata(t_jsurface *s, long type, void **data,
                                                          size_t *size)
{
    if (!data || !size)
        return;
    *data = nullptr;
    *size = 0;
    juce::MemoryBlock bytes;
    // A null or invalid surface, or an unknown type, leaves the block empty. The caller then gets
    // a 1-byte allocation with size 0, so success has to be judged by the size, not by the
    // pointer.
    if (s && s->image.isValid())
        encode(s->image, type, bytes, -1);
    *data = sysmem_newptr((long)std::max<size_t>(bytes.getSize(), 1));
    if (*data && bytes.getSize()) {
        std::memcpy(*data, bytes.getData(), bytes.getSize());
        *size = bytes.getSize();
    }
}

KIV_EXPORT void jgraphics_write_image_surface_to_base64(t_jsurface *s, long type, char **text,
                                                        long *size)
{
    if (!s || !text || !size)
        return;
    juce::MemoryBlock bytes;
    // Unlike the filedata variant, a failure here leaves both outputs as they were, so the caller
    // has to initialise them.
    if (!s->image.isValid() || !encode(s->image, type, bytes, -1))
        return;
    juce::String b64 = juce::Base64::toBase64(bytes.getData(), bytes.getSize());
    // The count leaves out the terminator, which the allocation and the copy add: 3 image bytes
    // give 4 characters, a 5-byte block and a reported size of 4.
    const size_t n = b64.getNumBytesAsUTF8();
    char *out = (char *)sysmem_newptr((long)n + 1);
    if (!out)
        return;
    std::memcpy(out, b64.toRawUTF8(), n + 1);
    *text = out;
    *size = (long)n;
}

// Returns 0 when the resolution is unknown: no PNG, no pHYs chunk in metres, or damaged chunk
// lengths.
KIV_EXPORT long jgraphics_png_dpi_from_filedata(const void *data, unsigned long datalen)
{
    const auto *p = (const juce::uint8 *)data;
    if (!p || datalen < 8 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0)
        return 0;
    // A chunk is length, type, data and CRC, so 12 bytes besides its data. The condition ensures
    // they are there before the length is read.
    for (unsigned long at = 8; at + 12 <= datalen;) {
        const juce::uint32 len = get_be32(p + at);
        // Written as a subtraction, which can't go below zero after the loop's test, whereas
        // adding a huge length to the position could wrap.
        if (len > datalen - at - 12)
            return 0;
        // The length is tested before the unit byte at offset 16 is read. Only the horizontal
        // density is used.
        if (std::memcmp(p + at + 4, "pHYs", 4) == 0 && len == 9 && p[at + 16] == 1)
            return std::lround(get_be32(p + at + 8) * 0.0254);
        // PNG places pHYs before the image data, so there is no point in looking further.
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0)
            return 0;
        at += 12 + len;
    }
    return 0;
}

// ---- File types and resources ----

KIV_EXPORT void jgraphics_getfiletypes(void *, long *count, t_fourcc **types, char *alloc)
{
    // The caller gets a pointer to this one shared array, which must be neither freed nor changed.
    static t_fourcc list[34];
    static const bool filled = [] {
        static const char *const codes[34] = {
            "MooV", "sooV", "TVex", "MPG ", "MPEG", "VfW ", "dvc!", "FLI ", "GIFf",
            "BINA", "qmed", "Cach", "SWFL", "RTSP", "SDP ", "SwaT", ".SMI", "JPEG",
            "3DMF", "MPGv", "MPGx", "BMP ", "8BPS", "PNGf", "PNG ", "qdgx", "qtif",
            "SGI ", "TPIC", "TIFF", "FLI ", "PICS", "PICT", "svg "};
        // Packs four characters with the first in the top byte: "PNG " becomes 0x504E4720. Runs
        // once, on the first call.
        for (int i = 0; i < 34; ++i)
            list[i] = ((t_fourcc)(unsigned char)codes[i][0] << 24) |
                      ((t_fourcc)(unsigned char)codes[i][1] << 16) |
                      ((t_fourcc)(unsigned char)codes[i][2] << 8) |
                      (t_fourcc)(unsigned char)codes[i][3];
        return true;
    }();
    (void)filled;
    if (count)
        *count = 34;
    if (types)
        *types = list;
    if (alloc)
        *alloc = 0;
}

// A bundle is the folder of its resources (a C string); a resource is the
// file of that name with the first extension that exists, else the bare name.
KIV_EXPORT long jgraphics_get_resource_data(const void *bundle, const char *name, long nextensions,
                                            atom *extensions, void **data, long *datasize)
{
    if (!bundle || !name || !data || !datasize)
        return 0;
    *data = nullptr;
    *datasize = 0;
    const juce::File folder(jg::utf8((const char *)bundle));
    const juce::String base = jg::utf8(name);
    // A slash or ".." could lead out of the bundle's folder, so such names find nothing.
    if (base.containsChar('/') || base == ".." || !folder.isDirectory())
        return 0;
    juce::File found;
    // Stops at the first extension whose file exists, so the caller's order decides.
    for (long i = 0; i < nextensions && extensions && found == juce::File(); ++i) {
        symbol *ext = atom_getsym(extensions + i);
        juce::File candidate = folder.getChildFile(base + "." + jg::utf8(ext ? ext->name : ""));
        if (candidate.existsAsFile())
            found = candidate;
    }
    // The name without an extension is tried only after all the extensions have failed.
    if (found == juce::File() && folder.getChildFile(base).existsAsFile())
        found = folder.getChildFile(base);
    juce::MemoryBlock bytes;
    // An empty file counts as not found, and both outputs stay zero.
    if (found == juce::File() || !found.loadFileAsData(bytes) || bytes.getSize() == 0)
        return 0;
    // The block belongs to the caller, who releases it with sysmem_freeptr as
    // jgraphics_image_surface_create_from_resource does.
    void *block = sysmem_newptr((long)bytes.getSize());
    if (!block)
        return 0;
    std::memcpy(block, bytes.getData(), bytes.getSize());
    *data = block;
    *datasize = (long)bytes.getSize();
    return 0;
}

// The kernel reads the file kinds' icons through its hook table.
namespace {
// Exists only for the side effect of its initialiser, which fills the hooks during static
// initialisation; nothing reads the value.
[[maybe_unused]] const bool g_image_hook_registered = [] {
    // Loads without the cache, so each call gives a surface of its own, to be handed back through
    // image_free.
    g_layer_hooks.image_fromfile = [](const char *name, short path) -> void * {
        return jgraphics_image_surface_create_from_file(name, path);
    };
    g_layer_hooks.image_free = [](void *image) { jgraphics_surface_destroy((t_jsurface *)image); };
    return true;
}();
}  // namespace
