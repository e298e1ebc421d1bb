// Input for off-screen pages: see webinput.h.

#include "jpatcherlib/web/webinput.h"

namespace {

// The right and middle buttons trade places between the two encodings; a
// popup-menu click is an option click to the page.
const struct {
    long bit;
    uint32_t flag;
} modifier_table[] = {
    {1, web_command},      {2, web_shift},         {4, web_control},        {8, web_alt},
    {16, web_left_button}, {32, web_right_button}, {64, web_middle_button}, {128, web_alt},
    {256, web_caps_lock},
};

}  // namespace

uint32_t web_eventflags(long modifiers)
{
    uint32_t flags = 0;
    for (const auto &row : modifier_table)
        if (modifiers & row.bit)
            flags |= row.flag;
    return flags;
}

int web_wheeldelta(double increment) { return (int)(increment * 10); }
