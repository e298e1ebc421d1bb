// The tokenizer: what message text becomes, atom by atom, under the current
// and the old rule sets.

#include "kiv/atom.h"
#include "kiv/symbol.h"
#include "kiv/tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One atom written as text for comparison: "i:5", "f:1.5", "s:foo", ";",
// ",", "$1", "$s:1abc".
std::string describe(const atom &a)
{
    switch (a.type) {
    case ATOM_LONG:
        return "i:" + std::to_string(a.value.integer);
    case ATOM_FLOAT: {
        char buf[64];
        snprintf(buf, sizeof buf, "f:%g", a.value.real);
        return buf;
    }
    case ATOM_SYM:
        return std::string("s:") + a.value.sym->name;
    case ATOM_SEMI:
        return ";";
    case ATOM_COMMA:
        return ",";
    case ATOM_DOLLAR:
        return "$" + std::to_string(a.value.integer);
    case ATOM_DOLLSYM:
        return std::string("$s:") + a.value.sym->name;
    default:
        return "?" + std::to_string(a.type);
    }
}

// Reads one atom per call until the reader answers 0, and returns their descriptions in order. The
// flags reach the current reader alone; with old set they are ignored, so the old-rules row that
// passes 2 still splits "foo;bar".
std::vector<std::string> tokens(const std::string &text, long flags = 0, bool old = false)
{
    // Scratch space the reader collects one token in. It is reused by each call, so an atom is
    // described before the next read.
    std::vector<char> token(TOKENIZER_BUFSIZE);
    char *cursor = const_cast<char *>(text.data());
    // The reader goes by this position and the length passed in, not by a terminator, so text with
    // zero bytes inside is read to its end.
    long pos = 0;
    atom a;
    std::vector<std::string> out;
    for (;;) {
        long got =
            old ? readatom_old(token.data(), &cursor, &pos, (long)text.size(), &a)
                : readatom_new_flags(token.data(), &cursor, &pos, (long)text.size(), &a, flags);
        if (!got)
            break;
        out.push_back(describe(a));
    }
    return out;
}

using V = std::vector<std::string>;

struct Case {
    std::string text;
    long flags;
    V expected;
};

TEST(Tokenizer, CurrentRules)
{
    // Flag 2 keeps a semicolon inside a symbol and flag 1 does the same for a comma. A closed
    // quote makes digits a symbol, while an unclosed one leaves them a number. An integer too
    // large for 64 bits stops at the maximum. The row with zero bytes passes its length of 4,
    // because a string built from a bare literal would end at the first zero.
    const Case cases[] = {
        {"foo;bar", 0, {"s:foo", ";", "s:bar"}},
        {"foo;bar", 2, {"s:foo;bar"}},
        {"a,b", 1, {"s:a,b"}},
        {"a,b", 0, {"s:a", ",", "s:b"}},
        {"a\\ b", 0, {"s:a b"}},
        {"\\;", 0, {"s:;"}},
        {"\"12\"", 0, {"s:12"}},
        {"12", 0, {"i:12"}},
        {"\"12", 0, {"i:12"}},
        {"\"\"", 0, {"s:"}},
        {"\"a b;c\" d", 0, {"s:a b;c", "s:d"}},
        {"$1", 0, {"$1"}},
        {"$0", 0, {"$0"}},
        {"$1abc", 0, {"$s:1abc"}},
        {"$1-foo", 0, {"$s:1-foo"}},
        {"$10", 0, {"$s:10"}},
        {"$12", 0, {"s:$12"}},
        {"\\$1", 0, {"s:$1"}},
        {"\"$1\"", 0, {"s:$1"}},
        {"$", 0, {"s:$"}},
        {"0x1F", 0, {"i:31"}},
        {"0x", 0, {"s:0x"}},
        {"-0x10", 0, {"s:-0x10"}},
        {"1e5", 0, {"s:1e5"}},
        {"+5", 0, {"s:+5"}},
        {"-5", 0, {"i:-5"}},
        {"-", 0, {"s:-"}},
        {"1.5", 0, {"f:1.5"}},
        {"1.", 0, {"f:1"}},
        {".5", 0, {"f:0.5"}},
        {".", 0, {"s:."}},
        {"-.", 0, {"s:-."}},
        {"1.2.3", 0, {"s:1.2.3"}},
        {"9223372036854775807", 0, {"i:9223372036854775807"}},
        {"99999999999999999999", 0, {"i:9223372036854775807"}},
        {"  foo \t\r\n", 0, {"s:foo"}},
        {"   ", 0, {}},
        {"é;ü", 0, {"s:é", ";", "s:ü"}},
        {"a\\", 0, {"s:a"}},
        {std::string("a\0b\0", 4), 0, {"s:a", "s:b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokens(c.text, c.flags), c.expected) << "text: " << c.text;
}

TEST(Tokenizer, OldRules)
{
    // Under the old rules quotes stay part of a symbol without a space, as in "abc", and are
    // dropped when they hold one, as in "a b". A semicolon splits even between quotes.
    const Case cases[] = {
        {"\"abc\"", 0, {"s:\"abc\""}},
        {"\"a b\"", 0, {"s:a b"}},
        {"\"a;b\"", 0, {"s:a", ";", "s:b"}},
        {"\";", 0, {"s: ", ";"}},
        {"\"12 \"", 0, {"s:12 "}},
        {"foo;bar", 2, {"s:foo", ";", "s:bar"}},
        {"$1 5 1.5", 0, {"$1", "i:5", "f:1.5"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokens(c.text, c.flags, true), c.expected) << "text: " << c.text;
}

TEST(Tokenizer, SwitchSelectsRulesAndReturnsPrevious)
{
    // The expected 0 means the process must still be under the current rules here. The second call
    // puts them back, so that later tests are not read by the old rules.
    EXPECT_EQ(cmdlex_setoldreadatom(1), 0);
    std::string text = "\"abc\"";
    std::vector<char> token(TOKENIZER_BUFSIZE);
    char *cursor = text.data();
    long pos = 0;
    atom a;
    ASSERT_EQ(readatom(token.data(), &cursor, &pos, (long)text.size(), &a), 1);
    EXPECT_STREQ(a.value.sym->name, "\"abc\"");
    EXPECT_EQ(cmdlex_setoldreadatom(0), 1);
    // Rewinding the position alone is enough to read the same text again; the cursor is left as
    // the first read left it.
    pos = 0;
    ASSERT_EQ(readatom(token.data(), &cursor, &pos, (long)text.size(), &a), 1);
    EXPECT_STREQ(a.value.sym->name, "abc");
}

TEST(Tokenizer, TrailingSpaceEndsWithoutWritingAnAtom)
{
    std::string text = "foo   ";
    std::vector<char> token(TOKENIZER_BUFSIZE);
    char *cursor = text.data();
    long pos = 0;
    atom a;
    ASSERT_EQ(readatom(token.data(), &cursor, &pos, (long)text.size(), &a), 1);
    // Marker values: if the read at the end of the text touched the atom, the 77 or the type would
    // change.
    a.type = ATOM_LONG;
    a.value.integer = 77;
    EXPECT_EQ(readatom(token.data(), &cursor, &pos, (long)text.size(), &a), 0);
    EXPECT_EQ(a.type, ATOM_LONG);
    EXPECT_EQ(a.value.integer, 77);
}

TEST(Tokenizer, LongTokenIsCutAndTheRestReadNext)
{
    std::string text(40000, 'x');
    std::vector<char> token(TOKENIZER_BUFSIZE);
    char *cursor = text.data();
    long pos = 0;
    atom a;
    ASSERT_EQ(readatom(token.data(), &cursor, &pos, (long)text.size(), &a), 1);
    // A token holds at most 32767 characters. The position stops right there, so the second read
    // returns the other 7233 as a symbol of its own and the third finds nothing.
    EXPECT_EQ(strlen(a.value.sym->name), 32767u);
    EXPECT_EQ(pos, 32767);
    ASSERT_EQ(readatom(token.data(), &cursor, &pos, (long)text.size(), &a), 1);
    EXPECT_EQ(strlen(a.value.sym->name), 40000u - 32767u);
    EXPECT_EQ(readatom(token.data(), &cursor, &pos, (long)text.size(), &a), 0);
}

TEST(Tokenizer, TextToAtomsReadsEveryAtom)
{
    // Starts at a value no count can have, so the 4 (a, 1, the semicolon and b) must have been
    // written by the call.
    short count = -1;
    atom many[8];
    text_toatoms("a 1; b", &count, many);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(many[2].type, ATOM_SEMI);
}

}  // namespace
