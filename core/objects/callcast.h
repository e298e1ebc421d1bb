// The casts through the general method shape live in the kernel's base, where
// the value layer below this one reaches them too; this name stays for the
// code above that includes it from here.

#pragma once

#include "core/base/callcast.h"
