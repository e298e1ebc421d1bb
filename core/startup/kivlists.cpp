// The "kiv" receiver's messages over lists and brackets the kernel keeps:
// the recent files and projects (read from the start-up file, answered to a
// named receiver), the loadbang hold of a script that builds patchers,
// device files opened by name, and the support folder shown in the file
// manager. Main thread.

#include "core/internal/kivobj.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/docloader.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/recent.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A start-up file's "recentfile" line: the type and the full path are read
// and resolved; this system remembers nothing from them.
void resolve_recent(symbol *type, symbol *fullpath)
{
    t_fourcc code = 0;
    if (type)
        fileformat_symtofiletype(type, &code);
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    if (fullpath && *fullpath->name)
        path_frompathname(fullpath->name, &path, name);
}

// Every entry's full path goes to the receiver as a message of its own.
void send_list(symbol *receiver, void (*getlist)(long *, atom **))
{
    long count = 0;
    atom *entries = nullptr;
    getlist(&count, &entries);
    for (long i = 0; i < count && receiver && receiver->thing; i++)
        if (atom_gettype(entries + i) == ATOM_SYM)
            object_method_typed(receiver->thing, atom_getsym(entries + i), 0, nullptr, nullptr);
    if (entries)
        sysmem_freeptr(entries);
}

}  // namespace

void *kiv_recentfile(t_kiv *, symbol *type, symbol *fullpath, int64_t)
{
    resolve_recent(type, fullpath);
    return nullptr;
}

void *kiv_sendrecentlist(t_kiv *, symbol *receiver)
{
    send_list(receiver, recent_getlist);
    return nullptr;
}

void *kiv_sendrecentprojectlist(t_kiv *, symbol *receiver)
{
    send_list(receiver, recent_project_getlist);
    return nullptr;
}

// The result atom, when the caller gave one, says the hold changed.
long kiv_loadbangsuspend(t_kiv *, symbol *, long, atom *, atom *result)
{
    if (result)
        atom_setlong(result, 0);
    loadbang_suspend();
    return 0;
}

long kiv_loadbangresume(t_kiv *, symbol *, long, atom *, atom *result)
{
    if (result)
        atom_setlong(result, 0);
    loadbang_resume();
    return 0;
}

// "openakvd": the patcher inside a device file, found by name or chosen in
// the open dialog, opens as "testdevice".
void *kiv_openakvd(t_kiv *, symbol *, long argc, atom *argv)
{
    static const t_fourcc kDevice[] = {FOUR_CHAR_CODE('a', 'k', 'v', 'd')};
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    t_fourcc type = 0;
    bool found = false;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && *atom_getsym(argv)->name) {
        snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
        found = locatefile_extended(name, &path, &type, kDevice, 1) == 0;
    }
    if (!found) {
        name[0] = 0;
        if (open_dialog(name, &path, &type, kDevice, 1) != 0)
            return nullptr;
    }
    t_handle data = nullptr;
    if (loader_loadakvd_tohandle(name, path, &data) != 0 || !data)
        return nullptr;
    long length = sysmem_handlesize(data);
    object *patcher = lowload_jpatcher_fromakvd_data(gensym("testdevice"), *data, length, nullptr);
    if (patcher)
        object_method(patcher, _sym_vis);
    sysmem_freehandle(data);
    return nullptr;
}

// "reveal_resources": the application-support folder shown in the file
// manager, through the "workspace" service when this build has one.
void *kiv_reveal_resources(t_kiv *, symbol *, long, atom *)
{
    short support = path_getsupportpath();
    char full[KIV_PATH_MAX] = "";
    if (support && path_topathname(support, "", full) == 0 && *full)
        kiv_revealfolder(full);
    return nullptr;
}

long kiv_revealfolder(const char *folder)
{
    char full[KIV_PATH_MAX] = "";
    snprintf(full, sizeof full, "%s", folder ? folder : "");
    size_t n = strlen(full);
    while (n > 1 && full[n - 1] == '/')
        full[--n] = 0;
    short parent = 0;
    char leaf[KIV_PATH_MAX] = "";
    if (path_frompathname(full, &parent, leaf) != 0 || !*leaf ||
        !class_findbyname(_sym_nobox, _sym_workspace))
        return -1;
    object *w = (object *)object_new(_sym_nobox, _sym_workspace);
    if (!w)
        return -1;
    object_method(w, _sym_revealinfinder, (void *)(intptr_t)parent, gensym(leaf));
    object_free(w);
    return 0;
}
