// The "param_tester" box class (see paramhub.h). Work in progress: filled in
// on the hub branch.

#include "parameter/paramhub.h"

void param_tester_init(void) {}
