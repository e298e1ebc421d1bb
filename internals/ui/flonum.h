// The floating-point number box (internals/ui/flonum.cpp). Main thread.
#pragma once

// Makes and registers "flonum" in "box"; later calls do nothing.
void flonum_initclass(void);
