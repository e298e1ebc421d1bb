// Character sets: conversions between UTF-8 and Mac Roman / Latin-1 through
// converter objects, the shared Mac Roman converters, UTF-8 validity, counts
// and offsets, encoding guesses, UTF-16 with composed normalisation, and
// percent-encoding of URL components.

#include "kiv/charset.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string bytes(const char *p, long n) { return std::string(p, (size_t)n); }

}  // namespace

TEST(Charset, ConvertsBetweenNamedEncodingsAndTerminates)
{
    struct Case {
        const char *from, *to;
        std::string in, out;
    } cases[] = {
        {"macroman", "utf-8", "\x8E", std::string("\xC3\xA9\0", 3)},
        {"utf-8", "macroman", "caf\xC3\xA9", std::string("caf\x8E\0", 5)},
        {"iso-8859-1", "utf-8", "\xE9t\xE9", std::string("\xC3\xA9t\xC3\xA9\0", 6)},
        {"utf-8", "iso-8859-1", "\xC3\xBC", std::string("\xFC\0", 2)},
        {"utf-8", "utf-16le", "A", std::string("A\0", 2)},  // ends in a zero already
        {"macroman", "utf-8", std::string("x\0", 2), std::string("x\0", 2)},  // no second zero
    };
    for (const auto &c : cases) {
        char *out = nullptr;
        long n = 0;
        ASSERT_EQ(
            charset_convert(gensym(c.from), gensym(c.to), c.in.data(), (long)c.in.size(), &out, &n),
            0)
            << c.from << "->" << c.to;
        EXPECT_EQ(bytes(out, n), c.out) << c.from << "->" << c.to;
        sysmem_freeptr(out);
    }
}

TEST(Charset, ConverterRefusesUnknownNamesAndBadInput)
{
    kivtest::ConsoleCapture console;
    EXPECT_EQ(charset_converter_new(gensym("ebcdic"), gensym("utf-8")), nullptr);
    EXPECT_EQ(charset_converter_new(nullptr, gensym("utf-8")), nullptr);
    EXPECT_TRUE(console.contains(
        "charset: could not create new converter (bad or no character set supplied)"));

    char *out = nullptr;
    long n = 0;
    console.clear();
    // A lone lead byte is not UTF-8: the conversion fails and nothing is made.
    EXPECT_EQ(charset_convert(gensym("utf-8"), gensym("macroman"), "a\xC3", 2, &out, &n), -1);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(console.texts().size(), 1u);
    EXPECT_EQ(console.texts()[0].rfind("charset: error ", 0), 0u) << console.texts()[0];
    EXPECT_EQ(charset_convert(gensym("utf-8"), nullptr, "a", 1, &out, &n), -1);
    EXPECT_EQ(charset_convert(gensym("utf-8"), gensym("utf-8"), "a", 1, nullptr, &n), -1);
}

TEST(Charset, ConverterObjectGivesExactBytes)
{
    t_charset_converter *c = charset_converter_new(gensym("utf-8"), gensym("macroman"));
    ASSERT_NE(c, nullptr);
    char *out = nullptr;
    long n = 0;
    ASSERT_EQ(charset_converter_convert(c, "\xC3\xA9\xC3\xA9", 4, &out, &n), 0);
    EXPECT_EQ(bytes(out, n), "\x8E\x8E");  // no terminator added
    sysmem_freeptr(out);
    EXPECT_EQ(charset_converter_convert(c, nullptr, 1, &out, &n), -1);
    object_free(c);
}

TEST(Charset, SharedMacRomanConverters)
{
    long n = 0;
    char *mac = charset_utf8tomacroman("\xC3\xA9t\xC3\xA9", -1, &n);
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(bytes(mac, n), std::string("\x8Et\x8E\0", 4));  // the terminator is converted too
    char *back = charset_macromantoutf8(mac, 3, &n);
    EXPECT_EQ(bytes(back, n), "\xC3\xA9t\xC3\xA9");
    sysmem_freeptr(mac);
    sysmem_freeptr(back);

    symbol *ascii = gensym("plain");
    EXPECT_EQ(charset_macromantoutf8_sym(ascii), ascii);
    EXPECT_EQ(charset_macromantoutf8_sym(gensym("caf\x8E")), gensym("caf\xC3\xA9"));
}

TEST(Charset, Utf8ValidityAndPlainAsciiFlag)
{
    struct Case {
        std::string text;
        long length;
        long valid, ascii;
    } cases[] = {
        {"\xC3\xA9", 2, 1, 0},
        {"\xC3", 1, 0, 0},
        {"\xE0\xA4\x85", 3, 1, 0},
        {std::string("abc\0\0", 5), 5, 0, 0},  // a zero before the last byte
        {std::string("abc\0", 4), 4, 1, 1},    // a zero as the last byte
        {"abc", -1, 1, 1},
        {"\xF0\x9F\x98\x80", 4, 1, 0},
        {"\xC3(", 2, 0, 0},
        {"\x80", 1, 0, 0},
        {"\xF5\x80\x80\x80", 4, 0, 0},
        {"\xE0\xA4", 2, 0, 0},  // cut short by the length
        // Long plain runs, with the fault past the first eight bytes.
        {"abcdefghijklmnopq", 17, 1, 1},
        {std::string("abcdefghij\0klmnop", 17), 17, 0, 0},
        {std::string("abcdefghijklmnop\0", 17), 17, 1, 1},
        {"abcdefghij\xC3\xA9klmnop", 18, 1, 0},
        {"abcdefghijklmno\xC3", 16, 0, 0},
    };
    for (const auto &c : cases) {
        long ascii = -1;
        EXPECT_EQ(charset_isvalidutf8(c.text.data(), c.length, &ascii), c.valid) << c.text;
        EXPECT_EQ(ascii, c.ascii) << c.text;
    }
}

TEST(Charset, CountsAndOffsetsWalkWholeCharacters)
{
    // Thai: three 3-byte characters, then an ASCII one.
    const char *thai = "\xE0\xB8\x81\xE0\xB8\x82\xE0\xB8\x83z";
    long nbytes = 0;
    EXPECT_EQ(charset_utf8_count(thai, &nbytes), 4);
    EXPECT_EQ(nbytes, 10);
    EXPECT_EQ(charset_utf8_count("\xE0", &nbytes), 1);  // a cut sequence stops at the zero
    EXPECT_EQ(nbytes, 1);

    char text[] = "a\xC3\xA9z";
    long off = 0;
    EXPECT_EQ(charset_utf8_offset(text, 2, &off), text + 3);
    EXPECT_EQ(off, 3);
    EXPECT_EQ(charset_utf8_offset(text, 99, &off), text + 4);  // the terminating zero
    EXPECT_EQ(off, 4);
    EXPECT_EQ(charset_utf8_offset(text + 4, -2, &off), text + 1);
    EXPECT_EQ(off, -3);
}

TEST(Charset, GuessesEncodings)
{
    std::string mac(100, 'a');
    mac[50] = '\x8E';
    std::string wide;  // "abcdefghij" as UTF-16LE without a mark: non-zero, zero pairs only
    for (char c = 'a'; c <= 'j'; c++)
        wide += std::string{c, '\0'};
    std::string mixed = std::string("a\0\0b", 4) + std::string(60, 'x');
    struct Case {
        std::string data;
        const char *expected;
        long ascii;
    } cases[] = {
        {std::string("\xFF\xFE\x61\x00", 4), "utf-16le", 0},
        {std::string("\xFE\xFF\x00\x61", 4), "utf-16be", 0},
        {"plain ascii", "utf-8", 1},
        {mac, "macroman", 0},
        {std::string("ab\0\0cd", 6), "binary", 0},
        {mixed, "binary", 0},                       // a non-zero/zero pair and a zero/non-zero pair
        {wide, "binary", 0},                        // a zero among the bytes left unexamined
        {std::string("\x8E\0", 2), "macroman", 0},  // one pair of each kind is needed
    };
    for (const auto &c : cases) {
        long ascii = -1;
        EXPECT_EQ(charset_whichencoding(c.data.data(), (long)c.data.size(), &ascii),
                  gensym(c.expected))
            << c.expected;
        EXPECT_EQ(ascii, c.ascii) << c.expected;
    }
}

TEST(Charset, Utf16RoundTripComposes)
{
    long units = 0;
    unsigned short *u = charset_utf8tounicode("e\xCC\x81t\xC3\xA9", &units);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(units, 4);  // e + combining acute, t, precomposed e-acute
    EXPECT_EQ(u[0], 'e');
    EXPECT_EQ(u[1], 0x301);
    EXPECT_EQ(u[3], 0xE9);
    EXPECT_EQ(u[4], 0);
    long size = 0;
    char *text = charset_unicodetoutf8(u, 0, &size);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "\xC3\xA9t\xC3\xA9");  // composed
    EXPECT_EQ(size, 4 * 3 + 1);
    sysmem_freeptr(text);
    sysmem_freeptr(u);

    kivtest::ConsoleCapture console;
    u = UTF8ToUnicode("a\x8E", &units);
    ASSERT_EQ(units, 2);
    EXPECT_EQ(u[1], '*');
    EXPECT_TRUE(console.contains("Attempting to convert non UTF-8 characters"));
    sysmem_freeptr(u);
}

TEST(Charset, ConformComposesOnlyNonAscii)
{
    char *out = nullptr;
    long size = -1;
    EXPECT_EQ(kivstring_conform("plain", 5, &out, &size), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(kivstring_conform(nullptr, 5, &out, &size), 0);
    ASSERT_EQ(kivstring_conform("Ame\xCC\x81lie", 8, &out, &size), 1);
    EXPECT_STREQ(out, "Am\xC3\xA9lie");
    EXPECT_GE(size, 8 * 3 + 1);
    sysmem_freeptr(out);
}

TEST(Charset, UrlEncodeKeepsOnlyUnreservedCharacters)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"a b#c", "a%20b%23c"},
        {"~", "%7E"},
        {"AZaz09-._", "AZaz09-._"},
        // Component delimiters and quotes never pass through.
        {"x&y=1?z/+;@!$*,'\"", "x%26y%3D1%3Fz%2F%2B%3B%40%21%24%2A%2C%27%22"},
        {"\xC3\xA9\x7F\n", "%C3%A9%7F%0A"},
        {"", ""},
    };
    for (const auto &c : cases) {
        char dst[128];
        ASSERT_EQ(kiv_urlencode(c.in, dst), 0);
        EXPECT_STREQ(dst, c.out) << c.in;
    }
    char dst[4];
    EXPECT_EQ(kiv_urlencode(nullptr, dst), -1);
    EXPECT_EQ(kiv_urlencode("a", nullptr), -1);
}
