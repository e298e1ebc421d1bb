// The common-symbols block: its leading word, that word N is the symbol of
// entry N for every N, and spot checks of the fixed order externals rely on.

#include "kiv/commonsyms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the shared symbol block by treating it as a plain array of words. The names come from
// including the table file with a macro that keeps only each entry's text, so they follow that
// file's order. One test compares the whole block with them, another uses positions written by
// hand, and the last goes through the access macros.
const char *const kNames[] = {
#define COMMON_SYMBOL(field, text) text,
#include "kiv/commonsyms_table.inc"
#undef COMMON_SYMBOL
};

// Relies on the block being pointer-sized words without gaps. Word 0 is the leading number and not
// a symbol, so n starts at 1.
symbol *word(const t_common_symbols_table *table, int n)
{
    return reinterpret_cast<symbol *const *>(table)[n];
}

}  // namespace

TEST(CommonSymbols, EveryWordHoldsTheSymbolOfItsEntry)
{
    t_common_symbols_table *table = common_symbols_gettable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, _common_symbols);
    EXPECT_EQ(common_symbols_gettable(), table) << "made once";
    EXPECT_EQ(table->leading, 500);
    // Fixes the entry count before the loop, which indexes the names and the block up to this
    // bound.
    ASSERT_EQ(sizeof kNames / sizeof kNames[0], 1454u);
    for (int n = 1; n <= 1454; n++) {
        ASSERT_NE(word(table, n), nullptr) << n;
        EXPECT_EQ(word(table, n), gensym(kNames[n - 1])) << n << " " << kNames[n - 1];
    }
}

TEST(CommonSymbols, FixedPositionsOfTheOrder)
{
    // Straight from the published order, independent of the table file.
    struct Case {
        int n;
        const char *name;
    } cases[] = {
        {1, "_preset"},       {41, "anything"},   {125, "<default>"},
        {126, "<none>"},      {137, "oqzobject"}, {161, ","},
        {162, "-"},           {163, ";"},         {164, " "},
        {269, "delete"},      {270, "delete"},    {567, "line_loop"},
        {569, "lines"},       {578, "triangles"}, {579, "global"},
        {644, "insert"},      {646, "insert"},    {667, "int"},
        {781, "lines"},       {812, "kiv"},       {921, ""},
        {922, "notify"},      {1043, "#B"},       {1047, "#X"},
        {1454, "Sans Serif"},
    };
    t_common_symbols_table *table = common_symbols_gettable();
    for (const Case &c : cases)
        EXPECT_EQ(word(table, c.n), gensym(c.name)) << c.n << " " << c.name;
}

TEST(CommonSymbols, AccessMacrosNameTheirPositions)
{
    // Makes the block before the array below, whose initialisers read the symbols at once.
    common_symbols_gettable();
    struct Case {
        symbol *s;
        const char *name;
    } cases[] = {
        {_sym__preset, "_preset"},
        {_sym_comma, ","},
        {_sym_dash, "-"},
        {_sym_semicolon, ";"},
        {_sym_space, " "},
        {_sym_nothing, ""},
        {_sym_bracket_default, "<default>"},
        {_sym_pound_N, "#N"},
        {_sym_iso_8859_1, "iso-8859-1"},
        {_sym_utf_8, "utf-8"},
        {_sym_delete, "delete"},
        {_sym_delete2, "delete"},
        {_sym_lines2, "lines"},
        {_sym_insert2, "insert"},
        {_sym_int, "int"},
        {_sym_zzz, "zzz"},
        {_sym_Sans_Serif, "Sans Serif"},
    };
    for (const Case &c : cases) {
        // Stops before a null symbol's name is read.
        ASSERT_NE(c.s, nullptr) << c.name;
        EXPECT_STREQ(c.s->name, c.name);
        EXPECT_EQ(c.s, gensym(c.name)) << c.name;
    }
}
