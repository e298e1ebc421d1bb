// The element stream of a patcher document. One pass checks that the text is
// strict JSON and notes where the patcher's box and cord elements lie. The
// check is stricter than the reader (no leniency of its own), so any text it
// passes, the reader parses, whole or element by element, into the same
// values; what it refuses is parsed whole, as before, with the reader's own
// errors. Keys at the two levels it looks into must be written without
// escapes: an escaped key could spell "patcher" or "boxes".

#include "core/files/docstream.h"

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

// Nesting beyond this is left to the reader as a whole: its own limit counts
// frames, two per object.
constexpr int kMaxDepth = 200;

// Where the run of plain string bytes starting at pos ends: the first byte
// at or after it that is a quote, a backslash or a control character, else
// n. Strings hold most of a document's bytes, so eight are tested at once:
// in each of the masks below the lowest flagged byte is the first one that
// matches, whatever the bytes above it.
inline size_t plain_end(const unsigned char *t, size_t pos, size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        auto zero_bytes = [](uint64_t v) { return (v - ones) & ~v & highs; };
        while (pos + 8 <= n) {
            uint64_t w;
            memcpy(&w, t + pos, 8);
            uint64_t stop = zero_bytes(w ^ (ones * '"')) | zero_bytes(w ^ (ones * '\\')) |
                            ((w - ones * 0x20) & ~w & highs);
            if (stop)
                return pos + (size_t)std::countr_zero(stop) / 8;
            pos += 8;
        }
    }
    for (; pos < n; pos++) {
        unsigned char b = t[pos];
        if (b < 0x20 || b == '"' || b == '\\')
            break;
    }
    return pos;
}

// Where the blanks (space, tab, line feed, carriage return) starting at pos
// end. Most tokens follow the one before at once, and a byte above the
// space is never a blank: one test answers them.
inline size_t blank_end(const unsigned char *t, size_t pos, size_t n)
{
    if (pos < n && t[pos] > ' ')
        return pos;
    // The one space a writer puts after a colon or a comma.
    if (pos + 1 < n && t[pos] == ' ' && t[pos + 1] > ' ')
        return pos + 1;
    while (pos < n && (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\n' || t[pos] == '\r'))
        pos++;
    return pos;
}

class Scanner
{
public:
    Scanner(const char *text, size_t length) : t(text), n(length) {}

    bool document(docstream *out)
    {
        blank();
        if (!peek('{'))
            return false;
        bool seen_patcher = false;
        bool ok = members(1, [&](size_t key, size_t key_length) {
            if (!is_key(key, key_length, "patcher"))
                return value(1);
            if (seen_patcher)
                return false;
            seen_patcher = true;
            return peek('{') ? patcher(out) : value(1);
        });
        blank();
        return ok && seen_patcher && pos == n;
    }

private:
    const char *t;
    size_t n;
    size_t pos = 0;
    // The streamed arrays as [open, close) of their interiors, in text order.
    std::vector<docstream::span> cut;

    bool peek(char c) const { return pos < n && t[pos] == c; }
    bool take(char c)
    {
        if (!peek(c))
            return false;
        pos++;
        return true;
    }
    void blank() { pos = blank_end((const unsigned char *)t, pos, n); }
    bool is_key(size_t key, size_t length, const char *name) const
    {
        return length == strlen(name) && memcmp(t + key, name, length) == 0;
    }

    // A string at pos; its text without the quotes is [*start, *start +
    // *length), and *escaped tells whether it held an escape.
    bool string(size_t *start, size_t *length, bool *escaped)
    {
        if (!take('"'))
            return false;
        *start = pos;
        *escaped = false;
        while (pos < n) {
            pos = plain_end((const unsigned char *)t, pos, n);
            if (pos >= n)
                break;
            unsigned char c = (unsigned char)t[pos];
            if (c < 0x20)
                return false;
            if (c == '"') {
                *length = pos - *start;
                pos++;
                return true;
            }
            if (c == '\\') {
                *escaped = true;
                if (++pos >= n)
                    return false;
                char e = t[pos++];
                if (e == 'u') {
                    for (int k = 0; k < 4; k++, pos++)
                        if (pos >= n || !isxdigit((unsigned char)t[pos]))
                            return false;
                } else if (!strchr("\"\\/bfnrt", e) || e == 0) {
                    return false;
                }
                continue;
            }
            pos++;
        }
        return false;
    }

    bool digits()
    {
        size_t from = pos;
        while (pos < n && t[pos] >= '0' && t[pos] <= '9')
            pos++;
        return pos > from;
    }

    bool number()
    {
        take('-');
        if (take('0')) {
            if (pos < n && t[pos] >= '0' && t[pos] <= '9')
                return false;
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits())
            return false;
        if (peek('e') || peek('E')) {
            pos++;
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        return true;
    }

    bool word(const char *w)
    {
        size_t k = strlen(w);
        if (n - pos < k || memcmp(t + pos, w, k) != 0)
            return false;
        pos += k;
        return true;
    }

    // The members of the object at pos, each key handed to member(key,
    // length), which reads the value after the colon. Keys with escapes are
    // refused where a key's name matters (depth 1 and 2).
    template <typename Member> bool members(int depth, Member member)
    {
        if (depth > kMaxDepth || !take('{'))
            return false;
        blank();
        if (take('}'))
            return true;
        for (;;) {
            size_t key = 0, length = 0;
            bool escaped = false;
            blank();
            if (!string(&key, &length, &escaped) || (escaped && depth <= 2))
                return false;
            blank();
            if (!take(':'))
                return false;
            blank();
            if (!member(key, length))
                return false;
            blank();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
    }

    // The elements of the array at pos, each read by element().
    template <typename Element> bool elements(int depth, Element element)
    {
        if (depth > kMaxDepth || !take('['))
            return false;
        blank();
        if (take(']'))
            return true;
        for (;;) {
            blank();
            if (!element())
                return false;
            blank();
            if (take(']'))
                return true;
            if (!take(','))
                return false;
        }
    }

    // Any value at pos, inside a container at depth, in one loop with the
    // open containers on a stack of its own: a patcher's elements are most
    // of its text, and read this way each token costs a few tests rather
    // than a descent through calls.
    bool value(int depth)
    {
        // true for an open object, false for an open array.
        bool open[kMaxDepth + 1];
        int top = 0;
        for (;;) {
            // A value starts at pos.
            if (pos >= n)
                return false;
            switch (t[pos]) {
            case '{':
            case '[': {
                const bool object = t[pos] == '{';
                if (depth + top + 1 > kMaxDepth)
                    return false;
                pos++;
                blank();
                if (peek(object ? '}' : ']')) {
                    pos++;
                    break;
                }
                open[top++] = object;
                if (object && !key())
                    return false;
                continue;
            }
            case '"': {
                size_t start = 0, length = 0;
                bool escaped = false;
                if (!string(&start, &length, &escaped))
                    return false;
                break;
            }
            case 't':
                if (!word("true"))
                    return false;
                break;
            case 'f':
                if (!word("false"))
                    return false;
                break;
            case 'n':
                if (!word("null"))
                    return false;
                break;
            default:
                if (!number())
                    return false;
                break;
            }
            // A value has ended: the containers it closes, then the next
            // member or element.
            for (;;) {
                if (top == 0)
                    return true;
                blank();
                if (pos >= n)
                    return false;
                char c = t[pos++];
                if (c == ',') {
                    blank();
                    if (open[top - 1] && !key())
                        return false;
                    break;
                }
                if (c != (open[top - 1] ? '}' : ']'))
                    return false;
                top--;
            }
        }
    }

    // A member's key and its colon, up to the value.
    bool key()
    {
        size_t start = 0, length = 0;
        bool escaped = false;
        if (!string(&start, &length, &escaped))
            return false;
        blank();
        if (!take(':'))
            return false;
        blank();
        return true;
    }

    // The patcher object: its "boxes" and "lines" arrays of objects are
    // noted element by element and cut from the skeleton.
    bool patcher(docstream *out)
    {
        bool seen[2] = {false, false};
        return members(2, [&](size_t key, size_t length) {
            int which = is_key(key, length, "boxes") ? 0 : is_key(key, length, "lines") ? 1 : -1;
            if (which < 0)
                return value(2);
            if (seen[which])
                return false;
            seen[which] = true;
            if (!peek('['))
                return value(2);
            std::vector<docstream::span> &list = which == 0 ? out->boxes : out->lines;
            size_t open = pos + 1;
            bool ok = elements(3, [&] {
                size_t start = pos;
                if (!peek('{') || !value(3))
                    return false;
                list.push_back({(uint32_t)start, (uint32_t)(pos - start)});
                return true;
            });
            if (ok)
                cut.push_back({(uint32_t)open, (uint32_t)(pos - 1 - open)});
            return ok;
        });
    }

public:
    void skeleton(docstream *out) const
    {
        out->skeleton.clear();
        size_t from = 0;
        for (const docstream::span &c : cut) {
            out->skeleton.append(t + from, c.offset - from);
            from = c.offset + c.length;
        }
        out->skeleton.append(t + from, n - from);
    }
};

}  // namespace

bool docstream_split(const char *text, size_t length, docstream *out)
{
    if (!text || !out)
        return false;
    out->boxes.clear();
    out->lines.clear();
    if (length > UINT32_MAX)
        return false;
    Scanner scanner(text, length);
    if (!scanner.document(out)) {
        out->boxes.clear();
        out->lines.clear();
        return false;
    }
    scanner.skeleton(out);
    return true;
}
