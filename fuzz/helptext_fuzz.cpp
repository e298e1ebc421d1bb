// Operator names and descriptions come from reference pages and extensions:
// whatever their bytes, the help popup's markup holds its own link, line
// breaks and nothing else as a tag, the outside text all escaped.

#include "probes/probes.h"

#include "kiv/console.h"
#include "kiv/startup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void silent(void *, object *, long, const char *, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    console_setecho(silent, nullptr);
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input((const char *)data, size < 4096 ? size : 4096);
    input = input.substr(0, input.find('\0'));
    const size_t cut = input.find('\n');
    const std::string name = input.substr(0, cut);
    const std::string description = cut == std::string::npos ? "" : input.substr(cut + 1);
    // A long name is kept whole, past the popup's 4095-character budget (each
    // '<' or '>' escapes to seven bytes), so the text is read at its full
    // length: a fixed buffer would cut the closing tags and look like a stray one.
    const long length = helpover_textprobe(name.c_str(), description.c_str(), nullptr, 0);
    std::vector<char> text((size_t)length + 1);
    helpover_textprobe(name.c_str(), description.c_str(), text.data(), (long)text.size());
    std::string markup = text.data();
    for (const char *own :
         {"<a href=\"doc\" title=\"Open Operator Documentation\">", "</a>", "<br />"})
        for (size_t at; (at = markup.find(own)) != std::string::npos;)
            markup.erase(at, std::string(own).size());
    if (markup.find('<') != std::string::npos || markup.find('>') != std::string::npos)
        __builtin_trap();
    return 0;
}
