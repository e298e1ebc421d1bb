// Information files of external bundles read from outside bytes: whatever
// the property list holds, reading its properties must stay bounded and
// give back only symbols.

#include "support/prefs_home.h"

#include "kiv/classfilename.h"
#include "kiv/hashtab.h"
#include "kiv/path.h"
#include "kiv/startup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

short g_folder = 0;
std::string g_info;

bool set_up()
{
    kiv_startup();
    std::string root = kiv_fuzz::make_temp_folder("kiv-bundleinfo");
    mkdir((root + "/f.kvo").c_str(), 0700);
    mkdir((root + "/f.kvo/Contents").c_str(), 0700);
    g_info = root + "/f.kvo/Contents/Info.plist";
    return path_fromnativefolder(root.c_str(), &g_folder) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = set_up();
    if (!ready)
        return 0;
    FILE *f = fopen(g_info.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    t_hashtab *table = hashtab_new(0);
    classfilename_doreadproperties("f.kvo", g_folder, table);
    classfilename_verify_version("f.kvo", g_folder, "f", 0);
    hashtab_chuck(table);
    return 0;
}
