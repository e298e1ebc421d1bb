// "remotekivpathsync": a peer connected through the remote-object layer and
// this process keep their search paths in step. The object reports every top
// folder that joins or leaves the local search list to the peer's object, and
// carries out the peer's reports on the local list. While it carries one out
// it is busy, so the change it makes is not echoed back.
//
// A peer's "addpath" puts a folder on the search path, from which code can
// load, so it is taken only while serving a request whose connection presented
// this process's token, and only for a folder that exists.

#include "kivremote/pathsync.h"

#include "kivremote/kivremote.h"

#include "core/internal/callcast.h"
#include "core/internal/files.h"
#include "core/internal/layerhooks.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/path.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct t_remotekivpathsync {
    object ob;
    symbol *localobjid;   // bound to this object, so the peer can name it
    symbol *remoteobjid;  // the peer's object
    void *remote;         // the peer's object as a remote proxy, made on first use
    long busy;
};

kivclass *g_class = nullptr;
t_remotekivpathsync *s_remotekivpathsync_instance = nullptr;

std::string folder_name(short pathid)
{
    std::string native = path_native(pathid);
    return native.empty() ? std::string() : pathname_fromnative(native, true);
}

void *pathsync_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_remotekivpathsync *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->localobjid = symbol_unique();
    x->localobjid->thing = (object *)x;
    x->remoteobjid = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    x->remote = nullptr;
    x->busy = 0;
    s_remotekivpathsync_instance = x;
    return x;
}

void pathsync_free(t_remotekivpathsync *x)
{
    if (x->localobjid && x->localobjid->thing == (object *)x)
        x->localobjid->thing = nullptr;
    if (x->remote)
        object_free(x->remote);
    if (s_remotekivpathsync_instance == x)
        s_remotekivpathsync_instance = nullptr;
}

void *pathsync_notifypathadded(t_remotekivpathsync *x, long pathid, long subfolders)
{
    remotekivpathsync_handlenotify((object *)x, (short)pathid, gensym("addpath"), subfolders);
    return nullptr;
}

void *pathsync_notifypathwillberemoved(t_remotekivpathsync *x, long pathid)
{
    remotekivpathsync_handlenotify((object *)x, (short)pathid, gensym("removepath"), 0);
    return nullptr;
}

long answer(atom *rv, long code)
{
    if (rv)
        atom_setlong(rv, code);
    return code;
}

// One folder from the peer: refused unless a token-holding peer asks and the
// folder exists.
long add_one(t_remotekivpathsync *x, symbol *name, long subfolders)
{
    if (!kivserver_servingpeer()) {
        error("remotekivpathsync: addpath refused: not asked by an authenticated peer");
        return -1;
    }
    std::string native;
    struct stat st;
    if (!name || !pathname_tonative(name->name, native) || stat(native.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        error("remotekivpathsync: addpath refused: %s is not an existing folder",
              name ? name->name : "");
        return -1;
    }
    x->busy = 1;
    path_addnamed(PATH_LIST_SEARCH, name->name, subfolders ? 1 : 0, 0);
    x->busy = 0;
    return 0;
}

long pathsync_addpath(t_remotekivpathsync *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return answer(rv, -1);
    long subfolders = argc > 1 ? (long)atom_getlong(argv + 1) : 0;
    return answer(rv, add_one(x, atom_getsym(argv), subfolders));
}

long pathsync_removepath(t_remotekivpathsync *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return answer(rv, -1);
    x->busy = 1;
    path_removenamed(0, atom_getsym(argv)->name);
    x->busy = 0;
    return answer(rv, 0);
}

long pathsync_getallpaths(t_remotekivpathsync *, symbol *, long, atom *, atom *rv)
{
    std::vector<atom> pairs;
    for (t_pathlink *p = g_path_pathlist_search; p; p = p->next) {
        if (p->id != p->root)
            continue;
        std::string name = folder_name(p->id);
        if (name.empty())
            continue;
        atom a[2];
        atom_setsym(a, gensym(name.c_str()));
        atom_setlong(a + 1, p->subfolders);
        pairs.push_back(a[0]);
        pairs.push_back(a[1]);
    }
    if (rv && !pairs.empty())
        atom_setobj(rv, atomarray_new((long)pairs.size(), pairs.data()));
    return 0;
}

long pathsync_addpaths(t_remotekivpathsync *x, symbol *, long argc, atom *argv, atom *rv)
{
    long err = 0;
    for (long i = 0; i + 1 < argc; i += 2) {
        if (atom_gettype(argv + i) != ATOM_SYM)
            continue;
        if (add_one(x, atom_getsym(argv + i), (long)atom_getlong(argv + i + 1)) != 0)
            err = -1;
    }
    return answer(rv, err);
}

}  // namespace

void remotekivpathsync_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("remotekivpathsync", as_method(pathsync_new), as_method(pathsync_free),
                            sizeof(t_remotekivpathsync), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(pathsync_notifypathadded), "notifypathadded", ATOM_LONG, ATOM_LONG,
                    0);
    class_addmethod(c, as_method(pathsync_notifypathwillberemoved), "notifypathwillberemoved",
                    ATOM_LONG, 0);
    class_addmethod(c, as_method(pathsync_addpath), "addpath", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(pathsync_removepath), "removepath", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(pathsync_getallpaths), "getallpaths", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(pathsync_addpaths), "addpaths", ATOM_GIMMEBACK, 0);
    class_addattr(c, (object *)attr_offset_new("localobjid", _sym_symbol, 0, nullptr, nullptr,
                                               offsetof(t_remotekivpathsync, localobjid)));
    class_addattr(c, (object *)attr_offset_new("remoteobjid", _sym_symbol, 0, nullptr, nullptr,
                                               offsetof(t_remotekivpathsync, remoteobjid)));
    class_register(_sym_nobox, c);
    g_class = c;
}

void remotekivpathsync_notify(short pathid, symbol *selector, long subfolders)
{
    if (s_remotekivpathsync_instance)
        remotekivpathsync_handlenotify((object *)s_remotekivpathsync_instance, pathid, selector,
                                       subfolders);
}

void remotekivpathsync_handlenotify(object *ob, short pathid, symbol *selector, long subfolders)
{
    auto *x = (t_remotekivpathsync *)ob;
    if (!x || x->busy)
        return;
    if (!x->remote && x->remoteobjid) {
        symbol *address = kivserver_getremoteurl();
        if (address)
            x->remote = remote_object_get(address->name, x->remoteobjid, 0, nullptr);
    }
    if (!x->remote)
        return;
    std::string name = folder_name(pathid);
    if (name.empty())
        return;
    atom a[2];
    atom_setsym(a, gensym(name.c_str()));
    atom_setlong(a + 1, selector == gensym("removepath") ? 0 : subfolders);
    remote_object_method_typed(x->remote, selector, 2, a, nullptr, 0, nullptr);
}

namespace {
// The path table makes the sync class and reports its changes through the
// kernel's hook table, filled when the library loads.
const bool s_hooks_registered = [] {
    g_layer_hooks.pathsync_initclass = remotekivpathsync_initclass;
    g_layer_hooks.pathsync_notify = remotekivpathsync_notify;
    return true;
}();
}  // namespace
