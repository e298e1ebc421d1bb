// What the "kiv" receiver does in the run-only program beside the kernel's
// messages: documents the program cannot open as patchers are opened by
// type, a project document as the project and a zipped project unpacked and
// opened; every other kind goes on to the patches, as in the main program.
// Main thread.

#include "runtime/runonly_kiv.h"
#include "core/base/layerhooks.h"
#include "kiv/project.h"
#include "kiv/types.h"
#include "runtime/pathcache_kiv.h"

namespace {

long (*g_patches_load)(const char *name, short path, t_fourcc type) = nullptr;

long open_by_type(const char *name, short path, t_fourcc type)
{
    if (type == FOUR_CHAR_CODE('m', 'P', 'r', 'j'))
        return project_load(name, path) ? 1 : 0;
    if (type == FOUR_CHAR_CODE('m', 'Z', 'i', 'p'))
        return project_unpack(name, path) ? 1 : 0;
    return g_patches_load ? g_patches_load(name, path, type) : 0;
}

}  // namespace

void runonly_kiv_init(void)
{
    if (g_layer_hooks.opened_load != open_by_type) {
        g_patches_load = g_layer_hooks.opened_load;
        g_layer_hooks.opened_load = open_by_type;
    }
    pathcache_kiv_init();
}
