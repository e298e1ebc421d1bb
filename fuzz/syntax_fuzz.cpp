// The three tokenisers over outside text: each token consumes at least one
// character or ends the text, so reading always ends, and no token reads
// past the end whatever the quotes, comments or long brackets left open.

#include "../jpatcherlib/codeedit/jsyntax.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const jsyntax::Language lang = (jsyntax::Language)(data[0] % 3);
    std::vector<juce::juce_wchar> text(data + 1, data + size);
    jsyntax::TextSource src(text.data(), text.size());
    while (true) {
        src.skipWhitespace();
        if (src.isEOF())
            break;
        const juce::juce_wchar *before = src.position();
        int type = jsyntax::read_token(src, lang);
        if (src.position() == before || src.position() > text.data() + text.size() || type < 0 ||
            type >= jsyntax::tokenTypeCount)
            __builtin_trap();
    }
    return 0;
}
