// The state blob's text form on arbitrary text, as patchers and hosts hand it
// back: decoding reads only within the text, never makes a block larger than
// its characters can fill, and a decoded block encodes to a text that decodes
// to it again. Any bytes, encoded, decode to themselves.

#include "pluginhosting/blobtext.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly the input's bytes, unterminated, so that a read past them is
    // caught.
    char *text = (char *)malloc(size ? size : 1);
    memcpy(text, data, size);
    std::vector<unsigned char> block;
    if (blobtext_decode(text, size, block)) {
        if (block.size() > size)
            abort();
        std::string again = blobtext_encode(block.data(), block.size());
        std::vector<unsigned char> back;
        if (!blobtext_decode(again.data(), again.size(), back) || back != block)
            abort();
    } else if (!block.empty()) {
        abort();
    }
    std::string encoded = blobtext_encode(data, size);
    std::vector<unsigned char> decoded;
    if (!blobtext_decode(encoded.data(), encoded.size(), decoded) || decoded.size() != size ||
        (size && memcmp(decoded.data(), data, size) != 0))
        abort();
    free(text);
    return 0;
}
