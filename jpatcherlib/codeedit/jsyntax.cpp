// The keyword, constant and colour tables of the three tokenisers (kept as
// data), their function-name lists and the tokeniser choice by syntax.

#include "jpatcherlib/codeedit/jsyntax.h"

#include <array>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace jsyntax {

namespace {

// Decides what kind of word a name is and which colour its token gets. read_name in the header
// collects a name and asks syntax_iskeyword first, then, for the expression language,
// syntax_isnamedconstant, then syntax_listedfunction; the first hit becomes the token type. That
// number also indexes the colour table and the list from token_type_names, so enum, colours and
// names have to keep the same order. The function-name lists are shared by the tokenisers of a
// language and are filled through the static addFunctionName methods.
struct Rgb {
    uint8_t r, g, b;
};

// Indexed by TokenType, so a type added to the enum needs its row at the same place: tokenKeyword
// is 2 and reads {190, 35, 13}. A row left out at the end would come out black, as missing
// elements are zeroed.
constexpr std::array<Rgb, tokenTypeCount> k_colours = {{
    {204, 0, 0},     // error
    {12, 127, 61},   // comment
    {190, 35, 13},   // keyword
    {0, 0, 0},       // identifier
    {27, 57, 245},   // integer
    {27, 57, 245},   // float
    {154, 50, 210},  // string
    {0, 0, 0},       // operator
    {0, 0, 0},       // bracket
    {0, 0, 0},       // punctuation
    {0, 0, 156},     // core function
    {242, 5, 159},   // second function list
    {0, 109, 255},   // named constant
}};

// Keywords by length; the last row holds every keyword of 7 to 16 characters.
using KeywordRows = std::array<const char *const *, 6>;

// The nullptr is what stops in_list. The lists for 2 to 6 characters hold words of just that
// length, since syntax_iskeyword picks the list by length: a word put in the wrong row is not
// found.
const char *const js2[] = {"if", "do", "or", "in", nullptr};
const char *const js3[] = {"for", "int", "new", "try", "xor", "and", "var", "not", nullptr};
const char *const js4[] = {"void", "this", "true", "with", "else",
                           "null", "enum", "case", "goto", nullptr};
const char *const js5[] = {"while", "bitor", "break", "catch", "class", "compl",
                           "const", "false", "throw", "final", "or_eq", nullptr};
const char *const js6[] = {"return", "typeof", "and_eq", "bitand", "delete", "double",
                           "extern", "friend", "inline", "not_eq", "public", "sizeof",
                           "static", "switch", "xor_eq", nullptr};
const char *const js7[] = {"continue",  "default",  "instanceof", "private",
                           "protected", "function", "volatile",   nullptr};

const char *const ex2[] = {"if", "do", "or", "in", nullptr};
const char *const ex3[] = {"for", "xor", "and", "not", "out", "in1", "in2",  "in3",
                           "in4", "in5", "in6", "in7", "in8", "in9", nullptr};
const char *const ex4[] = {"else", "out1", "out2", "out3", "out4", "out5", "out6",
                           "out7", "out8", "out9", "in10", "in11", "in12", "in13",
                           "in14", "in15", "in16", "in17", "in18", "in19", nullptr};
const char *const ex5[] = {"out10", "out11", "out12", "out13", "out14", "out15", "out16",
                           "out17", "out18", "out19", "while", "break", nullptr};
const char *const ex6[] = {"return", nullptr};
const char *const ex7[] = {"continue", nullptr};

const char *const lua2[] = {"if", "do", "or", "in", nullptr};
const char *const lua3[] = {"for", "and", "not", "end", "nil", nullptr};
const char *const lua4[] = {"else", "true", "then", nullptr};
const char *const lua5[] = {"while", "break", "false", "local", "until", nullptr};
const char *const lua6[] = {"return", "repeat", "elseif", nullptr};
const char *const lua7[] = {"function", nullptr};

constexpr KeywordRows k_js = {js2, js3, js4, js5, js6, js7};
constexpr KeywordRows k_expr = {ex2, ex3, ex4, ex5, ex6, ex7};
constexpr KeywordRows k_lua = {lua2, lua3, lua4, lua5, lua6, lua7};

const char *const k_constants[] = {
    "pi",    "twopi",  "halfpi", "invpi",    "degtorad", "radtodeg", "e",
    "ln2",   "ln10",   "log10e", "log2e",    "sqrt2",    "sqrt1_2",  "PI",
    "TWOPI", "HALFPI", "INVPI",  "DEGTORAD", "RADTODEG", "E",        "LN2",
    "LN10",  "LOG10E", "LOG2E",  "SQRT2",    "SQRT1_2",  nullptr};

// Length and characters both have to match, so case matters and a prefix does not count: "form" is
// not "for".
bool in_list(const char *const *list, std::string_view name)
{
    for (; *list; ++list)
        if (name == *list)
            return true;
    return false;
}

const KeywordRows &rows_of(Language lang)
{
    return lang == Language::javascript ? k_js : lang == Language::expr ? k_expr : k_lua;
}

struct NameLists {
    std::unordered_set<std::string> core, second;
};

NameLists &lists_of(Language lang)
{
    // Kept for the whole run: editors opened later see every name added so far.
    static NameLists lists[3];
    // The enum value is the index: javascript 0, expr 1, lua 2. A fourth language needs a larger
    // array.
    return lists[(int)lang];
}

}  // namespace

juce::Colour syntax_getcolor(int type)
{
    if (type < 0 || type >= tokenTypeCount)
        return juce::Colours::black;
    const Rgb &c = k_colours[(size_t)type];
    return juce::Colour(c.r, c.g, c.b);
}

bool syntax_iskeyword(Language lang, const char *name, int len)
{
    if (len < 2 || len > 16)
        return false;
    // Lengths 2 to 6 give rows 0 to 4, and 7 to 16 share row 5: "instanceof" has 10 characters,
    // min makes that 7, and 7 - 2 is 5. The test above keeps the index from going below zero.
    return in_list(rows_of(lang)[(size_t)std::min(len, 7) - 2],
                   std::string_view(name, (size_t)len));
}

bool syntax_isnamedconstant(const char *name, int len)
{
    // The list has the one-letter names e and E too, though read_name answers those itself before
    // asking.
    return len > 0 && in_list(k_constants, std::string_view(name, (size_t)len));
}

int syntax_listedfunction(Language lang, const char *name, int len)
{
    NameLists &l = lists_of(lang);
    // While nothing has been added for the language, a name is answered without building a string
    // for it.
    if (l.core.empty() && l.second.empty())
        return 0;
    // The name comes with its length and need not end in a zero; the buffer read_name passes does
    // not.
    std::string key(name, (size_t)len);
    if (l.core.count(key))
        return tokenCoreFunction;
    if (l.second.count(key))
        return tokenUserFunction;
    return 0;
}

// A name is stored at any length, but read_name looks up only names of 2 to 16 characters.
void syntax_addfunctionname(Language lang, const std::string &name, long kind)
{
    NameLists &l = lists_of(lang);
    (kind == 0 ? l.core : l.second).insert(name);
}

juce::StringArray token_type_names(Language lang)
{
    const char *language = lang == Language::javascript ? "C++"
                           : lang == Language::expr     ? "Expr"
                                                        : "Lua";
    // The place in this list is the token type: these are 0 to 9, the two names added next are 10
    // and 11, and the named constant is 12, which read_name answers for the expression language
    // only.
    juce::StringArray names{
        "Error",          "Comment",         juce::String(language) + " keyword",
        "Identifier",     "Integer literal", "Float literal",
        "String literal", "Operator",        "Bracket",
        "Punctuation"};
    if (lang == Language::javascript) {
        names.add("JS Core Function");
        names.add("Kiv JS Object Function");
    } else {
        names.add(juce::String(language) + " Core Function");
        names.add(juce::String(language) + " User Function");
    }
    if (lang == Language::expr)
        names.add("Expr Named Constant");
    return names;
}

juce::CodeEditorComponent::ColourScheme SyntaxTokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    juce::StringArray names = token_type_names(lang);
    for (int i = 0; i < names.size(); i++)
        scheme.set(names[i], syntax_getcolor(i));
    return scheme;
}

juce::CodeTokeniser *tokeniser_for_syntax(const char *syntax)
{
    // A string_view cannot be made from a null pointer, so null is replaced before the
    // comparisons.
    std::string_view s = syntax ? syntax : "";
    if (s == ".cpp")
        return new juce::CPlusPlusCodeTokeniser();
    if (s == ".js")
        return new JSCodeTokeniser();
    if (s == ".morlexpr")
        return new ExprCodeTokeniser();
    if (s == ".lua")
        return new LuaCodeTokeniser();
    return nullptr;
}

}  // namespace jsyntax

namespace {
bool reserved(jsyntax::Language lang, const juce::String &text)
{
    // Held in a local because the check reads the bytes through a pointer; the length passed is in
    // UTF-8 bytes.
    std::string s = text.toStdString();
    return jsyntax::syntax_iskeyword(lang, s.data(), (int)s.size());
}
}  // namespace

void JSCodeTokeniser::addFunctionName(const juce::String &name, long kind)
{
    jsyntax::syntax_addfunctionname(jsyntax::Language::javascript, name.toStdString(), kind);
}
bool JSCodeTokeniser::isReservedKeyword(const juce::String &text)
{
    return reserved(jsyntax::Language::javascript, text);
}
void ExprCodeTokeniser::addFunctionName(const juce::String &name, long kind)
{
    jsyntax::syntax_addfunctionname(jsyntax::Language::expr, name.toStdString(), kind);
}
bool ExprCodeTokeniser::isReservedKeyword(const juce::String &text)
{
    return reserved(jsyntax::Language::expr, text);
}
void LuaCodeTokeniser::addFunctionName(const juce::String &name, long kind)
{
    jsyntax::syntax_addfunctionname(jsyntax::Language::lua, name.toStdString(), kind);
}
bool LuaCodeTokeniser::isReservedKeyword(const juce::String &text)
{
    return reserved(jsyntax::Language::lua, text);
}
