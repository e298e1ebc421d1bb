// String helpers: bounded copies and formatting, ASCII case, quoting,
// length-prefixed strings and small editors, used throughout the kernel and by
// externals. Stateless except for the result buffers of quotestring and
// OSTypeString, which are per thread so callers on different threads never
// overwrite each other's text.

#include "core/base/threadbuffer.h"
#include "core/base/strings.h"

#include "kiv/sysmem.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies, formats, quotes and edits zero-terminated and length-prefixed text. Size arguments count
// the terminating zero. Formatting goes through vsnprintf_zero, and debug_printf then passes its
// text through ctopcpy to DebugStr. The caller owns the blocks from newstr and sql_escapelike,
// while quotestring returns either its argument or a per-thread buffer that a later call on that
// thread may overwrite.
constexpr size_t kQuoteBufferBytes = 2048;
constexpr size_t kQuoteTextMax = kQuoteBufferBytes - 3;  // two quotes and the zero
constexpr size_t kDebugTextMax = 199;

struct QuoteBuffer;
thread_local char t_ostypebuffer[5];

// White space as the C locale knows it; the helpers cover ASCII only.
bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool has_white(const char *s, size_t limit)
{
    // Stops at the zero or at the limit, whichever comes first; a limit of (size_t)-1 leaves only
    // the zero.
    for (size_t i = 0; i < limit && s[i]; ++i)
        if (is_white(s[i]))
            return true;
    return false;
}

}  // namespace

KIV_EXPORT char *strncpy_zero(char *dst, const char *src, long size)
{
    if (!dst || !src || size <= 0)
        return nullptr;
    // Longer text is cut without notice: size 4 and "abcdef" give "abc". A size of 1 gives the
    // empty string.
    size_t n = strnlen(src, (size_t)size - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
    return dst;
}

KIV_EXPORT char *strncat_zero(char *dst, const char *src, long size)
{
    if (!dst || !src || size < 1)
        return nullptr;
    // Never read past the size: a destination without a zero in it counts as full.
    size_t len = strnlen(dst, (size_t)size);
    // A full destination is refused unchanged, even when src is empty. Otherwise the text is cut
    // to fit: size 8 with "abc" inside leaves room for 4 more characters and the zero.
    if (len >= (size_t)size - 1)
        return nullptr;
    size_t n = strnlen(src, (size_t)size - len - 1);
    memcpy(dst + len, src, n);
    dst[len + n] = 0;
    return dst;
}

KIV_EXPORT int vsnprintf_zero(char *dst, size_t size, const char *fmt, va_list args)
{
    if (!dst || size == 0)
        return 0;
    // The result is the length of the whole text, so a value of size or more means it was cut.
    // After a negative result only the last byte is set, so callers here do not use the text.
    int n = vsnprintf(dst, size, fmt ? fmt : "", args);
    if (n < 0)
        dst[size - 1] = 0;
    return n;
}

KIV_EXPORT int snprintf_zero(char *dst, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf_zero(dst, size, fmt, ap);
    va_end(ap);
    return n;
}

KIV_EXPORT char *newstr(const char *s)
{
    if (!s)
        return nullptr;
    size_t n = strlen(s) + 1;
    char *copy = (char *)sysmem_newptr((long)n);
    if (copy)
        memcpy(copy, s, n);
    return copy;
}

KIV_EXPORT void freestring(char *s) { sysmem_freeptr(s); }

KIV_EXPORT char char_tolower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c;
}

KIV_EXPORT char char_toupper(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - ('a' - 'A')) : c;
}

KIV_EXPORT void upper_string(char *s)
{
    for (; s && *s; ++s)
        *s = char_toupper(*s);
}

KIV_EXPORT void lower_string(char *s)
{
    for (; s && *s; ++s)
        *s = char_tolower(*s);
}

// Bytes compare as signed 8-bit values after lower-casing, so texts with
// bytes above 127 sort before plain ASCII.
KIV_EXPORT long stringcasecmp(const char *a, const char *b)
{
    // Null sorts before every text, and two nulls are equal.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        signed char ca = (signed char)char_tolower(*a);
        signed char cb = (signed char)char_tolower(*b);
        // The signed comparison puts high bytes even before the terminator: byte E9 counts as -23,
        // so "a" followed by it sorts before "a" alone.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

KIV_EXPORT char *quotestring(const char *s)
{
    if (!s)
        return nullptr;
    char *quoted = thread_buffer<QuoteBuffer, char, kQuoteBufferBytes>();
    size_t len = strlen(s);
    // Text that needs no quotes is returned itself, not copied. The length test keeps a lone quote
    // character from passing as a quoted text, and the pointer test keeps the buffer from being
    // copied onto itself.
    if (len == 0 || s == quoted || (len >= 2 && s[0] == '"' && s[len - 1] == '"') ||
        !has_white(s, kQuoteTextMax))
        return (char *)s;
    size_t n = len < kQuoteTextMax ? len : kQuoteTextMax;
    quoted[0] = '"';
    memcpy(quoted + 1, s, n);
    quoted[n + 1] = '"';
    quoted[n + 2] = 0;
    return quoted;
}

char *quotestring_copy_sized(const char *s, char *dst, size_t size, long escape)
{
    if (!dst || size == 0)
        return nullptr;
    if (!s)
        s = "";
    bool white = has_white(s, (size_t)-1);
    const char *open = "";
    const char *close = "";
    // Escaping always adds an outer pair, and white space adds an inner pair with backslashes: a b
    // becomes "\"a b\"", while ab becomes "ab".
    if (escape) {
        open = white ? "\"\\\"" : "\"";
        close = white ? "\\\"\"" : "\"";
    } else if (white) {
        open = close = "\"";
    }
    // The quotes always fit before the text does: the text is what gets cut.
    size_t room = size - 1;
    // With size 10, escape and white space, room starts at 9, each side takes 3, and 3 characters
    // of text remain.
    size_t nopen = strlen(open), nclose = strlen(close);
    nopen = nopen < room ? nopen : room;
    room -= nopen;
    nclose = nclose < room ? nclose : room;
    room -= nclose;
    size_t ntext = strnlen(s, room);
    char *p = dst;
    memcpy(p, open, nopen);
    p += nopen;
    char *text = p;
    memmove(p, s, ntext);
    p += ntext;
    memcpy(p, close, nclose);
    p[nclose] = 0;
    // Points at the text after the opening quotes, not at the start of dst.
    return text;
}

KIV_EXPORT char *quotestring_copy(const char *s, char *dst, long escape)
{
    // The caller sized the destination; the kernel itself uses the sized form.
    return quotestring_copy_sized(s, dst, (size_t)-1, escape);
}

KIV_EXPORT void ctopcpy(unsigned char *dst, const char *src)
{
    if (!dst)
        return;
    // One byte holds the length, so text is cut at 255 characters and dst needs up to 256 bytes.
    // No zero is appended.
    size_t n = src ? strnlen(src, 255) : 0;
    dst[0] = (unsigned char)n;
    if (n)
        memmove(dst + 1, src, n);
}

KIV_EXPORT long ptoccpy(char *dst, const unsigned char *src)
{
    if (!dst)
        return 0;
    // The length is read before anything moves, so dst may be src itself. The destination needs
    // room for the length plus a zero.
    size_t n = src ? src[0] : 0;
    if (n)
        memmove(dst, src + 1, n);
    dst[n] = 0;
    return (long)n;
}

KIV_EXPORT void pstrcpy(const unsigned char *src, unsigned char *dst)
{
    if (!src || !dst)
        return;
    memmove(dst, src, (size_t)src[0] + 1);
}

KIV_EXPORT void debracket(char *s)
{
    // Each pass drops the first and last character, so "[[abc]]" becomes "[abc]" and then "abc". A
    // lone "[" becomes empty.
    while (s && s[0] == '[') {
        size_t len = strlen(s);
        if (len < 2) {
            s[0] = 0;
            return;
        }
        memmove(s, s + 1, len - 2);
        s[len - 2] = 0;
    }
}

KIV_EXPORT void truncate_zeros(char *s)
{
    if (!s || !*s)
        return;
    size_t len = strlen(s);
    // The first character stays whatever it is: "000" becomes "0", and "1.500" becomes "1.5".
    while (len > 1 && s[len - 1] == '0')
        s[--len] = 0;
}

KIV_EXPORT char *sql_escapelike(const char *s)
{
    if (!s)
        return nullptr;
    size_t len = strlen(s);
    // Sized for the worst case, where every character grows to three: "a_b" gets 10 bytes and uses
    // 6 for "a[_]b" and its zero.
    char *out = (char *)sysmem_newptr((long)(len * 3 + 1));
    if (!out)
        return nullptr;
    char *p = out;
    for (; *s; ++s) {
        if (*s == '_' || *s == '%') {
            *p++ = '[';
            *p++ = *s;
            *p++ = ']';
        } else {
            *p++ = *s;
        }
    }
    *p = 0;
    return out;
}

KIV_EXPORT char *OSTypeString(uint32_t type)
{
    // The highest byte comes first, so 0x54455854 reads "TEXT" on any byte order.
    for (int i = 0; i < 4; ++i)
        t_ostypebuffer[i] = (char)((type >> (24 - 8 * i)) & 0xFF);
    t_ostypebuffer[4] = 0;
    return t_ostypebuffer;
}

void DebugStr(const unsigned char *pstr)
{
    if (!pstr)
        return;
    fwrite(pstr + 1, 1, pstr[0], stderr);
    fputc('\n', stderr);
}

KIV_EXPORT void debug_printf(const char *fmt, ...)
{
    char text[kDebugTextMax + 1];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf_zero(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    // Holds the length byte and up to 199 characters, exactly 200 bytes, since ctopcpy adds no
    // zero.
    unsigned char pstr[kDebugTextMax + 1];
    ctopcpy(pstr, text);
    DebugStr(pstr);
}
