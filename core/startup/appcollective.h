// The program's own collective (appcollective.cpp): opened by start-up,
// its patchers opened once start-up is over (the opening is declared with
// the "kiv" receiver's parts, which the run-only program uses too). Main
// thread.

#pragma once

#include "kiv/collective.h"

#include "core/internal/kivobj.h"

// The open collective, or null.
t_xpcoll *appcollective_get(void);
