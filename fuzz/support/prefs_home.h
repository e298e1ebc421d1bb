// The set-up of fuzz targets that need a folder of their own or feed a file
// of the preferences folder: temporary folders removed when the process
// exits, a fresh home for the process, the console silenced, the kernel
// started, and the full name of the file each input is written to.

#ifndef KIV_FUZZ_PREFS_HOME_H
#define KIV_FUZZ_PREFS_HOME_H

#include "kiv/console.h"
#include "kiv/path.h"
#include "kernel.h"
#include "kiv/startup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace kiv_fuzz {

// A new folder under TMPDIR (or /tmp) named prefix-XXXXXX, removed when the
// process exits; aborts when none can be made.
inline std::string make_temp_folder(const char *prefix)
{
    static std::vector<std::string> made;
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    if (made.empty())
        atexit([] {
            std::error_code ignored;
            for (const std::string &folder : made)
                std::filesystem::remove_all(folder, ignored);
        });
    made.push_back(pattern);
    return pattern;
}

// Starts the kernel, silenced, in a new home and answers where the file
// `leaf` of the preferences folder lives (the folder itself, ending in "/",
// for an empty leaf).
inline std::string start_in_fresh_home(const char *leaf)
{
    std::string home = make_temp_folder("kiv-fuzz-home");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("TMPDIR", home.c_str(), 1);
    std::filesystem::path folder = std::filesystem::path(home) / "Orvane" / "Kiv 7";
    std::filesystem::create_directories(folder);
    console_setecho(silent, nullptr);
    kiv_startup();
    return (folder / leaf).string();
}

// The preferences folder of a fresh home (ending in "/"), the kernel started
// silenced on the first call.
inline const std::string &settings_folder()
{
    static const std::string folder = start_in_fresh_home("");
    return folder;
}

// The fresh home settings_folder() made.
inline std::string settings_home()
{
    settings_folder();
    return getenv("HOME");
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

// The input as the file leaf in the settings folder; the folder's path id,
// 0 when the file cannot be written or the folder has no id.
inline short input_in_settings(const char *leaf, const uint8_t *data, size_t size)
{
    const std::string &folder = settings_folder();
    short path = 0;
    if (!write_input(folder + leaf, data, size) ||
        path_fromnativefolder(folder.c_str(), &path) != 0)
        return 0;
    return path;
}

}  // namespace kiv_fuzz

#endif
