// Copying what changed between two frames of a page: whatever the frame's
// size (whole tiles or not) and wherever the change lies, the shown frame
// ends equal to the new one, and the reported rectangles are the copied
// runs of tiles, inside the frame.

#include "jpatcherlib/web/engine/tilecopy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Case {
    const char *what;
    int width, height;
    int x, y, w, h;  // the changed rectangle
    long rectangles;
};

TEST(WebTileCopy, EveryChangeIsCopiedWhateverTheFrameSize)
{
    const Case cases[] = {
        {"whole tiles, all changed", 320, 240, 0, 0, 320, 240, 8},
        {"part tiles, all changed", 200, 100, 0, 0, 200, 100, 4},
        {"part tiles, the right edge's column", 200, 100, 196, 0, 4, 100, 4},
        {"part tiles, the bottom right corner", 200, 100, 199, 99, 1, 1, 1},
        {"part tiles, the middle", 200, 100, 100, 40, 10, 10, 1},
        {"narrower than a tile", 7, 40, 0, 0, 7, 40, 2},
        {"one pixel", 1, 1, 0, 0, 1, 1, 1},
        {"nothing changed", 200, 100, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int stride = c.width * 4;
        std::vector<uint32_t> shown((size_t)c.width * c.height, 0xffffffff);
        std::vector<uint32_t> fresh = shown;
        for (int row = c.y; row < c.y + c.h; ++row)
            for (int col = c.x; col < c.x + c.w; ++col)
                fresh[(size_t)row * c.width + col] = 0xffff0000;
        std::vector<std::array<int, 4>> reported;
        const long n =
            tilecopy_update((unsigned char *)shown.data(), (const unsigned char *)fresh.data(),
                            c.width, c.height, stride, [&](int x, int y, int w, int h) {
                                reported.push_back({x, y, w, h});
                            });
        EXPECT_EQ(n, c.rectangles);
        EXPECT_EQ((long)reported.size(), n);
        EXPECT_TRUE(shown == fresh);
        for (const auto &r : reported) {
            EXPECT_GE(r[0], 0);
            EXPECT_GE(r[1], 0);
            EXPECT_GT(r[2], 0);
            EXPECT_GT(r[3], 0);
            EXPECT_LE(r[0] + r[2], c.width);
            EXPECT_LE(r[1] + r[3], c.height);
        }
    }
}

}  // namespace
