// Atom buffers: box text as atoms, its flags, conversions, text form with
// separator flags, saved form, "#N" arguments and table documents.

#include "kiv/atom.h"
#include "kiv/atombuf.h"
#include "kiv/binbuf.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivtest::ConsoleCapture;

namespace {

// The fill call receives the address of x and may hand back a different pointer, so x is returned
// only after it. The text is passed with its length.
t_atombuf *from_text(const std::string &t, long flags = 0)
{
    t_atombuf *x = (t_atombuf *)atombuf_new(0, nullptr);
    char *p = const_cast<char *>(t.data());
    atombuf_text_flags(&x, &p, (long)t.size(), flags);
    return x;
}

// Starts from a one-byte handle that the call resizes as needed. The string is built from the
// reported length, not up to a terminator, and the handle is freed once copied.
std::string to_text(t_atombuf *x, long flags = 0)
{
    t_handle h = sysmem_newhandle(1);
    long n = -1;
    EXPECT_EQ(atombuf_totext_flags(x, h, &n, flags), 0);
    std::string s(*h, (size_t)n);
    sysmem_freehandle(h);
    return s;
}

TEST(Atombuf, MiscFlags)
{
    struct Case {
        const char *text;
        long flags;
    };
    // 1 stands for a first word p or patcher, 2 for a separator with more text behind it. "patcher
    // a, b" has both, 3; the semicolon in "foo;" ends the text and does not count.
    const Case cases[] = {{"p foo", 1}, {"patcher a, b", 3}, {"foo; bar", 2}, {"foo;", 0}, {"", 0},
                          {"x", 0}};
    for (const Case &c : cases) {
        t_atombuf *x = from_text(c.text);
        EXPECT_EQ(atombuf_misc(x), c.flags) << c.text;
        atombuf_free(x);
    }
}

TEST(Atombuf, PoundArgumentsIndexFromZero)
{
    t_atombuf *x = from_text("foo #0 #1 #2 #1-x");
    atom args[2];
    atom_setlong(&args[0], 7);
    atom_setlong(&args[1], 8);
    // Two arguments fill #0 and #1 with 7 and 8. #2 has no argument and becomes 0, and in #1-x
    // only the placeholder part is replaced.
    EXPECT_EQ(atombuf_replacepoundargs(x, 2, args), 1);
    EXPECT_EQ(to_text(x), "foo 7 8 0 8-x");
    // Nothing is left to replace on a second pass, so the result is 0 instead of 1.
    EXPECT_EQ(atombuf_replacepoundargs(x, 2, args), 0);
    atombuf_free(x);
}

TEST(Atombuf, TextKeepsAtMost4096Atoms)
{
    ConsoleCapture console;
    std::string t;
    // 5000 words are 904 over the limit: the first 4096 are kept and the console gets a message.
    for (int i = 0; i < 5000; ++i)
        t += "1 ";
    t_atombuf *x = from_text(t);
    EXPECT_TRUE(console.contains("atombuf_text"));
    EXPECT_EQ(atombuf_count(x), 4096);
    atombuf_free(x);

    // The 4096 limit belongs to reading text; a buffer made from atoms can be larger. At 40000
    // atoms atombuf_count comes back negative, so code that handles large buffers has to read the
    // count field.
    std::vector<atom> many(40000);
    for (atom &a : many)
        atom_setlong(&a, 1);
    x = (t_atombuf *)atombuf_new((long)many.size(), many.data());
    EXPECT_LT(atombuf_count(x), 0);
    EXPECT_EQ(x->count, 40000);
    atombuf_free(x);
}

// Texts of a few words and of many keep every word in its place, around
// the count where the words stop fitting the reader's first room.
TEST(Atombuf, TextKeepsEveryWordInOrder)
{
    for (int words : {1, 15, 16, 17, 18, 33, 200}) {
        std::string t;
        // Numbers and words alternate, so an atom that slipped by one place would show up by its
        // type as well as its value.
        for (int i = 0; i < words; ++i)
            t += (i % 2 ? "w" + std::to_string(i) : std::to_string(i)) + " ";
        t_atombuf *x = from_text(t);
        ASSERT_EQ(x->count, words) << words;
        for (int i = 0; i < words; ++i) {
            if (i % 2)
                EXPECT_EQ(atom_getsym(&x->atoms[i]), gensym(("w" + std::to_string(i)).c_str()))
                    << words << " " << i;
            else
                EXPECT_EQ(atom_getlong(&x->atoms[i]), i) << words << " " << i;
        }
        atombuf_free(x);
    }
}

TEST(Atombuf, TextFlagsLeaveSeparatorsAlone)
{
    // With flags 3 the comma and semicolon are ordinary characters, which leaves two symbols.
    // Written with flags 0 they need backslashes, or reading the text back would split it.
    t_atombuf *x = from_text("a,b c;d", 3);
    ASSERT_EQ(x->count, 2);
    EXPECT_EQ(to_text(x, 3), "a,b c;d");
    EXPECT_EQ(to_text(x, 0), "a\\,b c\\;d");
    atombuf_free(x);
}

TEST(Atombuf, TextRoundTripsAsMessageText)
{
    const char *texts[] = {"metro 100", "\"a b\" \"12\" \\$1 $1 $2-x, \"\"; 0x10 2.5"};
    // The written form can differ from the input: 0x10 becomes 16 and a return follows the
    // semicolon. What must hold is that reading the written form and writing it again changes
    // nothing.
    const char *written[] = {"metro 100", "\"a b\" \"12\" \\$1 $1 $2-x, \"\";\r16 2.5"};
    for (int i = 0; i < 2; ++i) {
        t_atombuf *x = from_text(texts[i]);
        std::string once = to_text(x);
        EXPECT_EQ(once, written[i]);
        t_atombuf *y = from_text(once);
        EXPECT_EQ(to_text(y), once);
        atombuf_free(x);
        atombuf_free(y);
    }
}

TEST(Atombuf, SaveWritesEscapedSymbolsAndSeparators)
{
    t_atombuf *x = from_text("a\\;b $1 $2-x, ; 5 plain");
    std::vector<atom> out(16);
    // The saved form turns dollar arguments and separators into symbols. The backslash in a\;b
    // stays, which keeps a semicolon inside a name apart from the separator.
    long n = atombuf_save(x, out.data(), (long)out.size());
    ASSERT_EQ(n, 7);
    EXPECT_EQ(out[0].value.sym, gensym("a\\;b"));
    EXPECT_EQ(out[1].value.sym, gensym("$1"));
    EXPECT_EQ(out[2].value.sym, gensym("$2-x"));
    EXPECT_EQ(out[3].value.sym, gensym(","));
    EXPECT_EQ(out[4].value.sym, gensym(";"));
    EXPECT_EQ(out[5].value.integer, 5);
    EXPECT_EQ(out[6].value.sym, gensym("plain"));
    // With room for two atoms the call stops there and returns the number written.
    EXPECT_EQ(atombuf_save(x, out.data(), 2), 2);
    atombuf_free(x);
}

TEST(Atombuf, AppendPrependReplaceConvertTheNewAtoms)
{
    t_atombuf *x = from_text("mid");
    atom a[2];
    atom_setsym(&a[0], gensym("$1"));
    atom_setsym(&a[1], gensym(";"));
    // The buffer is passed by address because adding atoms may move it. Symbols are converted on
    // the way in: $1 becomes a dollar atom and ; a separator.
    atombuf_append(&x, nullptr, 2, a);
    atom_setsym(&a[0], gensym("front"));
    atombuf_prepend(&x, nullptr, 1, a);
    // The order is now front, mid, $1, ; so the converted atoms are at 2 and 3.
    ASSERT_EQ(x->count, 4);
    EXPECT_EQ(x->atoms[0].value.sym, gensym("front"));
    EXPECT_EQ(x->atoms[2].type, ATOM_DOLLAR);
    EXPECT_EQ(x->atoms[3].type, ATOM_SEMI);
    atombuf_replace(&x, nullptr, 1, a);
    EXPECT_EQ(x->count, 1);
    atom got;
    long i = 0;
    // The call advances i itself: it returns 0 while it delivers an atom and 1 at the end.
    EXPECT_EQ(atombuf_next(x, &i, &got), 0);
    EXPECT_EQ(atombuf_next(x, &i, &got), 1);
    EXPECT_EQ(atombuf_firstatom(x, &got), 0);
    atombuf_subst(x, &got, 5);  // beyond the count: nothing
    atombuf_free(x);
}

TEST(Atombuf, FromBinbufTakesTheRestAfterTheCursor)
{
    t_binbuf *b = (t_binbuf *)binbuf_new();
    std::string t = "a 1; b 2";
    char *p = t.data();
    binbuf_text(b, &p, (long)t.size());
    long ti = 0, vi = 0;
    atom skip;
    // Reads a, 1 and the semicolon, which leaves the two cursor values at the start of the second
    // message.
    for (int i = 0; i < 3; ++i)
        binbuf_getatom(b, &ti, &vi, &skip);
    t_atombuf *x = (t_atombuf *)atombuf_frombinbuf(b, ti, vi, 3);
    EXPECT_EQ(to_text(x), "b 2");
    atombuf_free(x);
    object_free(b);
}

TEST(Atombuf, InletInfoAndAssist)
{
    char flag = 0;
    stdinletinfo(nullptr, nullptr, 0, &flag);
    // The leftmost inlet, 0, leaves the flag at 0; inlet 2 sets it to 1.
    EXPECT_EQ(flag, 0);
    stdinletinfo(nullptr, nullptr, 2, &flag);
    EXPECT_EQ(flag, 1);
    // Filled beforehand, so an empty result shows that the call wrote to the buffer.
    char text[8] = "xxxxxxx";
    assist_string(3000, 1, 0, 1, 5, text, 42);
    EXPECT_STREQ(text, "");
}

TEST(Atombuf, TableHandle)
{
    ConsoleCapture console;
    t_atombuf *x = from_text("notes 60 62 64 x");
    int64_t **h = nullptr;
    long count = 0;
    // The first atom has to match the given name. "table" does not and returns 1; "notes" does,
    // and the values after it go into a new handle.
    EXPECT_EQ(atombuf_gethandle((long)x->count, x->atoms, &h, &count, gensym("table")), 1);
    EXPECT_EQ(atombuf_gethandle((long)x->count, x->atoms, &h, &count, gensym("notes")), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ((*h)[2], 64);
    // The word x ends the run of numbers: three values are stored and the rest is reported on the
    // console.
    EXPECT_TRUE(console.contains("extra baggage after notes"));
    // The handle belongs to the caller.
    sysmem_freehandle((t_handle)h);
    atombuf_free(x);
}

}  // namespace
