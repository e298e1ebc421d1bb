// Records from the block pool (core/base/blockpool.h) for classes whose
// instances are made by the thousand: box classes whose instances send to
// each other in chains, and the value classes every table and list is made
// of. object_alloc and the release sequence read the flag.

#pragma once

#include "core/base/blockpool.h"

#include <cstdint>

// Kernel's own class flag: instances come from the block pool. Set on a
// class before its first instance is made, and never cleared.
constexpr uint64_t CLASS_FLAG_POOLED = 1ull << 40;
