// What the "kiv" receiver answers in the run-only program beside the
// kernel's messages (runonly_kiv.cpp).
#pragma once

// runonly_kiv_init and runonly_resolvealias are exported (kiv/runonly.h).
#include "kiv/runonly.h"
