// The class set-ups of the framework's signal boxes, each in its own file;
// z_sysinit (sigobjects.cpp) calls them once.
#pragma once

void sfplay_initclass(void);
void dac_initclass(void);
void snapshot_initclass(void);
