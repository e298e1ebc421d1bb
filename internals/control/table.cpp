// Table objects made from table documents. See internals/control/table.h.

#include "internals/control/table.h"
#include "kiv/commonsyms.h"
#include "core/internal/layerhooks.h"

#include "core/internal/callcast.h"
#include "kiv/legacy.h"
#include "kiv/tables.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>

// Makes objects that hold their own copy of a document's integers, and hands those integers out
// again read-only. The class is set up through obj_new, which gets g_table_list along with
// table_define; table_values later compares against the same list to tell these objects from
// others. Loaders reach table_fromdocument through the hook filled in at static initialisation.
struct table_object {
    object ob;
    int64_t *values;
    long count;
};

namespace {

messlist *g_table_list = nullptr;

void table_free(table_object *x)
{
    if (x->values)
        sysmem_freeptr(x->values);
}

void *table_define(void *)
{
    c_new(_sym_table, as_method(table_free), sizeof(table_object), 0, 0);
    return nullptr;
}

}  // namespace

KIV_EXPORT void *tabfromhandle(int64_t **values, long count)
{
    // An empty table may come with a null handle; a positive count needs both pointer levels set.
    if (count < 0 || (count > 0 && (!values || !*values)))
        return nullptr;
    table_object *x = (table_object *)obj_new(&g_table_list, as_method(table_define));
    if (!x)
        return nullptr;
    x->count = count;
    // Null before the allocation, so table_free has nothing to release if that allocation fails.
    x->values = nullptr;
    if (count > 0) {
        x->values = (int64_t *)sysmem_newptr((t_ptr_size)count * sizeof(int64_t));
        if (!x->values) {
            freeobject(&x->ob);
            return nullptr;
        }
        memcpy(x->values, *values, (size_t)count * sizeof(int64_t));
    }
    return x;
}

void *table_fromdocument(int64_t **values, long count)
{
    void *made = tabfromhandle(values, count);
    // Freed even when no object was made, so the caller must not touch the handle afterwards.
    sysmem_freehandle((t_handle)values);
    return made;
}

const int64_t *table_values(void *x, long *count)
{
    if (count)
        *count = 0;
    // The list is null until the first table exists, so it is tested before its first entry is
    // read.
    if (!x || !g_table_list || object_class(x) != (kivclass *)g_table_list[0].selector)
        return nullptr;
    table_object *t = (table_object *)x;
    if (count)
        *count = t->count;
    return t->values;
}

// The message buffers' loaders make table objects through the kernel's hook
// table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.table_fromdocument = table_fromdocument;
    return true;
}();
}  // namespace
