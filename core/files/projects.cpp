// The file search's questions to the project layer: which project the
// current event belongs to, and the lookup through it. The project layer
// (jpatcherlib/projects) answers through the kernel's hook table; without it
// no event has a project.

#include "core/files/projects.h"

#include "core/internal/layerhooks.h"

KIV_EXPORT object *event_getproject(void)
{
    return g_layer_hooks.project_current ? g_layer_hooks.project_current() : nullptr;
}

KIV_EXPORT long project_object_locatefile(object *project, char *name, short *path, t_fourcc *type,
                                          const t_fourcc *types, long count, long flags)
{
    if (!project || !g_layer_hooks.project_locatefile)
        return -1;
    return g_layer_hooks.project_locatefile(project, name, path, type, types, count, flags);
}
