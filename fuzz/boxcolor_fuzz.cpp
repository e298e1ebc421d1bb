// Outside bytes as the box colour preference file: reading it at start-up
// must never crash, read past the file or leak, and leaves every box colour
// a colour (index 0 never changes).

#include "support/prefs_home.h"

#include "kiv/boxcolor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = kiv_fuzz::start_in_fresh_home("kivboxcolors.txt");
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
