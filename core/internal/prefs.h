// What the preferences offer the floors above the kernel: the ranges stored
// scheduler and display preferences are held to, which the shell's event
// handler applies to the interval it is handed as the preference rows do.

#pragma once

// ======== Preference ranges (core/prefs/prefbounds.cpp) ========
// So that a value one document sets cannot make every later run crawl.
// No state; any thread.

// The value held to the named preference's range ("seteventinterval",
// "refreshrate", ...); a name without a range, or a value that is not a
// number, gives the value back unchanged (not a number: the range's low end).
double prefbounds_clamp(const char *name, double value);
