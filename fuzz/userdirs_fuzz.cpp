// Outside bytes as user-dirs.dirs: whatever the file holds, the folder
// found for each key fits the buffer, is under the home or absolute, and is
// found again the same from the same text.

#include "kiv/fileops.h"
#include "kiv/path.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = (const char *)data;
    static const char *const keys[] = {"DOCUMENTS", "MUSIC", "DESKTOP"};
    for (const char *key : keys) {
        char first[KIV_PATH_MAX], again[KIV_PATH_MAX];
        long err = fileops_userdirsfolder(text, (long)size, key, "/home/fuzz", first, sizeof first);
        if (err != 0)
            continue;
        if (first[0] != '/' || strnlen(first, sizeof first) >= sizeof first)
            abort();
        if (fileops_userdirsfolder(text, (long)size, key, "/home/fuzz", again, sizeof again) != 0 ||
            strcmp(first, again) != 0)
            abort();
    }
    return 0;
}
