// The tokenizer: one atom of message text per call, with the current rule set
// or the old one that reading old text documents selects. Callers keep all
// state (token buffer, text, position), so reading is re-entrant; only the
// rule-set switch is global, unlocked and meant for the main thread. Used by
// message buffers, atom buffers, atom text and every reader of message text.

#include "core/base/threadbuffer.h"
#include "core/values/tokenizer.h"

#include "kiv/atom.h"
#include "kiv/symbol.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kTokenMax = TOKENIZER_BUFSIZE - 1;

long g_old_rules = 0;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool is_hexdigit(unsigned char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

enum class NumberKind { none, integer, hex, real };

// The number rules on a token text: an optional minus, digits with dots
// counted, "0x" as the first two characters switching to hexadecimal digits.
NumberKind number_kind(const char *t, size_t n)
{
    if (n == 0)
        return NumberKind::none;
    bool hex = n >= 2 && t[0] == '0' && t[1] == 'x';
    size_t i = hex ? 2 : (t[0] == '-' ? 1 : 0);
    long dots = 0, digits = 0;
    for (; i < n; ++i) {
        unsigned char c = (unsigned char)t[i];
        if (is_digit(c) || (hex && is_hexdigit(c)))
            ++digits;
        else if (c == '.')
            ++dots;
        else
            return NumberKind::none;
    }
    // "0x", "-" and a minus with dots only are symbols.
    if (digits == 0)
        return NumberKind::none;
    if (dots == 0)
        return hex ? NumberKind::hex : NumberKind::integer;
    if (dots == 1)
        return NumberKind::real;
    return NumberKind::none;
}

// Integers beyond 64 bits saturate; hexadecimal reads as 64 unsigned bits.
int64_t read_integer(const char *t, size_t n, bool hex)
{
    if (hex) {
        uint64_t v = 0;
        if (std::from_chars(t + 2, t + n, v, 16).ec == std::errc::result_out_of_range)
            v = UINT64_MAX;
        return (int64_t)v;
    }
    int64_t v = 0;
    if (std::from_chars(t, t + n, v, 10).ec == std::errc::result_out_of_range)
        v = t[0] == '-' ? INT64_MIN : INT64_MAX;
    return v;
}

// Steps after the token is collected: placeholders, numbers, symbols.
void classify(char *token, long n, bool raw_dollar, atom *a)
{
    if (raw_dollar && n >= 2 && is_digit((unsigned char)token[1])) {
        if (n == 2) {
            atom_setlong(a, token[1] - '0');
            a->type = ATOM_DOLLAR;
            return;
        }
        if (!(token[2] >= '1' && token[2] <= '9')) {
            atom_setsym(a, gensym(token + 1));
            a->type = ATOM_DOLLSYM;
            return;
        }
    }
    // A zero byte inside the token ends its text for the symbol table, so
    // classify what the table would see.
    size_t len = strnlen(token, (size_t)n);
    switch (number_kind(token, len)) {
    case NumberKind::integer:
        atom_setlong(a, read_integer(token, len, false));
        return;
    case NumberKind::hex:
        atom_setlong(a, read_integer(token, len, true));
        return;
    case NumberKind::real:
        atom_setfloat(a, strtod(token, nullptr));
        return;
    case NumberKind::none:
        break;
    }
    atom_setsym(a, gensym(token));
}

bool skip_space(const char *text, long *pos, long length)
{
    while (*pos < length && tokenizer_isspace((unsigned char)text[*pos]))
        ++*pos;
    return *pos < length;
}

// Reads a separator at the position into a; false when there is none.
bool read_separator(const char *text, long *pos, bool commas, bool semis, atom *a)
{
    char c = text[*pos];
    if ((c == ';' && semis) || (c == ',' && commas)) {
        a->type = c == ';' ? ATOM_SEMI : ATOM_COMMA;
        a->value.integer = 0;
        ++*pos;
        return true;
    }
    return false;
}

// Skips white space and reads a separator: 0 at the end of the text, 1 with
// a separator atom written, -1 when a token begins at *pos.
long token_start(char *token, const char *text, long *pos, long length, bool commas, bool semis,
                 atom *a)
{
    if (!skip_space(text, pos, length)) {
        token[0] = 0;
        return 0;
    }
    return read_separator(text, pos, commas, semis, a) ? 1 : -1;
}

// Stores the character after the backslash at *p, whatever it is; false
// (nothing consumed) when the token is full.
bool take_escaped(char *token, long *n, const char *text, long *p, long length)
{
    if (*n == kTokenMax)
        return false;
    if (++*p < length)
        token[(*n)++] = text[(*p)++];
    return true;
}

long read_new(char *token, const char *text, long *pos, long length, atom *a, long flags)
{
    bool commas = !(flags & READATOM_COMMA_PLAIN);
    bool semis = !(flags & READATOM_SEMI_PLAIN);
    long started = token_start(token, text, pos, length, commas, semis, a);
    if (started >= 0)
        return started;
    bool raw_dollar = text[*pos] == '$';
    bool in_quote = false, quoted = false;
    long n = 0, p = *pos;
    while (p < length) {
        char c = text[p];
        if (c == '\\') {
            if (!take_escaped(token, &n, text, &p, length))
                break;
            continue;
        }
        if (c == '"') {
            if (in_quote)
                quoted = true;
            in_quote = !in_quote;
            ++p;
            continue;
        }
        if (!in_quote &&
            (tokenizer_isspace((unsigned char)c) || (c == ';' && semis) || (c == ',' && commas)))
            break;
        if (n == kTokenMax)
            break;
        token[n++] = c;
        ++p;
    }
    token[n] = 0;
    *pos = p;
    if (quoted) {
        atom_setsym(a, gensym(token));
        return 1;
    }
    if (n == 0)
        return 0;
    classify(token, n, raw_dollar, a);
    return 1;
}

// The old rules: separators end a token even inside quotes, and a closed
// quoted stretch without white space keeps its quote characters.
long read_old(char *token, const char *text, long *pos, long length, atom *a)
{
    long started = token_start(token, text, pos, length, true, true, a);
    if (started >= 0)
        return started;
    bool raw_dollar = text[*pos] == '$';
    bool in_quote = false, stretch_space = false;
    long n = 0, stretch_start = 0, p = *pos;
    while (p < length) {
        char c = text[p];
        if (c == '\\') {
            if (!take_escaped(token, &n, text, &p, length))
                break;
            continue;
        }
        if (c == ';' || c == ',') {
            if (in_quote && n == stretch_start && n < kTokenMax)
                token[n++] = ' ';
            break;
        }
        if (c == '"') {
            ++p;
            if (!in_quote) {
                in_quote = true;
                stretch_space = false;
                stretch_start = n;
            } else {
                in_quote = false;
                if (!stretch_space && n + 2 <= kTokenMax) {
                    memmove(token + stretch_start + 1, token + stretch_start,
                            (size_t)(n - stretch_start));
                    token[stretch_start] = '"';
                    n += 1;
                    token[n++] = '"';
                }
            }
            continue;
        }
        bool space = tokenizer_isspace((unsigned char)c);
        if (!in_quote && space)
            break;
        if (n == kTokenMax)
            break;
        if (space)
            stretch_space = true;
        token[n++] = c;
        ++p;
    }
    token[n] = 0;
    *pos = p;
    if (n == 0)
        return 0;
    classify(token, n, raw_dollar, a);
    return 1;
}

bool usable(char *token, char **text, long *pos, atom *a)
{
    return token && text && *text && pos && a && *pos >= 0;
}

}  // namespace

bool tokenizer_readsasnumber(const char *text, size_t length)
{
    return text && number_kind(text, length) != NumberKind::none;
}

KIV_EXPORT long readatom_new_flags(char *token, char **text, long *pos, long length, atom *a,
                                   long flags)
{
    if (!usable(token, text, pos, a))
        return 0;
    return read_new(token, *text, pos, length, a, flags);
}

KIV_EXPORT long readatom_old(char *token, char **text, long *pos, long length, atom *a)
{
    if (!usable(token, text, pos, a))
        return 0;
    return read_old(token, *text, pos, length, a);
}

KIV_EXPORT long readatom_flags(char *token, char **text, long *pos, long length, atom *a,
                               long flags)
{
    if (g_old_rules)
        return readatom_old(token, text, pos, length, a);
    return readatom_new_flags(token, text, pos, length, a, flags);
}

KIV_EXPORT long readatom(char *token, char **text, long *pos, long length, atom *a)
{
    return readatom_flags(token, text, pos, length, a, 0);
}

KIV_EXPORT long cmdlex_setoldreadatom(long old)
{
    long previous = g_old_rules;
    g_old_rules = old ? 1 : 0;
    return previous;
}

long text_toatoms_sized(const char *text, long length, atom *atoms, long capacity)
{
    if (!text || !atoms || capacity <= 0 || length <= 0)
        return 0;
    struct TextToAtomsToken;
    char *token = thread_buffer<TextToAtomsToken, char, TOKENIZER_BUFSIZE>();
    char *cursor = (char *)text;
    long pos = 0, count = 0;
    while (count < capacity && readatom(token, &cursor, &pos, length, atoms + count))
        ++count;
    return count;
}

KIV_EXPORT void text_toatoms(const char *text, short *count, atom *atoms)
{
    if (!count)
        return;
    *count = 0;
    if (!text)
        return;
    *count = (short)text_toatoms_sized(text, (long)strlen(text), atoms, 32767);
}

KIV_EXPORT void textToAtoms(const char *text, short *count, atom *atoms)
{
    text_toatoms(text, count, atoms);
}
