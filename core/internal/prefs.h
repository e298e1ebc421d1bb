// What the preferences offer the floors above the kernel: the ranges stored
// scheduler and display preferences are held to, which the shell's event
// handler applies to the interval it is handed as the preference rows do,
// and the getters' answer of one value, which the run-only program's own
// preference rows give as the built-in rows do.

#pragma once

#include "kiv/atom.h"

#include <cstdint>

// ======== Preference ranges (core/prefs/prefbounds.cpp) ========
// So that a value one document sets cannot make every later run crawl.
// No state; any thread.

// The value held to the named preference's range ("seteventinterval",
// "refreshrate", ...); a name without a range, or a value that is not a
// number, gives the value back unchanged (not a number: the range's low end).
double prefbounds_clamp(const char *name, double value);

// ======== A getter's one value (core/prefs/preferences.cpp) ========
// Main thread, like all preferences.

namespace prefs_parts {

// One value out of a getter, into the caller's array when one is given,
// else into a new one; KIV_ERR_OUT_OF_MEM when no array can be had.
long ret_atom(long *count, atom **atoms, const atom &v);
long ret_long(long *count, atom **atoms, int64_t v);
long ret_float(long *count, atom **atoms, double v);

}  // namespace prefs_parts
