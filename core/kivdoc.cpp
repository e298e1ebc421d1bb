// Document, file and window messages of the "kiv" receiver. Most of them
// drive patcher windows and join as the patcher layer arrives; these serve
// the search path's file list. Main thread.

#include "core/kivobj.h"

#include "kiv/pathcache.h"
#include "kiv/symbol.h"

void *kiv_addfiletosearchpath(t_kiv *, symbol *name)
{
    if (name && *name->name)
        path_addfiletosearchpath(name);
    return nullptr;
}

void *kiv_removefilefromsearchpath(t_kiv *, symbol *name)
{
    if (name && *name->name)
        path_removefilefromsearchpath(name);
    return nullptr;
}
