// Packages: folders inside the package roots, the factory "OQZ:/packages/",
// the program's "./packages/" and the user's own "Packages" folder. Each
// package has an information dictionary (its "package-info.json", else just
// its name) and subfolders of fixed kinds that join the search path. The
// roots are found once, at the first need outside safe mode; a watcher on
// each root rebuilds everything when a root changes, so a package added while
// the program runs is found. The watchers start at the first service of the
// main thread's queue after the roots are found, not during start-up: a run
// that ends in its start-up (a document that quits) then never makes the
// watchers' thread nor adds a watch, whose teardown its exit would wait for.
// A root that changed in between counts as changed when they start. Main
// thread only.

#include "core/internal/layerhooks.h"
#include "core/files/fileops.h"
#include "core/files/path.h"
#include "core/files/projects.h"
#include "core/objects/legacy.h"
#include "core/internal/files.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/linklist.h"
#include "kiv/class.h"
#include "kiv/filemenus.h"
#include "kiv/filewatcher.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/jsonfile.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/commonsyms.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The subfolder kinds that join the search path, in the order they are
// added; "snippets" is listed alongside but never joins it.
const char *const kSubfolderKinds[] = {"examples", "extensions", "externals",    "patchers",
                                       "help",     "interfaces", "java-classes", "jsextensions",
                                       "jsui",     "media",      "misc",         "docs",
                                       "lessons",  "clippings",  "javascript",   "code",
                                       "extras",   "tours",      "object-icons", nullptr};

// Packages the system always names, found on disk or not.
const char *const kBuiltinPackages[] = {"Kiv", "Velk", "Ravlen", "Kiv for Tarsk", "Morl"};

std::vector<short> g_roots;
bool g_roots_known = false;
bool g_user_root_added = false;  // the user's "Packages" folder is a root
t_dictionary *g_info = nullptr;

bool safe_mode() { return g_layer_hooks.safe_mode && g_layer_hooks.safe_mode(); }

short folder_of(const char *pathname)
{
    char name[KIV_PATH_MAX] = "";
    short id = 0;
    if (path_frompathname(pathname, &id, name) != 0)
        return 0;
    if (name[0]) {
        short sub = 0;
        if (path_getpath(id, name, &sub) != 0)
            return 0;
        id = sub;
    }
    return id;
}

// The "packagewatcher": one folder watcher per root, freed at quit.
struct t_packagewatcher {
    object ob;
    std::vector<t_filewatcher *> *watchers;
};
t_packagewatcher *g_watcher = nullptr;

void watcher_filechanged(t_packagewatcher *, const char *, long)
{
    packages_path_build();
    extras_update();
}

void watcher_free(t_packagewatcher *x)
{
    for (t_filewatcher *w : *x->watchers)
        object_free(w);
    delete x->watchers;
}

long packages_getsubpaths(object *, symbol *, long argc, atom *argv, atom *result);
void *packages_new(symbol *, long, atom *);

kivclass *packages_class()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("packages", as_method(packages_new), nullptr, (long)sizeof(object), nullptr,
                      ATOM_GIMME, 0);
        c->flags |= CLASS_FLAG_TESTER;
        class_addmethod(c, as_method(packages_getsubpaths), "getsubpaths", ATOM_GIMMEBACK, 0);
        class_register(_sym_nobox, c);
    }
    return c;
}

// The watchers' start from the queue: queued once, then queued again
// behind whatever start-up and the documents it opened queued meanwhile (a
// document's quit among them), so that a run that ends there never watches.
// A document that quits at once quits from the program's first service,
// which runs the first turn; the loop stops before the second.
t_qelem *g_watch_later = nullptr;
enum { kNotQueued, kQueued, kBehind } g_watch_turn = kNotQueued;
bool g_quit_installed = false;  // watcher_quit is due at this run's quit

// A quit before the watchers started has nothing to end but the start still
// queued; a new start of the kernel watches again.
void watcher_quit(void *)
{
    qelem_unset(g_watch_later);
    g_watch_turn = kNotQueued;
    if (g_watcher)
        object_free(g_watcher);
    g_watcher = nullptr;
    g_quit_installed = false;
}

kivclass *packagewatcher_class()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("packagewatcher", nullptr, as_method(watcher_free),
                      (long)sizeof(t_packagewatcher), nullptr, 0);
        class_addmethod(c, as_method(watcher_filechanged), "filechanged", ATOM_CANT, 0);
        class_register(_sym_nobox, c);
    }
    return c;
}

void watch_roots()
{
    if (g_watcher || g_roots.empty())
        return;
    g_watcher = (t_packagewatcher *)object_alloc(packagewatcher_class());
    if (!g_watcher)
        return;
    g_watcher->watchers = new std::vector<t_filewatcher *>;
    for (short root : g_roots)
        if (t_filewatcher *w = filewatcher_new(&g_watcher->ob, root, "")) {
            filewatcher_start(w);
            g_watcher->watchers->push_back(w);
        }
}

bool changed_since_build();

void watch_roots_now(void *)
{
    if (g_watch_turn == kQueued) {
        g_watch_turn = kBehind;
        qelem_set(g_watch_later);
        return;
    }
    g_watch_turn = kNotQueued;
    // A program that quits would end the watching at once. Should the quit
    // be called off, the next need for the packages queues the start again,
    // and the start catches up with what changed meanwhile.
    if (quittask_quitting())
        return;
    watch_roots();
    // Watching first, looking second: a change after the look is an event,
    // one before it shows in the look (one in between shows in both).
    if (g_watcher && changed_since_build())
        watcher_filechanged(g_watcher, "", 0);
}

void watch_roots_soon()
{
    if (g_watcher || g_watch_turn != kNotQueued || g_roots.empty())
        return;
    if (!g_watch_later) {
        g_watch_later = qelem_new(nullptr, as_method(watch_roots_now));
        // The classes are registered with the start-up that finds the roots,
        // as when the watchers started with it: a listing of the name space
        // or a later class's registration sees the same classes as then.
        packagewatcher_class();
        filewatcher_initclass();
    }
    if (!g_quit_installed)
        g_quit_installed = quittask_install(as_method(watcher_quit), nullptr) != nullptr;
    g_watch_turn = kQueued;
    qelem_set(g_watch_later);
}

// The user's own "Packages" folder of the product folder, where downloaded
// lessons are installed as packages; 0 while it does not exist. Both other
// roots lie in the program's own tree, so without this one a package the
// user added would never be found.
short user_root()
{
    // Most homes have no such folder. Once the product folder of this name
    // has a path, one look at the name answers for them, where naming the
    // product folder as a path again would first resolve it again. The
    // product folder is made at the first need of its name, not at each.
    static std::string named;
    std::string kiv = fileops_userkivfolder();
    if (kiv == named) {
        if (!fileops_statpath(kiv + "/Packages").folder)
            return 0;
    } else {
        kiv = fileops_makeuserkivfolder(kiv);
    }
    if (kiv.empty())
        return 0;
    short product = fileops_folderid(kiv), id = 0;
    if (product)
        named = kiv;
    if (!product || path_getpath(product, "Packages", &id) != 0 ||
        !path_namesfolder(product, "Packages", 0))
        return 0;
    return id;
}

// The user's folder is made after start-up when the first lesson is
// installed: until it is a root, every need looks for it again. True once
// it is one.
bool add_user_root()
{
    short id = user_root();
    if (!id)
        return false;
    if (std::find(g_roots.begin(), g_roots.end(), id) != g_roots.end())
        return true;
    g_roots.push_back(id);
    if (g_watcher)
        if (t_filewatcher *w = filewatcher_new(&g_watcher->ob, id, "")) {
            filewatcher_start(w);
            g_watcher->watchers->push_back(w);
        }
    return true;
}

// The "packages" object answers "getsubpaths" (kind [, extra folder]) with a
// new atom array of the full names of that kind's folders, in list order.
long packages_getsubpaths(object *, symbol *, long argc, atom *argv, atom *result)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return -1;
    short extra =
        argc > 1 && atom_gettype(argv + 1) == ATOM_LONG ? (short)atom_getlong(argv + 1) : 0;
    t_linklist *list = packages_createsubpathlist(atom_getsym(argv)->name, extra);
    std::vector<atom> names;
    for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n; i++) {
        char full[KIV_PATH_MAX] = "";
        if (path_topathname((short)(intptr_t)linklist_getindex(list, i), "", full) == 0) {
            atom a;
            atom_setsym(&a, gensym(full));
            names.push_back(a);
        }
    }
    if (list)
        object_free(list);
    if (!names.empty() && result)
        atom_setobj(result, (object *)atomarray_new((long)names.size(), names.data()));
    return 0;
}

void *packages_new(symbol *, long, atom *) { return object_alloc(packages_class()); }

}  // namespace

// Registers the "packages" class ("getsubpaths"); later calls do nothing.
void packages_initclass(void) { packages_class(); }

namespace {

void find_roots()
{
    if (g_roots_known) {
        if (!g_user_root_added)
            g_user_root_added = add_user_root();
        return;
    }
    for (const char *root : {"OQZ:/packages/", "./packages/"})
        if (short id = folder_of(root))
            if (std::find(g_roots.begin(), g_roots.end(), id) == g_roots.end())
                g_roots.push_back(id);
    g_user_root_added = add_user_root();
    g_roots_known = !g_roots.empty();
}

void init_roots()
{
    packages_class();
    if (safe_mode())
        return;
    find_roots();
    watch_roots_soon();
}

struct Package {
    short id;
    std::string name;
};

// A root's packages as last read, beside what the root's own entry said just
// before that read. While it still says the same, nothing was added to the
// root, taken from it or renamed in it, so a need takes this list instead of
// reading the root again (start-up has several). A root whose times are not
// yet behind the clock the file system stamps changes with is read every
// time: a change in the same tick could leave its times as they were. So is
// a root holding a link, since where a link leads can change while the root
// stays as it was.
struct RootListing {
    short root = 0;
    struct stat seen {
    };
    std::vector<Package> packages;
};
std::vector<RootListing> g_listings;

// A root's own entry as it was when its packages were read, for telling
// later whether anything came or went in it since. Not sure when its times
// were not yet behind the clock: a change in the same tick may not show.
struct RootEntry {
    short root = 0;
    bool known = false;  // the entry could be read
    bool sure = false;
    struct stat seen {
    };
};
// The roots as the search path's last build read them.
std::vector<RootEntry> g_built;

// The root's folder and its entry; false when either cannot be had.
bool read_entry(short root, char (&native)[KIV_PATH_MAX], struct stat &seen)
{
    return path_tonativefolder(root, native, sizeof native) == 0 && native[0] &&
           stat(native, &seen) == 0;
}

RootListing *listing_of(short root)
{
    for (RootListing &each : g_listings)
        if (each.root == root)
            return &each;
    return nullptr;
}

// The packages of one root, read from the folder unless the list kept for it
// still holds; the root's entry as it was before they were read.
RootEntry append_root_packages(short root, std::vector<Package> &found)
{
    char native[KIV_PATH_MAX] = "";
    struct stat seen {
    };
    bool known = read_entry(root, native, seen);
    RootListing *kept = known ? listing_of(root) : nullptr;
    if (kept && path_sameentry(kept->seen, seen)) {
        found.insert(found.end(), kept->packages.begin(), kept->packages.end());
        return {root, true, true, seen};  // kept only when it was sure
    }
    std::vector<Package> packages;
    bool keep = known && path_settledentry(seen);
    const RootEntry before{root, known, keep, seen};
    auto add = [&](const char *name) {
        short id = 0;
        if (name[0] != '.' && path_getpath(root, name, &id) == 0)
            packages.push_back({id, name});
    };
    // A root with no links is read as the search path's walk read it (the
    // factory root lies in the application folder it walked).
    std::vector<std::string> plain;
    if (known && path_plainsubfolders(native, plain)) {
        for (const std::string &name : plain)
            add(name.c_str());
    } else {
        t_folderstate *state = path_openfolder(root);
        if (!state)
            return before;
        char name[KIV_PATH_MAX];
        uint32_t type = 0;
        while (path_foldernextfile(state, &type, name, 1)) {
            if (keep) {
                struct stat entry {
                };
                std::string item = std::string(native) + "/" + name;
                keep = lstat(item.c_str(), &entry) == 0 && !S_ISLNK(entry.st_mode);
            }
            if (type == FOUR_CHAR_CODE('f', 'o', 'l', 'd'))
                add(name);
        }
        path_closefolder(state);
    }
    found.insert(found.end(), packages.begin(), packages.end());
    if (!keep) {
        if (kept)
            kept->seen = {};  // never matches a real folder: read again next time
        return before;
    }
    if (!kept) {
        g_listings.push_back({root, {}, {}});
        kept = &g_listings.back();
    }
    kept->seen = seen;
    kept->packages = std::move(packages);
    return before;
}

// Every package folder of every root, in root order and then in the order the
// folder iteration gives. A caller that wants several kinds of subfolder
// walks this list instead of asking for it again.
std::vector<Package> package_folders(std::vector<RootEntry> *entries = nullptr)
{
    std::vector<Package> found;
    for (short root : g_roots) {
        RootEntry entry = append_root_packages(root, found);
        if (entries)
            entries->push_back(entry);
    }
    return found;
}

// Whether a root gained, lost or renamed an entry since the search path's
// last build read it, or may have, or was not there for it.
bool changed_since_build()
{
    for (short root : g_roots) {
        auto built = std::find_if(g_built.begin(), g_built.end(),
                                  [root](const RootEntry &e) { return e.root == root; });
        char native[KIV_PATH_MAX] = "";
        struct stat now {
        };
        bool known = read_entry(root, native, now);
        if (built == g_built.end() || known != built->known ||
            (known && (!built->sure || !path_sameentry(built->seen, now))))
            return true;
    }
    return false;
}

void append_unique(t_linklist *list, short id)
{
    long n = linklist_getsize(list);
    for (long i = 0; i < n; i++)
        if ((short)(intptr_t)linklist_getindex(list, i) == id)
            return;
    linklist_append(list, (void *)(intptr_t)id);
}

}  // namespace

KIV_EXPORT const char **packages_getsubfoldernames(void) { return (const char **)kSubfolderKinds; }

namespace {

// The list packages_createsubpathlist returns, from packages already read.
t_linklist *subpathlist_of(const std::vector<Package> &packages, const char *name, short extra)
{
    t_linklist *list = linklist_new();
    if (!list)
        return nullptr;
    linklist_flags(list, 1);  // the items are ids, not objects
    if (extra < 0)
        append_unique(list, extra);
    else if (extra > 0 && name) {
        short id = 0;
        if (path_getpath(path_getapppath(), name, &id) == 0 && id)
            append_unique(list, id);
    }
    if (!name)
        return list;
    for (const Package &package : packages) {
        short sub = 0;
        if (strcmp(name, ".") == 0)
            append_unique(list, package.id);
        else if (path_getpath(package.id, name, &sub) == 0 && sub)  // a folder, or no answer
            append_unique(list, sub);
    }
    return list;
}

}  // namespace

KIV_EXPORT t_linklist *packages_createsubpathlist(const char *name, short extra)
{
    init_roots();
    return subpathlist_of(name ? package_folders() : std::vector<Package>(), name, extra);
}

KIV_EXPORT short packages_getpackagepath(const char *name)
{
    if (!name)
        return 0;
    t_linklist *list = packages_createsubpathlist(".", 0);
    short found = 0;
    for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n && !found; i++) {
        short id = (short)(intptr_t)linklist_getindex(list, i);
        char own[KIV_PATH_MAX] = "";
        short parent = 0;
        if (path_getname(id, own, &parent) == 0 && strcmp(own, name) == 0)
            found = id;
    }
    if (list)
        object_free(list);
    return found;
}

KIV_EXPORT long packages_getsubpathcontents(const char *name, const char *extension, short extra,
                                            t_linklist **paths, t_dictionary **contents)
{
    t_linklist *list = packages_createsubpathlist(name, extra);
    t_dictionary *found = contents ? dictionary_new() : nullptr;
    std::vector<std::pair<std::string, t_dictionary *>> records;
    size_t extlen = extension ? strlen(extension) : 0;
    for (long i = 0, n = list ? linklist_getsize(list) : 0; found && i < n; i++) {
        short id = (short)(intptr_t)linklist_getindex(list, i);
        t_folderstate *state = path_openfolder(id);
        if (!state)
            continue;
        char file[KIV_PATH_MAX];
        uint32_t type = 0;
        while (path_foldernextfile(state, &type, file, 0)) {
            const char *dot = strrchr(file, '.');
            if (!dot || !extension || strcmp(dot, extension) != 0 || strlen(dot) != extlen)
                continue;
            std::string base(file, (size_t)(dot - file));
            symbol *key = gensym(base.c_str());
            if (dictionary_hasentry(found, key)) {
                warn("multiple %s files named '%s', only the first one will be used", name,
                     base.c_str());
                continue;
            }
            t_dictionary *record = dictionary_new();
            dictionary_appendsym(record, _sym_filename, gensym(file));
            dictionary_appendsym(record, _sym_name, key);
            dictionary_appendlong(record, _sym_path, id);
            dictionary_appenddictionary(found, key, (object *)record);
        }
        path_closefolder(state);
    }
    if (contents)
        *contents = found;
    if (paths)
        *paths = list;
    else if (list)
        object_free(list);
    return 0;
}

KIV_EXPORT void packages_path_build(void)
{
    if (safe_mode())
        return;
    // Most package folders lie in the application folder's tree, which the
    // search path's own walk read just before.
    path_walkbegin();
    init_roots();
    t_dictionary *info = dictionary_new();
    if (!info) {
        path_walkend();
        return;
    }
    std::vector<RootEntry> entries;
    std::vector<Package> packages = package_folders(&entries);
    g_built = std::move(entries);
    for (const Package &each : packages) {
        short package = each.id;
        symbol *key = gensym(each.name.c_str());
        if (dictionary_hasentry(info, key))
            continue;  // the factory root's package of that name stands first
        t_dictionary *one = nullptr;
        if (dictionary_read("package-info.json", package, &one) != 0 || !one) {
            one = dictionary_new();
            dictionary_appendsym(one, _sym_name, key);
        }
        // The package was just found in its root's reading: its name needs no
        // look at whether it is there.
        char full[KIV_PATH_MAX] = "";
        path_topotentialname(package, "", full, 0);
        dictionary_appendsym(one, _sym_path, gensym(full));
        dictionary_appenddictionary(info, key, (object *)one);
    }
    for (const char *name : kBuiltinPackages)
        if (!dictionary_hasentry(info, gensym(name))) {
            t_dictionary *one = dictionary_new();
            dictionary_appendsym(one, _sym_name, gensym(name));
            dictionary_appenddictionary(info, gensym(name), (object *)one);
        }
    if (g_info)
        object_free(g_info);
    g_info = info;
    // "snippets" first, then the table; snippet folders are read by the file
    // browser, never searched.
    for (long k = -1; k < 0 || kSubfolderKinds[k]; k++) {
        const char *kind = k < 0 ? "snippets" : kSubfolderKinds[k];
        t_linklist *list = subpathlist_of(packages, kind, 0);
        for (long i = 0, n = list ? linklist_getsize(list) : 0; k >= 0 && i < n; i++)
            path_build(&g_path_pathlist_search, (short)(intptr_t)linklist_getindex(list, i), 1);
        if (list)
            object_free(list);
    }
    path_walkend();
}

KIV_EXPORT t_dictionary *packages_cloneinfo(void)
{
    if (!g_info)
        packages_path_build();
    return g_info ? dictionary_clone(g_info) : dictionary_new();
}
