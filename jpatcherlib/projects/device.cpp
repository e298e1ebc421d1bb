// Device projects: a device patcher (a patcher saved as a ".akvd" device
// for the plug-in edition) carries its project inside itself. The project
// has no folder of its own (PROJECT_EMBEDDED_FOLDER), does not open its
// top-level patchers on load, and lists the device patcher itself as its
// embedded top-level item; it lives as long as the patcher, which owns it
// once "embedproject" has handed it over; a device opened from its file gets
// its project back from the document it stored. A frozen device (one loaded from a
// collective) finds files in its collective first, and any device beside its
// device file last. A folder project with one top-level patcher exports it
// as a device. Main thread only.

#include "jpatcherlib/projects/project_record.h"
#include "jpatcherlib/document/jpatcher_hooks.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/eventcontext.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_save.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <cstring>
#include <string>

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
        dictionary_appendsym(named, _sym_name, p->name);
        project_deserialize(project, named);
        object_free(named);
    }
    request_refresh(p);
    project_embed_in_existing_patcher(project, patcher);
    // No open actions: they live in a project folder, which a device's
    // project does not have.
    return project;
}

namespace {

// The document model asks as a device's patcher loads: the project the
// device stored, or a new one named after the device.
void device_takeproject(object *patcher, t_dictionary *document)
{
    if (document) {
        project_newfrompatcherdictionary(patcher, document);
        return;
    }
    symbol *name = nullptr;
    object_obex_lookupsym(patcher, S("##devicename##"), &name);
    project_newfromdevicepatcher(name, patcher);
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.device_takeproject = device_takeproject;
    return true;
}();

}  // namespace

// ---- Where a device finds its files ----

KIV_EXPORT long project_is_frozendevice(object *project, t_xpcoll **collective)
{
    t_project *p = as_project(project);
    object *patcher = p ? p->state->devicepatcher : nullptr;
    auto *coll = patcher && project_is_device(project)
                     ? (t_xpcoll *)object_attr_getobj(patcher, _sym_collective)
                     : nullptr;
    if (collective)
        *collective = coll;
    return coll ? 1 : 0;
}

namespace kivproject {

long device_locate_frozen(t_project *p, const char *name, short *path, t_fourcc *type,
                          const t_fourcc *types, long count)
{
    t_xpcoll *coll = nullptr;
    if (!project_is_frozendevice(&p->ob, &coll))
        return -1;
    return xpcoll_filesearch(name, xpcoll_getvol(coll), path, type, types, count, nullptr);
}

long device_locate_beside(t_project *p, char *name, short *path)
{
    object *patcher = p->state->devicepatcher;
    short vol = patcher ? (short)object_attr_getlong(patcher, _sym_vol) : 0;
    if (!vol)
        return -1;
    short where = 0;
    if (path_resolvefile(name, vol, &where) != 0)
        return -1;
    *path = where;
    return 0;
}

}  // namespace kivproject

// ---- Device type and cover image ----

namespace {

// The "akvdtype" attribute's indices 1, 2 and 3 stand for these codes.
const t_fourcc kDeviceTypes[] = {FOUR_CHAR_CODE('a', 'a', 'a', 'a'),
                                 FOUR_CHAR_CODE('m', 'm', 'm', 'm'),
                                 FOUR_CHAR_CODE('i', 'i', 'i', 'i')};

}  // namespace

namespace kivproject {

t_fourcc devicetype_code(long index)
{
    return index >= 1 && index <= 3 ? kDeviceTypes[index - 1] : 0;
}

long devicetype_index(t_fourcc code)
{
    for (long i = 0; i < 3; i++)
        if (kDeviceTypes[i] == code)
            return i + 1;
    return 0;
}

void msg_setakvdtype(t_project *p, long code)
{
    p->state->akvdtype = devicetype_index((t_fourcc)code);
}

long msg_getakvdtype(t_project *p) { return (long)devicetype_code(p->state->akvdtype); }

t_jsurface *msg_getcoverimage(t_project *p) { return p->state->coverimage; }

long do_choosecoverimage(t_project *p, symbol *, long, atom *, atom *)
{
    t_fourcc types[TYPELIST_SIZE];
    long count = 0;
    {
        t_fourcc *list = nullptr;
        char allocated = 0;
        if (filekind_getfiletypes(_sym_imagefile, &count, &list, &allocated) == 0 && list)
            for (long i = 0; i < count && i < TYPELIST_SIZE; i++)
                types[i] = list[i];
        if (allocated && list)
            sysmem_freeptr(list);
        count = count < TYPELIST_SIZE ? count : TYPELIST_SIZE;
    }
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    t_fourcc type = 0;
    if (open_dialog(name, &folder, &type, count ? types : nullptr, count) != 0)
        return 0;
    t_jsurface *image = jgraphics_image_surface_create_from_file(name, folder);
    if (!image)
        return 0;
    if (p->state->coverimage)
        jgraphics_surface_destroy(p->state->coverimage);
    p->state->coverimage = image;
    request_refresh(p);
    return 0;
}

long coverimage_enabled(t_project *p, symbol *) { return p->folder ? 1 : 0; }

// ---- Export as a device ----

namespace {

Item *only_toplevel(t_project *p, long *count)
{
    Item *found = nullptr;
    *count = 0;
    for (auto &list : p->state->items)
        for (auto &it : list)
            if (it->toplevel) {
                found = it.get();
                ++*count;
            }
    return found;
}

}  // namespace

long do_exportakvd(t_project *p, symbol *, long, atom *, atom *rv)
{
    if (rv)
        atom_setlong(rv, 1);
    long count = 0;
    Item *top = only_toplevel(p, &count);
    if (count != 1) {
        error("Project needs to have exactly one top-level patcher.");
        return -1;
    }
    if (!devicetype_code(p->state->akvdtype)) {
        error("Please define a Kiv for Tarsk device type in the Project Inspector");
        return -1;
    }
    char name[KIV_PATH_MAX];
    short folder = 0;
    bool local = false;
    t_fourcc type = 0, patchertypes[TYPELIST_SIZE];
    short ntypes = 0;
    typelist_make(patchertypes, 1, &ntypes);
    if (top->embedded || locate_item(p, top, name, &folder, &local) != 0 ||
        path_getkivfiletype(name, folder, &type) != 0 ||
        !typelist_included(type, patchertypes, ntypes))
        return 0;
    // The patcher's boxes find their files through the project, as they do
    // when the project opens it.
    t_eventcontext *context = eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, 0, &p->ob);
    object *patcher = fileload_type(name, folder, type);
    if (context)
        eventcontext_end();
    if (!patcher)
        return 0;

    char chosen[KIV_PATH_MAX];
    snprintf(chosen, sizeof chosen, "%s.akvd", p->name->name);
    short where = p->folder;
    const t_fourcc akvd = FOUR_CHAR_CODE('a', 'k', 'v', 'd');
    t_fourcc chosentype = akvd;
    saveas_promptset("Export as Kiv for Tarsk Device...");
    saveas_autoextension(1);
    saveas_setselectedtype(akvd);
    dialog_setkey(akvd);
    if (saveasdialog_extended(chosen, &where, &chosentype, &akvd, 1) != 0) {
        object_free(patcher);
        return 0;
    }

    t_dictionary *contents = project_serialize_contents(&p->ob, 1);
    t_dictionary *searchpath = project_serialize_searchpath(&p->ob);
    object *device = project_newfromdevicepatcher(gensym(chosen), patcher);
    t_project *d = as_project(device);
    if (d) {
        d->folder = p->folder;
        d->state->akvdtype = p->state->akvdtype;
        d->state->browsertext = p->state->browsertext;
        d->state->readonly = p->state->readonly;
        object_obex_storelong(patcher, S("##akvd##"), 0);
        project_deserialize_searchpath(device, searchpath);
        project_searchpath_addself(device);
        rebuild_cache(d);
        project_deserialize_contents(device, contents);
    }
    object_free(contents);
    object_free(searchpath);
    if (!d) {
        object_free(patcher);
        return 0;
    }
    // The patcher, now a device carrying its project, writes the device file.
    if (jpatcher_saveto(patcher, nullptr, chosen, where, 0) != 0)
        error("could not write the device file %s", chosen);
    return 0;
}

long exportakvd_enabled(t_project *p, symbol *)
{
    long count = 0;
    Item *top = only_toplevel(p, &count);
    return count == 1 && !top->embedded && top->folder != PROJECT_EMBEDDED_FOLDER ? 1 : 0;
}

long msg_exportakvd_internal(t_project *p)
{
    atom rv;
    return do_exportakvd(p, nullptr, 0, nullptr, &rv);
}

long msg_exportakvdenable_internal(t_project *p) { return exportakvd_enabled(p, nullptr); }

}  // namespace kivproject
