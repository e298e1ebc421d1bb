// The snapshot reader on arbitrary bytes: any file gives a reader, its
// fields read up to the first one missing, and payload copies that can be
// freed on their own. Nothing crashes or leaks.

#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/snapshot.h"
#include "support/prefs_home.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static short folder = [] {
        kiv_fuzz::settings_folder();
        short id = 0;
        path_fromnativefolder(kiv_fuzz::settings_home().c_str(), &id);
        return id;
    }();
    std::string file = kiv_fuzz::settings_home() + "/s.kivsnap";
    FILE *f = fopen(file.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    if (t_snapshotreader *r = snapshotreader_new("s.kivsnap", folder)) {
        t_dictionary *copy = nullptr;
        snapshotreader_getsnapshot(r, &copy);
        if (copy)
            object_free(copy);
        object_free(r);
    }
    return 0;
}
