// Compressed patcher text. Writing uses JUCE's GZIP stream (zlib format,
// level 9) and the base-64 text of its MemoryBlock; reading decodes and
// inflates here with its own bounds, since the text comes from the clipboard
// or a file: the byte count it claims never sizes more than the payload can
// hold, the inflated size has a ceiling, and a stream that is damaged or cut
// short is an error, never a partial result. Any thread; no shared state.

#include "kiv/compressedtext.h"
#include "core/base/compressedtext.h"

#include <juce_core/juce_core.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kHead[] = "<pre><code>";
constexpr char kTail[] = "</code></pre>";
constexpr char kBegin[] = "----------begin_kiv5_patcher----------";
constexpr char kEnd[] = "-----------end_kiv5_patcher-----------";
constexpr long kMarkerLength = 38;
static_assert(sizeof kBegin - 1 == kMarkerLength && sizeof kEnd - 1 == kMarkerLength);
constexpr size_t kLineLength = 60;
constexpr char kLineEnd = '\r';

// Patchers are far smaller; a text that inflates beyond this is refused
// unless the caller gives its own ceiling.
constexpr size_t kMaxInflated = size_t(256) << 20;
constexpr size_t kInflateStep = 32768;

// The payload alphabet: index 0 '.', 1-26 'A'-'Z', 27-52 'a'-'z', 53-62
// '0'-'9', 63 '+'. -1 for characters outside it.
int alphabet_index(unsigned char c)
{
    if (c == '.')
        return 0;
    if (c >= 'A' && c <= 'Z')
        return 1 + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 27 + (c - 'a');
    if (c >= '0' && c <= '9')
        return 53 + (c - '0');
    if (c == '+')
        return 63;
    return -1;
}

bool marker_at(const char *text, long length, long p, const char *marker)
{
    return p >= 0 && p + kMarkerLength <= length && memcmp(text + p, marker, kMarkerLength) == 0;
}

// The position just after the begin marker, or -1. A marker that starts in
// the last 38 bytes is not looked at.
long find_begin(const char *text, long length)
{
    for (long p = 0; p < length - kMarkerLength && text[p]; ++p)
        if (text[p] == '-' && marker_at(text, length, p, kBegin))
            return p + kMarkerLength;
    return -1;
}

// The alphabet characters from `from` on, up to a 0 byte, the end of the
// text or the end marker; everything else (line breaks, spaces) is dropped.
std::string collect_payload(const char *text, long length, long from)
{
    std::string payload;
    payload.reserve((size_t)(length - from));
    for (long p = from; p < length && text[p]; ++p) {
        if (text[p] == '-' && marker_at(text, length, p, kEnd))
            break;
        if (alphabet_index((unsigned char)text[p]) >= 0)
            payload += text[p];
    }
    return payload;
}

// The payload's bytes: its count, then 6 bits per character from the least
// significant bit of the first byte up. False when the count claims more
// bytes than the characters carry (a damaged or cut text).
bool decode_payload(const std::string &payload, std::vector<unsigned char> &block)
{
    block.clear();
    size_t dot = payload.find('.');
    if (dot == std::string::npos)
        return true;  // no count: the empty block
    size_t chars = payload.size() - dot - 1;
    size_t capacity = chars * 6 / 8;
    size_t count = 0;
    size_t i = payload[0] == '+' ? 1 : 0;
    for (; i < dot && payload[i] >= '0' && payload[i] <= '9'; ++i) {
        count = count * 10 + (size_t)(payload[i] - '0');
        if (count > capacity)
            return false;
    }
    block.assign(count, 0);
    size_t bits = count * 8, pos = 0;
    for (size_t k = dot + 1; k < payload.size() && pos < bits; ++k, pos += 6) {
        unsigned value = (unsigned)alphabet_index((unsigned char)payload[k]);
        for (unsigned b = 0; b < 6 && pos + b < bits; ++b)
            if (value & (1u << b))
                block[(pos + b) / 8] |= (unsigned char)(1u << ((pos + b) % 8));
    }
    return true;
}

// Inflates a whole zlib stream; false when it is damaged, cut short, larger
// than cap (*too_large set) or memory runs out. The output grows step by
// step, so a stream that claims little and inflates much stops at the cap.
bool inflate_block(const std::vector<unsigned char> &block, std::vector<char> &out, size_t cap,
                   bool *too_large)
{
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef *>(block.data());
    z.avail_in = (uInt)block.size();
    int rc = Z_OK;
    size_t used = 0;
    try {
        while (rc == Z_OK) {
            if (out.size() - used < 1024) {
                if (out.size() >= cap + 1024) {
                    *too_large = true;
                    break;
                }
                out.resize(std::min(out.size() + kInflateStep, cap + 1024));
            }
            z.next_out = (Bytef *)out.data() + used;
            z.avail_out = (uInt)(out.size() - used);
            rc = inflate(&z, Z_NO_FLUSH);
            used = out.size() - z.avail_out;
            if (rc == Z_BUF_ERROR && z.avail_in == 0)
                break;  // the input ended before the stream did
        }
    } catch (const std::bad_alloc &) {
        rc = Z_MEM_ERROR;
    }
    inflateEnd(&z);
    out.resize(used);
    if (rc == Z_STREAM_END && used > cap)
        *too_large = true;
    return rc == Z_STREAM_END && !*too_large;
}

// The result text into the handle, 0-terminated, the handle at least
// `presize` bytes (the tail zeroed) and always large enough for the text.
t_max_err put_text(t_handle out, const char *data, size_t size, size_t presize)
{
    size_t total = std::max(size + 1, presize);
    if (sysmem_resizehandle(out, total) != 0)
        return KIV_ERR_GENERIC;
    if (size)
        memcpy(*out, data, size);
    memset(*out + size, 0, total - size);
    return 0;
}

t_max_err decompress_from(const char *text, long length, long from, t_handle out,
                          size_t cap = kMaxInflated, bool *too_large = nullptr)
{
    std::vector<unsigned char> block;
    std::vector<char> bytes;
    bool ok = false, larger = false;
    try {
        ok = decode_payload(collect_payload(text, length, from), block) &&
             inflate_block(block, bytes, cap, &larger);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (too_large)
        *too_large = larger;
    if (!ok) {
        put_text(out, nullptr, 0, 1);
        return KIV_ERR_GENERIC;
    }
    return put_text(out, bytes.data(), bytes.size(), 0);
}

// "<count>.<characters>" of the zlib stream of the bytes; false when the
// input cannot be compressed (too large, no memory).
bool payload_of(const char *bytes, long length, std::string &payload)
{
    if (length < 0 || (unsigned long)length >= (1ul << 31))
        return false;
    try {
        juce::MemoryOutputStream stream;
        {
            juce::GZIPCompressorOutputStream zip(stream, 9);
            if (length > 0 && !zip.write(bytes, (size_t)length))
                return false;
            zip.flush();
        }
        payload = stream.getMemoryBlock().toBase64Encoding().toStdString();
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool valid_input(const void *bytes, long length, t_handle out)
{
    return out && length >= 0 && (bytes || length == 0);
}

}  // namespace

KIV_EXPORT t_max_err compression_compressjson(const char *bytes, long length, t_handle out)
{
    if (!valid_input(bytes, length, out))
        return KIV_ERR_INVALID_PTR;
    std::string payload;
    if (!payload_of(bytes, length, payload))
        return KIV_ERR_GENERIC;
    std::string text;
    text.reserve(payload.size() + payload.size() / kLineLength + 120);
    text.append(kHead).append(1, kLineEnd).append(kBegin).append(1, kLineEnd);
    for (size_t p = 0; p < payload.size(); p += kLineLength)
        text.append(payload, p, kLineLength).append(1, kLineEnd);
    text.append(kEnd).append(1, kLineEnd).append(kTail).append(1, kLineEnd);
    // Callers have always got at least this size; incompressible input needs
    // more, which the text's own size provides.
    size_t presize = (size_t)length + ((size_t)length + 12) / 60 + 115;
    return put_text(out, text.data(), text.size(), presize);
}

KIV_EXPORT t_max_err compression_compressjson_headless(const char *bytes, long length, t_handle out)
{
    if (!valid_input(bytes, length, out))
        return KIV_ERR_INVALID_PTR;
    std::string payload;
    if (!payload_of(bytes, length, payload))
        return KIV_ERR_GENERIC;
    size_t presize = (size_t)length + (size_t)length / 60 + 11;
    return put_text(out, payload.data(), payload.size(), presize);
}

KIV_EXPORT long compression_istextcompressedjson(const char *text, long length)
{
    return text && find_begin(text, length) >= 0 ? 1 : 0;
}

t_max_err compression_decompressjson_capped(const char *text, long length, size_t cap, t_handle out,
                                            bool *too_large)
{
    if (too_large)
        *too_large = false;
    if (!out || !text || length < 0)
        return KIV_ERR_INVALID_PTR;
    long from = find_begin(text, length);
    if (from < 0) {
        put_text(out, nullptr, 0, 1);
        return KIV_ERR_GENERIC;
    }
    return decompress_from(text, length, from, out, cap, too_large);
}

KIV_EXPORT t_max_err compression_decompressjson(const char *text, long length, t_handle out)
{
    return compression_decompressjson_capped(text, length, kMaxInflated, out, nullptr);
}

KIV_EXPORT t_max_err compression_decompressjson_headless(const char *text, long length,
                                                         t_handle out)
{
    if (!out || !text || length < 0)
        return KIV_ERR_INVALID_PTR;
    return decompress_from(text, length, 0, out);
}
