// The font table of older documents: the built-in numbers and names in both
// directions, entries added later, and text of old encodings made UTF-8.

#include "kiv/fontinfo.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FontInfo, BuiltInTableBothWays)
{
    fontinfo_init();
    struct NameCase {
        long number;
        const char *name;
    } names[] = {{0, "Arial"},           {3, "Geneva"},
                 {4, "Courier New"},     {142, "@Arial Unicode MS"},
                 {251, "Modern No. 20"}, {315, "WST_Span"},
                 {12077, "Arial Black"}, {316, "Arial"},
                 {-5, "Arial"}};
    for (const NameCase &c : names)
        EXPECT_STREQ(fontinfo_getname(c.number)->name, c.name) << c.number;
    struct NumberCase {
        const char *name;
        long number;
    } numbers[] = {{"ARIAL", 139},           {"arial", 139},       {"geneva", 3},
                   {"Times New Roman", 140}, {"Courier New", 141}, {"Baskerville Old Face", 152},
                   {"arial black", 12077},   {"No Such Font", -1}};
    for (const NumberCase &c : numbers)
        EXPECT_EQ(fontinfo_getnumber(gensym(c.name)), c.number) << c.name;
    EXPECT_EQ(fontinfo_getnumber(nullptr), -1);
    EXPECT_DOUBLE_EQ(fontinfo_getsize(12), 12.0);
    EXPECT_EQ(fontinfo_prefcheckencoding(), 1);
    EXPECT_EQ(fontinfo_getencoding(), 0);
}

TEST(FontInfo, LaterEntriesWinInEachDirection)
{
    EXPECT_EQ(fontinfo_add(nullptr, 500, gensym("First Face")), 0);
    EXPECT_STREQ(fontinfo_getname(500)->name, "First Face");
    EXPECT_EQ(fontinfo_getnumber(gensym("first face")), 500);
    fontinfo_add(nullptr, 500, gensym("Second Face"));
    EXPECT_STREQ(fontinfo_getname(500)->name, "Second Face");
    EXPECT_EQ(fontinfo_getnumber(gensym("First Face")), 500);
    EXPECT_EQ(fontinfo_getnumber(gensym("SECOND FACE")), 500);
}

// The built-in list is read at the table's first need: an entry added before
// any lookup still replaces the built-in one of its number.
TEST(FontInfo, AnEntryAddedBeforeAnyLookupWinsOverTheBuiltInOne)
{
    kivtest::in_fresh_process([] {
        fontinfo_add(nullptr, 3, gensym("Monaco"));
        EXPECT_STREQ(fontinfo_getname(3)->name, "Monaco");
        EXPECT_EQ(fontinfo_getnumber(gensym("monaco")), 3);
        EXPECT_STREQ(fontinfo_getname(4)->name, "Courier New");
        EXPECT_EQ(fontinfo_getnumber(gensym("Geneva")), 3);
    });
}

TEST(FontInfo, ConvertsOldEncodingsToUtf8)
{
    struct Case {
        const char *bytes;
        long encoding;
        const char *utf8;
        long status;
    } cases[] = {
        {"caf\x8e", FONTINFO_ENCODING_MACROMAN, "caf\xc3\xa9", 0},
        {"caf\xe9", FONTINFO_ENCODING_WINDOWSLATIN1, "caf\xc3\xa9", 0},
        {"\x82\xa0", FONTINFO_ENCODING_MACJAPANESE, "\xe3\x81\x82", 0},
        {"a\xff"
         "b",
         FONTINFO_ENCODING_USASCII,
         "a\xef\xbf\xbd"
         "b",
         FONTINFO_USEDFALLBACKS},
        {"\xc3\xa9", FONTINFO_ENCODING_UTF8, "\xc3\xa9", 0},
        // The old five-byte form and an overlong slash are not UTF-8 text.
        {"\xfb\x8a\x8a\x8a\x8a"
         "c",
         FONTINFO_ENCODING_UTF8,
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
         "c",
         FONTINFO_USEDFALLBACKS},
        {"\xc0\xaf", FONTINFO_ENCODING_UTF8, "\xef\xbf\xbd\xef\xbf\xbd", FONTINFO_USEDFALLBACKS},
    };
    for (const Case &c : cases) {
        char *out = nullptr;
        EXPECT_EQ(fontinfo_convert(nullptr, c.bytes, (long)strlen(c.bytes), c.encoding, &out),
                  c.status)
            << c.bytes;
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.utf8);
        sysmem_freeptr(out);
    }
    kivtest::ConsoleCapture console;
    char *out = (char *)1;
    EXPECT_EQ(fontinfo_convert(nullptr, "x", 1, 9999, &out), FONTINFO_UNSUPPORTED);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(console.contains("error -8738 converting text"));
}

TEST(FontInfo, ReinterpretsTextThatWasReadAsMacRoman)
{
    // Windows text "café" once read as Mac Roman shows the e-acute byte as
    // its Mac Roman character; reinterpreting gives the real text.
    const char *misread = "caf\xc3\x88";  // 0xE9 in Mac Roman
    char *out = nullptr;
    EXPECT_EQ(fontinfo_reconvert(nullptr, misread, (long)strlen(misread),
                                 FONTINFO_ENCODING_WINDOWSLATIN1, &out),
              0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "caf\xc3\xa9");
    sysmem_freeptr(out);

    t_handle h = sysmem_newhandle(strlen(misread) + 1);
    memcpy(*h, misread, strlen(misread) + 1);
    fontinfo_reconverthandle(nullptr, h, FONTINFO_ENCODING_WINDOWSLATIN1);
    EXPECT_STREQ(*h, "caf\xc3\xa9");
    sysmem_freehandle(h);

    // A conversion that needs fallbacks leaves the handle as it was: 0x81
    // (Mac Roman "Å") has no character in Windows Latin 1.
    const char *needs_fallback = "x\xc3\x85";
    h = sysmem_newhandle(strlen(needs_fallback) + 1);
    memcpy(*h, needs_fallback, strlen(needs_fallback) + 1);
    fontinfo_reconverthandle(nullptr, h, FONTINFO_ENCODING_WINDOWSLATIN1);
    EXPECT_STREQ(*h, needs_fallback);
    sysmem_freehandle(h);
}

}  // namespace
