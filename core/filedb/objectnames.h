// The names of object classes the file database holds that match a typed
// text, for the object search popup. Main thread. Declared in core/internal/filedb.h,
// where the popup finds it.

#pragma once

#include "core/internal/filedb.h"
