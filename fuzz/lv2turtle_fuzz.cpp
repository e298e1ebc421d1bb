// Turtle descriptions of LV2 bundles on arbitrary bytes, as a downloaded
// bundle's manifest brings them. The bounded check reads every text without
// recursing; a text it lets through is then read by the toolkit's own Turtle
// reader, which recurses once per nested blank node or list, so a text
// nesting deeper than the check allows overflows its stack here.

#include "pluginhosting/LV2Bundle.h"

#include <juce_audio_processors/format_types/LV2_SDK/serd/serd/serd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

SerdStatus quiet(void *, const SerdError *) { return SERD_SUCCESS; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text((const char *)data, size);
    if (kiv::checkTurtleText(text).isNotEmpty())
        return 0;
    SerdReader *reader =
        serd_reader_new(SERD_TURTLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    serd_reader_set_error_sink(reader, quiet, nullptr);
    serd_reader_read_string(reader, (const uint8_t *)text.c_str());
    serd_reader_free(reader);
    return 0;
}
