// The version texts, whole and cut to small buffers.

#include "kiv/startup.h"
#include "kiv/sysabout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A size of 4 leaves room for three characters and the terminator, so each of the three texts,
// which begin alike, comes out as "Ver" and a zero byte.
TEST(VersionText, PrefixShortAndFullLines)
{
    typedef void (*text_fn)(char *, long);
    struct Case {
        const char *name;
        text_fn fn;
        const char *expected;
    } cases[] = {
        {"prefix", sysabout_getversionprefix, "Version"},
        {"short", sysabout_getshortversion, "Version 7.0.1"},
        {"full", sysabout_getversion, "Version 7.0.1 (57afb55) (64-bit linux)"},
    };
    for (const Case &c : cases) {
        char text[128];
        c.fn(text, sizeof text);
        EXPECT_STREQ(text, c.expected) << c.name;
        char small[5] = {'x', 'x', 'x', 'x', 'x'};
        c.fn(small, 4);
        EXPECT_EQ(std::string(small, 4), std::string(c.expected, 3) + '\0') << c.name;
        // The fifth byte lies past the size that was passed and must keep its 'x'; a write at or
        // beyond the limit would change it.
        EXPECT_EQ(small[4], 'x') << c.name;
        c.fn(nullptr, 10);  // nothing to write into
    }
    sysabout_post("loading %s", "externals");  // accepted, shows nothing
}

}  // namespace
