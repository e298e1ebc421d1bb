/* The cache folder "Cache" of the preferences folder, and its record
   "cacheinfo.json" of when each cached file was last used and which source
   file (and which modification date of it) it was made from. Main thread. */
#ifndef KIV_KIVCACHE_H
#define KIV_KIVCACHE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The cache folder's path id; 0 when the preferences folder is not available. */
KIV_EXPORT short kivcache_getpath(void);
/* Records a use of a cached file, made from the source when one is given
   (a source path of 0 with a null name means none). */
KIV_EXPORT void kivcache_usefile(const char *cachedname, short srcpath, const char *srcname);
/* 1 when the record of the cached file is valid for that source. */
KIV_EXPORT long kivcache_checkfile(const char *cachedname, short srcpath, const char *srcname);
/* Forgets entries unused for 30 days and deletes their files. */
KIV_EXPORT void kivcache_purge(void);
/* Arms the manager's clock to fire at once; its firing has the record
   written again from the low-priority queue, on the main thread. */
KIV_EXPORT void kivcache_startclock(void);

KIV_END_C

#endif
