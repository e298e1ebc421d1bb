// What one paste or one document open may make, so that a small input (a
// few kilobytes of clipboard text or of abstraction files) cannot make
// millions of objects: at most the "loadlimit" setting's number of boxes and
// as many cords, every nesting level counted, a twenty-fifth of it in
// abstraction instances, and a kilobyte a box of inflated clipboard text.
// A scope spans the outermost paste or open, and nested loads count in it;
// the first refusal in a scope posts one console line naming what was
// refused, and everything after it in that scope is refused too.
// The document loader, the patcher's build and the clipboard use it. Main
// thread only.

#pragma once

#include <cstddef>

// The setting held to its range: the most boxes (and, apart, cords) a scope
// makes.
long loadlimit_boxes();
// The most abstraction instances a scope makes.
long loadlimit_instances();
// The most items one project document loads (as many as instances).
long loadlimit_projectitems();
// The most bytes compressed patcher text may inflate to.
size_t loadlimit_textbytes();

// Opens a scope named `what` (a file name, "paste"); inside another scope it
// only nests, counting in the outer one.
void loadlimit_begin(const char *what);
void loadlimit_end();

// Whether a patcher of that many boxes and cords still fits the open scope,
// without counting them (true outside a scope, when only the setting
// counts); `report` posts the refusal.
bool loadlimit_fits(long boxes, long cords, bool report);
// Counts boxes and cords about to be made: false, and nothing counted, when
// they would pass the limit or the scope already refused.
bool loadlimit_take(long boxes, long cords);
// Counts one abstraction instance about to be loaded; false past the limit.
bool loadlimit_takeinstance();
// Whether the open scope has refused something: the rest of it is skipped
// without a line of its own.
bool loadlimit_refused();
// Posts the refusal of compressed text inflating past loadlimit_textbytes.
void loadlimit_refusetext(const char *what);
