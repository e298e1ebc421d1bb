// The per-thread state every send tests before it calls a receiver: the
// thread's send record (stack limit, outermost send, overflow) and the
// process-wide count that sends the send family its slow way. Shared by the
// outlet files and by the direct sends objects make (outlet_direct.h).
// Nothing here takes a lock. Declared in core/internal/methodtable.h, where
// the boxes above the kernel that make direct sends find them.

#pragma once

#include "core/internal/methodtable.h"
