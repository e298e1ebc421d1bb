/*
 * Runs the string helpers over small tables of inputs and expected results, with the stress on
 * sizes, terminators and refused arguments. Functions that take a size write into a Guarded
 * buffer, whose filler bytes reveal writes beyond the permitted range. Helpers that return a
 * pointer are also checked for which pointer it is, since that tells the caller whether the text
 * was refused, passed through or copied. Blocks that a helper allocates are released within the
 * test that asked for them.
 */
#include "kiv/strings.h"
#include "support/console_capture.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Fills a buffer with a guard byte so a write past the size shows.
struct Guarded {
    char bytes[32];
    Guarded() { memset(bytes, '#', sizeof bytes); }
    // True when every byte from the given index to the end still holds the filler. An index of 0
    // therefore asserts that nothing was written at all.
    bool untouchedFrom(size_t from) const
    {
        for (size_t i = from; i < sizeof bytes; ++i)
            if (bytes[i] != '#')
                return false;
        return true;
    }
};

}  // namespace

TEST(Strings, StrncpyZeroCopiesAtMostSizeMinusOneAndTerminates)
{
    // The size counts the terminator: "hello" needs 6 to arrive whole, 5 gives "hell", and 1
    // leaves room for the terminator alone.
    struct Case {
        const char *src;
        long size;
        const char *expected;
    } cases[] = {
        {"hello", 3, "he"}, {"hello", 6, "hello"}, {"hello", 5, "hell"},
        {"hello", 1, ""},   {"", 4, ""},
    };
    for (const auto &c : cases) {
        Guarded buf;
        EXPECT_EQ(strncpy_zero(buf.bytes, c.src, c.size), buf.bytes) << c.src << " " << c.size;
        EXPECT_STREQ(buf.bytes, c.expected) << c.size;
        EXPECT_TRUE(buf.untouchedFrom((size_t)c.size)) << c.size;
    }
    Guarded buf;
    // A size of zero or less, or a null pointer on either side, gives null and must leave the
    // buffer as it was.
    EXPECT_EQ(strncpy_zero(buf.bytes, "x", 0), nullptr);
    EXPECT_EQ(strncpy_zero(buf.bytes, "x", -5), nullptr);
    EXPECT_EQ(strncpy_zero(nullptr, "x", 4), nullptr);
    EXPECT_EQ(strncpy_zero(buf.bytes, nullptr, 4), nullptr);
    EXPECT_TRUE(buf.untouchedFrom(0));
}

TEST(Strings, StrncatZeroAppendsWithinTheSizeOrRefuses)
{
    // The size is the capacity of the whole destination, not the room left. With "ab" and size 5,
    // four characters fit in all, so "cdef" contributes only "cd".
    struct Case {
        const char *start;
        const char *src;
        long size;
        const char *expected;
        bool ok;
    } cases[] = {
        {"ab", "cd", 10, "abcd", true},
        {"ab", "cdef", 5, "abcd", true},  // cut to size - 1 characters in all
        {"abcd", "x", 5, "abcd", false},  // already holds size - 1
        {"abcdef", "x", 4, "abcdef", false},
        {"", "xyz", 3, "xy", true},
        {"ab", "x", 0, "ab", false},
    };
    for (const auto &c : cases) {
        Guarded buf;
        strcpy(buf.bytes, c.start);
        char *r = strncat_zero(buf.bytes, c.src, c.size);
        // Null reports that nothing could be appended, and the starting text must then be intact.
        // A partial append still counts as success.
        EXPECT_EQ(r, c.ok ? buf.bytes : nullptr) << c.start << "+" << c.src;
        EXPECT_STREQ(buf.bytes, c.expected) << c.start << "+" << c.src;
    }
    // A destination with no terminator inside the size counts as full.
    Guarded unterminated;
    EXPECT_EQ(strncat_zero(unterminated.bytes, "x", 8), nullptr);
    EXPECT_TRUE(unterminated.untouchedFrom(0));
}

TEST(Strings, SnprintfZeroAlwaysTerminatesAndReturnsTheFullLength)
{
    Guarded buf;
    // Nine characters and the terminator fill the 10 bytes, yet the result is 10, the length of
    // the full text. A result equal to or above the size thus shows that the text was cut.
    EXPECT_EQ(snprintf_zero(buf.bytes, 10, "%s", "0123456789"), 10);
    EXPECT_STREQ(buf.bytes, "012345678");
    EXPECT_TRUE(buf.untouchedFrom(10));

    Guarded exact;
    EXPECT_EQ(snprintf_zero(exact.bytes, 11, "%d%s", 12, "345678"), 8);
    EXPECT_STREQ(exact.bytes, "12345678");

    Guarded none;
    // A size of zero returns 0, not the 3 characters the text would need.
    EXPECT_EQ(snprintf_zero(none.bytes, 0, "%s", "abc"), 0);
    EXPECT_TRUE(none.untouchedFrom(0));
}

TEST(Strings, CaseConversionCoversAsciiOnly)
{
    EXPECT_EQ(char_tolower('Q'), 'q');
    EXPECT_EQ(char_toupper('q'), 'Q');
    // '[' comes directly after 'Z' in ASCII, so it catches a range check that reaches one too far.
    EXPECT_EQ(char_tolower('['), '[');
    EXPECT_EQ(char_toupper('\xe9'), '\xe9');
    // An array rather than a pointer to a literal, because both conversions edit the text in
    // place.
    char s[] = "MiXeD 12 \xc9t\xe9";
    lower_string(s);
    EXPECT_STREQ(s, "mixed 12 \xc9t\xe9");
    upper_string(s);
    EXPECT_STREQ(s, "MIXED 12 \xc9T\xe9");
}

TEST(Strings, StringcasecmpIgnoresCaseAndSortsPrefixesFirst)
{
    struct Case {
        const char *a, *b;
        // The sign is normalised to -1, 0 or 1, so the results are compared exactly.
        long expected;
    } cases[] = {
        {"abc", "ABD", -1},
        {"abc", "ABC", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"b", "A", 1},
        {"", "", 0},
        // Bytes above 127 are negative as signed 8-bit values, so they sort first.
        {"\xe9", "a", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stringcasecmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(Strings, QuotestringQuotesOnlyTextsWithWhiteSpace)
{
    // These three compare pointers, not contents: a text that needs no quoting is returned as the
    // very same pointer.
    const char *plain = "ab";
    EXPECT_EQ(quotestring(plain), plain);
    const char *empty = "";
    EXPECT_EQ(quotestring(empty), empty);
    const char *quoted = "\"a b\"";
    EXPECT_EQ(quotestring(quoted), quoted);

    struct Case {
        const char *in, *out;
    } cases[] = {
        {"a b", "\"a b\""},
        {"tab\there", "\"tab\there\""},
        {"\"", "\""},
        {"\"a", "\"a"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(quotestring(c.in), c.out) << c.in;

    // The shared buffer itself comes back unchanged, and long texts are cut
    // to 2045 characters inside the quotes.
    char *buffer = quotestring("x y");
    EXPECT_EQ(quotestring(buffer), buffer);
    std::string longText = "a " + std::string(3000, 'z');
    // Copied at once, since the result lives in the shared buffer. Its size is 2045 characters
    // plus two quotes, 2047.
    std::string result = quotestring(longText.c_str());
    EXPECT_EQ(result.size(), 2047u);
    EXPECT_EQ(result, "\"" + longText.substr(0, 2045) + "\"");
}

TEST(Strings, QuotestringCopyQuotesAsTheEscapeFlagAsks)
{
    struct Case {
        const char *in;
        long escape;
        const char *out;
        // Offset in the output at which the returned pointer must lie, the first character of the
        // original text. With escaping, "a b" first gets quotes of its own, which are then escaped
        // inside the outer pair, so an outer quote, a backslash and an inner quote put it at 3.
        size_t textAt;
    } cases[] = {
        {"ab", 0, "ab", 0},
        {"a b", 0, "\"a b\"", 1},
        {"ab", 1, "\"ab\"", 1},
        {"a b", 1, "\"\\\"a b\\\"\"", 3},
    };
    for (const auto &c : cases) {
        char out[64];
        memset(out, '#', sizeof out);
        char *text = quotestring_copy(c.in, out, c.escape);
        EXPECT_STREQ(out, c.out) << c.in << " escape " << c.escape;
        EXPECT_EQ(text, out + c.textAt) << c.in << " escape " << c.escape;
    }
}

TEST(Strings, LengthPrefixedStringsRoundTripAndCapAt255)
{
    unsigned char p[260];
    ctopcpy(p, "hello");
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(memcmp(p + 1, "hello", 5), 0);

    char c[260];
    memset(c, '#', sizeof c);
    EXPECT_EQ(ptoccpy(c, p), 5);
    EXPECT_STREQ(c, "hello");

    unsigned char q[260];
    pstrcpy(p, q);
    // Six bytes are the length byte and the five characters; no terminator is compared.
    EXPECT_EQ(memcmp(p, q, 6), 0);

    // The length is stored in one byte, so 300 characters are cut to 255.
    std::string longText(300, 'x');
    ctopcpy(p, longText.c_str());
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(ptoccpy(c, p), 255);
    EXPECT_EQ(std::string(c), std::string(255, 'x'));
}

TEST(Strings, SmallEditors)
{
    // debracket acts only on a text that starts with '[', and then also drops the last character
    // even if it is no bracket: "[ab" gives "a". truncate_zeros strips zeros from the end with or
    // without a decimal point, but keeps at least one character, so "000" gives "0".
    struct Case {
        void (*edit)(char *);
        const char *in, *out;
    } cases[] = {
        {debracket, "[x]", "x"},      {debracket, "[[name]]", "name"},
        {debracket, "[ab", "a"},      {debracket, "[", ""},
        {debracket, "x]", "x]"},      {truncate_zeros, "100", "1"},
        {truncate_zeros, "0", "0"},   {truncate_zeros, "0.500", "0.5"},
        {truncate_zeros, "000", "0"}, {truncate_zeros, "2.5", "2.5"},
    };
    for (const auto &c : cases) {
        char s[32];
        strcpy(s, c.in);
        c.edit(s);
        EXPECT_STREQ(s, c.out) << c.in;
    }
}

TEST(Strings, SqlEscapelikeBracketsTheWildcards)
{
    // In a LIKE pattern a wildcard inside brackets matches itself, so each % and _ gets its own
    // pair.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"plain", "plain"}, {"a_b", "a[_]b"}, {"100%", "100[%]"}, {"_%_", "[_][%][_]"}, {"", ""},
    };
    for (const auto &c : cases) {
        char *s = sql_escapelike(c.in);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.out) << c.in;
        // The result is a block of its own that the caller has to free.
        sysmem_freeptr(s);
    }
}

TEST(Strings, NewstrCopiesIntoAKernelBlock)
{
    char *s = newstr("copy me");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "copy me");
    // Seven characters and the terminator.
    EXPECT_EQ(sysmem_ptrsize(s), 8u);
    freestring(s);
}

TEST(Strings, OSTypeStringPutsTheMostSignificantByteFirst)
{
    // 0x54 is 'T', 0x45 'E' and 0x58 'X', read from the high byte down.
    EXPECT_STREQ(OSTypeString(0x54455854), "TEXT");
    EXPECT_STREQ(OSTypeString(0x6B697662), "kivb");
}

TEST(Strings, DebugPrintfWritesAtMost199CharactersToTheSystemLog)
{
    kivtest::SystemLogCapture log;
    debug_printf("value %d", 42);
    std::string longText(300, 'd');
    debug_printf("%s", longText.c_str());
    // The line feed is added after the cut, so the long line takes 200 characters in the log.
    EXPECT_EQ(log.text(), "value 42\n" + std::string(199, 'd') + "\n");
}
