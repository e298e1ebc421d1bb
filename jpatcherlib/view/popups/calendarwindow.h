// Layer jpatcherlib/view/popups. The calendar window over a patcher view, as the
// toolbar's calendar item uses it: a popup under the view's toolbar showing
// the month grid of the calendar history, at most one per view, closed by a
// click outside it, the view locking or unlocking, or the view going. Main
// thread.

#pragma once

#include "kiv/calendarwindow.h"
#include "kiv/types.h"

// Registers the "calendarwindow" class (nobox); once.
void calendarwindow_initclass();
// calendarwindow_toggle, calendarwindow_isopen and
// calendarwindow_gettodaystate are in kiv/calendarwindow.h.
// The open window's patcher and its popup view over the view, or null.
object *calendarwindow_patcher(object *view);
object *calendarwindow_popupview(object *view);
