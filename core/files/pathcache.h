// Kernel-internal side of the fast path cache: what the search list tells it
// when folders join and leave. The exported API is include/kiv/pathcache.h.

#pragma once

#include "kiv/pathcache.h"

// A folder was appended to the search list: index it when the cache exists.
void pathcache_searchfolderadded(short pathid);
// A folder left the search list: drop its files from the cache.
void pathcache_searchfolderremoved(short pathid);
