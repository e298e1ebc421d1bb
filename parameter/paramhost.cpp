// The host's side of the hub: counts, names, ranges, values and states by
// host index (see paramhub.h). Work in progress: filled in on the host
// branch.

#include "parameter/paramhub.h"

void param_host_addmethods(kivclass *) {}
