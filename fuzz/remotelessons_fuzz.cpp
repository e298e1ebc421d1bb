// The remote lesson list on arbitrary bytes, as a server could answer it:
// the list is merged or refused, entries with ids that are not plain names
// are dropped, and every lesson it listed can be asked for its status and
// offered for download, which refuses without a server (remote lessons stay
// off here, so nothing is fetched).

#include "support/prefs_home.h"

#include "kiv/lesson.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::settings_folder();
    remotelessons_mergelist((const char *)data, (long)size);
    t_lesson *all[64];
    long n = lessoncatalog_get(all, 64);
    for (long i = 0; i < n && i < 64; i++) {
        long code = 0;
        lesson_getstatus(all[i], nullptr, &code);
        remotelesson_download(all[i]);
    }
    return 0;
}
