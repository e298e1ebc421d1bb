// "pcontrol" and "opened" (internals/patcher/pcontrol.cpp). Main thread.
#pragma once

#include "kiv/types.h"

// Makes and registers "pcontrol" and "opened" in "box"; later calls do
// nothing.
void pcontrol_initclass(void);
// An opened box from two optional symbols: a type filter and a file name.
void *opened_new(symbol *s, long argc, atom *argv);
