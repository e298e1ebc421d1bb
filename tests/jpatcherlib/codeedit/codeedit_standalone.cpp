// The tokenisers and the editors' text rules are toolkit code with nothing of
// the kernel: this program links the toolkit alone. Each table row is a text
// and the tokens it reads as, "type:text" with the white space skipped.

#include "jpatcherlib/codeedit/jedtext.h"
#include "jpatcherlib/codeedit/jsyntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using jsyntax::Language;

namespace {

// Turns the whole text into one string, so that a missing, extra or wrongly typed token shows up
// in a single comparison. "42 x" in JavaScript becomes "4:42 3:x".
std::string tokens(Language lang, const char *text)
{
    juce::String s = juce::String::fromUTF8(text);
    std::vector<juce::juce_wchar> wide;
    // One element per character, not per UTF-8 byte, and no terminating zero: the source is told
    // the length instead. The buffer has to outlive the source, which is given only a pointer to
    // it.
    for (auto p = s.getCharPointer(); !p.isEmpty();)
        wide.push_back(p.getAndAdvance());
    jsyntax::TextSource src(wide.data(), wide.size());
    std::string out;
    while (true) {
        // White space goes before the end test, so trailing blanks end the loop and read_token is
        // not asked for a token where none is left.
        src.skipWhitespace();
        if (src.isEOF())
            break;
        const juce::juce_wchar *from = src.position();
        int type = jsyntax::read_token(src, lang);
        // A tokeniser that takes no character would keep this loop running forever. The marker
        // ends it and makes the comparison fail with the tokens read so far.
        if (src.position() == from)
            return out + "<stuck>";
        if (!out.empty())
            out += ' ';
        // The token's text is the stretch between the two positions, taken unchanged, so quotes
        // and comment marks stay in the expected strings.
        out += std::to_string(type) + ":" +
               juce::String(juce::CharPointer_UTF32((const juce::juce_wchar *)from),
                            juce::CharPointer_UTF32((const juce::juce_wchar *)src.position()))
                   .toStdString();
    }
    return out;
}

struct TokenCase {
    Language lang;
    const char *text, *expected;
};

// 1 comment, 2 keyword, 3 identifier, 4 integer, 5 float, 6 string,
// 7 operator, 8 bracket, 9 punctuation, 12 named constant, 0 error.
const TokenCase k_cases[] = {
    {Language::javascript, "0x1F 017 42 42L 08", "4:0x1F 4:017 4:42 4:42L 4:08"},
    {Language::javascript, "3.5 1e6 .5 2.f 1e", "5:3.5 5:1e6 5:.5 5:2.f 0:1 3:e"},
    {Language::javascript, "42abc", "0:4 0:2 3:abc"},
    {Language::javascript, "-3 a-3 a - b x--", "4:-3 3:a 4:-3 3:a 7:- 3:b 3:x 7:--"},
    {Language::javascript, "instanceof let $x #", "2:instanceof 3:let 0:$ 3:x 0:#"},
    {Language::javascript, "a<<=b c&&d e>f g|=h",
     "3:a 7:<<= 3:b 3:c 7:&& 3:d 3:e 7:> 3:f 3:g 7:|= 3:h"},
    {Language::javascript, "x // note\ny", "3:x 1:// note 3:y"},
    {Language::javascript, "/*/ a */b /* open", "1:/*/ a */ 3:b 1:/* open"},
    {Language::javascript, "\"a\\\"b\" 'c' \"open", "6:\"a\\\"b\" 6:'c' 6:\"open"},
    {Language::javascript, "f(a[1]){};,:. ?~",
     "3:f 8:( 3:a 8:[ 4:1 8:] 8:) 8:{ 8:} 9:; 9:, 9:: 9:. 7:? 7:~"},
    {Language::javascript, "averyveryverylongname1 ab", "3:averyveryverylongname1 3:ab"},
    {Language::expr, "in3 out19 out20 PI e E Pi", "2:in3 2:out19 3:out20 12:PI 12:e 12:E 3:Pi"},
    {Language::expr, "for x a b", "2:for 3:x 3:a 3:b"},
    {Language::lua, "a ~= b ~ c", "3:a 7:~= 3:b 0:~ 3:c"},
    {Language::lua, "--[==[ x ]] y ]==] z", "1:--[==[ x ]] y ]==] 3:z"},
    {Language::lua, "-- line\n[[text]] [1] [=x", "1:-- line 6:[[text]] 8:[ 4:1 8:] 0:[= 3:x"},
    {Language::lua, "... .. . .5", "9:... 7:.. 9:. 5:.5"},
    {Language::lua, "local function end nil ! #t", "2:local 2:function 2:end 2:nil 0:! 7:# 3:t"},
};

TEST(SyntaxTokenisers, ReadEachLanguageByItsRules)
{
    // Some rows pin down choices that are easy to upset. A minus directly before a digit joins the
    // number even after a name, so "a-3" is 3:a 4:-3, while "a - b" keeps its operator. A number
    // running into letters fails digit by digit: "42abc" is 0:4 0:2 3:abc.
    for (const TokenCase &c : k_cases)
        EXPECT_EQ(tokens(c.lang, c.text), c.expected) << c.text;
}

TEST(SyntaxTokenisers, ListedNamesColourOnlyTheirLanguage)
{
    // The lists belong to the tokeniser classes, not to an object, and nothing here removes a name
    // again. Later tests in the same run still see these names, so a row in k_cases that used
    // "post" as a plain identifier would depend on the order of the tests.
    JSCodeTokeniser::addFunctionName("post", 0);
    JSCodeTokeniser::addFunctionName("outlet", 1);
    JSCodeTokeniser::addFunctionName("post", 1);  // already core: stays once
    JSCodeTokeniser::addFunctionName("averyveryverylongname", 0);
    LuaCodeTokeniser::addFunctionName("lister", 0);
    // Group 0 reads as type 10 and group 1 as type 11. "post" stays 10 although it was added again
    // with 1, and the 21-letter name stays a plain identifier although it was added.
    EXPECT_EQ(tokens(Language::javascript, "post outlet lister averyveryverylongname"),
              "10:post 11:outlet 3:lister 3:averyveryverylongname");
    EXPECT_EQ(tokens(Language::lua, "lister post"), "10:lister 3:post");
    EXPECT_EQ(jsyntax::syntax_getcolor(10), juce::Colour(0, 0, 156));
    EXPECT_EQ(jsyntax::syntax_getcolor(11), juce::Colour(242, 5, 159));
    EXPECT_EQ(jsyntax::syntax_getcolor(13), juce::Colours::black);
    EXPECT_TRUE(JSCodeTokeniser::isReservedKeyword("instanceof"));
    EXPECT_FALSE(LuaCodeTokeniser::isReservedKeyword("var"));
}

// The one colour table every tokeniser shares: one opaque colour per type,
// black for a type outside it (a negative one too, not a read before the
// table).
TEST(SyntaxTokenisers, ColourTableAnswersEveryTypeAndBlackOutsideIt)
{
    struct Case {
        int type;
        juce::Colour colour;
    } cases[] = {
        {0, {204, 0, 0}},    {1, {12, 127, 61}}, {2, {190, 35, 13}},  {3, {0, 0, 0}},
        {4, {27, 57, 245}},  {5, {27, 57, 245}}, {6, {154, 50, 210}}, {7, {0, 0, 0}},
        {8, {0, 0, 0}},      {9, {0, 0, 0}},     {10, {0, 0, 156}},   {11, {242, 5, 159}},
        {12, {0, 109, 255}}, {13, {0, 0, 0}},    {-1, {0, 0, 0}},     {1 << 30, {0, 0, 0}},
    };
    // Types 0 to 12 have an entry; 13 is the first past the end, and -1 and 1 << 30 try both far
    // sides.
    for (const Case &c : cases) {
        EXPECT_EQ(jsyntax::syntax_getcolor(c.type), c.colour) << c.type;
        EXPECT_TRUE(jsyntax::syntax_getcolor(c.type).isOpaque()) << c.type;
    }
}

TEST(SyntaxTokenisers, SchemeNamesOneColourPerTypeAndSyntaxChoosesTheTokeniser)
{
    ExprCodeTokeniser expr;
    auto scheme = expr.getDefaultColourScheme();
    // The index into the scheme is the token type, hence 13 entries for 0 to 12. An entry moved in
    // the list would give its colour to another type.
    ASSERT_EQ(scheme.types.size(), 13);
    EXPECT_EQ(scheme.types[2].name, "Expr keyword");
    EXPECT_EQ(scheme.types[12].colour, juce::Colour(0, 109, 255));
    EXPECT_EQ(JSCodeTokeniser().getDefaultColourScheme().types[11].name, "Kiv JS Object Function");
    struct {
        const char *syntax;
        bool some;
    } choices[] = {{".js", true},    {".lua", true}, {".morlexpr", true}, {".cpp", true},
                   {".expr", false}, {"", false},    {".JS", false}};
    // The match is exact and minds case: ".JS" finds nothing, and neither does ".expr", though
    // ".morlexpr" does. Null is a proper answer, and a tokeniser that is returned belongs to the
    // caller.
    for (auto &c : choices) {
        std::unique_ptr<juce::CodeTokeniser> t(jsyntax::tokeniser_for_syntax(c.syntax));
        EXPECT_EQ(t != nullptr, c.some) << c.syntax;
    }
}

TEST(JedText, AutoIndentCountsLeadingTabsAndOpeningBraces)
{
    // The result is the number of tabs for the new line: two leading tabs and one brace give 3,
    // and "{ {" with no tabs gives 2.
    struct {
        const char *line;
        int caret, tabs;
    } cases[] = {
        {"\t\tif (x) {\n", 11, 3},  // at the line break
        {"\t\t}\n", 3, 2},          // a closing brace takes nothing away
        {"\tabc\n", 2, -1},         // inside the text: a bare line break
        {"\tabc", 3, 1},            // last line, before its last character
        {"\tabc", 4, 1},            // last line, at its end
        {"{ {\r\n", 3, 2},         {"", 0, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(jedtext::indent_after_return(c.line, c.caret), c.tabs) << c.line;
}

TEST(JedText, DoubleClickSelectsTheNumberOrName)
{
    // The end is exclusive. In "x = 3.14;" a click on the dot at 5 selects 4 to 8. A dot joins
    // digits but not names, and a click just after a word, as on the bracket at 8 in "foo_bar1(",
    // still takes the word.
    struct {
        const char *line;
        int clicked;
        const char *selected;
    } cases[] = {
        {"x = 3.14;", 5, "3.14"},     {"v 12.5.3", 3, "12.5.3"}, {"obj.name", 5, "name"},
        {"obj.name", 1, "obj"},       {"_x.y", 0, "_x"},         {"a + b", 2, ""},
        {"foo_bar1(", 8, "foo_bar1"},
    };
    for (auto &c : cases) {
        juce::String line(c.line);
        int start = 0, end = 0;
        jedtext::detect_token(line, c.clicked, start, end);
        EXPECT_EQ(line.substring(start, end), c.selected) << c.line;
    }
}

TEST(JedText, NormalisesLineBreaksAndExpandsTabs)
{
    // A "\r\n" pair counts as one break, so "\r\r\n\n" holds three: "\r", "\r\n" and "\n".
    struct {
        const char *in, *out;
    } breaks[] = {
        {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"}, {"a", "a"}, {"", ""}, {"\r\r\n\n", "\n\n\n"}};
    for (auto &c : breaks)
        EXPECT_EQ(jedtext::normalize(c.in), c.out);
    // A tab fills up to the next multiple of the size, not by a fixed amount: after "ab" with size
    // 4 it adds two spaces. Size 0 still gives one space.
    struct {
        const char *in;
        int size;
        const char *out;
    } tabs[] = {
        {"\tx\t\n", 4, "    x   \n"}, {"ab\tc", 4, "ab  c"}, {"\t", 0, " "}, {"a\tb", 1, "a b"}};
    for (auto &c : tabs)
        EXPECT_EQ(jedtext::convertTabs(c.in, c.size), c.out) << c.in;
    // Four spaces, the x, three spaces to column 8 and the line break make 9.
    EXPECT_EQ(jedtext::convertTabs("\tx\t\n", 4).length(), 9);
}

TEST(JedText, FindWrapsAndFindPreviousClampsAtTheStart)
{
    juce::String text("one Two one two");
    // Case is ignored, so the matches stand at 4 and 12. Searching back from 15 skips the one at
    // 12, which ends there; otherwise a caret left at the end of a match would find the same one
    // again.
    struct {
        bool next;
        int caret, at;
    } cases[] = {
        {true, 0, 4},   {true, 5, 12},  {true, 15, 4},  // wraps to the first
        {false, 15, 4}, {false, 7, 12},                 // the match the caret ends is skipped
        {false, 0, 12}, {false, 1, 12},                 // nothing before: the last of the text
    };
    for (auto &c : cases)
        EXPECT_EQ(c.next ? jedtext::find_next(text, "two", c.caret)
                         : jedtext::find_previous(text, "two", c.caret),
                  c.at)
            << c.next << " " << c.caret;
    EXPECT_EQ(jedtext::find_next(text, "three", 0), -1);
    EXPECT_EQ(jedtext::find_previous(text, "", 3), -1);
}

TEST(JedText, ErrorStatusLineIsReadWithinTheStatus)
{
    struct {
        const char *status;
        long line;
    } cases[] = {{"error at line 7: missing ;", 7},
                 {"Line 7", -1},
                 {"ends in line", -1},
                 {"line:", -1},
                 {"line x 3", -1},
                 {"online  12", 12}};
    for (auto &c : cases)
        EXPECT_EQ(jedtext::error_status_line(c.status), c.line) << c.status;
    EXPECT_EQ(jedtext::error_status_line(nullptr), -1);
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The result becomes the exit code, which is how a test runner learns of a failure.
    return RUN_ALL_TESTS();
}
