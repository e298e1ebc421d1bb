// Kernel-internal parts of the JSON reader and writer. The exported layer is
// include/kiv/json.h.

#pragma once

#include "kiv/json.h"

// Parser states past the table's own: the parse ended inside a value.
constexpr int kJsonStateEndOfText = 109;
// Objects and arrays nested more than 1024 deep.
constexpr int kJsonStateTooDeep = 110;
