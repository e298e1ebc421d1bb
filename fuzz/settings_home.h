// Start-up shared by the fuzz targets of the settings readers: the kernel
// runs once per process against a fresh preferences folder under /tmp, with
// the console silenced, so inputs never touch the user's files.

#pragma once

#include "kiv/console.h"
#include "kiv/startup.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline void fuzz_silent(void *, object *, long, const char *, const char *) {}

inline std::string &fuzz_settings_home()
{
    static std::string home;
    return home;
}

inline void fuzz_remove_settings_home()
{
    std::error_code ec;
    std::filesystem::remove_all(fuzz_settings_home(), ec);
}

// The preferences folder ("<home>/Orvane/Kiv 7/"), the kernel started on first call.
inline const std::string &fuzz_settings_folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/kiv-settings-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        setenv("XDG_CONFIG_HOME", pattern, 1);
        setenv("XDG_DATA_HOME", pattern, 1);
        fuzz_settings_home() = pattern;
        atexit(fuzz_remove_settings_home);
        console_setecho(fuzz_silent, nullptr);
        kiv_startup();
        return std::string(pattern) + "/Orvane/Kiv 7/";
    }();
    return folder;
}
