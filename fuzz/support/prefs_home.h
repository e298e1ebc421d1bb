// The set-up of fuzz targets that feed a file of the preferences folder: a
// fresh home for the process, the console silenced, the kernel started, and
// the full name of the file each input is written to.

#ifndef KIV_FUZZ_PREFS_HOME_H
#define KIV_FUZZ_PREFS_HOME_H

#include "kiv/console.h"
#include "kiv/startup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace kiv_fuzz {

inline void silent(void *, object *, long, const char *, const char *) {}

// Starts the kernel in a new home and answers where the file `leaf` of the
// preferences folder lives.
inline std::string start_in_fresh_home(const char *leaf)
{
    char home[] = "/tmp/kiv-fuzz-home-XXXXXX";
    if (!mkdtemp(home))
        std::abort();
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("XDG_DATA_HOME", home, 1);
    setenv("TMPDIR", home, 1);
    std::filesystem::path folder = std::filesystem::path(home) / "Orvane" / "Kiv 7";
    std::filesystem::create_directories(folder);
    console_setecho(silent, nullptr);
    kiv_startup();
    return (folder / leaf).string();
}

// Replaces the file's contents with the input; false when it cannot be written.
inline bool write_input(const std::string &file, const uint8_t *data, size_t size)
{
    FILE *f = fopen(file.c_str(), "wb");
    if (!f)
        return false;
    bool whole = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && whole;
}

}  // namespace kiv_fuzz

#endif
