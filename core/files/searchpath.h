// Kernel-internal side of the user search-folder table; the exported API is
// include/kiv/searchpath.h.

#pragma once

#include "kiv/searchpath.h"
