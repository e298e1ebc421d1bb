// The "svgcolor" box (svgcolor.cpp): an SVG image shown as a button whose
// colours are remapped by state. Main thread.
#pragma once

#include "kiv/types.h"

KIV_BEGIN_C
/* Registers "svgcolor" in the "box" name space; later calls do nothing. */
void svgcolor_initclass(void);
KIV_END_C
