// The file browser's probes: the browser model's one object, its latest
// results and the run its clock would defer; the collection index; the
// user's collections folder; and a fresh read of the user history.

#include "tests/probes/probes.h"

#include "core/filedb/browsermodel.h"
#include "core/filedb/collections.h"
#include "core/filedb/objdata_load.h"
#include "core/filedb/userhistory.h"

KIV_EXPORT object *browsermodel_probe(void) { return browsermodel_get(); }

KIV_EXPORT struct _dictionary *browsermodel_resultsprobe(void)
{
    return browsermodel_results(browsermodel_get());
}

KIV_EXPORT void browsermodel_runprobe(void) { browsermodel_runpending(browsermodel_get()); }

KIV_EXPORT void collectionindex_rebuildprobe(void) { collectionindex_rebuild(); }

KIV_EXPORT long collectionindex_containsprobe(symbol *file, symbol *collection)
{
    return collectionindex_contains(file, collection);
}

KIV_EXPORT void collectionindex_collectionsofprobe(const char *file, struct _linklist *list)
{
    collectionindex_collectionsof(nullptr, file, list);
}

KIV_EXPORT short collections_userfolderprobe(void) { return collections_userfolder(true); }

KIV_EXPORT object *collection_readprobe(short path, const char *name)
{
    return collection_readnamed(nullptr, path, name);
}

KIV_EXPORT void userhistory_forgetprobe(void) { userhistory_forget(); }

KIV_EXPORT long objdata_loadprobe(const char *file, short path) { return objdata_load(file, path); }
