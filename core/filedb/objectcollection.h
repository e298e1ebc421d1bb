// The recent and favourite texts of box classes (objectcollection.cpp) as
// the start-up reaches them; the texts themselves are exported through
// kiv/filedb.h; its class is made
// through core/internal/filedb.h.

#pragma once

#include "core/internal/filedb.h"
