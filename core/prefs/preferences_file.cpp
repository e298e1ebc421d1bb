// The preferences file: reading it into the "kiv" receiver at start-up,
// saving it once per batch of changes (a watcher on the receiver queues the
// save) and at quit, where a file that still holds every saved value is left
// as it is, the dictionary file calls the other settings files share, and the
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
// The file g_filedict was read from, while nothing here has written it since:
// its native name (empty when none) and the stamp of the read.
std::string g_readfile;
prefsfile_stamp g_readstamp;
object *g_watcher = nullptr;
t_qelem *g_saveq = nullptr;
bool g_preloaded = false;  // the file was read, so writing it loses nothing

const char *const kPrefsFile = "kivpreferences.kivpref";
const char *const kObsolete[] = {"fallback_fontname", "objectpalette_bgcolor", "setmixerasyncmode",
                                 "politeautocompletion"};

// Called after each write here: once the file start-up read is written,
// g_filedict no longer tells what it holds, and the save at quit is a full one.
void wrote(const std::string &native)
{
    if (native == g_readfile)
        g_readfile.clear();
}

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
    err = prefsfile_writetext(folder + "/" + filename, text);
    wrote(folder + "/" + filename);
    return err;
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

// What savefile_in writes for the attribute `name` of x with these flags:
// true with its n atoms in *av (the caller frees them), false with nothing
// to free for an attribute it leaves out.
bool saved_value(object *x, symbol *name, long flags, long *n, atom **av)
{
    *n = 0;
    *av = nullptr;
    if (!(flags & PREFERENCES_SAVE_ALL) && !preference_saved(x, name))
        return false;
    if (object_attr_getvalueof(x, name, n, av) != 0 || *n <= 0 ||
        ((flags & PREFERENCES_SAVE_CHANGEDONLY) && equal_to_prototype(x, name, *n, *av))) {
        if (*av)
            sysmem_freeptr(*av);
        *av = nullptr;
        return false;
    }
    return true;
}

// Whether the entry `name` of d holds exactly these atoms, type for type
// (atom_equal finds 1 and 1.0 equal, which the file writes apart).
bool holds_atoms(t_dictionary *d, symbol *name, long n, const atom *av)
{
    long dn = 0;
    atom *dav = nullptr;
    if (dictionary_getatoms_ext(d, name, 0, &dn, &dav) != 0 || dn != n)
        return false;
    for (long i = 0; i < n; i++)
        if (dav[i].type != av[i].type || !atom_equal(dav + i, av + i))
            return false;
    return true;
}

// Whether saving the preferences would give the file at `native` back as it
// is (or in another layout of the same values): it is the file start-up read,
// unchanged since, and what savefile_in would write for x is exactly what the
// file holds, name for name, with no name besides (an obsolete or refused
// name still in the file is dropped only by the full save).
bool file_holds_saved(object *x, const std::string &native)
{
    if (!g_prefsdict || g_readfile.empty() || native != g_readfile ||
        dictionary_getentrycount(g_filedict) != 1 || !prefsfile_unchanged(native, g_readstamp))
        return false;
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    long saved = 0;
    bool same = true;
    for (long i = 0; i < count && same; i++) {
        long n = 0;
        atom *av = nullptr;
        if (!saved_value(x, names[i], 0, &n, &av))
            continue;
        saved++;
        same = holds_atoms(g_prefsdict, names[i], n, av);
        sysmem_freeptr(av);
    }
    if (names)
        sysmem_freeptr(names);
    return same && saved == dictionary_getentrycount(g_prefsdict);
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
        long n = 0;
        atom *av = nullptr;
        if (!saved_value(x, names[i], flags, &n, &av))
            continue;
        if (n == 1)
            dictionary_appendatom(inner, names[i], av);
        else
            dictionary_appendatoms(inner, names[i], n, av);
        sysmem_freeptr(av);
    }
    if (names)
        sysmem_freeptr(names);
    std::string text;
    bool ok = prefsfile_tojson(outer, &text);
    object_free(outer);
    long err = KIV_ERR_GENERIC;
    if (ok && !folder.empty()) {
        err = prefsfile_writetext(folder + "/" + filename, text);
        wrote(folder + "/" + filename);
    }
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
                             symbol *key, t_dictionary **filedict, t_dictionary **subdict,
                             prefsfile_stamp *stamp)
{
    if (filedict)
        *filedict = nullptr;
    if (subdict)
        *subdict = nullptr;
    t_dictionary *file = nullptr;
    if (prefsfile_readjson(folder + "/" + filename, &file, stamp) != PrefsRead::ok || !file)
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

namespace {

// preferences_savenow; at quit, a file that already holds what the save
// would write is not written again. The clients hear of the save either way.
long save_prefs(bool atquit)
{
    short path = 0;
    std::string folder;
    long err = prefs_folder(&folder, &path);
    if (err)
        return err;
    if (!atquit || !file_holds_saved(prefs_kiv(), folder + "/" + kPrefsFile))
        savefile_in(prefs_kiv(), _sym_preferences, folder, kPrefsFile, 0);
    preferences_callclients(PREFERENCES_EVENT_WRITTEN, path);
    return 0;
}

}  // namespace

KIV_EXPORT long preferences_savenow(void) { return save_prefs(false); }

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
    g_readfile.clear();
    if (x && restore_in(x, folder, kPrefsFile, _sym_preferences, &g_filedict, &g_prefsdict,
                        &g_readstamp) == 0)
        g_readfile = folder + "/" + kPrefsFile;
    else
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
        save_prefs(true);
    if (g_filedict)
        object_free(g_filedict);
    g_filedict = nullptr;
    g_prefsdict = nullptr;
    g_readfile.clear();
    if (g_simple) {
        if (g_simpleq) {
            qelem_free(g_simpleq);
            g_simpleq = nullptr;
        }
        simpleprefs_write();
    }
}
