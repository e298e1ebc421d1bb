// One JSON string's escapes: see jsonstring.h.

#include "core/values/jsonstring.h"

namespace {

// Appends c as one to four UTF-8 bytes; the lead byte takes the top bits and each later byte six
// more. 0x20AC becomes E2 82 AC.
void put_utf8(std::string &out, unsigned long c)
{
    if (c < 0x80)
        out += (char)c;
    else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

// Four hex digits at text[from], or false.
bool hex4(const char *text, size_t size, size_t from, unsigned long &c)
{
    if (from + 4 > size)
        return false;
    // Cleared here, so a bad digit further on leaves a partial value in c.
    c = 0;
    for (size_t k = from; k < from + 4; ++k) {
        const char h = text[k];
        const int v = (h >= '0' && h <= '9')   ? h - '0'
                      : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                      : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                               : -1;
        if (v < 0)
            return false;
        c = c * 16 + (unsigned long)v;
    }
    return true;
}

// The character of the \u escape whose digits start at text[at]; `at` ends
// after it and after the low half of a pair. False for bad digits or, when
// lone halves are refused, for a lone half.
bool unicode_escape(const char *text, size_t size, size_t &at, unsigned long &c,
                    JsonLoneSurrogate lone)
{
    if (!hex4(text, size, at, c))
        return false;
    at += 4;
    if (c >= 0xD800 && c < 0xDC00) {
        unsigned long low = 0;
        // The low half is read into its own variable and `at` stays put unless it fits, so
        // whatever follows a lone high half is parsed again by the caller.
        if (at + 2 <= size && text[at] == '\\' && text[at + 1] == 'u' &&
            hex4(text, size, at + 2, low) && low >= 0xDC00 && low < 0xE000) {
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            at += 6;
            return true;
        }
    }
    // Reached by a high half with no partner and by a low half that comes first.
    if (c >= 0xD800 && c < 0xE000) {
        if (lone == JsonLoneSurrogate::reject)
            return false;
        c = 0xFFFD;
    }
    return true;
}

}  // namespace

// Appends to `out` without clearing it. On success `at` is just past the closing quote; on failure
// after the opening quote, `at` has moved and `out` may hold part of the string.
bool json_read_string(const char *text, size_t size, size_t &at, std::string &out,
                      JsonLoneSurrogate lone)
{
    if (at >= size || text[at] != '"')
        return false;
    for (++at; at < size;) {
        const char c = text[at++];
        if (c == '"')
            return true;
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would be refused as control characters.
        if ((unsigned char)c < 0x20)
            return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last byte has no escape letter to read.
        if (at >= size)
            return false;
        unsigned long u = 0;
        switch (text[at++]) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u':
            if (!unicode_escape(text, size, at, u, lone))
                return false;
            put_utf8(out, u);
            break;
        default:
            return false;
        }
    }
    // The text ended before a closing quote.
    return false;
}
