// The movie decoder: a movie's length, frame size and the picture showing at a
// time, from any time in any order; and every failure a result (a missing
// file, a file that is no movie, a cut-off movie, a sound without a picture).
// The test movies show red, green, blue and white for a quarter second each,
// 32 x 24 pixels: an MPEG-4 file with one key frame and frames stored out of
// their showing order, and an AVI of JPEG frames, every frame a key frame.

#include "system/moviedecoder.h"

#include "support/temp_tree.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kivtest::TempTree;

namespace {

const fs::path kMovies = fs::path(KIV_TEST_DATA) / "movie";

struct Pixel {
    int a, r, g, b;
};

// The middle pixel of the frame at a time, read as the 32-bit words the
// decoder writes.
Pixel middle_at(t_moviedecoder *m, double seconds, t_moviedecoder_err *err = nullptr)
{
    long w = 0, h = 0;
    moviedecoder_framesize(m, &w, &h);
    std::vector<uint32_t> pixels((size_t)(w * h), 0x12345678u);
    const t_moviedecoder_err e = moviedecoder_frameat(m, seconds, (uint8_t *)pixels.data(), w * 4);
    if (err)
        *err = e;
    const uint32_t p = pixels[(size_t)((h / 2) * w + w / 2)];
    return {(int)(p >> 24), (int)((p >> 16) & 0xff), (int)((p >> 8) & 0xff), (int)(p & 0xff)};
}

// Which of the fixture's colours a pixel is, allowing for lossy coding.
char colour(Pixel p)
{
    auto high = [](int v) { return v > 190; };
    auto low = [](int v) { return v < 70; };
    if (high(p.r) && high(p.g) && high(p.b))
        return 'W';
    if (high(p.r) && low(p.g) && low(p.b))
        return 'R';
    if (low(p.r) && high(p.g) && low(p.b))
        return 'G';
    if (low(p.r) && low(p.g) && high(p.b))
        return 'B';
    return '?';
}

class MovieDecoderMovies : public ::testing::TestWithParam<const char *>
{
};

// Writes a movie of two red frames of that size, stored in that pixel format
// by that encoder, into a NUT file.
bool write_red_movie(const fs::path &path, AVCodecID codec_id, AVPixelFormat format, int w, int h)
{
    AVFormatContext *out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0)
        return false;
    const AVCodec *encoder = avcodec_find_encoder(codec_id);
    AVCodecContext *codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    AVStream *stream = avformat_new_stream(out, nullptr);
    AVFrame *red = av_frame_alloc(), *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    bool ok = codec && stream && red && frame && packet;
    if (ok) {
        codec->width = w;
        codec->height = h;
        codec->pix_fmt = format;
        codec->time_base = {1, 4};
        codec->global_quality = FF_QP2LAMBDA * 2;  // nearly lossless where lossy
        codec->flags |= AV_CODEC_FLAG_QSCALE;
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
        stream->time_base = codec->time_base;
    }
    // The red is converted a few pixels wider and taller than the frame:
    // the converter shares a chroma sample of an odd last column or row with
    // the pixel beyond it.
    const int wide = w + 2, tall = h + 2;
    red->format = AV_PIX_FMT_RGB24;
    red->width = frame->width = wide;
    red->height = frame->height = tall;
    frame->format = format;
    ok = ok && av_frame_get_buffer(red, 0) >= 0 && av_frame_get_buffer(frame, 0) >= 0;
    if (ok) {
        for (int y = 0; y < tall; y++)
            for (int x = 0; x < wide; x++)
                memcpy(red->data[0] + y * red->linesize[0] + x * 3, "\xff\0\0", 3);
        SwsContext *to = sws_getContext(wide, tall, AV_PIX_FMT_RGB24, wide, tall, format, SWS_POINT,
                                        nullptr, nullptr, nullptr);
        ok = to &&
             sws_scale(to, red->data, red->linesize, 0, tall, frame->data, frame->linesize) > 0;
        sws_freeContext(to);
        frame->width = w;
        frame->height = h;
    }
    ok = ok && !(out->oformat->flags & AVFMT_NOFILE) &&
         avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    for (int i = 0; ok && i <= 2; i++) {
        frame->pts = i;
        ok = avcodec_send_frame(codec, i < 2 ? frame : nullptr) >= 0;
        while (ok && avcodec_receive_packet(codec, packet) >= 0) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
    }
    ok = ok && av_write_trailer(out) >= 0;
    if (out->pb)
        avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&red);
    avcodec_free_context(&codec);
    avformat_free_context(out);
    return ok;
}

// An image whose last byte is the last before a page that may not be
// touched, so a write past it stops the test there and then (the decoder's
// libraries write beyond the address checker's sight).
class GuardedImage
{
public:
    explicit GuardedImage(size_t bytes)
    {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        body = (bytes + page - 1) / page * page;
        base = (uint8_t *)mmap(nullptr, body + page, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED || mprotect(base + body, page, PROT_NONE) != 0)
            std::abort();
        image = base + body - bytes;
        memset(base, 0xa5, body);
    }
    ~GuardedImage() { munmap(base, body + (size_t)sysconf(_SC_PAGESIZE)); }
    GuardedImage(const GuardedImage &) = delete;
    GuardedImage &operator=(const GuardedImage &) = delete;
    uint8_t *image;

private:
    uint8_t *base;
    size_t body;
};

}  // namespace

TEST_P(MovieDecoderMovies, TellsSizeAndLengthAndShowsTheFrameOfAnyTime)
{
    t_moviedecoder *m = nullptr;
    ASSERT_EQ(moviedecoder_open((kMovies / GetParam()).c_str(), &m), MOVIEDECODER_ERR_NONE);
    long w = 0, h = 0;
    moviedecoder_framesize(m, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    EXPECT_NEAR(moviedecoder_duration(m), 1.0, 0.05);

    // Out of order, backwards across key frames, before the start and past the end.
    const struct {
        double seconds;
        char expected;
    } cases[] = {{0.8, 'W'},  {0.1, 'R'}, {0.6, 'B'}, {0.3, 'G'},  {0.0, 'R'},
                 {0.99, 'W'}, {-3, 'R'},  {25, 'W'},  {0.26, 'G'}, {0.74, 'B'}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        t_moviedecoder_err err;
        const Pixel p = middle_at(m, c.seconds, &err);
        EXPECT_EQ(err, MOVIEDECODER_ERR_NONE);
        EXPECT_EQ(colour(p), c.expected) << p.r << " " << p.g << " " << p.b;
        EXPECT_EQ(p.a, 255);  // opaque: the window draws it as it is
    }
    moviedecoder_close(m);
}

INSTANTIATE_TEST_SUITE_P(Formats, MovieDecoderMovies,
                         ::testing::Values("colours.mp4", "colours.avi"));

TEST(MovieDecoder, EveryFailureIsAResultAndLeavesNoDecoder)
{
    TempTree tree;
    tree.file("text.mp4", "this is not a movie at all, only some words in a file\n");
    tree.file("empty.mp4", "");
    std::ifstream in(kMovies / "colours.mp4", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tree.file("cut.mp4", whole.substr(0, whole.size() / 3));
    fs::create_directories(tree.root / "folder.mp4");

    const struct {
        fs::path path;
        t_moviedecoder_err expected;
    } cases[] = {
        {tree.root / "missing.mp4", MOVIEDECODER_ERR_NOTFOUND},
        {tree.root / "text.mp4", MOVIEDECODER_ERR_FORMAT},
        {tree.root / "empty.mp4", MOVIEDECODER_ERR_FORMAT},
        {tree.root / "cut.mp4", MOVIEDECODER_ERR_FORMAT},
        {kMovies / "sound.wav", MOVIEDECODER_ERR_NOVIDEO},
        {"", MOVIEDECODER_ERR_PARAM},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        t_moviedecoder *m = (t_moviedecoder *)1;
        EXPECT_EQ(moviedecoder_open(c.path.c_str(), &m), c.expected);
        EXPECT_EQ(m, nullptr);
        EXPECT_STRNE(moviedecoder_errortext(c.expected), "unknown error");
    }
    t_moviedecoder *none = nullptr;
    EXPECT_EQ(moviedecoder_open(nullptr, &none), MOVIEDECODER_ERR_PARAM);
    moviedecoder_close(nullptr);
}

TEST(MovieDecoder, RefusesABufferTooNarrowForAFrame)
{
    t_moviedecoder *m = nullptr;
    ASSERT_EQ(moviedecoder_open((kMovies / "colours.mp4").c_str(), &m), MOVIEDECODER_ERR_NONE);
    std::vector<uint8_t> pixels(32 * 24 * 4);
    EXPECT_EQ(moviedecoder_frameat(m, 0, pixels.data(), 31 * 4), MOVIEDECODER_ERR_PARAM);
    EXPECT_EQ(moviedecoder_frameat(m, 0, nullptr, 32 * 4), MOVIEDECODER_ERR_PARAM);
    EXPECT_EQ(moviedecoder_frameat(nullptr, 0, pixels.data(), 32 * 4), MOVIEDECODER_ERR_PARAM);
    moviedecoder_close(m);
}

// Frames of awkward widths, most in the formats whose conversion stores whole
// blocks of pixels: each row is written whole, and nothing past the image nor
// in the padding between its rows.
TEST(MovieDecoder, WritesEveryPixelOfTheFrameAndNothingBeside)
{
    TempTree tree;
    const struct {
        AVCodecID codec;
        AVPixelFormat format;
        int w, h;
    } cases[] = {
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, 1, 2},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, 15, 2},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, 20, 4},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, 40, 24},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, 854, 2},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, 33, 33},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV422P, 7, 6},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV422P, 63, 2},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUVA420P, 24, 8},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUVA420P, 35, 2},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV444P, 13, 3},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_NV12, 9, 4},
        {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_RGB24, 1, 1},
        {AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, 15, 6},
        {AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, 22, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h) + " " + avcodec_get_name(c.codec));
        const fs::path path = tree.root / "red.nut";
        ASSERT_TRUE(write_red_movie(path, c.codec, c.format, c.w, c.h));
        t_moviedecoder *m = nullptr;
        ASSERT_EQ(moviedecoder_open(path.c_str(), &m), MOVIEDECODER_ERR_NONE);
        long w = 0, h = 0;
        moviedecoder_framesize(m, &w, &h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        // Rows as tight as they come, and rows with padding beside them.
        for (const long rowbytes : {w * 4, w * 4 + 12}) {
            SCOPED_TRACE(rowbytes);
            const size_t bytes = (size_t)((h - 1) * rowbytes + w * 4);
            GuardedImage pixels(bytes);
            EXPECT_EQ(moviedecoder_frameat(m, 0.3, pixels.image, rowbytes), MOVIEDECODER_ERR_NONE);
            long wrong = 0, padding = 0;
            for (long y = 0; y < h; y++) {
                const uint8_t *row = pixels.image + y * rowbytes;
                for (long x = 0; x < w; x++) {
                    uint32_t p;
                    memcpy(&p, row + x * 4, 4);
                    const Pixel px{(int)(p >> 24), (int)((p >> 16) & 0xff), (int)((p >> 8) & 0xff),
                                   (int)(p & 0xff)};
                    wrong += px.a != 255 || colour(px) != 'R';
                }
                for (long x = w * 4; x < rowbytes && y < h - 1; x++)
                    padding += row[x] != 0xa5;
            }
            EXPECT_EQ(wrong, 0) << "pixels not red of " << w * h;
            EXPECT_EQ(padding, 0) << "padding bytes written";
        }
        moviedecoder_close(m);
    }
}
