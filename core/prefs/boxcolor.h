// Kernel-internal part of the box colours: the "boxcolor" message of the
// "kiv" receiver, whose lines fill the preference file.

#pragma once

#include "kiv/atom.h"

// "boxcolor" with index, red, green and blue as 8-bit values and the save
// flag: indexes 1 to 15 take the colour, each component shifted up by 8 bits.
// Missing or non-number atoms count as 0.
void boxcolor_message(long argc, const atom *argv);
