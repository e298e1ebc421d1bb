// The preferences file: reading it into the "kiv" receiver at start-up,
// saving it once per batch of changes (a watcher on the receiver queues the
// save), the dictionary file calls the other settings files share, and the
// clients told when the file was read or written. Main thread only.

#include "core/internal/callcast.h"
#include "core/prefs/preferences_parts.h"

#include "core/prefs/preferences_startup.h"
#include "core/files/prefsfile.h"
#include "kiv/attr.h"
#include "kiv/dictobjects.h"
#include "kiv/path.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/commonsyms.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace prefs_parts;

namespace {

std::vector<preferences_clientfn> g_clients;
t_dictionary *g_filedict = nullptr;   // as read at start-up, kept to shutdown
t_dictionary *g_prefsdict = nullptr;  // its "preferences" sub-dictionary
object *g_watcher = nullptr;
t_qelem *g_saveq = nullptr;
bool g_preloaded = false;  // the file was read, so writing it loses nothing

const char *const kPrefsFile = "kivpreferences.kivpref";
const char *const kObsolete[] = {"fallback_fontname", "objectpalette_bgcolor", "setmixerasyncmode",
                                 "politeautocompletion"};

// ---- the watchers ----

void prefs_qtask(void *) { preferences_savenow(); }

void *watcher_notify(object *, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender != prefs_kiv() || msg != _sym_attr_modified || !data || !g_saveq)
        return nullptr;
    t_attr *attr = (t_attr *)data;
    if (class_attr_attr_get(prefs_kivclass(), attr->name, _sym_save) &&
        preference_saved(prefs_kiv(), attr->name))
        qelem_set(g_saveq);
    return nullptr;
}

}  // namespace

namespace prefs_parts {

object *make_watcher(const char *classname, method notify)
{
    kivclass *c = class_getifloaded(_sym_nobox, S(classname));
    if (!c) {
        c = class_new(classname, nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(c, notify, "notify", ATOM_CANT, 0);
        class_register(_sym_nobox, c);
    }
    return object_alloc(c);
}

}  // namespace prefs_parts

namespace {

// Asked of every name the file holds: compared as text, so reading the file
// looks no name up for it.
bool is_obsolete(symbol *key)
{
    for (const char *o : kObsolete)
        if (!strcmp(key->name, o))
            return true;
    return false;
}

}  // namespace

KIV_EXPORT long preferences_getatomforkey(symbol *key, atom *out)
{
    if (!g_prefsdict || !key || !out)
        return KIV_ERR_GENERIC;
    return dictionary_getatom(g_prefsdict, key, out);
}

// ---- files ----

KIV_EXPORT long preferences_readdictionary(const char *filename, t_dictionary **d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    *d = nullptr;
    short path = 0;
    std::string folder;
    long err = prefs_folder(&folder, &path);
    if (err)
        return err;
    return prefsfile_readjson(folder + "/" + filename, d) == PrefsRead::ok ? 0 : KIV_ERR_GENERIC;
}

KIV_EXPORT long preferences_writedictionary(t_dictionary *d, const char *filename)
{
    short path = 0;
    std::string folder;
    long err = prefs_folder(&folder, &path);
    if (err)
        return err;
    std::string text;
    if (!d || !filename || !prefsfile_tojson(d, &text))
        return KIV_ERR_GENERIC;
    return prefsfile_writetext(folder + "/" + filename, text);
}

namespace {

bool equal_to_prototype(object *x, symbol *name, long n, atom *av)
{
    t_dictionary *proto = dictionary_prototypefromclass(object_class(x));
    if (!proto)
        return false;
    long pn = 0;
    atom *pav = nullptr;
    if (dictionary_getatoms(proto, name, &pn, &pav) != 0 || pn != n)
        return false;
    for (long i = 0; i < n; i++)
        if (!atom_equal(av + i, pav + i))
            return false;
    return true;
}

}  // namespace

void prefs_parts::savefile_in(object *x, symbol *key, const std::string &folder,
                              const char *filename, long flags)
{
    t_dictionary *outer = dictionary_new();
    t_dictionary *inner = dictionary_new();
    dictionary_appenddictionary(outer, key, (object *)inner);
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    // The attribute table keeps no order of its own; names in text order
    // make the file the same from one run to the next.
    if (names)
        std::sort(names, names + count,
                  [](symbol *a, symbol *b) { return strcmp(a->name, b->name) < 0; });
    for (long i = 0; i < count; i++) {
        symbol *name = names[i];
        if (!(flags & PREFERENCES_SAVE_ALL) && !preference_saved(x, name))
            continue;
        long n = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(x, name, &n, &av) != 0 || n <= 0) {
            if (av)
                sysmem_freeptr(av);
            continue;
        }
        bool skip = (flags & PREFERENCES_SAVE_CHANGEDONLY) && equal_to_prototype(x, name, n, av);
        if (!skip && n == 1)
            dictionary_appendatom(inner, name, av);
        else if (!skip)
            dictionary_appendatoms(inner, name, n, av);
        sysmem_freeptr(av);
    }
    if (names)
        sysmem_freeptr(names);
    std::string text;
    bool ok = prefsfile_tojson(outer, &text);
    object_free(outer);
    long err = (!ok || folder.empty()) ? (long)KIV_ERR_GENERIC
                                       : prefsfile_writetext(folder + "/" + filename, text);
    if (err)
        object_error(nullptr, "error %ld writing %s", err, filename);
}

KIV_EXPORT void preferences_savefile(object *x, symbol *key, const char *filename, short path,
                                     long flags)
{
    if (!x || !key || !filename)
        return;
    std::string folder;
    if (path) {
        char native[2048];
        if (path_tonativefolder(path, native, sizeof native) == 0)
            folder = native;
    } else {
        folder = prefsfile_folder(true);
    }
    savefile_in(x, key, folder, filename, flags);
}

KIV_EXPORT long preferences_restore(object *x, const char *filename, symbol *key, short path,
                                    t_dictionary **filedict, t_dictionary **subdict)
{
    if (filedict)
        *filedict = nullptr;
    if (subdict)
        *subdict = nullptr;
    if (!x || !filename || !key)
        return KIV_ERR_GENERIC;
    std::string folder = prefsfile_folder(true);
    if (path) {
        char native[2048];
        if (path_tonativefolder(path, native, sizeof native) != 0)
            return KIV_ERR_GENERIC;
        folder = native;
    }
    if (folder.empty())
        return KIV_ERR_GENERIC;
    return restore_in(x, folder, filename, key, filedict, subdict);
}

long prefs_parts::restore_in(object *x, const std::string &folder, const char *filename,
                             symbol *key, t_dictionary **filedict, t_dictionary **subdict)
{
    if (filedict)
        *filedict = nullptr;
    if (subdict)
        *subdict = nullptr;
    t_dictionary *file = nullptr;
    if (prefsfile_readjson(folder + "/" + filename, &file) != PrefsRead::ok || !file)
        return KIV_ERR_GENERIC;
    object *subobj = nullptr;
    std::string native = folder + "/" + filename;
    if (dictionary_getdictionary(file, key, &subobj) != 0 || !subobj) {
        error("%s: no \"%s\" entry, using the built-in settings (kept as %s.bad)", filename,
              key->name, filename);
        prefsfile_keepaside(native);
        object_free(file);
        return KIV_ERR_GENERIC;
    }
    t_dictionary *sub = (t_dictionary *)subobj;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(sub, &count, &keys);
    bool iskiv = x == prefs_kiv();
    bool refused = false;
    for (long i = 0; i < count; i++) {
        symbol *name = keys[i];
        if (is_obsolete(name))
            continue;
        long n = 0;
        atom *av = nullptr;
        if (dictionary_copyatoms(sub, name, &n, &av) != 0)
            continue;
        bool plain = n > 0;
        for (long k = 0; k < n; k++)
            if (av[k].type != ATOM_LONG && av[k].type != ATOM_FLOAT && av[k].type != ATOM_SYM)
                plain = false;
        if (!plain) {
            error("%s: ignoring \"%s\", whose value is not a list of numbers and words", filename,
                  name->name);
            refused = true;
            if (av)
                sysmem_freeptr(av);
            continue;
        }
        if (!object_attr_get(x, name)) {
            object *attr = (object *)attribute_new(name->name, _sym_atom, 0, nullptr, nullptr);
            if (iskiv) {
                class_addattr(object_class(x), attr);
                describe_made(object_class(x), attr, name, nullptr, nullptr, nullptr, nullptr,
                              nullptr, PREFERENCES_FLAG_INVISIBLE);
            } else {
                object_addattr(x, attr);
                describe(object_class(x), x, name, nullptr, nullptr, nullptr, nullptr, nullptr,
                         PREFERENCES_FLAG_INVISIBLE);
            }
        }
        object_attr_setvalueof(x, name, n, av);
        sysmem_freeptr(av);
    }
    if (keys)
        dictionary_freekeys(sub, count, keys);
    if (refused) {
        error("%s: kept as %s.bad", filename, filename);
        prefsfile_keepaside(native);
    }
    if (filedict)
        *filedict = file;
    else
        object_free(file);
    if (subdict)
        *subdict = sub;
    return 0;
}

KIV_EXPORT long preferences_savenow(void)
{
    short path = 0;
    std::string folder;
    long err = prefs_folder(&folder, &path);
    if (err)
        return err;
    savefile_in(prefs_kiv(), _sym_preferences, folder, kPrefsFile, 0);
    preferences_callclients(PREFERENCES_EVENT_WRITTEN, path);
    return 0;
}

// ---- clients ----

KIV_EXPORT void preferences_addclient(preferences_clientfn fn)
{
    if (fn)
        g_clients.push_back(fn);
}
KIV_EXPORT void preferences_removeclient(preferences_clientfn fn)
{
    auto it = std::find(g_clients.begin(), g_clients.end(), fn);
    if (it != g_clients.end())
        g_clients.erase(it);
}
KIV_EXPORT void preferences_callclients(long event, short pathid)
{
    std::vector<preferences_clientfn> copy = g_clients;
    for (auto fn : copy)
        fn(event, pathid);
}

// ---- start-up and shutdown ----

long preferences_preload(void)
{
    object *x = prefs_kiv();
    short path = 0;
    std::string folder;
    long err = prefs_folder(&folder, &path);
    if (err)
        return err;
    if (!x || restore_in(x, folder, kPrefsFile, _sym_preferences, &g_filedict, &g_prefsdict) != 0)
        preferences_defaults();
    g_preloaded = true;
    preferences_callclients(PREFERENCES_EVENT_READ, path);
    if (!g_watcher) {
        g_watcher = make_watcher("preferences_watcher", as_method(watcher_notify));
        g_saveq = qelem_new(g_watcher, as_method(prefs_qtask));
        object_attach_byptr_register(g_watcher, x, _sym_nobox);
    }
    return 0;
}

void preferences_shutdown(void)
{
    if (g_watcher) {
        object_detach_byptr(g_watcher, prefs_kiv());
        qelem_free(g_saveq);
        g_saveq = nullptr;
        object_free(g_watcher);
        g_watcher = nullptr;
    }
    if (g_preloaded)
        preferences_savenow();
    if (g_filedict)
        object_free(g_filedict);
    g_filedict = nullptr;
    g_prefsdict = nullptr;
    if (g_simple) {
        if (g_simpleq) {
            qelem_free(g_simpleq);
            g_simpleq = nullptr;
        }
        simpleprefs_write();
    }
}
