// Character sets and Unicode. Text inside the system is UTF-8; this module
// converts between it and the encodings old documents (Mac Roman), file names
// (UTF-16) and outside text use, through "charset_converter" objects over
// glibc iconv, and normalises to composed form with ICU. A converter is used
// by one thread at a time; the two shared Mac Roman converters are made on
// first use and kept for the life of the process.

#include "core/internal/callcast.h"
#include "core/base/objecthooks.h"
#include "core/values/atomarray.h"
#include "core/values/charset.h"

#include "kiv/atom.h"
#include "kiv/charset.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

// Converts text between encodings and tells which one a run of bytes is in. A converter object
// wraps an iconv descriptor, and the one-shot, shared and symbol functions all end in
// charset_converter_convert, which hands back a new sysmem block. Composing and UTF-16 work goes
// through ICU instead, by way of normalize_nfc and units_to_utf8. charset_init has to run first,
// since converters cannot be made before their class exists. Blocks returned to callers are theirs
// to release.
struct _charset_converter {
    object ob;
    iconv_t handle;    // (iconv_t)-1 until opened
    const char *from;  // library names, static strings
    const char *to;
};

namespace {

// This is what iconv_open returns on failure, so a converter that failed to open is already marked
// closed and converter_free leaves it alone.
const iconv_t kClosed = (iconv_t)-1;

// Encoding symbols and the names iconv knows them by. glibc has no
// "MACROMAN"; its Mac Roman table is "MACINTOSH".
struct Encoding {
    const char *name;
    const char *library;
};
// Plain "utf-16" is mapped to a name with a fixed byte order, because iconv's "UTF-16" puts a byte
// order mark in front of its output.
constexpr Encoding kEncodings[] = {
    {"utf-8", "UTF-8"},        {"utf-16", "UTF-16BE"},       {"utf-16be", "UTF-16BE"},
    {"utf-16le", "UTF-16LE"},  {"iso-8859-1", "ISO-8859-1"}, {"us-ascii", "US-ASCII"},
    {"macroman", "MACINTOSH"}, {"ms-ansi", "MS-ANSI"},       {"shift_jis", "SHIFT_JIS"},
};

kivclass *g_converter_class = nullptr;
// Filled by convert_shared on the first successful use. Since they are shared, two threads must
// not convert Mac Roman text at the same time.
t_charset_converter *g_to_macroman = nullptr;
t_charset_converter *g_from_macroman = nullptr;

// The match is exact and case counts: "utf-8" is known, "UTF-8" is not. Null and unknown names
// both give null, which charset_converter_new reports as one error.
const char *library_name(symbol *s)
{
    if (!s)
        return nullptr;
    for (const Encoding &e : kEncodings)
        if (strcmp(s->name, e.name) == 0)
            return e.library;
    return nullptr;
}

// Closes the descriptor, not the object. Marking it closed makes a second call do nothing and
// makes charset_converter_convert refuse the converter.
void converter_free(t_charset_converter *x)
{
    if (x->handle != kClosed)
        iconv_close(x->handle);
    x->handle = kClosed;
}

// Converts with a shared converter, made on first use; a negative length
// takes the terminating zero too.
char *convert_shared(t_charset_converter **shared, symbol *src, symbol *dst, const char *in,
                     long inbytes, long *outbytes)
{
    if (outbytes)
        *outbytes = 0;
    if (!in)
        return nullptr;
    // A failed creation leaves the pointer null, so the next call tries again. Once the converter
    // exists, src and dst are no longer looked at.
    if (!*shared)
        *shared = charset_converter_new(src, dst);
    if (!*shared)
        return nullptr;
    // Counting the terminator makes the result a zero-terminated string. With an explicit length
    // the result ends in a zero only if the input did.
    if (inbytes < 0)
        inbytes = (long)strlen(in) + 1;
    char *out = nullptr;
    long n = 0;
    if (charset_converter_convert(*shared, in, inbytes, &out, &n) != 0)
        return nullptr;
    if (outbytes)
        *outbytes = n;
    return out;
}

// Length in bytes of the UTF-8 character a lead byte starts (1 for any byte
// that starts no multi-byte sequence).
int sequence_length(unsigned char c)
{
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 1;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// NFC of UTF-16 units into UTF-16; false when ICU refuses.
bool normalize_nfc(const UChar *units, int32_t length, std::vector<UChar> &out)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return false;
    // The first call has no buffer and only measures, so an overflow status is the expected answer
    // and not a failure.
    int32_t needed = unorm2_normalize(nfc, units, length, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    out.assign((size_t)needed + 1, 0);
    // ICU functions return at once when handed a failure status, so the overflow left by the
    // measuring call has to be cleared.
    status = U_ZERO_ERROR;
    unorm2_normalize(nfc, units, length, out.data(), needed + 1, &status);
    if (U_FAILURE(status))
        return false;
    // Drops the slot that held the terminator, so the vector's size is the text length.
    out.resize((size_t)needed);
    return true;
}

// UTF-16 to UTF-8 into a new zero-terminated block of at least `minimum`
// bytes; null when ICU refuses.
char *units_to_utf8(const UChar *units, int32_t length, long minimum, long *blocksize)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8(nullptr, 0, &needed, units, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return nullptr;
    // The reported block size may be larger than the text. The block starts zeroed, so the bytes
    // after the text are zeros.
    long size = (long)needed + 1 > minimum ? (long)needed + 1 : minimum;
    char *out = (char *)sysmem_newptrclear((t_ptr_size)size);
    if (!out)
        return nullptr;
    status = U_ZERO_ERROR;
    u_strToUTF8(out, (int32_t)size, &needed, units, length, &status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(out);
        return nullptr;
    }
    *blocksize = size;
    return out;
}

}  // namespace

KIV_EXPORT void charset_init(void)
{
    // Repeated calls do nothing once the class exists. If making it failed, the pointer is still
    // null and a later call tries again.
    if (g_converter_class)
        return;
    for (const Encoding &e : kEncodings)
        gensym(e.name);
    gensym("binary");
    static const ContainerMessage messages[] = {
        {"convert", as_method(charset_converter_convert)},
    };
    kivclass *c = container_class_make("charset_converter", as_method(charset_converter_new),
                                       as_method(converter_free), (long)sizeof(t_charset_converter),
                                       messages);
    if (!c)
        return;
    g_converter_class = c;
}

// Returns null with an error message when either encoding is unknown or charset_init has not made
// the class.
KIV_EXPORT t_charset_converter *charset_converter_new(symbol *src, symbol *dst)
{
    const char *from = library_name(src);
    const char *to = library_name(dst);
    if (!from || !to || !g_converter_class) {
        error("charset: could not create new converter (bad or no character set supplied)");
        return nullptr;
    }
    t_charset_converter *x = (t_charset_converter *)g_object_interface.alloc(g_converter_class);
    if (!x)
        return nullptr;
    x->from = from;
    x->to = to;
    // iconv_open takes the destination first, the reverse of this function's order.
    x->handle = iconv_open(to, from);
    if (x->handle == kClosed) {
        error("charset: could not create new converter (error initializing converter)");
        g_object_interface.free(x);
        return nullptr;
    }
    return x;
}

// Converts all of the input or nothing: a sequence that is malformed, cut short or has no
// counterpart in the target gives an error and a null out. outbytes is the exact length, and no
// terminator is added. The caller releases the block with sysmem_freeptr.
KIV_EXPORT long charset_converter_convert(t_charset_converter *x, const char *in, long inbytes,
                                          char **out, long *outbytes)
{
    if (!x || !in || !out || !outbytes || !x->from || !x->to || x->handle == kClosed || inbytes < 0)
        return KIV_ERR_GENERIC;
    *out = nullptr;
    *outbytes = 0;
    // Any of these encodings takes at most four output bytes per input byte.
    size_t room = (size_t)inbytes * 4 + 4;
    char *work = (char *)sysmem_newptr((t_ptr_size)room);
    if (!work) {
        error("charset: memory error allocating temporary character buffer");
        return KIV_ERR_OUT_OF_MEM;
    }
    iconv(x->handle, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state per call
    char *src = const_cast<char *>(in);
    size_t left = (size_t)inbytes;
    char *dst = work;
    size_t dst_left = room;
    size_t r = iconv(x->handle, &src, &left, &dst, &dst_left);
    // Without input, iconv writes whatever returns the output to its initial shift state. This
    // must follow the main conversion, as it completes the text in stateful encodings.
    if (r != (size_t)-1)
        r = iconv(x->handle, nullptr, nullptr, &dst, &dst_left);
    if (r == (size_t)-1 || left != 0) {
        error("charset: error %d converting character encodings", errno);
        sysmem_freeptr(work);
        return KIV_ERR_GENERIC;
    }
    long n = (long)(room - dst_left);
    // Empty input still gets a block of one byte, so a null out means failure and not empty text.
    char *result = (char *)sysmem_newptr((t_ptr_size)(n > 0 ? n : 1));
    if (!result) {
        error("charset: memory error allocating output character buffer");
        sysmem_freeptr(work);
        return KIV_ERR_OUT_OF_MEM;
    }
    memcpy(result, work, (size_t)n);
    sysmem_freeptr(work);
    *out = result;
    *outbytes = n;
    return 0;
}

// Makes a converter for this one call and frees it again; a caller with many texts saves work by
// keeping its own converter.
KIV_EXPORT long charset_convert(symbol *src, symbol *dst, const char *in, long inbytes, char **out,
                                long *outbytes)
{
    if (!src || !dst || !in || !out || !outbytes)
        return KIV_ERR_GENERIC;
    *out = nullptr;
    *outbytes = 0;
    t_charset_converter *converter = charset_converter_new(src, dst);
    if (!converter)
        return KIV_ERR_GENERIC;
    long r = charset_converter_convert(converter, in, inbytes, out, outbytes);
    g_object_interface.free(converter);
    if (r != 0 || !*out)
        return r;
    // The result gets a zero byte unless its last byte is one, and outbytes counts it: three bytes
    // "abc" to UTF-8 report 4. Input that brought its own terminator is not given another.
    if (*outbytes == 0 || (*out)[*outbytes - 1] != 0) {
        char *grown = (char *)sysmem_resizeptr(*out, (t_ptr_size)(*outbytes + 1));
        if (!grown) {
            // The old block is still held when resizing fails, so it is released here.
            sysmem_freeptr(*out);
            *out = nullptr;
            *outbytes = 0;
            return KIV_ERR_OUT_OF_MEM;
        }
        grown[*outbytes] = 0;
        *out = grown;
        *outbytes += 1;
    }
    return 0;
}

KIV_EXPORT char *charset_utf8tomacroman(const char *in, long inbytes, long *outbytes)
{
    return convert_shared(&g_to_macroman, _sym_utf_8, _sym_macroman, in, inbytes, outbytes);
}

KIV_EXPORT char *charset_macromantoutf8(const char *in, long inbytes, long *outbytes)
{
    return convert_shared(&g_from_macroman, _sym_macroman, _sym_utf_8, in, inbytes, outbytes);
}

KIV_EXPORT symbol *charset_macromantoutf8_sym(symbol *s)
{
    if (!s)
        return s;
    // A name that is all ASCII reads the same in both encodings, so the symbol itself comes back
    // without a conversion. The first high byte converts the whole name: 0x8E, an e with acute
    // accent, becomes the two bytes C3 A9. If that fails, the original symbol is returned.
    for (const unsigned char *p = (const unsigned char *)s->name; *p; p++) {
        if (*p >= 128) {
            char *text = charset_macromantoutf8(s->name, -1, nullptr);
            if (!text)
                return s;
            symbol *converted = gensym(text);
            sysmem_freeptr(text);
            return converted;
        }
    }
    return s;
}

// A negative length means zero-terminated text. With a length given, a zero byte is accepted only
// as the last byte, so a terminator may be counted in. isascii is 0 whenever the answer is 0;
// empty text is valid and ASCII.
KIV_EXPORT long charset_isvalidutf8(const char *bytes, long length, long *isascii)
{
    if (isascii)
        *isascii = 0;
    if (!bytes)
        return 0;
    bool bounded = length >= 0;
    bool ascii = true;
    for (long i = 0; bounded ? i < length : true; i++) {
        // Plain ASCII without a zero byte goes eight bytes at a time.
        while (bounded && length - i >= 8) {
            uint64_t w;
            memcpy(&w, bytes + i, 8);
            const uint64_t high = 0x8080808080808080ull, ones = 0x0101010101010101ull;
            // The first test finds a byte of 128 or more. In the second, subtracting one from each
            // byte sets the high bit where a byte was zero. Either one leaves the word to the byte
            // loop, which finds the exact position.
            if ((w & high) || ((w - ones) & ~w & high))
                break;
            i += 8;
        }
        // The word loop can end exactly at length, and the outer condition is not tested again
        // before the next read.
        if (bounded && i >= length)
            break;
        unsigned char c = (unsigned char)bytes[i];
        if (c == 0) {
            if (!bounded)
                break;
            if (i != length - 1)
                return 0;
            continue;
        }
        if (c < 128)
            continue;
        int n = sequence_length(c);
        if (n == 1)
            return 0;
        for (int k = 1; k < n; k++) {
            if (bounded && i + k >= length)
                return 0;
            if (!is_continuation((unsigned char)bytes[i + k]))
                return 0;  // also stops at a terminating zero
        }
        ascii = false;
        // Skips the continuation bytes just checked; the loop's own increment covers the lead
        // byte.
        i += n - 1;
    }
    if (isascii)
        *isascii = ascii ? 1 : 0;
    return 1;
}

// Counts characters, with the bytes up to the terminator in bytecount: "a" followed by a two-byte
// character gives 2 and 3. Continuation bytes are not checked, but a character cut off by the end
// of the text cannot carry the scan past the zero. Null counts as empty.
KIV_EXPORT long charset_utf8_count(const char *text, long *bytecount)
{
    long chars = 0;
    const char *p = text;
    if (p) {
        while (*p) {
            int n = sequence_length((unsigned char)*p);
            p++;
            for (int k = 1; k < n && *p; k++)
                p++;
            chars++;
        }
    }
    if (bytecount)
        *bytecount = p ? (long)(p - text) : 0;
    return chars;
}

// Moving forward stops at the terminator, so too large an offset gives the end of the text. Moving
// backward has no such stop: the caller must know that at least that many characters lie before
// text. One step back over a two-byte character gives a byteoffset of -2.
KIV_EXPORT char *charset_utf8_offset(char *text, long charoffset, long *byteoffset)
{
    char *p = text;
    if (p && charoffset >= 0) {
        for (long i = 0; i < charoffset && *p; i++) {
            int n = sequence_length((unsigned char)*p);
            p++;
            for (int k = 1; k < n && *p; k++)
                p++;
        }
    } else if (p) {
        for (long i = 0; i < -charoffset; i++) {
            do
                p--;
            while (is_continuation((unsigned char)*p));
        }
    }
    if (byteoffset)
        *byteoffset = p ? (long)(p - text) : 0;
    return p;
}

KIV_EXPORT symbol *charset_whichencoding(const char *bytes, long length, long *isascii)
{
    if (isascii)
        *isascii = 0;
    if (!bytes || length < 0)
        length = 0;
    if (charset_isvalidutf8(bytes, length, isascii))
        return _sym_utf_8;
    const unsigned char *b = (const unsigned char *)bytes;
    // The bytes FF and FE never occur in valid UTF-8, so text with a UTF-16 byte order mark always
    // gets past the first test and is recognised here.
    if (length >= 2) {
        if (b[0] == 0xFF && b[1] == 0xFE)
            return _sym_utf_16le;
        if (b[0] == 0xFE && b[1] == 0xFF)
            return _sym_utf_16be;
    }
    symbol *binary = gensym("binary");
    // Sets how many bytes at the end get the stricter test: a tenth of the length, but at least 10
    // once there are more than 40 bytes. So 1000 bytes leave 100, 50 leave 10 and 40 leave 4.
    long limit = length / 10;
    if (length > 40 && limit < 10)
        limit = 10;
    long pos = 0;
    bool high_zero = false, zero_high = false;
    // Looks at byte pairs. Two zeros together, or zeros seen in both the first and the second half
    // of pairs, mean binary; zeros that keep to one half do not.
    for (; pos + 1 < length && length - pos > limit; pos += 2) {
        bool z0 = b[pos] == 0, z1 = b[pos + 1] == 0;
        if (z0 && z1)
            return binary;
        if (!z0 && z1)
            high_zero = true;
        if (z0 && !z1)
            zero_high = true;
        if (high_zero && zero_high)
            return binary;
    }
    // In the remaining bytes a single zero is enough for binary.
    for (; pos < length; pos++)
        if (b[pos] == 0)
            return binary;
    return _sym_macroman;
}

// Returns a new zero-terminated block; outlength counts UTF-16 units without the terminator. Null
// is read as empty text. The result is null only when memory runs out: text that ICU refuses gives
// an empty string.
KIV_EXPORT unsigned short *charset_utf8tounicode(const char *text, long *outlength)
{
    if (outlength)
        *outlength = 0;
    if (!text)
        text = "";
    std::vector<char> copy;
    if (!charset_isvalidutf8(text, -1, nullptr)) {
        copy.assign(text, text + strlen(text) + 1);
        // One bad sequence costs all the non-ASCII text: each high byte becomes an asterisk, so a
        // valid two-byte character elsewhere in the string turns into two of them.
        for (char &c : copy)
            if ((unsigned char)c >= 128)
                c = '*';
        error("Attempting to convert non UTF-8 characters");
        text = copy.data();
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, text, -1, &status);
    bool ok = status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
    long units = ok ? needed : 0;
    // One unit more than needed, and zeroed, so the block is terminated even when nothing is
    // converted into it.
    UChar *out = (UChar *)sysmem_newptrclear((t_ptr_size)(units + 1) * sizeof(UChar));
    if (!out)
        return nullptr;
    if (ok && units > 0) {
        status = U_ZERO_ERROR;
        u_strFromUTF8(out, (int32_t)units + 1, &needed, text, -1, &status);
        if (U_FAILURE(status)) {
            out[0] = 0;
            units = 0;
        }
    }
    if (outlength)
        *outlength = units;
    return (unsigned short *)out;
}

KIV_EXPORT char *charset_unicodetoutf8(const unsigned short *units, long length, long *outsize)
{
    if (outsize)
        *outsize = 0;
    if (!units)
        return nullptr;
    const UChar *u = (const UChar *)units;
    // A length of zero or less means the units end in a zero, so an empty run cannot be passed by
    // its length alone.
    if (length <= 0)
        length = u_strlen(u);
    long blocksize = 0;
    std::vector<UChar> composed;
    char *out = nullptr;
    if (normalize_nfc(u, (int32_t)length, composed)) {
        // Three UTF-8 bytes per unit at most, plus the terminator.
        out = units_to_utf8(composed.data(), (int32_t)composed.size(), length * 3 + 1, &blocksize);
        if (out && outsize)
            *outsize = blocksize;
    }
    // Reached when either composing or converting failed; the units are then tried as they came.
    // An unpaired surrogate makes ICU refuse here as well, and the result is null.
    if (!out) {
        out = units_to_utf8(u, (int32_t)length, length + 1, &blocksize);
        if (out && outsize)
            *outsize = length;
    }
    return out;
}

KIV_EXPORT unsigned short *UTF8ToUnicode(const char *text, long *outlength)
{
    return charset_utf8tounicode(text, outlength);
}

KIV_EXPORT char *UnicodeToUTF8(const unsigned short *units, long length, long *outsize)
{
    return charset_unicodetoutf8(units, length, outsize);
}

namespace {

// The UTF-16 units of zero-terminated UTF-8 text, every ill-formed sequence
// read as U+FFFD.
bool units_with_replacement(const char *text, std::vector<UChar> &units, int32_t &length)
{
    if (!text)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8WithSub(nullptr, 0, &needed, text, -1, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    units.assign((size_t)needed + 1, 0);
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), needed + 1, &needed, text, -1, 0xFFFD, nullptr, &status);
    length = needed;
    return U_SUCCESS(status);
}

bool units_into(const UChar *units, int32_t length, std::string &out)
{
    long blocksize = 0;
    // A minimum of 0 gives a block that just fits. Copying it as a C string is enough because the
    // units came from zero-terminated text and hold no zero inside.
    char *utf8 = units_to_utf8(units, length, 0, &blocksize);
    if (!utf8)
        return false;
    out = utf8;
    sysmem_freeptr(utf8);
    return true;
}

}  // namespace

// Repairs first, then composes, so bad bytes do not make it fail. out is assigned only on success.
bool charset_compose_utf8(const char *text, std::string &out)
{
    std::vector<UChar> units, composed;
    int32_t length = 0;
    if (!units_with_replacement(text, units, length) ||
        !normalize_nfc(units.data(), length, composed))
        return false;
    return units_into(composed.data(), (int32_t)composed.size(), out);
}

// Repairs without composing, so well-formed text keeps its exact sequences. The bytes 61 FF 62
// become 61 EF BF BD 62.
bool charset_replace_illformed_utf8(const char *text, std::string &out)
{
    std::vector<UChar> units;
    int32_t length = 0;
    return units_with_replacement(text, units, length) && units_into(units.data(), length, out);
}

// Returns 1 only when it made a new composed block, which the caller then owns. On 0, out and
// outsize are untouched and the caller goes on with its own text.
KIV_EXPORT long kivstring_conform(const char *text, long length, char **out, long *outsize)
{
    if (!text || length <= 0 || !out)
        return 0;
    // ASCII text is already composed, so the common case costs no allocation.
    bool ascii = true;
    for (long i = 0; i < length && ascii; i++)
        ascii = (unsigned char)text[i] < 128;
    if (ascii)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8Lenient(nullptr, 0, &needed, text, (int32_t)length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return 0;
    std::vector<UChar> units((size_t)needed + 1, 0);
    status = U_ZERO_ERROR;
    u_strFromUTF8Lenient(units.data(), needed + 1, &needed, text, (int32_t)length, &status);
    if (U_FAILURE(status))
        return 0;
    std::vector<UChar> composed;
    if (!normalize_nfc(units.data(), needed, composed))
        return 0;
    long blocksize = 0;
    char *result =
        units_to_utf8(composed.data(), (int32_t)composed.size(), length * 3 + 1, &blocksize);
    if (!result)
        return 0;
    *out = result;
    // This is the size of the block, not of the text: an "e" with a combining acute accent, three
    // bytes, composes to two bytes in a block of 10.
    if (outsize)
        *outsize = blocksize;
    return 1;
}

// The caller must give dst three bytes for each source byte plus one for the terminator, as no
// size is passed in. "a b" becomes "a%20b". Text is encoded byte by byte, so a two-byte UTF-8
// character gives two escapes.
KIV_EXPORT long kiv_urlencode(const char *src, char *dst)
{
    if (!src || !dst)
        return KIV_ERR_GENERIC;
    static const char kHex[] = "0123456789ABCDEF";
    // Only the unreserved characters of a URL component pass; the tilde is
    // encoded as it always was here (an equivalent form).
    for (const unsigned char *p = (const unsigned char *)src; *p; p++) {
        // Unsigned, so that the shift for the first hex digit stays within 0 to 15 for bytes above
        // 127.
        unsigned char c = *p;
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_';
        if (keep) {
            *dst++ = (char)c;
        } else {
            *dst++ = '%';
            *dst++ = kHex[c >> 4];
            *dst++ = kHex[c & 15];
        }
    }
    *dst = 0;
    return 0;
}
