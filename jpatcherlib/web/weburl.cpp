// Percent escapes of web addresses: see weburl.h.

#include "jpatcherlib/web/weburl.h"

#include <cstring>

// Converts text to and from percent escapes one byte at a time, so a multi-byte UTF-8 character
// becomes several escapes; decoding reads its digits through the hex helper, which takes either
// letter case.
int weburl_hexvalue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string weburl_escape(const std::string &text, const char *keep)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // strchr also matches the terminator of keep, so a zero byte is ruled out first and gets
        // escaped.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                           (c && keep && std::strchr(keep, c));
        if (plain)
            out += (char)c;
        else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string weburl_unescape(const std::string &text, const char *keep)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int hi = i + 2 < text.size() ? weburl_hexvalue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? weburl_hexvalue(text[i + 2]) : -1;
        const char byte = (char)(hi * 16 + lo);
        // The zero check lets %00 decode although strchr would find it at the end of keep. With
        // "/" in keep, "%41%2F" gives "A%2F": the second '%' is copied, then '2' and 'F' as plain
        // characters.
        if (text[i] == '%' && hi >= 0 && lo >= 0 && !(byte && std::strchr(keep, byte))) {
            out += byte;
            i += 2;
        } else
            out += text[i];
    }
    return out;
}
