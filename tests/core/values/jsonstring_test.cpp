// One JSON string's escapes, read for a reader that refuses lone surrogate
// halves and for one that keeps the text with U+FFFD in their place.

#include "core/values/jsonstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonString, EscapesAndLoneSurrogatesByTheReadersChoice)
{
    const std::string fffd = "\xef\xbf\xbd";
    struct Case {
        const char *text;
        bool read;            // when lone halves are refused
        std::string strict;   // its result then
        std::string lenient;  // with lone halves as U+FFFD ("-" when malformed)
    } cases[] = {
        {R"("a\"\\\/\b\f\n\r\tz")", true, "a\"\\/\b\f\n\r\tz", "a\"\\/\b\f\n\r\tz"},
        {R"("\u00e9\ud83d\ude00")", true, "\xc3\xa9\xf0\x9f\x98\x80", "\xc3\xa9\xf0\x9f\x98\x80"},
        {R"("x\ud83d")", false, "", "x" + fffd},
        {R"("\ude00y")", false, "", fffd + "y"},
        // A high half before an escape that is no low half: both kept apart.
        {R"("\ud83d\u0041")", false, "", fffd + "A"},
        {R"("\ud83d\ud83d\ude00")", false, "", fffd + "\xf0\x9f\x98\x80"},
        {R"("\u12")", false, "", "-"},
        {R"("\q")", false, "", "-"},
        {"\"tab\there\"", false, "", "-"},
        {R"("no end)", false, "", "-"},
        {R"(nope)", false, "", "-"},
    };
    for (const Case &c : cases) {
        const std::string text = std::string(c.text) + " rest";
        std::string out;
        size_t at = 0;
        EXPECT_EQ(json_read_string(text.data(), text.size(), at, out, JsonLoneSurrogate::reject),
                  c.read)
            << c.text;
        if (c.read) {
            EXPECT_EQ(out, c.strict) << c.text;
            EXPECT_EQ(text.substr(at), " rest") << c.text;
        }
        out.clear();
        at = 0;
        const bool lenient =
            json_read_string(text.data(), text.size(), at, out, JsonLoneSurrogate::replace);
        EXPECT_EQ(lenient ? out : "-", c.lenient) << c.text;
        if (lenient) {
            EXPECT_EQ(text.substr(at), " rest") << c.text;
        }
    }
}

}  // namespace
