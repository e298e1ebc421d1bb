// The ranges stored scheduler and display preferences are held to, so that a
// value one document sets cannot make every later run crawl. Used by the
// preference rows, the "kiv" receiver's messages and the event handler when
// they take or read a value. No state; any thread.
#pragma once

// The value held to the named preference's range ("seteventinterval",
// "refreshrate", ...); a name without a range, or a value that is not a
// number, gives the value back unchanged (not a number: the range's low end).
double prefbounds_clamp(const char *name, double value);
