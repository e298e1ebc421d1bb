// The font table of older documents: a number-to-name and a name-to-number
// map, filled once from the built-in list (later entries win in each map
// separately) and extended by the "kiv" receiver's "fontinfo" message. Names
// are found without regard to case. Linux fonts have no numbers, so a
// number missing from the table falls back to "Arial".
//
// Text conversion from the old platform text encodings goes through iconv;
// bytes with no mapping are replaced by U+FFFD and reported as fallbacks.
// Main thread.

#include "kiv/fontinfo.h"

#include "core/prefs/fontinfo.h"
#include "kiv/charset.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

#include <iconv.h>

namespace {

struct font_entry {
    long number;
    const char *name;
};

const font_entry kBuiltInFonts[] = {
#include "core/prefs/fontinfo_table.inc"
};

struct encoding_name {
    long encoding;
    const char *iconv_name;
};

// The old encodings and the iconv tables that give the same text. The
// multi-byte Mac encodings are the common supersets of their national
// standards.
const encoding_name kEncodings[] = {
    {FONTINFO_ENCODING_MACROMAN, "MACINTOSH"},
    {FONTINFO_ENCODING_MACJAPANESE, "SHIFT_JIS"},
    {FONTINFO_ENCODING_MACCHINESETRAD, "BIG5"},
    {FONTINFO_ENCODING_MACKOREAN, "EUC-KR"},
    {FONTINFO_ENCODING_MACCYRILLIC, "MAC-CYRILLIC"},
    {FONTINFO_ENCODING_MACCHINESESIMP, "GB2312"},
    {FONTINFO_ENCODING_MACCENTRALEURROMAN, "MAC-CENTRALEUROPE"},
    {FONTINFO_ENCODING_MACICELANDIC, "MAC-IS"},
    {FONTINFO_ENCODING_ISOLATIN1, "ISO-8859-1"},
    {FONTINFO_ENCODING_ISOLATIN2, "ISO-8859-2"},
    {FONTINFO_ENCODING_WINDOWSLATIN1, "CP1252"},
    {FONTINFO_ENCODING_WINDOWSLATIN2, "CP1250"},
    {FONTINFO_ENCODING_WINDOWSCYRILLIC, "CP1251"},
    {FONTINFO_ENCODING_USASCII, "US-ASCII"},
    {FONTINFO_ENCODING_SHIFTJIS, "SHIFT_JIS"},
    {FONTINFO_ENCODING_UTF8, "UTF-8"},
};

constexpr const char *kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct font_tables {
    std::unordered_map<long, symbol *> by_number;
    std::unordered_map<symbol *, long> by_name;
};

font_tables *g_fonts = nullptr;

// Import font scale and check-encoding flag, set by nothing yet.
double g_importfontscale = 1.0;
char g_checkencoding = 1;

// The name lower-cased (at most 1023 bytes) as a symbol.
symbol *fontinfo_lowersym(symbol *name)
{
    std::string lower(name->name, strnlen(name->name, 1023));
    for (char &c : lower)
        c = (char)tolower((unsigned char)c);
    return gensym(lower.c_str());
}

void add_entry(long number, symbol *name)
{
    g_fonts->by_number[number] = name;
    g_fonts->by_name[fontinfo_lowersym(name)] = number;
}

// Only documents of the old format number their fonts, so the built-in list
// is read at the first need of the table, before any entry is added to it.
font_tables &fonts()
{
    if (!g_fonts) {
        g_fonts = new font_tables;
        for (const font_entry &e : kBuiltInFonts)
            add_entry(e.number, gensym(e.name));
    }
    return *g_fonts;
}

const char *iconv_name_of(long encoding)
{
    for (const encoding_name &e : kEncodings)
        if (e.encoding == encoding)
            return e.iconv_name;
    return nullptr;
}

// The length of the well-formed UTF-8 sequence at p, or 0.
long utf8_sequence(const unsigned char *p, long left)
{
    unsigned char c = p[0];
    long n = c < 0x80                 ? 1
             : c >= 0xC2 && c <= 0xDF ? 2
             : c >= 0xE0 && c <= 0xEF ? 3
             : c >= 0xF0 && c <= 0xF4 ? 4
                                      : 0;
    if (n == 0 || n > left)
        return 0;
    for (long i = 1; i < n; i++)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    // No overlong forms, surrogates or code points beyond U+10FFFF.
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90) ||
        (c == 0xF4 && p[1] >= 0x90))
        return 0;
    return n;
}

// UTF-8 text as it is, every byte that starts no well-formed sequence
// replaced. iconv would pass the old five- and six-byte forms through.
long clean_utf8(const char *text, long length, std::string &out)
{
    long status = 0;
    out.clear();
    const unsigned char *p = (const unsigned char *)text;
    for (long i = 0; i < length;) {
        long n = utf8_sequence(p + i, length - i);
        if (n) {
            out.append(text + i, (size_t)n);
            i += n;
        } else {
            out += kReplacement;
            i++;
            status = FONTINFO_USEDFALLBACKS;
        }
    }
    return status;
}

// Converts with iconv, replacing what does not convert; the status.
long convert_to_utf8(const char *name, const char *text, long length, std::string &out)
{
    if (strcmp(name, "UTF-8") == 0)
        return clean_utf8(text, length, out);
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == (iconv_t)-1)
        return FONTINFO_UNSUPPORTED;
    long status = 0;
    out.clear();
    char *in = const_cast<char *>(text);
    size_t left = (size_t)length;
    char chunk[1024];
    while (left > 0) {
        char *to = chunk;
        size_t room = sizeof chunk;
        size_t result = iconv(cd, &in, &left, &to, &room);
        out.append(chunk, (size_t)(to - chunk));
        if (result != (size_t)-1)
            continue;
        if (errno == E2BIG)
            continue;
        // A byte or an unfinished sequence with no mapping: one replacement
        // character for it, then on with the next byte.
        out += kReplacement;
        in++;
        left--;
        status = FONTINFO_USEDFALLBACKS;
    }
    iconv_close(cd);
    return status;
}

char *copy_out(const std::string &text)
{
    char *p = (char *)sysmem_newptr((t_ptr_size)text.size() + 1);
    if (p) {
        memcpy(p, text.data(), text.size());
        p[text.size()] = 0;
    }
    return p;
}

}  // namespace

double fontinfo_getimportscale(void) { return g_importfontscale; }

KIV_EXPORT void fontinfo_init(void) { fonts(); }

KIV_EXPORT long fontinfo_add(void *, long number, symbol *name)
{
    if (name) {
        fonts();
        add_entry(number, name);
    }
    return 0;
}

KIV_EXPORT symbol *fontinfo_getname(long number)
{
    const font_tables &t = fonts();
    auto found = t.by_number.find(number);
    return found != t.by_number.end() ? found->second : gensym("Arial");
}

KIV_EXPORT long fontinfo_getnumber(symbol *name)
{
    if (!name)
        return -1;
    const font_tables &t = fonts();
    auto found = t.by_name.find(fontinfo_lowersym(name));
    return found == t.by_name.end() ? -1 : found->second;
}

KIV_EXPORT double fontinfo_getsize(long size) { return (double)size * g_importfontscale; }
KIV_EXPORT char fontinfo_prefcheckencoding(void) { return g_checkencoding; }
KIV_EXPORT long fontinfo_getencoding(void) { return 0; }

KIV_EXPORT long fontinfo_convert(object *x, const char *text, long length, long encoding,
                                 char **out)
{
    if (out)
        *out = nullptr;
    if (!text || length < 0 || !out)
        return -2;
    const char *name = iconv_name_of(encoding);
    std::string converted;
    long status =
        name ? convert_to_utf8(name, text, length, converted) : (long)FONTINFO_UNSUPPORTED;
    if (status != 0 && status != FONTINFO_USEDFALLBACKS) {
        object_error(x, "error %ld converting text", status);
        return status;
    }
    *out = copy_out(converted);
    return *out ? status : -4;
}

KIV_EXPORT long fontinfo_reconvert(object *x, const char *text, long length, long encoding,
                                   char **out)
{
    if (out)
        *out = nullptr;
    if (!text || length < 0 || !out)
        return -2;
    long bytes = 0;
    char *original = charset_utf8tomacroman(text, length, &bytes);
    if (!original)
        return -1;
    long status = fontinfo_convert(x, original, bytes, encoding, out);
    sysmem_freeptr(original);
    return status;
}

KIV_EXPORT void fontinfo_reconverthandle(object *x, t_handle text, long encoding)
{
    if (!text || !*text)
        return;
    long locked = sysmem_lockhandle(text, 1);
    long length = (long)strnlen(*text, sysmem_handlesize(text));
    char *result = nullptr;
    long status = fontinfo_reconvert(x, *text, length, encoding, &result);
    sysmem_lockhandle(text, locked ? 1 : 0);
    if (status == 0 && result) {
        size_t size = strlen(result);
        if (sysmem_resizehandle(text, (t_ptr_size)size + 1) == 0)
            memcpy(*text, result, size + 1);
    }
    sysmem_freeptr(result);
}
