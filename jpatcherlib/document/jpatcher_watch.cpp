// Reloading when a file changes on disk. Every (folder, file) that patchers
// show has one manager holding the file watcher; each patcher holds a light
// client of it. A change tells every client's patcher, whose owner box then
// reloads the file; a patcher that saves the file tells the other clients
// itself and is skipped. Clients made while a manager notifies (a reload
// that loads the same file again) wait in its pending list, so the client
// list stays stable during the walk. Main thread only: the watcher's calls
// arrive through the low-priority queue.

#include "jpatcherlib/document/jpatcher_services.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_windows.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/filewatcher.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher_services.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <string>

namespace {

struct filewatchermanager {
    object ob;
    t_filewatcher *watcher;
    char started;
    t_linklist *clients;  // not owned
    t_linklist *pending;  // not owned; only while notifying
    symbol *key;
};

struct filewatcherclient {
    object ob;
    filewatchermanager *manager;
    object *owner;
    char suppress;
};

kivclass *g_manager_class = nullptr;
kivclass *g_client_class = nullptr;
t_hashtab *g_managers = nullptr;  // key -> manager; not owned

symbol *manager_key(short path, const char *name)
{
    return gensym((std::to_string((long)path) + "-" + (name ? name : "")).c_str());
}

t_linklist *reference_list()
{
    t_linklist *list = linklist_new();
    if (list)
        linklist_flags(list, CONTAINER_FLAG_REFERENCE);
    return list;
}

void manager_free(filewatchermanager *x)
{
    if (x->clients)
        object_free(x->clients);
    if (x->pending)
        object_free(x->pending);
    if (x->watcher) {
        if (x->started)
            filewatcher_stop(x->watcher);
        object_free(x->watcher);
    }
    if (g_managers && x->key)
        hashtab_chuckkey(g_managers, x->key);
}

void manager_notify(filewatchermanager *x)
{
    x->pending = reference_list();
    for (object *client : jpatcher_items(x->clients))
        object_method(client, gensym("filechanged"));
    for (object *client : jpatcher_items(x->pending))
        linklist_append(x->clients, client);
    object_free(x->pending);
    x->pending = nullptr;
    if (linklist_getsize(x->clients) == 0)
        object_free(x);
}

void manager_filechanged(filewatchermanager *x, const char *, long) { manager_notify(x); }

filewatchermanager *manager_new(short path, const char *name)
{
    filewatchermanager *x = (filewatchermanager *)object_alloc(g_manager_class);
    if (!x)
        return nullptr;
    x->clients = reference_list();
    x->key = manager_key(path, name);
    x->watcher = filewatcher_new(&x->ob, path, name);
    hashtab_store(g_managers, x->key, &x->ob);
    return x;
}

void client_free(filewatcherclient *x)
{
    filewatchermanager *m = x->manager;
    if (!m)
        return;
    linklist_chuckobject(m->clients, x);
    if (m->pending)
        linklist_chuckobject(m->pending, x);
    else if (linklist_getsize(m->clients) == 0)
        object_free(m);
    x->manager = nullptr;
}

void client_filechanged(filewatcherclient *x)
{
    if (!x->suppress && x->owner)
        object_method(x->owner, gensym("filechanged"));
}

void patcher_filechanged_msg(object *patcher) { jpatcher_filechanged(patcher); }
void patcher_pupdate_msg(object *patcher, object *reloader) { jpatcher_pupdate(patcher, reloader); }

filewatcherclient *client_of(object *patcher)
{
    jpatcher_services *e = jpatcher_services_get(patcher, false);
    return e ? (filewatcherclient *)e->watchclient : nullptr;
}

}  // namespace

KIV_EXPORT void filewatchermanager_initclass(void)
{
    if (g_manager_class)
        return;
    g_manager_class = class_new("filewatchermanager", nullptr, as_method(manager_free),
                                sizeof(filewatchermanager), nullptr, 0);
    class_addmethod(g_manager_class, as_method(manager_filechanged), "filechanged", ATOM_CANT, 0);
    g_managers = hashtab_new(0);
    hashtab_flags(g_managers, CONTAINER_FLAG_REFERENCE);
}

KIV_EXPORT void filewatcherclient_initclass(void)
{
    if (g_client_class)
        return;
    g_client_class = class_new("filewatcherclient", nullptr, as_method(client_free),
                               sizeof(filewatcherclient), nullptr, 0);
    class_addmethod(g_client_class, as_method(client_filechanged), "filechanged", ATOM_CANT, 0);
}

KIV_EXPORT object *filewatcherclient_new(object *owner, short path, const char *name)
{
    filewatchermanager_initclass();
    filewatcherclient_initclass();
    object *found = nullptr;
    filewatchermanager *m = hashtab_lookup(g_managers, manager_key(path, name), &found) == 0
                                ? (filewatchermanager *)found
                                : manager_new(path, name);
    if (!m)
        return nullptr;
    filewatcherclient *x = (filewatcherclient *)object_alloc(g_client_class);
    if (!x) {
        if (linklist_getsize(m->clients) == 0 && !m->pending)
            object_free(m);
        return nullptr;
    }
    x->manager = m;
    x->owner = owner;
    linklist_append(m->pending ? m->pending : m->clients, x);
    return &x->ob;
}

KIV_EXPORT void filewatcherclient_start(object *client)
{
    filewatchermanager *m = client ? ((filewatcherclient *)client)->manager : nullptr;
    if (m && !m->started && m->watcher) {
        filewatcher_start(m->watcher);
        m->started = m->watcher->started;
    }
}

KIV_EXPORT void filewatcherclient_stop(object *client)
{
    filewatchermanager *m = client ? ((filewatcherclient *)client)->manager : nullptr;
    if (m && m->started) {
        filewatcher_stop(m->watcher);
        m->started = 0;
    }
}

KIV_EXPORT void filewatcherclient_notifyotherclients(object *client)
{
    filewatcherclient *x = (filewatcherclient *)client;
    if (!x || !x->manager)
        return;
    x->suppress = 1;
    manager_notify(x->manager);
    // The notification may have freed the manager (no clients left); the
    // client itself is still alive, its manager field cleared by then.
    x->suppress = 0;
}

void jpatcher_watch_initclass(kivclass *c)
{
    filewatchermanager_initclass();
    filewatcherclient_initclass();
    class_addmethod(c, as_method(patcher_filechanged_msg), "filechanged", 0);
    class_addmethod(c, as_method(patcher_pupdate_msg), "pupdate", ATOM_CANT, 0);
}

// A watcher of another file goes; a file in a folder on disk (negative
// path) gets one; the one there is runs.
KIV_EXPORT void jpatcher_filewatch_update(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    symbol *file = p->filename && *p->filename->name ? p->filename : nullptr;
    if (!file)
        file = jpatcher_getloadfilename(patcher);
    jpatcher_services *e = jpatcher_services_get(patcher, file && p->path < 0);
    if (!e)
        return;
    filewatcherclient *old = (filewatcherclient *)e->watchclient;
    if (old && (!file || !old->manager || old->manager->key != manager_key(p->path, file->name))) {
        object_free(old);
        old = nullptr;
        e->watchclient = nullptr;
    }
    if (!old && file && p->path < 0)
        e->watchclient = filewatcherclient_new(patcher, p->path, file->name);
    if (e->watchclient)
        filewatcherclient_start(e->watchclient);
}

KIV_EXPORT void jpatcher_filewatch_savebegin(object *patcher)
{
    if (filewatcherclient *x = client_of(patcher))
        filewatcherclient_stop(&x->ob);
}

KIV_EXPORT void jpatcher_filewatch_saveend(object *patcher)
{
    filewatcherclient *x = client_of(patcher);
    if (!x)
        return;
    filewatcherclient_start(&x->ob);
    filewatcherclient_notifyotherclients(&x->ob);
}

KIV_EXPORT void jpatcher_filechanged(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    object *reloader = p->vnewobj ? p->vnewobj : p->assoc;
    // A device's own patcher is reloaded by the device, never from here.
    for (object *q = patcher; q; q = jpatcher_get_parentpatcher(q)) {
        jpatcher_record *r = jpatcher_cast(q);
        object *device = r ? r->assoc : nullptr;
        if (device && object_classname_compare(device, gensym("kivtilde_plugdevice")))
            return;
    }
    if (!reloader)
        return;
    // The reload may free the patcher (a box replaces the patcher it loaded
    // from the file), so its top is found first and told only if it lives on.
    object *top = jpatcher_get_toppatcher(patcher);
    jpatcher_pupdate(patcher, reloader);
    if (top && object_islive(top))
        object_notify(top, _sym_pupdate, nullptr);
}

KIV_EXPORT void jpatcher_pupdate(object *patcher, object *reloader)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !reloader)
        return;
    short saved = path_getdefault();
    path_setdefault(p->path, 0);
    object_method(reloader, _sym_pupdate, reloader, patcher);
    path_setdefault(saved, 0);
}
