// The Watchpoints window (a locked patcher holding one "tapviewer" box that
// lists every watchpoint). Main thread.

#pragma once

#include "kiv/jdataview.h"
#include "kiv/types.h"

// Makes the classes "tapcontroller", "tapviewer" and "tapdisplay" and the
// preference "tapwindow_rect"; later calls do nothing.
void watchpoints_initclasses(void);
// The window's preference and the opener the command layer finds through its
// symbol: what the start needs before the classes are made; once.
void watchpoints_startup(void);
// Opens the window, or brings it up.
void tapcontroller_show(void);
// Adds a row for the watchpoint to the viewer (the open one when null);
// nothing without a viewer.
void tapviewer_addwiretap(object *tap, object *viewer);
// Redraws every row when the window shows.
void tapcontroller_redraw(void);
