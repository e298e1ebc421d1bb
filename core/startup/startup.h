// Kernel-internal state of start-up that other modules set, and the steps
// the program's start-up orders share: declared with the "kiv" receiver's
// parts, which the program's shells use too.

#pragma once

#include "core/internal/kivobj.h"
