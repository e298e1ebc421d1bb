// Syntax colouring of the code editors: the token types shared by the
// JavaScript, Lua and expression-language tokenisers, their one colour table,
// the function-name lists other code adds to, and the readers themselves.
// The readers are templates over a character source with the toolkit
// document iterator's interface (peekNextChar, nextChar, skip, isEOF,
// skipWhitespace, copyable for look-ahead), so the editor, the tests, the fuzz
// target and the benchmark all read through the same code. Nothing here
// calls the kernel. Main thread only: the name lists have no lock.

#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <string>

namespace jsyntax {

enum TokenType : int {
    tokenError = 0,
    tokenComment,
    tokenKeyword,
    tokenIdentifier,
    tokenInteger,
    tokenFloat,
    tokenString,
    tokenOperator,
    tokenBracket,
    tokenPunctuation,
    tokenCoreFunction,
    tokenUserFunction,
    tokenNamedConstant,
    tokenTypeCount
};

enum class Language { javascript, expr, lua };

// The colour of a token type; opaque black outside the table.
juce::Colour syntax_getcolor(int type);

// Whether name (of len characters) is a keyword of the language; only names
// of 2 to 16 characters can be.
bool syntax_iskeyword(Language lang, const char *name, int len);
bool syntax_isnamedconstant(const char *name, int len);
// tokenCoreFunction or tokenUserFunction for a listed name, else 0.
int syntax_listedfunction(Language lang, const char *name, int len);
// Kind 0 adds to the core list, any other kind to the second list; a name
// already there stays once.
void syntax_addfunctionname(Language lang, const std::string &name, long kind);

inline bool is_digit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }
inline bool is_letter(juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_hex(juce::juce_wchar c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool is_name_char(juce::juce_wchar c)
{
    return is_letter(c) || is_digit(c) || c == '@' || c == '_';
}

namespace detail {

template <class S> int digits(S &s, bool (*test)(juce::juce_wchar))
{
    int n = 0;
    while (test(s.peekNextChar())) {
        s.skip();
        n++;
    }
    return n;
}

// One "L", "l", "U" or "u", then nothing that would make the literal longer.
template <class S> bool suffix_fits(S &s)
{
    juce::juce_wchar c = s.peekNextChar();
    if (c == 'L' || c == 'l' || c == 'U' || c == 'u')
        s.skip();
    c = s.peekNextChar();
    return !is_letter(c) && !is_digit(c);
}

template <class S> bool read_float(S &s)
{
    int n = digits(s, is_digit);
    bool point = false, exponent = false, f = false;
    if (s.peekNextChar() == '.') {
        s.skip();
        point = true;
        n += digits(s, is_digit);
    }
    if (n == 0)
        return false;
    juce::juce_wchar c = s.peekNextChar();
    if (c == 'e' || c == 'E') {
        s.skip();
        c = s.peekNextChar();
        if (c == '+' || c == '-')
            s.skip();
        if (digits(s, is_digit) == 0)
            return false;
        exponent = true;
    }
    c = s.peekNextChar();
    if (c == 'f' || c == 'F') {
        s.skip();
        f = true;
    }
    return point || exponent || f;
}

template <class S> bool read_hex(S &s)
{
    if (s.nextChar() != '0')
        return false;
    juce::juce_wchar c = s.nextChar();
    if (c != 'x' && c != 'X')
        return false;
    return digits(s, is_hex) > 0 && suffix_fits(s);
}

inline bool is_octal(juce::juce_wchar c) { return c >= '0' && c <= '7'; }

template <class S> bool read_octal(S &s)
{
    if (s.nextChar() != '0')
        return false;
    return digits(s, is_octal) > 0 && suffix_fits(s);
}

template <class S> bool read_decimal(S &s) { return digits(s, is_digit) > 0 && suffix_fits(s); }

// A number from here, or 0 with nothing consumed.
template <class S> int read_number(S &s)
{
    {
        S t = s;
        if (read_float(t)) {
            s = t;
            return tokenFloat;
        }
    }
    bool (*const readers[])(S &) = {read_hex<S>, read_octal<S>, read_decimal<S>};
    for (auto *reader : readers) {
        S t = s;
        if (reader(t)) {
            s = t;
            return tokenInteger;
        }
    }
    return 0;
}

template <class S> int read_name(S &s, Language lang)
{
    char name[18];
    int len = 0;
    while (is_name_char(s.peekNextChar())) {
        juce::juce_wchar c = s.nextChar();
        if (len < (int)sizeof name)
            name[len] = (char)c;
        len++;
    }
    if (lang == Language::expr && len == 1 && (name[0] == 'e' || name[0] == 'E'))
        return tokenNamedConstant;
    if (len < 2 || len > 16)
        return tokenIdentifier;
    if (syntax_iskeyword(lang, name, len))
        return tokenKeyword;
    if (lang == Language::expr && syntax_isnamedconstant(name, len))
        return tokenNamedConstant;
    if (int listed = syntax_listedfunction(lang, name, len))
        return listed;
    return tokenIdentifier;
}

// The opening quote is still to be read; a backslash takes the next
// character; the end of the text also ends the string.
template <class S> int read_string(S &s)
{
    juce::juce_wchar quote = s.nextChar();
    while (!s.isEOF()) {
        juce::juce_wchar c = s.nextChar();
        if (c == quote)
            break;
        if (c == '\\')
            s.skip();
    }
    return tokenString;
}

template <class S> void skip_to_line_end(S &s)
{
    while (!s.isEOF() && s.peekNextChar() != '\n' && s.peekNextChar() != '\r')
        s.skip();
}

template <class S> void skip_block_comment(S &s)
{
    juce::juce_wchar last = 0;
    while (!s.isEOF()) {
        juce::juce_wchar c = s.nextChar();
        if (last == '*' && c == '/')
            return;
        last = c;
    }
}

// After "[" and level "=" and "[": runs to "]", level "=", "]" or the end.
template <class S> void skip_long_bracket(S &s, int level)
{
    while (!s.isEOF()) {
        if (s.nextChar() != ']')
            continue;
        S t = s;
        int n = 0;
        while (t.peekNextChar() == '=') {
            t.skip();
            n++;
        }
        if (n == level && t.peekNextChar() == ']') {
            t.skip();
            s = t;
            return;
        }
    }
}

// Counts "=" after the "[" already read; -1 unless another "[" follows
// (then consumed).
template <class S> int long_bracket_level(S &s)
{
    int level = 0;
    while (s.peekNextChar() == '=') {
        s.skip();
        level++;
    }
    if (s.peekNextChar() != '[')
        return -1;
    s.skip();
    return level;
}

template <class S> int read_minus_number(S &s)
{
    S t = s;
    t.skip();
    if (int type = read_number(t)) {
        s = t;
        return type;
    }
    return 0;
}

// What every language reads the same way: the end, a number, a name.
// Answers the token's type, or -1 when the character is the language's own
// to read (a type of 0 is an error token).
template <class S> int read_word(S &s, Language lang)
{
    juce::juce_wchar c = s.peekNextChar();
    if (s.isEOF()) {
        s.skip();
        return tokenError;
    }
    if (is_digit(c)) {
        if (int type = read_number(s))
            return type;
        s.skip();
        return tokenError;
    }
    if (is_letter(c) || c == '@' || c == '_')
        return read_name(s, lang);
    return -1;
}

template <class S> int read_c_like(S &s, Language lang)
{
    if (int type = read_word(s, lang); type >= 0)
        return type;
    juce::juce_wchar c = s.peekNextChar();
    switch (c) {
    case '.':
        if (int type = read_number(s))
            return type;
        s.skip();
        return tokenPunctuation;
    case ',':
    case ':':
    case ';':
        s.skip();
        return tokenPunctuation;
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
        s.skip();
        return tokenBracket;
    case '"':
    case '\'':
        return read_string(s);
    case '+':
        s.skip();
        if (s.peekNextChar() == '+' || s.peekNextChar() == '=')
            s.skip();
        return tokenOperator;
    case '-':
        if (int type = read_minus_number(s))
            return type;
        s.skip();
        if (s.peekNextChar() == '-' || s.peekNextChar() == '=')
            s.skip();
        return tokenOperator;
    case '*':
    case '%':
    case '=':
    case '!':
        s.skip();
        if (s.peekNextChar() == '=')
            s.skip();
        return tokenOperator;
    case '/':
        s.skip();
        if (s.peekNextChar() == '/') {
            skip_to_line_end(s);
            return tokenComment;
        }
        if (s.peekNextChar() == '*') {
            s.skip();
            skip_block_comment(s);
            return tokenComment;
        }
        if (s.peekNextChar() == '=')
            s.skip();
        return tokenOperator;
    case '?':
    case '~':
        s.skip();
        return tokenOperator;
    case '<':
    case '>':
    case '&':
    case '^':
    case '|':
        s.skip();
        if (s.peekNextChar() == c)
            s.skip();
        if (s.peekNextChar() == '=')
            s.skip();
        return tokenOperator;
    default:
        s.skip();
        return tokenError;
    }
}

template <class S> int read_lua(S &s)
{
    if (int type = read_word(s, Language::lua); type >= 0)
        return type;
    juce::juce_wchar c = s.peekNextChar();
    switch (c) {
    case '.':
        if (int type = read_number(s))
            return type;
        s.skip();
        if (s.peekNextChar() != '.')
            return tokenPunctuation;
        s.skip();
        if (s.peekNextChar() != '.')
            return tokenOperator;
        s.skip();
        return tokenPunctuation;
    case ',':
    case ':':
    case ';':
        s.skip();
        return tokenPunctuation;
    case '(':
    case ')':
    case ']':
    case '{':
    case '}':
        s.skip();
        return tokenBracket;
    case '[': {
        s.skip();
        juce::juce_wchar next = s.peekNextChar();
        if (next != '[' && next != '=')
            return tokenBracket;
        int level = long_bracket_level(s);
        if (level < 0)
            return tokenError;
        skip_long_bracket(s, level);
        return tokenString;
    }
    case '"':
    case '\'':
        return read_string(s);
    case '#':
    case '%':
    case '*':
    case '+':
    case '/':
    case '^':
        s.skip();
        return tokenOperator;
    case '<':
    case '=':
    case '>':
        s.skip();
        if (s.peekNextChar() == '=')
            s.skip();
        return tokenOperator;
    case '~':
        s.skip();
        if (s.peekNextChar() != '=')
            return tokenError;
        s.skip();
        return tokenOperator;
    case '-': {
        if (int type = read_minus_number(s))
            return type;
        s.skip();
        if (s.peekNextChar() != '-')
            return tokenOperator;
        s.skip();
        S t = s;
        if (t.nextChar() == '[') {
            int level = long_bracket_level(t);
            if (level >= 0) {
                s = t;
                skip_long_bracket(s, level);
                return tokenComment;
            }
        }
        skip_to_line_end(s);
        return tokenComment;
    }
    default:
        s.skip();
        return tokenError;
    }
}

}  // namespace detail

// Skips white space, then reads one token and answers its type.
template <class S> int read_token(S &s, Language lang)
{
    s.skipWhitespace();
    return lang == Language::lua ? detail::read_lua(s) : detail::read_c_like(s, lang);
}

// A character source over UTF-32 text with the document iterator's interface.
class TextSource
{
public:
    TextSource(const juce::juce_wchar *text, size_t size) : p(text), end(text + size) {}
    juce::juce_wchar peekNextChar() const { return p < end ? *p : 0; }
    juce::juce_wchar nextChar() { return p < end ? *p++ : 0; }
    void skip()
    {
        if (p < end)
            ++p;
    }
    bool isEOF() const { return p >= end; }
    void skipWhitespace()
    {
        while (p < end && juce::CharacterFunctions::isWhitespace(*p))
            ++p;
    }
    const juce::juce_wchar *position() const { return p; }

private:
    const juce::juce_wchar *p, *end;
};

// The tokenisers the editor asks for one token at a time.
class SyntaxTokeniser : public juce::CodeTokeniser
{
public:
    explicit SyntaxTokeniser(Language l) : lang(l) {}
    int readNextToken(juce::CodeDocument::Iterator &source) override
    {
        return read_token(source, lang);
    }
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

private:
    Language lang;
};

}  // namespace jsyntax

class JSCodeTokeniser : public jsyntax::SyntaxTokeniser
{
public:
    JSCodeTokeniser() : SyntaxTokeniser(jsyntax::Language::javascript) {}
    static void addFunctionName(const juce::String &name, long kind);
    static bool isReservedKeyword(const juce::String &text);
};

class ExprCodeTokeniser : public jsyntax::SyntaxTokeniser
{
public:
    ExprCodeTokeniser() : SyntaxTokeniser(jsyntax::Language::expr) {}
    static void addFunctionName(const juce::String &name, long kind);
    static bool isReservedKeyword(const juce::String &text);
};

class LuaCodeTokeniser : public jsyntax::SyntaxTokeniser
{
public:
    LuaCodeTokeniser() : SyntaxTokeniser(jsyntax::Language::lua) {}
    static void addFunctionName(const juce::String &name, long kind);
    static bool isReservedKeyword(const juce::String &text);
};

namespace jsyntax {
// The type names the editor lists, one colour each, in type order.
juce::StringArray token_type_names(Language lang);
// The tokeniser for a syntax (".cpp", ".js", ".morlexpr", ".lua"), or null
// for plain text. The caller owns it.
juce::CodeTokeniser *tokeniser_for_syntax(const char *syntax);
}  // namespace jsyntax
