// The bridge to the matrix extension, an outside framework that sets up an
// anchor object bound to "ravlen" when it loads. Kernel code reaches matrix
// objects only through the functions found on that object; until all of them
// are found the bridge is unbound and callers take their generic paths.

#pragma once

#include "core/internal/methodtable.h"
#include "kiv/obex.h"

#include <cstdint>

// The class marker of matrix objects, in the word before their message
// list's entry 1 where kernel objects carry CLASS_MESSLIST_MARKER: the code
// "RVL!" formed the same way as "obex".
constexpr int64_t RVL_MESSLIST_MARKER = 0x52564C21;

// The bound bridge when `x` is a matrix object (its marker is "RVL!") and the
// bridge can be bound, else null: such objects then take the generic path.
const rvl_bridge *rvl_bridge_for(const object *x);
