// The movie decoder: a movie's length, frame size and the picture showing at a
// time, from any time in any order; and every failure a result (a missing
// file, a file that is no movie, a cut-off movie, a sound without a picture).
// The test movies show red, green, blue and white for a quarter second each,
// 32 x 24 pixels: an MPEG-4 file with one key frame and frames stored out of
// their showing order, and an AVI of JPEG frames, every frame a key frame.

#include "system/moviedecoder.h"

#include "support/temp_tree.h"

#include <gtest/gtest.h>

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
