// print, random and float (internals/control/utility.cpp). Main thread.
#pragma once

// Makes and registers print, random and float ("f") in "box"; later calls
// do nothing.
void utility_initclass(void);
