// Access to named tables by the objects that compute with them. The table's
// data lives in a "tabledata" object bound to the name; it answers
// "gettabhandle" and "getsize", and its clients hear "modified". Main thread
// or the scheduler; no lock of its own.

#include "kiv/tables.h"
#include "kiv/commonsyms.h"

#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

namespace {

object *tabledata_of(symbol *name)
{
    static symbol *cls = _sym_tabledata;
    if (!name || !name->thing)
        return nullptr;
    return object_classname_compare(name->thing, cls) ? name->thing : nullptr;
}

}  // namespace

KIV_EXPORT long table_get(symbol *name, int64_t ***handle, long *size)
{
    object *t = tabledata_of(name);
    if (!t || !handle || !size)
        return -1;
    object_method(t, gensym("gettabhandle"), handle);
    object_method(t, _sym_getsize, size);
    return 0;
}

KIV_EXPORT long table_dirty(symbol *name)
{
    object *t = tabledata_of(name);
    if (!t)
        return -1;
    object_notify(t, _sym_modified, nullptr);
    return 0;
}
