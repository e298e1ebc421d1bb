// Workspace recovery. One recovery object per process holds a dictionary of
// per-patcher entries; each change is written to the process's recovery file
// in the preferences folder soon after (through a queue element), the quit
// sequence writes it once more with the quit mark, and a later start adopts
// the newest file a finished process left behind. The patcher lists are bookkeeping only: the
// object never owns a patcher. Main thread only.

#include "kiv/commonsyms.h"
#include "kiv/workspace.h"

#include "core/internal/callcast.h"

#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/fileops.h"
#include "kiv/linklist.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysprocess.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Keeps one dictionary per key in memory and mirrors the whole set to a text file named after the
// process id. Setting or removing an entry changes data and arms the queue element, whose
// save_task hands data to kivworkspace_write. Between kivworkspace_quitbegin and its commit or
// cancel that path is muted, and a snapshot stands in for data. kivworkspace_adopt works on files
// only: it uses kivworkspace_fileisstale to pick a leftover and renames it to this process's own
// file name.
struct _kivworkspace {
    object ob;
    t_dictionary *data;  // "kivworkspacedata-<key>" -> dictionary; owned
    t_linklist *tracked;
    t_linklist *others;
    t_qelem *save;  // writes the recovery file soon after a change
    // A nesting count, not a flag: kivworkspace_setrestoring adds or subtracts one, and above zero
    // means restoring.
    short restoring;
    char show;
    char quitting;
    t_dictionary *quitcopy;  // owned, or null
};

namespace {

constexpr const char *kPrefix = "kivworkspace";
// Must equal the length of kPrefix: the strncmp tests and the digit offset in name_pid rely on it.
constexpr size_t kPrefixLength = 12;
constexpr long kNameMax = 2048;

kivclass *g_class = nullptr;
t_kivworkspace *g_workspace = nullptr;

symbol *entry_key(symbol *key)
{
    // A null key gives the bare "kivworkspacedata-", so callers that pass null share one entry.
    return gensym((std::string("kivworkspacedata-") + (key ? key->name : "")).c_str());
}

// A change is written soon after, on the main thread: a crash then leaves
// the latest entries behind, without the quit mark.
void save_task(t_kivworkspace *x)
{
    if (x->data && !x->quitting)
        kivworkspace_write(x, x->data);
}

// Process 812 gets "kivworkspace-812.txt". The buffer must hold kNameMax characters, as that is
// the limit given to snprintf whatever the caller allocated.
void own_name(char *name)
{
    snprintf(name, kNameMax, "%s-%ld.%s", kPrefix, (long)sysprocess_getcurrentid(), "txt");
}

void workspace_free(t_kivworkspace *x)
{
    // With the preference off, nothing should be left for a later start to adopt, so this
    // process's own file goes too.
    if (!preferences_getchar("restorewindows")) {
        short path = 0;
        char name[kNameMax];
        kivworkspace_filename(x, &path, name);
        if (path)
            path_deletefile(name, path);
    }
    if (x->data)
        object_free(x->data);
    if (x->quitcopy)
        object_free(x->quitcopy);
    if (x->save)
        qelem_free(x->save);
    for (t_linklist *list : {x->tracked, x->others})
        if (list)
            object_free(list);
    if (g_workspace == x)
        g_workspace = nullptr;
}

void *workspace_new()
{
    t_kivworkspace *x = (t_kivworkspace *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->data = dictionary_new();
    x->tracked = linklist_new();
    x->others = linklist_new();
    for (t_linklist *list : {x->tracked, x->others})
        if (list)
            linklist_flags(list, CONTAINER_FLAG_REFERENCE);
    x->save = qelem_new(x, as_method(save_task));
    return x;
}

// The process id in a recovery file's name ("kivworkspace-<pid>.txt"), 0
// when there is none.
long name_pid(const char *name)
{
    if (strlen(name) <= kPrefixLength + 1)
        return 0;
    // Skips the prefix and one separator: in "kivworkspace-812.txt" the digits start at offset 13
    // and strtol stops at the dot, giving 812. With "kivworkspace-.txt" no digit is read, so the
    // result is 0.
    const char *digits = name + kPrefixLength + 1;
    char *end = nullptr;
    long pid = strtol(digits, &end, 10);
    return end != digits && pid > 0 ? pid : 0;
}

}  // namespace

KIV_EXPORT t_kivworkspace *kivworkspace_get(void)
{
    if (g_workspace)
        return g_workspace;
    // The class outlives kivworkspace_destroy, so a later call builds a new object from it without
    // registering again.
    if (!g_class) {
        g_class = class_new("kivworkspace", as_method(workspace_new), as_method(workspace_free),
                            sizeof(t_kivworkspace), nullptr, 0);
        if (!g_class)
            return nullptr;
        class_register(_sym_nobox, g_class);
    }
    g_workspace = (t_kivworkspace *)workspace_new();
    if (g_workspace)
        if (object *kiv = _sym_kiv->thing)
            object_obex_store(kiv, _sym_workspace, (object *)g_workspace);
    return g_workspace;
}

KIV_EXPORT void kivworkspace_destroy(void)
{
    t_kivworkspace *x = g_workspace;
    if (!x)
        return;
    object *kiv = _sym_kiv->thing;
    object *stored = nullptr;
    // The entry is removed only if it still refers to this object, and before the free, so that no
    // lookup can return a dead pointer. workspace_free then clears g_workspace.
    if (kiv && object_obex_lookup(kiv, _sym_workspace, &stored) == 0 && stored == (object *)x)
        object_obex_chuck(kiv, _sym_workspace);
    object_free(x);
}

KIV_EXPORT long kivworkspace_isrestoring(t_kivworkspace *x, char *show)
{
    if (!x)
        return 0;
    if (show)
        *show = x->show;
    return x->restoring > 0;
}

KIV_EXPORT void kivworkspace_setrestoring(t_kivworkspace *x, long on)
{
    // Calls must balance: on, on, off leaves the count at 1, which still reads as restoring.
    if (x)
        x->restoring += on ? 1 : -1;
}

KIV_EXPORT long kivworkspace_getdata(t_kivworkspace *x, symbol *key, t_dictionary **d)
{
    if (!d)
        return -1;
    *d = nullptr;
    if (!x || !x->data)
        return -1;
    object *value = nullptr;
    long err = dictionary_getdictionary(x->data, entry_key(key), &value);
    *d = (t_dictionary *)value;
    return err;
}

KIV_EXPORT void kivworkspace_setdata(t_kivworkspace *x, symbol *key, t_dictionary *d)
{
    if (!x || !x->data || !d)
        return;
    symbol *k = entry_key(key);
    object *old = nullptr;
    // When d is already stored under this key, the delete below would drop the very dictionary
    // being set. Nothing is changed or queued in that case.
    if (dictionary_getdictionary(x->data, k, &old) == 0 && old == (object *)d)
        return;
    dictionary_deleteentry(x->data, k);
    dictionary_appenddictionary(x->data, k, (object *)d);
    qelem_set(x->save);
}

KIV_EXPORT void kivworkspace_removedata(t_kivworkspace *x, symbol *key)
{
    if (!x || !x->data)
        return;
    dictionary_deleteentry(x->data, entry_key(key));
    qelem_set(x->save);
}

KIV_EXPORT long kivworkspace_istracked(t_kivworkspace *x, object *patcher)
{
    return x && x->tracked && linklist_objptr2index(x->tracked, patcher) >= 0;
}

KIV_EXPORT void kivworkspace_trackpatcher(t_kivworkspace *, object *) {}
KIV_EXPORT long kivworkspace_untrackpatcher(t_kivworkspace *, object *) { return 0; }
KIV_EXPORT void kivworkspace_patcherfreed(t_kivworkspace *, object *) {}
KIV_EXPORT void kivworkspace_notifychange(t_kivworkspace *, object *) {}

KIV_EXPORT void kivworkspace_quitbegin(t_kivworkspace *x)
{
    if (!x)
        return;
    x->quitting = 1;
    if (x->quitcopy)
        object_free(x->quitcopy);
    // Entries set or removed from here on stay out of what kivworkspace_quitcommit writes. A
    // repeated call replaces the earlier snapshot.
    x->quitcopy = x->data ? dictionary_clone(x->data) : nullptr;
}

KIV_EXPORT void kivworkspace_quitcommit(t_kivworkspace *x)
{
    if (!x)
        return;
    x->quitting = 0;
    if (!x->quitcopy)
        return;
    // The mark tells a later start that this process ended on purpose, so
    // its file may be taken over even if the id is reused by then.
    dictionary_deleteentry(x->quitcopy, gensym("workspace_did_quit"));
    // The mark goes into the snapshot only, after any mark copied along from data has been
    // deleted.
    dictionary_appendlong(x->quitcopy, gensym("workspace_did_quit"), 1);
    kivworkspace_write(x, x->quitcopy);
    object_free(x->quitcopy);
    x->quitcopy = nullptr;
}

// Drops the snapshot without writing it and lets save_task write again.
KIV_EXPORT void kivworkspace_quitcancel(t_kivworkspace *x)
{
    if (!x)
        return;
    x->quitting = 0;
    if (x->quitcopy)
        object_free(x->quitcopy);
    x->quitcopy = nullptr;
}

KIV_EXPORT void kivworkspace_filename(t_kivworkspace *, short *path, char *name)
{
    short folder = 0;
    // Folder 0 stands for "no preferences folder"; write, adopt and workspace_free test for it
    // before touching a file.
    if (preferences_path("", 1, &folder) != 0)
        folder = 0;
    if (path)
        *path = folder;
    if (name)
        own_name(name);
}

KIV_EXPORT long kivworkspace_write(t_kivworkspace *x, t_dictionary *d)
{
    short path = 0;
    char name[kNameMax];
    kivworkspace_filename(x, &path, name);
    // The folder serves only as a check here, since the write below takes the name alone.
    if (!path || !d)
        return -1;
    return preferences_writedictionary(d, name) == 0 ? 0 : -1;
}

KIV_EXPORT long kivworkspace_fileisstale(t_kivworkspace *, short path, const char *name)
{
    if (!name || strncmp(name, kPrefix, kPrefixLength) != 0)
        return 0;
    t_dictionary *d = nullptr;
    short prefs = 0;
    // The reader takes no folder, so the mark is looked up only when path is the preferences
    // folder itself. A file that can't be read falls through to the process test.
    if (preferences_path("", 0, &prefs) == 0 && prefs == path &&
        preferences_readdictionary(name, &d) == 0 && d) {
        int64_t quit = 0;
        bool did_quit =
            dictionary_getlong(d, gensym("workspace_did_quit"), &quit) == 0 && quit != 0;
        object_free(d);
        if (did_quit)
            return 1;
    }
    long pid = name_pid(name);
    // Without a mark, "kivworkspace-812.txt" is stale once process 812 has ended. A name with no
    // id is never stale on this ground.
    return pid != 0 && !sysprocess_isrunning(pid);
}

KIV_EXPORT long kivworkspace_adopt(t_kivworkspace *x)
{
    short path = 0;
    char own[kNameMax];
    kivworkspace_filename(x, &path, own);
    if (!path)
        return 0;
    t_folderstate *folder = path_openfolder(path);
    if (!folder)
        return 0;
    std::string best;
    uint64_t best_date = 0;
    char name[kNameMax];
    uint32_t type = 0;
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (strncmp(name, kPrefix, kPrefixLength) != 0 || strcmp(name, own) == 0 ||
            !kivworkspace_fileisstale(x, path, name))
            continue;
        uint64_t date = 0;
        path_getfilemoddate(name, path, &date);
        // The empty test lets the first candidate win even with date 0; after that only a strictly
        // later date does. With dates 10, 30, 20 the first is chosen, then deleted when 30
        // replaces it, and 20 is passed over.
        if (best.empty() || date > best_date) {
            if (!best.empty())
                path_deletefile(best.c_str(), path);
            best = name;
            best_date = date;
        }
    }
    path_closefolder(folder);
    if (best.empty())
        return 0;
    // An earlier process with the same id may have left a file under this name. The scan skipped
    // it, so it can't be the chosen one, and it is removed to clear the way for the move.
    path_deletefile(own, path);
    return path_movefile(best.c_str(), path, path, own) == 0 ? 1 : 0;
}
