// Outside bytes as a colour palette file in a "palettes" folder: reading the
// folder must never crash, read past the file or leak; whatever the file
// holds, no palette has more than 512 colours, every palette has a label,
// and there is always a default palette.

#include "../tests/probes/probes.h"
#include "support/prefs_home.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string g_folder;
char g_out[1 << 20];

long count_of(const std::string &line)
{
    const size_t at = line.find(" count=");
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + 7, nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_folder = kiv_fuzz::start_in_fresh_home("palettes");
    std::filesystem::create_directories(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kiv_fuzz::write_input(g_folder + "/input.kivpat", data, size))
        return 0;
    if (colorpalette_probe(("load " + g_folder).c_str(), g_out, sizeof g_out) < 0)
        abort();
    if (colorpalette_probe("list", g_out, sizeof g_out) < 0)
        abort();
    const std::string list = g_out;
    for (size_t at = 0, end; (end = list.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = list.substr(at, end - at);
        const long n = count_of(line);
        if (n < 0 || n > 512 || line.rfind(" attrname=", 0) == 0)
            abort();
    }
    if (colorpalette_probe("for nosuchattribute", g_out, sizeof g_out) <= 0)
        abort();
    return 0;
}
