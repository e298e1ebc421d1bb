// The classes that windows, documents and outside callers find by name and
// whose init functions do more than register a class: the package list, the
// search token (a symbol bound to the object of the day) and the object
// collections (read back from the preferences); and the format palette's
// preference option, whose classes join on first use. The others found by
// name are in the built-in classes' table of classes registered on first use.
// Run once from the built-in classes' start-up; every call is idempotent.

#include "kiv/internals.h"

#include "core/internal/files.h"
#include "core/internal/filedb.h"
#include "jpatcherlib/formatpalette/formatpalette_internal.h"

KIV_EXPORT void internals_startupclasses(void)
{
    packages_initclass();
    formatpalette_definepreferences();
    searchterm_token_initclass();
    objectcollection_initclass();
}
