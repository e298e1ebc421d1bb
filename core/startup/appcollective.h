// The program's own collective (appcollective.cpp): opened by start-up,
// its patchers opened once start-up is over. Main thread.
#pragma once

#include "kiv/collective.h"

// Opens the program's own collective when there is one and queues the
// opening of its patchers at low priority.
void appcollective_open(void);
// The open collective, or null.
t_xpcoll *appcollective_get(void);
