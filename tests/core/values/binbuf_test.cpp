// Message buffers: storage layout, atoms to text and back (the quoting and
// escaping table), conversion of incoming atoms, and text files.

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/console.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/binbuf_contents.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives message buffers from both ends: atoms built by hand go in and are checked as text, and
// text goes in and is checked as atoms. Small builders make the atoms, a wrapper owns the buffer
// for the length of a test, and helpers turn the result into a string or vector to compare.
// Symbols are compared by pointer, which works because gensym gives the same symbol for the same
// name. Tests that check console reports start a capture before the call that reports.
atom L(int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom F(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}
atom SA(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
// Sets type and value directly, for separators and placeholders. The default of 0 gives separators
// a defined value word, which same() compares too.
atom T(short type, int64_t v = 0)
{
    atom a;
    a.type = type;
    a.value.integer = v;
    return a;
}
// The name goes in without its dollar sign: DS("1-foo") is written out as $1-foo.
atom DS(const char *s)
{
    atom a = SA(s);
    a.type = ATOM_DOLLSYM;
    return a;
}

// Owns one buffer and frees it at the end of the scope. Hand it on as a t_binbuf pointer, not as a
// copy, since a copy's destructor would free the same object.
struct Binbuf {
    t_binbuf *x = (t_binbuf *)binbuf_new();
    ~Binbuf() { object_free(x); }
    t_binbuf *operator->() const { return x; }
    operator t_binbuf *() const { return x; }
};

std::vector<atom> contents(t_binbuf *x) { return kivtest::binbuf_contents(x); }

// The string is built from the reported length, not up to a zero. With n starting at -1, a call
// that left it unset would make the string constructor throw instead of passing as empty text.
std::string to_text(t_binbuf *x)
{
    t_handle h = sysmem_newhandle(1);
    long n = -1;
    EXPECT_EQ(binbuf_totext(x, h, &n), 0);
    std::string s(*h, (size_t)n);
    sysmem_freehandle(h);
    return s;
}

void from_text(t_binbuf *x, const std::string &text)
{
    char *p = const_cast<char *>(text.data());
    EXPECT_EQ(binbuf_text(x, &p, (long)text.size()), 0);
}

// Floats are compared as doubles; other types compare the whole value word, which for a symbol is
// its pointer.
bool same(const atom &a, const atom &b)
{
    if (a.type != b.type)
        return false;
    if (a.type == ATOM_FLOAT)
        return a.value.real == b.value.real;
    return a.value.integer == b.value.integer;
}

// TMPDIR must be set: getenv gives null otherwise, and a string cannot be built from null.
std::string temp_path(const char *name) { return std::string(std::getenv("TMPDIR")) + "/" + name; }

TEST(Binbuf, EmptyLayout)
{
    // Even with no atoms the type area takes eight bytes and starts with a closing zero, so values
    // begin at offset 8.
    Binbuf b;
    EXPECT_EQ(b->count, 0);
    EXPECT_EQ(b->valoffset, 8);
    EXPECT_EQ(b->size, 8);
    EXPECT_EQ(sysmem_handlesize(b->storage), 8u);
    EXPECT_EQ((*b->storage)[0], 0);
}

TEST(Binbuf, AnswersSetAndAppend)
{
    Binbuf b;
    EXPECT_EQ(object_classname(b.x), gensym("binbuf"));
    std::vector<atom> in = {SA("a"), SA("$1")};
    // Both calls go through message dispatch by name. The result shows $1 without a backslash, so
    // "set" turned the symbol into a placeholder; left as a symbol it would print as \$1.
    typedmess(&b->ob, gensym("set"), 2, in.data());
    typedmess(&b->ob, gensym("append"), 1, in.data());
    EXPECT_EQ(to_text(b), "a $1 a");
}

TEST(Binbuf, AppendingNineAtomsMovesTheValueArea)
{
    Binbuf b;
    std::vector<atom> atoms;
    for (int i = 0; i < 9; ++i)
        atoms.push_back(L(i));
    // Nine type bytes plus the closing zero need ten bytes, more than the first eight, so the
    // values move to offset 16. Nine values of eight bytes add 72, giving a size of 88.
    ASSERT_EQ(binbuf_insq(b, 9, atoms.data(), 1, 1), 0);
    EXPECT_EQ(b->valoffset, 16);
    EXPECT_EQ(b->count, 9);
    EXPECT_EQ(b->size, 16 + 72);
    EXPECT_EQ((*b->storage)[9], 0);
    auto got = contents(b);
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[8].value.integer, 8);
}

TEST(Binbuf, CursorAtTheEndKeepsAnsweringEnd)
{
    Binbuf b;
    atom one = L(1);
    binbuf_insq(b, 1, &one, 1, 1);
    long ti = 0, vi = 0;
    atom a;
    // The cursor is a pair: ti counts types and vi is a byte offset into the values. One integer
    // moves them to 1 and 8, and reads at the end leave them there.
    EXPECT_EQ(binbuf_getatom(b, &ti, &vi, &a), 0);
    EXPECT_EQ(binbuf_getatom(b, &ti, &vi, &a), 1);
    EXPECT_EQ(a.type, ATOM_NONE);
    EXPECT_EQ(binbuf_getatom(b, &ti, &vi, &a), 1);
    EXPECT_EQ(ti, 1);
    EXPECT_EQ(vi, 8);
}

TEST(Binbuf, AtomsToText)
{
    struct Case {
        std::vector<atom> atoms;
        const char *text;
    };
    // Symbols that would read back as numbers are quoted, but 1e5 stays bare because it reads back
    // as a symbol. A whole float keeps its point, so 1.0 becomes "1." and not an integer. Floats
    // may be rounded: 2.999999 gives "3.", while 0.999999 is kept. The lowest integer is spelled
    // as a subtraction because its magnitude does not fit a long long literal.
    const Case cases[] = {
        {{SA("foo"), L(1), T(ATOM_SEMI), SA("bar"), T(ATOM_COMMA), F(2.5)}, "foo 1;\rbar, 2.5"},
        {{SA("a b")}, "\"a b\""},
        {{SA("12")}, "\"12\""},
        {{SA("-1.5")}, "\"-1.5\""},
        {{SA("0x10")}, "\"0x10\""},
        {{SA("1e5")}, "1e5"},
        {{SA("a;b")}, "a\\;b"},
        {{SA("a,b")}, "a\\,b"},
        {{SA("say \"hi\"")}, "\"say \\\"hi\\\"\""},
        {{SA("back\\slash")}, "back\\\\slash"},
        {{SA("$1")}, "\\$1"},
        {{SA("$0")}, "\\$0"},
        {{SA("")}, "\"\""},
        {{SA("a"), SA(""), SA("b")}, "a \"\" b"},
        {{T(ATOM_DOLLAR, 3)}, "$3"},
        {{DS("1-foo")}, "$1-foo"},
        {{F(1.0)}, "1."},
        {{F(100.0)}, "100."},
        {{F(-0.25)}, "-0.25"},
        {{F(2.3)}, "2.3"},
        {{F(2.999999)}, "3."},
        {{F(-2.999999)}, "-3."},
        {{F(0.999999)}, "0.999999"},
        {{F(2.299990)}, "2.3"},
        {{F(5.100001)}, "5.1"},
        {{F(5.120001)}, "5.12"},
        {{F(2147483648.999999)}, "2147483649."},
        {{F(-9999999999.999999)}, "-10000000000."},
        {{L(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        {{SA("a"), T(ATOM_SEMI), T(ATOM_SEMI), SA("b")}, "a;\r;\rb"},
    };
    for (const Case &c : cases) {
        Binbuf b;
        binbuf_insq(b, (long)c.atoms.size(), c.atoms.data(), 1, 1);
        EXPECT_EQ(to_text(b), c.text);
    }
}

// Every symbol, number and placeholder the writer produces reads back as the
// same atom.
TEST(Binbuf, TextReadsBackTheSameAtoms)
{
    // The floats here print without loss. One such as 2.999999 would come back as 3.0 and fail the
    // comparison, so rounding cases belong in the table above.
    const std::vector<atom> atoms = {
        SA("foo"),       L(1),        T(ATOM_SEMI),    SA("a b"),
        SA("12"),        SA("-3"),    SA("1.5"),       SA("0x10"),
        SA("0x"),        SA("1e5"),   SA("a;b"),       SA(","),
        SA(";"),         SA("\"q\""), SA("x\\y"),      SA("$1"),
        SA("$0"),        SA("$12"),   SA("$1 x"),      SA(""),
        SA("tab\there"), SA("é"),     T(ATOM_COMMA),   T(ATOM_DOLLAR, 4),
        DS("2-x"),       DS("1 2"),   L(-5),           L(9223372036854775807LL),
        F(2.5),          F(-1.0),     F(4294967296.0), T(ATOM_SEMI)};
    Binbuf b;
    binbuf_insq(b, (long)atoms.size(), atoms.data(), 1, 1);
    std::string text = to_text(b);
    Binbuf back;
    from_text(back, text);
    auto got = contents(back);
    // Stops on a length mismatch, because the loop below indexes both vectors; the text is printed
    // to show where the atoms diverged.
    ASSERT_EQ(got.size(), atoms.size()) << text;
    for (size_t i = 0; i < atoms.size(); ++i)
        EXPECT_TRUE(same(got[i], atoms[i])) << "atom " << i << " in " << text;
}

TEST(Binbuf, SetConvertsPlaceholdersSeparatorsAndEscapes)
{
    Binbuf b;
    // A dollar and one digit becomes a placeholder, but $12 and $0 stay symbols. ";x" gives a lone
    // semicolon and drops the x. An escaped semicolon stays a symbol, a doubled backslash becomes
    // one, and a trailing single backslash disappears.
    std::vector<atom> in = {SA("$1"),    SA("\\;"), SA(";x"),       SA(","),
                            SA("$2abc"), SA("$12"), SA("a\\\\b\\"), SA("$0")};
    binbuf_set(b, nullptr, (short)in.size(), in.data());
    auto got = contents(b);
    ASSERT_EQ(got.size(), in.size());
    EXPECT_EQ(got[0].type, ATOM_DOLLAR);
    EXPECT_EQ(got[0].value.integer, 1);
    EXPECT_EQ(got[1].value.sym, gensym(";"));
    EXPECT_EQ(got[2].type, ATOM_SEMI);
    EXPECT_EQ(got[3].type, ATOM_COMMA);
    EXPECT_EQ(got[4].type, ATOM_DOLLSYM);
    EXPECT_EQ(got[4].value.sym, gensym("2abc"));
    EXPECT_EQ(got[5].value.sym, gensym("$12"));
    EXPECT_EQ(got[6].value.sym, gensym("a\\b"));
    EXPECT_EQ(got[7].value.sym, gensym("$0"));
    EXPECT_EQ(in[0].type, ATOM_DOLLAR);  // converted in the caller's array
}

TEST(Binbuf, InsertKeepsOneMessageOfAtMost4096Atoms)
{
    kivtest::ConsoleCapture console;
    Binbuf b;
    // Of the 5000 atoms 4096 are kept and a closing semicolon is added, which makes 4097. Here #
    // plays the part of the dollar sign, and unlike binbuf_set the caller's array is left
    // unchanged.
    std::vector<atom> in(5000, L(7));
    in[0] = SA("#1");
    in[1] = SA("#2x");
    in[2] = SA("#23");
    binbuf_insert(b, nullptr, (short)in.size(), in.data());
    EXPECT_TRUE(console.contains("message too long"));
    auto got = contents(b);
    ASSERT_EQ(got.size(), 4097u);
    EXPECT_EQ(got[0].type, ATOM_DOLLAR);
    EXPECT_EQ(got[1].type, ATOM_DOLLSYM);
    EXPECT_EQ(got[1].value.sym, gensym("2x"));
    EXPECT_EQ(got[2].value.sym, gensym("#23"));
    EXPECT_EQ(got[4096].type, ATOM_SEMI);
    EXPECT_EQ(in[0].value.sym, gensym("#1"));
}

TEST(Binbuf, DeleteRemovesMatchingRanges)
{
    // Types and values are cut separately, so both ranges must describe the same atoms, with the
    // end excluded. Separators take no value word: "b" and 2 fill bytes 16 to 32, and the
    // semicolon adds only a type.
    Binbuf b;
    std::vector<atom> in = {SA("a"), L(1), T(ATOM_SEMI), SA("b"), L(2), T(ATOM_SEMI), SA("c")};
    binbuf_insq(b, (long)in.size(), in.data(), 1, 1);
    // Remove "b 2 ;": type indexes 3..6, value words 16..32.
    binbuf_delete(b, 3, 6, 16, 32);
    EXPECT_EQ(to_text(b), "a 1;\rc");
    // Four atoms are left, but the semicolon has no value, so the value range ends at 3 * 8 = 24.
    binbuf_delete(b, 0, b->count, 0, 24);
    EXPECT_EQ(b->count, 0);
    EXPECT_EQ(to_text(b), "");
    // Ranges outside the buffer are refused.
    binbuf_delete(b, 0, 5, 0, 8);
    EXPECT_EQ(b->count, 0);
}

TEST(Binbuf, AddtextTurnsSeparatorsIntoSymbols)
{
    Binbuf b;
    std::string text = "a, b; c";
    char *p = text.data();
    // Five atoms come out, with the comma and semicolon as ordinary symbols; binbuf_text would
    // give them separator types.
    ASSERT_EQ(binbuf_addtext(b, &p, (long)text.size()), 0);
    auto got = contents(b);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].value.sym, gensym(","));
    EXPECT_EQ(got[3].value.sym, gensym(";"));
}

TEST(Binbuf, MacRomanTextIsConvertedAndItsCurlyQuotesStraightened)
{
    Binbuf b;
    // Mac Roman 0xD4 and 0xD5 are the single curly quotes, 0x8E is e acute.
    from_text(b, "\xD4"
                 "a b\xD5 caf\x8E");
    // Two atoms show that the straightened quotes act as quoting and hold "a b" together. The
    // literal is split after \xD4 because the following "a" would otherwise be read as another hex
    // digit.
    auto got = contents(b);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].value.sym, gensym("a b"));
    EXPECT_EQ(got[1].value.sym, gensym("café"));
}

TEST(Binbuf, SmartQuotesBecomeDoubleQuotes)
{
    // Must be a writable array, since the text is changed in place. Each three-byte quote shrinks
    // to one byte, so ten bytes become six and the end moves forward; the two-byte accented letter
    // is untouched.
    char text[] = "\xE2\x80\x98x\xE2\x80\x99 \xC3\xA9";
    binbuf_smartquotestoquotes(text, (long)strlen(text));
    EXPECT_STREQ(text, "\"x\" \xC3\xA9");
}

TEST(Binbuf, GetInt32AndGetSemi)
{
    Binbuf b;
    std::vector<atom> in = {L(5000000000LL), T(ATOM_SEMI), SA("x")};
    binbuf_insq(b, 3, in.data(), 1, 1);
    long ti = 0, vi = 0;
    int32_t v = 0;
    EXPECT_EQ(binbuf_getint32(b, &ti, &vi, &v), 0);
    // Only the low 32 bits are kept: 5000000000 - 4294967296 = 705032704.
    EXPECT_EQ(v, (int32_t)5000000000LL);
    EXPECT_EQ(binbuf_getsemi(b, &ti, &vi), 0);
    // The next atom is a symbol, so asking for an integer returns 1.
    EXPECT_EQ(binbuf_getint32(b, &ti, &vi, &v), 1);
}

TEST(Binbuf, TextFileRoundTrip)
{
    Binbuf b;
    // The text is not kept as typed: 0x1F is stored as an integer and written as 31, and the space
    // after the semicolon becomes a carriage return. The file is therefore compared with the
    // normalised form.
    from_text(b, "foo 1 2.5 \"a b\"; bar \"\" \\$1, 0x1F");
    std::string path = temp_path("message.txt");
    ASSERT_EQ(binbuf_write(b, path.c_str(), 0, 0), 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "foo 1 2.5 \"a b\";\rbar \"\" \\$1, 31");
    Binbuf back;
    ASSERT_EQ(binbuf_read(back, path.c_str(), 0, 0), 0);
    EXPECT_EQ(to_text(back), bytes.str());
}

TEST(Binbuf, MissingFileIsReported)
{
    kivtest::ConsoleCapture console;
    Binbuf b;
    std::string path = temp_path("nothing-here.txt");
    // The two readers fail with different codes, -1 here and 1 from readtohandle, and with
    // different messages.
    EXPECT_EQ(binbuf_read(b, path.c_str(), 0, 0), -1);
    EXPECT_TRUE(console.contains(path + ": can't load, error -43"));
    char **h = nullptr;
    long size = 0;
    EXPECT_EQ(readtohandle(path.c_str(), 0, &h, &size), 1);
    EXPECT_TRUE(console.contains(path + ": can't open"));
}

TEST(Binbuf, ReadtohandleReadsTheWholeFile)
{
    std::string path = temp_path("whole.txt");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. Inserting a C string stops at its first zero, which leaves three bytes in the file.
    std::ofstream(path, std::ios::binary) << "abc\0def";
    char **h = nullptr;
    long size = 0;
    ASSERT_EQ(readtohandle(path.c_str(), 0, &h, &size), 0);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::string(*h, 3), "abc");
    sysmem_freehandle(h);
}

}  // namespace
