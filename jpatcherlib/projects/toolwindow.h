// What the windows of projects, dependency lists and parameters share: a
// small locked patcher that does not scroll, holding the window's boxes.
// Main thread.

#pragma once

#include "kiv/types.h"

// A tool window's patcher: at the rectangle (left, top, width, height) with
// the background colour (red, green, blue, alpha) and the toolbar of that id,
// locked, not editable and not scrolling, titled through the attribute so a
// title with quotes, "@" or ";" stays whole; the listener hears it go. Null
// when no patcher could be made.
object *toolwindow_newpatcher(const double rect[4], const double background[4],
                              const char *toolbarid, const char *title, object *listener);
