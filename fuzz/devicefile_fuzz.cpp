// The device-file chunk reader on arbitrary bytes: chunk sizes that run past
// the end of the file, an "ampf" chunk too short for its kind or chunks in
// the wrong order are refused; a "ptch" chunk found is handed back whole and
// its patcher loaded. Nothing crashes, over-reads or leaks.

#include "kiv/docloader.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/prefs_home.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

short g_folder = 0;
std::string g_file;

bool set_up()
{
    std::string folder = kiv_fuzz::settings_folder();
    g_file = kiv_fuzz::settings_home() + "/d.akvd";
    return path_fromnativefolder(kiv_fuzz::settings_home().c_str(), &g_folder) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = set_up();
    if (!ready)
        return 0;
    FILE *f = fopen(g_file.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    t_handle h = nullptr;
    if (loader_loadakvd_tohandle("d.akvd", g_folder, &h) == 0 && h) {
        std::string text(*h, (size_t)sysmem_handlesize(h));
        if (text.find("spawn") == std::string::npos)
            if (object *x = lowload_jpatcher_fromakvd_data(gensym("d.akvd"), *h,
                                                           (long)sysmem_handlesize(h), nullptr))
                object_free(x);
        sysmem_freehandle(h);
    }
    return 0;
}
