// Per-thread scratch buffers on the heap (thread_buffer), kept with the
// kernel's shared helpers, which the libraries above the kernel use too.

#pragma once

#include "core/internal/callcast.h"
