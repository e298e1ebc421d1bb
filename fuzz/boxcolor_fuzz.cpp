// Outside bytes as the box colour preference file: reading it at start-up
// must never crash, read past the file or leak, and leaves every box colour
// a colour (index 0 never changes).

#include "kiv/boxcolor.h"
#include "kiv/startup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kiv-boxcolor-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        abort();
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    std::filesystem::create_directories(pattern + "/Orvane/Kiv 7");
    g_file = pattern + "/Orvane/Kiv 7/kivboxcolors.txt";
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = fopen(g_file.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    boxcolor_init();
    t_rgbcolor c;
    box_getcolor(nullptr, 0, &c);
    if (c.red != 0xaaaa || c.green != 0xaaaa || c.blue != 0xaaaa)
        abort();
    return 0;
}
