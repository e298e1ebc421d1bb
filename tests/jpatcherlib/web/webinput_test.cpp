// Modifier bits and wheel steps as an off-screen page gets them.

#include "jpatcherlib/web/webinput.h"

#include <gtest/gtest.h>

namespace {

TEST(WebInput, ModifiersAndWheel)
{
    struct Case {
        long bits;
        uint32_t flags;
    } cases[] = {
        {0, 0},
        {1 | 128, web_command | web_alt},
        {32, web_right_button},
        {64, web_middle_button},
        {2 | 4 | 8 | 16 | 256, web_shift | web_control | web_alt | web_left_button | web_caps_lock},
        {512 | 1024, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(web_eventflags(c.bits), c.flags) << c.bits;
    // The expected steps are ten times the argument with the fraction dropped toward zero: 0.55
    // gives 5.5 and then 5, and -0.55 gives -5 where rounding down would give -6. 0.25 gives 2.
    EXPECT_EQ(web_wheeldelta(0.55), 5);
    EXPECT_EQ(web_wheeldelta(-0.55), -5);
    EXPECT_EQ(web_wheeldelta(0.25), 2);
}

}  // namespace
