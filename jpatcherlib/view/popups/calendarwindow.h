// Layer jpatcherlib/view. The calendar window over a patcher view, as the
// toolbar's calendar item uses it. Until the lessons and their calendar
// exist this is a stand-in: "open" is a mark kept per view (a small object
// attached to the view, gone with it); today's state comes from the calendar
// history. Main thread.

#pragma once

#include "kiv/types.h"

// Opens the calendar over the view, or closes the open one: true when it
// opened one.
bool calendarwindow_toggle(object *view);
// True while a calendar is open over the view.
bool calendarwindow_isopen(object *view);
// Today's state in the calendar: 0 no entry, 1 an entry, 2 a completed
// lesson among today's entries.
long calendarwindow_gettodaystate();
