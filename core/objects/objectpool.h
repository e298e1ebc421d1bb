// Records from the block pool (core/base/blockpool.h) for classes whose
// instances are made by the thousand: box classes whose instances send to
// each other in chains, and the value classes every table and list is made
// of. object_alloc and the release sequence read the flag
// (CLASS_FLAG_POOLED, in core/internal/methodtable.h, where the box classes set
// it).

#pragma once

#include "core/internal/methodtable.h"
#include "core/base/blockpool.h"

#include <cstdint>
