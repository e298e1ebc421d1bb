// Document, file and window messages of the "kiv" receiver. Most of them
// drive patcher windows and join as the patcher layer arrives; these quit,
// mark windows clean, move the pointer and serve the search path's file list.
// Main thread.

#include "core/kivobj.h"

#include "kiv/alert.h"
#include "kiv/compat.h"
#include "kiv/defer.h"
#include "kiv/pathcache.h"
#include "kiv/symbol.h"

#include <cstdint>

namespace {

void *quit_deferred(t_kiv *, symbol *, short, atom *)
{
    wind_quit();
    return nullptr;
}

}  // namespace

// A quit asked for by message waits until what is running has finished.
void *kiv_quit(t_kiv *x, symbol *s, long, atom *)
{
    defer_low(x, (method)quit_deferred, s, 0, nullptr);
    return nullptr;
}

void *kiv_quitnow(t_kiv *, symbol *, long, atom *)
{
    wind_quit();
    return nullptr;
}

void *kiv_clean(t_kiv *)
{
    wind_allclean();
    return nullptr;
}

void *kiv_movecursor(t_kiv *, int64_t high, int64_t low)
{
    movecursor((long)(((uint32_t)(uint16_t)high << 16) | (uint16_t)low));
    return nullptr;
}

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
