// Device projects: a device patcher (a patcher saved as a ".akvd" device
// for the plug-in edition) carries its project inside itself. The project
// has no folder of its own (PROJECT_EMBEDDED_FOLDER), does not open its
// top-level patchers on load, and lists the device patcher itself as its
// embedded top-level item; it lives as long as the patcher, which owns it
// once "embedproject" has handed it over. Main thread only.

#include "jpatcherlib/projects/project_record.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/project.h"
#include "kiv/symbol.h"

using namespace kivproject;

KIV_EXPORT long project_is_device(object *project)
{
    t_project *p = as_project(project);
    object *patcher = p ? p->state->devicepatcher : nullptr;
    if (!patcher)
        return 0;
    object *value = nullptr;
    if (object_obex_lookup(patcher, S("##plugdevice##"), &value) == 0 && value &&
        object_classname_compare(value, S("tarskowner")))
        return 1;
    return object_obex_lookup(patcher, S("##akvd##"), &value) == 0 ? 1 : 0;
}

KIV_EXPORT void project_embed_in_existing_patcher(object *project, object *patcher)
{
    t_project *p = as_project(project);
    if (!p || !patcher)
        return;
    object *existing = (object *)object_attr_getobj(patcher, S("project"));
    if (existing && existing != project && as_project(existing)) {
        post("existing project found while embedding project in patcher. freeing, but this "
             "should be investigated.\n");
        object_free(existing);
    }
    object_method(patcher, S("embedproject"), project);
    embed_item(p, patcher);
}

KIV_EXPORT object *project_newfromdevicepatcher(symbol *name, object *patcher)
{
    if (!patcher)
        return nullptr;
    object *project = project_new(name, PROJECT_EMBEDDED_FOLDER, PROJECT_FLAG_NOAUTOOPEN);
    t_project *p = as_project(project);
    if (!p)
        return nullptr;
    p->state->hideprojectwindow = true;
    p->state->devicepatcher = patcher;
    project_embed_in_existing_patcher(project, patcher);
    return project;
}

KIV_EXPORT object *project_newfrompatcherdictionary(object *patcher, t_dictionary *d)
{
    if (!patcher || !d)
        return nullptr;
    symbol *name = nullptr;
    if (object_obex_lookupsym(patcher, S("##devicename##"), &name) != 0 || !name ||
        !name->name[0]) {
        warn("device project: device patcher has no name!");
        return nullptr;
    }
    object *project = project_new(name, PROJECT_EMBEDDED_FOLDER, PROJECT_FLAG_NOAUTOOPEN);
    t_project *p = as_project(project);
    if (!p)
        return nullptr;
    p->state->devicepatcher = patcher;
    // The stored document has no name: the device's name stands for it.
    t_dictionary *named = dictionary_clone(d);
    if (named) {
        dictionary_appendsym(named, S("name"), p->name);
        project_deserialize(project, named);
        object_free(named);
    }
    request_refresh(p);
    project_embed_in_existing_patcher(project, patcher);
    // No open actions: they live in a project folder, which a device's
    // project does not have.
    return project;
}
