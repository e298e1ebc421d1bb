// The calendar history file on arbitrary bytes: it is read into the history
// or leaves it empty, and the history can then be asked for today's state,
// its date categories and a file's latest entry, and added to (which writes
// the file again) without a crash: days that are not arrays, entries that
// are not dictionaries, times of any type, keys too short for a date.

#include "support/prefs_home.h"

#include "kiv/calendar.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kiv_fuzz::input_in_settings("kivcalendar.json", data, size))
        return 0;
    calendar_load();
    t_datetime today = {};
    systime_datetime(&today);
    calendar_daystate(today.year, today.month, today.day);
    for (const char *category : {"today", "7daysago", "last2weeks", "last30days"}) {
        long n = calendar_numitemsinrange(gensym(category));
        t_calendar_entry e;
        for (long i = 0; i < n && i < 8; i++)
            calendar_getnthiteminrange(gensym(category), i, &e);
    }
    symbol *kind = gensym("completed_lesson");
    calendar_findlatest("a.kivlesson", gensym("lesson"), CALENDAR_FIND_WANTKIND, nullptr, &kind);
    const std::string self = kiv_fuzz::settings_folder() + "kivcalendar.json";
    calendar_additem(self.c_str(), "self", gensym("JSON"), gensym("document"));
    return 0;
}
