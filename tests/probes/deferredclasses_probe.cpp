// The tables of built-in classes registered on first use (the internals', the
// patcher library's, the shell's and the file database's), as the tests read
// them: their rows, and a name space's names as the registry holds them without
// making any deferred class.

#include "core/filedb/dbstartup.h"
#include "core/internal/methodtable.h"
#include "internals/deferred.h"
#include "jpatcherlib/document/deferred.h"
#include "jpatcherlib/shell/deferred.h"
#include "kiv/hashtab.h"
#include "tests/probes/probes.h"

#include <initializer_list>

namespace {

// The rows of the built-in objects' table, then the patcher library's, then
// the shell's.
const classreg_deferred *row_at(long i)
{
    using table_fn = const classreg_deferred *(*)(long *);
    for (table_fn table :
         {internals_deferredclasses, patcherlib_deferredclasses, shell_deferredclasses}) {
        long count = 0;
        const classreg_deferred *rows = table(&count);
        if (i < count)
            return rows + i;
        i -= count;
    }
    return nullptr;
}

}  // namespace

KIV_EXPORT long deferredclasses_probe_row(long i, const char **name_space, const char **name)
{
    const classreg_deferred *row = i >= 0 ? row_at(i) : nullptr;
    if (!row)
        return -1;
    *name_space = row->name_space;
    *name = row->name;
    for (long first = 0; first <= i; first++)
        if (row_at(first)->init == row->init)
            return first;
    return -1;
}

KIV_EXPORT long filedbclasses_probe_row(long i, const char **name_space, const char **name)
{
    long count = 0;
    const classreg_deferred *rows = db_deferredclasses(&count);
    if (i < 0 || i >= count)
        return -1;
    *name_space = rows[i].name_space;
    *name = rows[i].name;
    return 0;
}

KIV_EXPORT long deferredclasses_probe_held(symbol *name_space, long *count, symbol ***keys)
{
    _hashtab *table = classreg_table(name_space);
    *count = 0;
    *keys = nullptr;
    return table ? hashtab_getkeys(table, count, keys) : -1;
}
