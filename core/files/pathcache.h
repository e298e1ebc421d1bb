// Kernel-internal side of the fast path cache: what the search list tells it
// when folders join and leave. The exported API is include/kiv/pathcache.h.

#pragma once

#include "core/internal/files.h"
#include "kiv/pathcache.h"

#include <string>

// Start-up's cache of the search path and the remembered files, built on the
// cache's first use (a lookup, path_getcache, a change of the user files) as
// it would have been built now. A cache that exists already is built again now.
void path_buildcache_later(void);
// A folder was appended to the search list: index it when the cache exists.
void pathcache_searchfolderadded(short pathid);
// A folder left the search list: drop its files from the cache.
void pathcache_searchfolderremoved(short pathid);
// json_quote, the cache's writer of JSON strings, is in core/internal/files.h.
