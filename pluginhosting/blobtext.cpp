/* The state block's text form (blobtext.h). Character k carries bits 6k to
   6k+5 of the block, where bit b is bit b mod 8 of byte b / 8; bits past the
   end of the block read as 0, so n bytes take ceil(8n / 6) characters. */

#include "pluginhosting/blobtext.h"

#include <cstring>

namespace {

const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

/* The value of each character of the alphabet, -1 for every other byte. */
struct DecodingTable {
    signed char value[256];
    DecodingTable()
    {
        memset(value, -1, sizeof value);
        for (int v = 0; v < 64; v++)
            value[(unsigned char)alphabet[v]] = (signed char)v;
    }
};

const DecodingTable decoding;

}  // namespace

std::string blobtext_encode(const void *data, size_t size)
{
    const unsigned char *bytes = (const unsigned char *)data;
    std::string text = std::to_string(size);
    text += '.';
    text.reserve(text.size() + (size * 8 + 5) / 6);
    unsigned bits = 0, nbits = 0;
    for (size_t i = 0; i < size; i++) {
        bits |= (unsigned)bytes[i] << nbits;
        for (nbits += 8; nbits >= 6; nbits -= 6, bits >>= 6)
            text += alphabet[bits & 63];
    }
    if (nbits > 0)
        text += alphabet[bits & 63];
    return text;
}

bool blobtext_decode(const char *text, size_t length, std::vector<unsigned char> &block)
{
    block.clear();
    const char *end = (const char *)memchr(text, 0, length);
    if (end)
        length = (size_t)(end - text);
    const char *dot = (const char *)memchr(text, '.', length);
    if (!dot)
        return false;
    const char *chars = dot + 1;
    size_t nchars = length - (size_t)(chars - text);
    size_t usable = 0;
    for (size_t i = 0; i < nchars; i++)
        if (decoding.value[(unsigned char)chars[i]] >= 0)
            usable++;
    // The stated size is trusted only as far as the characters reach, so a
    // short text cannot ask for a large block.
    size_t room = usable / 8 * 6 + ((usable % 8) * 6 + 7) / 8;
    size_t size = 0;
    for (const char *p = text; p < dot; p++) {
        if (*p < '0' || *p > '9')
            return false;
        size = size * 10 + (size_t)(*p - '0');
        if (size > room)
            return false;
    }
    block.assign(size, 0);
    unsigned bits = 0, nbits = 0;
    size_t filled = 0;
    for (size_t i = 0; i < nchars && filled < size; i++) {
        signed char v = decoding.value[(unsigned char)chars[i]];
        if (v < 0)
            continue;
        bits |= (unsigned)v << nbits;
        for (nbits += 6; nbits >= 8 && filled < size; nbits -= 8, bits >>= 8)
            block[filled++] = (unsigned char)(bits & 255);
    }
    if (nbits > 0 && filled < size)
        block[filled] = (unsigned char)(bits & 255);
    return true;
}
