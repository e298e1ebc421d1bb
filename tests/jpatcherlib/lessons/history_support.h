// The calendar history file for tests: where it lives in the test home, a
// fixture piece that starts and leaves each test with an empty history, and
// the day key of a day some days back.

#pragma once

#include "kiv/calendar.h"
#include "kiv/path.h"
#include "kiv/preferences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace kivtest {

inline std::filesystem::path history_file()
{
    short prefs = 0;
    char native[KIV_PATH_MAX] = "";
    if (preferences_path("", 1, &prefs) != 0 || path_tonativefolder(prefs, native, sizeof native))
        ADD_FAILURE() << "no preferences folder";
    return std::filesystem::path(native) / "kivcalendar.json";
}

// Empties the history while it lives.
struct EmptyHistory {
    EmptyHistory() { reset(); }
    ~EmptyHistory() { reset(); }
    static void reset()
    {
        std::filesystem::remove(history_file());
        calendar_load();
    }
};

// "%04u-%02u-%02u" of the local day that many days back.
inline std::string daykey(int days_ago)
{
    t_datetime d = {};
    systime_secondstodate(systime_seconds() - 86400ull * days_ago, &d);
    char key[32];
    snprintf(key, sizeof key, "%04u-%02u-%02u", d.year, d.month, d.day);
    return key;
}

}  // namespace kivtest
