// The toolbar title's arithmetic: a title cut after its last space into a
// bold and a light part, the faces named from the system font, and the
// light part left out when the window is too narrow for it.

#include "jpatcherlib/browser/TitleSplit.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleSplit, CutsAfterTheLastSpace)
{
    const struct {
        const char *title, *bold, *light;
    } cases[] = {
        {"drum machine", "drum ", "machine"},
        {"untitled", "untitled", ""},
        {"my big patch", "my big ", "patch"},
        {"trailing ", "trailing ", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const titlesplit::Parts p = titlesplit::split(c.title);
        EXPECT_EQ(p.bold, c.bold);
        EXPECT_EQ(p.light, c.light);
    }
}

TEST(TitleSplit, FaceNamesAndTheNarrowWindow)
{
    EXPECT_EQ(titlesplit::faceName("Lato-Regular", "Bold"), "Lato-Bold");
    EXPECT_EQ(titlesplit::faceName("Lato-Regular", "Light"), "Lato-Light");
    EXPECT_EQ(titlesplit::faceName("DejaVu Sans", "Bold"), "DejaVu Sans");
    EXPECT_EQ(titlesplit::faceName("Lato-regular", "Bold"), "Lato-regular") << "case counts";

    const struct {
        int boldWidth, width;
        bool hasLight;
        int x;
    } cases[] = {
        {40, 200, true, 44},  {40, 200, false, -1},  // a title without a space has no light part
        {40, 50, true, 44},                          // 44 < 45: still drawn
        {41, 50, true, -1},                          // 45 leaves no more than 5 pixels
        {300, 200, true, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.boldWidth);
        EXPECT_EQ(titlesplit::lightX(c.boldWidth, c.width, c.hasLight), c.x);
    }
}

}  // namespace
