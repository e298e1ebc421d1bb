// The calendar stream: the box "calendarstream", a tree of the documents,
// projects and lessons touched lately under date headers (today, yesterday,
// 2 to 7 days ago, the last two weeks, the last thirty days), and its data
// model "calendarstream_datamodel" (nobox), which sorts the calendar's
// history into those eleven categories, each item only under the most
// recent one that holds it. Main thread only.
#pragma once

#include "jpatcherlib/browser/browserboxes.h"

#include "kiv/types.h"

#include <string>

// One item of a category, copied from the history (whose texts last only
// until it changes).
struct CalendarStreamItem {
    std::string pathname, name;
    symbol *type;
    symbol *kind;
};

// The item at index of the category (an unknown category reads "today"),
// or null; the data model's.
const CalendarStreamItem *calendarstream_item(object *model, symbol *category, long index);
// The shared row height of file rows.
double calendarstream_rowheight(void);
