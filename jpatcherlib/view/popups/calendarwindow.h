// Layer jpatcherlib/view. The calendar window over a patcher view, as the
// toolbar's calendar item uses it: a popup under the view's toolbar showing
// the month grid of the calendar history, at most one per view, closed by a
// click outside it, the view locking or unlocking, or the view going. Main
// thread.

#pragma once

#include "kiv/types.h"

// Registers the "calendarwindow" class (nobox); once.
void calendarwindow_initclass();
// Opens the calendar over the view, or closes the open one: true when it
// opened one.
bool calendarwindow_toggle(object *view);
// True while a calendar is open over the view.
bool calendarwindow_isopen(object *view);
// Today's state in the calendar: 0 no entry, 1 an entry, 2 a completed
// lesson among today's entries.
long calendarwindow_gettodaystate();
// The open window's patcher and its popup view over the view, or null.
object *calendarwindow_patcher(object *view);
object *calendarwindow_popupview(object *view);
