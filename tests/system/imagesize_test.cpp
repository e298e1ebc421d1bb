// The image-size reader: the size PNG, JPEG (baseline and progressive) and
// GIF headers state, the frame segment found past metadata segments, and
// "no size" for every file that states none: foreign, cut, empty, missing,
// a folder, a header that claims an absurd or zero size.

#include "system/imagesize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kImages = fs::path(KIV_TEST_DATA) / "imagesize";

// The folder case works because "." is joined to the data folder like any other name, and it must
// answer "no size", while a name that does not exist answers "not found".
TEST(ImageSize, FilesAnswerTheirStatedSizeOrNoSize)
{
    struct Case {
        const char *file;
        t_imagesize_err err;
        long width, height;
    };
    const Case cases[] = {
        {"small.png", IMAGESIZE_ERR_NONE, 7, 5},
        {"small.jpg", IMAGESIZE_ERR_NONE, 9, 4},
        {"progressive.jpg", IMAGESIZE_ERR_NONE, 9, 4},
        {"small.gif", IMAGESIZE_ERR_NONE, 3, 2},
        {"cut.png", IMAGESIZE_ERR_NOSIZE, 0, 0},  // ends inside the first chunk
        {"cut.jpg", IMAGESIZE_ERR_NOSIZE, 0, 0},  // ends inside the frame segment
        {"text.png", IMAGESIZE_ERR_NOSIZE, 0, 0},
        {"empty.png", IMAGESIZE_ERR_NOSIZE, 0, 0},
        {"no such file.png", IMAGESIZE_ERR_NOTFOUND, 0, 0},
        {".", IMAGESIZE_ERR_NOSIZE, 0, 0},  // the folder itself
    };
    for (const Case &c : cases) {
        // Both sizes start at -1, so a read that fails without setting them misses the expected 0.
        long w = -1, h = -1;
        EXPECT_EQ(imagesize_read((kImages / c.file).c_str(), &w, &h), c.err) << c.file;
        EXPECT_EQ(w, c.width) << c.file;
        EXPECT_EQ(h, c.height) << c.file;
    }
}

// Builds one JPEG segment: 0xff, the marker, a two-byte length with the high byte first, then the
// body. The length field holds 16 bits, so a body may have at most 65533 bytes.
std::vector<unsigned char> segment(unsigned char marker, const std::vector<unsigned char> &body)
{
    // The length counts its own two bytes but not the marker. The nine bytes of kFrame give 11,
    // stored as 0x00 0x0b.
    const size_t length = body.size() + 2;
    std::vector<unsigned char> s = {0xff, marker, (unsigned char)(length >> 8),
                                    (unsigned char)length};
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

// Copies the parts end to end in the order given. A braced list such as {0xff, 0xff} becomes a
// part of two raw bytes, which lets a case put in bytes that segment() would not produce.
std::vector<unsigned char> join(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The start-of-image marker has no length or body, so it is spelled out here instead of being
// built with segment().
const std::vector<unsigned char> kSoi = {0xff, 0xd8};

// Precision 8, height 0x0102, width 0x0304, one component.
const std::vector<unsigned char> kFrame = {8, 0x01, 0x02, 0x03, 0x04, 1, 1, 0x11, 0};

TEST(ImageSize, JpegFramesAreFoundPastOtherSegmentsAndNeverReadPastTheEnd)
{
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        t_imagesize_err err;
        long width, height;
    };
    // With its two length bytes this makes 60002, or 0xea62, which still fits the field. The top
    // bit of the high byte is set, so a length read as signed would come out negative.
    const std::vector<unsigned char> big(60000, 0x41);
    // The refused cases each break one rule. The length 0xffff claims 65535 bytes where four
    // remain, and the length 1 is less than the field itself occupies. After the scan marker a
    // complete frame follows, yet the answer is still "no size", so the search has to end at the
    // scan.
    const Case cases[] = {
        {"frame after a large metadata segment",
         join({kSoi, segment(0xe1, big), segment(0xc0, kFrame)}), IMAGESIZE_ERR_NONE, 0x0304,
         0x0102},
        {"Huffman table segment, whose marker sits among the frames, skipped",
         join({kSoi, segment(0xc4, {1, 2, 3}), segment(0xc2, kFrame)}), IMAGESIZE_ERR_NONE, 0x0304,
         0x0102},
        {"fill bytes before a marker", join({kSoi, {0xff, 0xff}, segment(0xc0, kFrame)}),
         IMAGESIZE_ERR_NONE, 0x0304, 0x0102},
        {"a segment length past the end", join({kSoi, {0xff, 0xe1, 0xff, 0xff, 0, 0}}),
         IMAGESIZE_ERR_NOSIZE, 0, 0},
        {"a segment length below its own two bytes", join({kSoi, {0xff, 0xe1, 0, 1, 0, 0}}),
         IMAGESIZE_ERR_NOSIZE, 0, 0},
        {"scan data before any frame",
         join({kSoi, segment(0xda, {1, 2, 3}), segment(0xc0, kFrame)}), IMAGESIZE_ERR_NOSIZE, 0, 0},
        {"a frame stating zero width", join({kSoi, segment(0xc0, {8, 0, 4, 0, 0, 1, 1, 0x11, 0})}),
         IMAGESIZE_ERR_NOSIZE, 0, 0},
        {"garbage where a marker belongs", join({kSoi, {0x12, 0x34, 0x56, 0x78}}),
         IMAGESIZE_ERR_NOSIZE, 0, 0},
    };
    for (const Case &c : cases) {
        long w = -1, h = -1;
        EXPECT_EQ(imagesize_frombytes(c.bytes.data(), (long)c.bytes.size(), &w, &h), c.err)
            << c.what;
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
    }
}

TEST(ImageSize, AbsurdPngAndGifSizesAndBadArgumentsAreRefused)
{
    // A PNG header claiming four billion pixels a side.
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                      'I',  'H', 'D', 'R', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 1};
    // A GIF screen of zero height.
    std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 10, 0, 0, 0};
    long w = -1, h = -1;
    EXPECT_EQ(imagesize_frombytes(png.data(), (long)png.size(), &w, &h), IMAGESIZE_ERR_NOSIZE);
    EXPECT_EQ(imagesize_frombytes(gif.data(), (long)gif.size(), &w, &h), IMAGESIZE_ERR_NOSIZE);
    // The GIF states a width of 10, yet w must be 0: one unusable side voids both.
    EXPECT_EQ(w, 0);
    // These same bytes answered "no size" above, so the missing width pointer has to be noticed
    // before that verdict is given.
    EXPECT_EQ(imagesize_frombytes(png.data(), (long)png.size(), nullptr, &h), IMAGESIZE_ERR_PARAM);
    EXPECT_EQ(imagesize_frombytes(nullptr, 4, &w, &h), IMAGESIZE_ERR_PARAM);
    EXPECT_EQ(imagesize_read(nullptr, &w, &h), IMAGESIZE_ERR_PARAM);
}

}  // namespace
