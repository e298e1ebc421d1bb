// The regular-expression object: every match left to right, groups as atoms
// of the types their texts read as, "%N" substitution, empty matches that move
// on by whole characters, and bad patterns reported with the library's text.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/console.h"
#include "kiv/kivpcre.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>

using kivtest::ConsoleCapture;

namespace {

// The results array as text: symbols bare, integers as "i:N", floats as
// "f:N", groups in brackets; "" for the empty symbol.
std::string describe(const atom *a);

std::string describe_array(t_atomarray *array)
{
    long count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(array, &count, &atoms);
    std::string out;
    for (long i = 0; i < count; ++i)
        out += (i ? " " : "") + describe(atoms + i);
    return out;
}

std::string describe(const atom *a)
{
    char text[64];
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        snprintf(text, sizeof text, "i:%lld", (long long)atom_getlong(a));
        return text;
    case ATOM_FLOAT:
        snprintf(text, sizeof text, "f:%g", atom_getfloat(a));
        return text;
    case ATOM_SYM:
        return *atom_getsym(a)->name ? atom_getsym(a)->name : "''";
    case ATOM_OBJ:
        return "[" + describe_array((t_atomarray *)atom_getobj(a)) + "]";
    default:
        return "?";
    }
}

struct Outcome {
    long rc = 0;
    std::string results;
    std::string substituted;
    bool has_substituted = false;
};

Outcome run(t_kivpcre *x, const char *subject)
{
    Outcome out;
    t_atomarray *results = nullptr;
    t_string *text = nullptr;
    out.rc = kivpcre_execute(x, subject, &results, &text);
    if (results) {
        out.results = describe_array(results);
        object_free(results);
    }
    if (text) {
        out.has_substituted = true;
        out.substituted = string_getptr(text);
        object_free(text);
    }
    return out;
}

struct Case {
    const char *pattern;
    const char *templ;  // null: no template
    const char *subject;
    long rc;
    const char *results;
    const char *substituted;  // null: none handed out
};

const Case kCases[] = {
    {"a", "[%%]", "banana", 0, "a a a", "b[%]n[%]n[%]"},
    {"(\\d+)-(\\d+)", "%2:%1", "1-2 x 30-4", 0, "1-2 [i:1 i:2] 30-4 [i:30 i:4]", "2:1 x 4:30"},
    {"(\\S+)", "<%1>", "1.5", 0, "f:1.5 [f:1.5]", "<1.500000>"},
    {"x*", nullptr, "ab", 0, "'' ''", nullptr},
    {"x*", "-", "ab", 0, "'' ''", "-a-b"},
    {"x*", "-", "", -1, "", nullptr},
    {"z", "-", "banana", -1, "", nullptr},
    // A group that took no part is the empty symbol; the highest one that
    // did bounds the array.
    {"(a)|(b)", "<%1>", "ab", 0, "a [a] b ['' b]", "<a><>"},
    // A matched text with a blank in it stays one symbol.
    {"a b", nullptr, "xa by", 0, "a b", nullptr},
    // Empty matches never split a multi-byte character.
    {"", "|", "\xc3\xa9\xc3\xa9", 0, "'' ''", "|\xc3\xa9|\xc3\xa9"},
    // "%0" is dropped, "%x" and a "%" at the end are kept, a hexadecimal
    // reference names group 1.
    {"(q)", "%0%x%0x1%", "q", 0, "q [q]", "%xq%"},
    {"(\\w+)", "%-1", "ab", 0, "ab [ab]", "%-1"},
    // A separator character is a symbol like any other text.
    {",", "+", "a,b", 0, ",", "a+b"},
};

class Kivpcre : public testing::Test
{
protected:
    void SetUp() override { kivpcre_init(); }
};

TEST_F(Kivpcre, FindsEveryMatchWithGroupsAndSubstitutes)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.pattern) + " on '" + c.subject + "'");
        t_kivpcre *x = kivpcre_new(c.pattern, c.templ);
        ASSERT_NE(x, nullptr);
        Outcome out = run(x, c.subject);
        EXPECT_EQ(out.rc, c.rc);
        EXPECT_EQ(out.results, c.results);
        EXPECT_EQ(out.has_substituted, c.substituted != nullptr);
        EXPECT_EQ(out.substituted, c.substituted ? c.substituted : "");
        object_free(x);
    }
}

TEST_F(Kivpcre, IsMadeByNameAndDrivenByMessages)
{
    auto *x = (t_kivpcre *)object_new(gensym("nobox"), gensym("kivpcre"), "(\\d)", nullptr);
    ASSERT_NE(x, nullptr);
    object_method(x, gensym("set_substitution_string"), "<%1>");
    t_atomarray *results = nullptr;
    t_string *text = nullptr;
    long rc = (long)(intptr_t)object_method(x, gensym("execute"), "a1b2", &results, &text);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(describe_array(results), "i:1 [i:1] i:2 [i:2]");
    EXPECT_STREQ(string_getptr(text), "a<1>b<2>");
    object_free(results);
    object_free(text);
    object_method(x, gensym("set"), "(b)");
    EXPECT_EQ(run(x, "a1b2").substituted, "a1<b>2");
    object_free(x);
}

TEST_F(Kivpcre, MissingGroupIsReportedAndTheReferenceKept)
{
    ConsoleCapture console;
    t_kivpcre *x = kivpcre_new("(a)(b)", "%1%3!");
    Outcome out = run(x, "ab-");
    EXPECT_EQ(out.rc, 0);
    EXPECT_EQ(out.substituted, "a3!-");
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"only 2 backreferences in result"});
    console.clear();
    kivpcre_set_substitution_string(x, "%1");
    EXPECT_EQ(run(x, "x").rc, -1);
    t_kivpcre *plain = kivpcre_new("a", "<%1>");
    EXPECT_EQ(run(plain, "ba").substituted, "b<1>");
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"only 0 backreferences in result"});
    object_free(plain);
    object_free(x);
}

TEST_F(Kivpcre, BadPatternReportsTheLibraryTextAndKeepsTheFormerPattern)
{
    ConsoleCapture console;
    t_kivpcre *x = kivpcre_new("(", "-");
    ASSERT_NE(x, nullptr);
    std::vector<kivtest::ConsoleLine> lines = console.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, CONSOLE_ERROR);
    EXPECT_EQ(lines[0].x, (object *)x);
    EXPECT_EQ(lines[0].text, "PCRE compile error missing closing parenthesis");
    // No pattern: nothing matches, nothing is handed out.
    EXPECT_EQ(run(x, "((").rc, -1);
    object_free(x);

    console.clear();
    x = kivpcre_new("o", "0");
    kivpcre_set_regex(x, "o[");
    ASSERT_EQ(console.texts(CONSOLE_ERROR).size(), 1u);
    EXPECT_EQ(console.texts(CONSOLE_ERROR)[0].rfind("PCRE compile error ", 0), 0u);
    Outcome out = run(x, "foo");
    EXPECT_EQ(out.rc, 0);
    EXPECT_EQ(out.substituted, "f00");
    object_free(x);
}

TEST_F(Kivpcre, InvalidUtf8SubjectIsAnErrorWithNothingHandedOut)
{
    t_kivpcre *x = kivpcre_new("a", "b");
    t_atomarray *results = nullptr;
    t_string *text = nullptr;
    long rc = kivpcre_execute(x, "a\xff", &results, &text);
    EXPECT_LT(rc, -1);
    EXPECT_EQ(results, nullptr);
    EXPECT_EQ(text, nullptr);
    object_free(x);
}

TEST_F(Kivpcre, CrLfIsSteppedOverAsOneNewlineWhenThePatternSaysSo)
{
    // Under (*CRLF) the search after the empty match before "\r\n" starts
    // past both bytes, so the line feed alone is never matched.
    t_kivpcre *x = kivpcre_new("(*CRLF)(?m)$|\\n", "|");
    Outcome out = run(x, "a\r\nb");
    EXPECT_EQ(out.rc, 0);
    EXPECT_EQ(out.substituted, "a|\r\nb");
    object_free(x);
}

TEST_F(Kivpcre, TooManyGroupsAreReportedAndCut)
{
    std::string pattern;
    for (int i = 0; i < 300; ++i)
        pattern += "(a)";
    std::string subject(300, 'a');
    ConsoleCapture console;
    t_kivpcre *x = kivpcre_new(pattern.c_str(), nullptr);
    t_atomarray *results = nullptr;
    ASSERT_EQ(kivpcre_execute(x, subject.c_str(), &results, nullptr), 0);
    atom groups;
    ASSERT_EQ(atomarray_getindex(results, 1, &groups), 0);
    EXPECT_EQ(atomarray_getsize((t_atomarray *)atom_getobj(&groups)), 255);
    EXPECT_TRUE(console.contains("too many substrings, vav: 255"));
    object_free(results);
    object_free(x);
}

}  // namespace
