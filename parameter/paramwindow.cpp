// The "Parameter Objects" window of a hub (see paramhub.h). Work in
// progress: filled in on the window branch.

#include "parameter/paramhub.h"

void param_window_addmethods(kivclass *) {}
