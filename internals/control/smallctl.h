// Small control boxes (internals/control/smallctl.cpp). Main thread.
#pragma once

// Makes and registers abs, accum, active, bag, bangbang, change, gate, int,
// stripnote, swap, fswap and switch in "box"; later calls do nothing.
void smallctl_initclass(void);
