// The "jgraphics_tester" box (jgraphicstester.cpp): paints one of its
// drawing snippets, over an optional pattern fill and under a transform the
// user sets, to check the drawing API by eye. Main thread.
#pragma once

#include "kiv/types.h"

KIV_BEGIN_C
/* Registers "jgraphics_tester" in the "box" name space; later calls do nothing. */
void jgraphicstester_initclass(void);
KIV_END_C
