// Projects and packages, their least form: the path layer's questions get the
// answers of a system with no open project and no installed package.

#include "core/files/projects.h"

#include "kiv/path.h"

KIV_EXPORT object *event_getproject(void) { return nullptr; }

KIV_EXPORT long project_object_locatefile(object *, char *, short *, t_fourcc *, const t_fourcc *,
                                          long, long)
{
    return -1;
}

KIV_EXPORT void packages_path_build(void) {}

KIV_EXPORT t_linklist *packages_createsubpathlist(const char *name, short first)
{
    t_linklist *list = linklist_new();
    if (!list)
        return nullptr;
    linklist_flags(list, 1);  // the items are ids, not objects
    short id = 0;
    if (first < 0)
        id = first;
    else if (first > 0 && name)
        path_getpath(path_getapppath(), name, &id);
    if (id)
        linklist_append(list, (void *)(intptr_t)id);
    return list;
}
