// Locating files by name. The search runs in a fixed order: the name as a
// path, the open collectives (by name, then with each wanted extension), the
// default list, the fast cache of the search list and, only when the user
// asked for it, the whole search list; a name given with a path that does
// not exist is reduced to its last component and looked for only in the
// collectives. Inside one folder a name is matched
// exactly first and otherwise by the one case-insensitive match. Aliases are
// symbolic links. Main thread; the path table takes its own lock.

#include "core/files/path.h"

#include "core/files/filetypes.h"
#include "core/files/pathname.h"
#include "core/files/projects.h"
#include "kiv/attribute_access.h"
#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/eventcontext.h"
#include "kiv/fileops.h"
#include "kiv/locatefile.h"
#include "kiv/pathcache.h"
#include "kiv/pathname.h"
#include "kiv/searchpath.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool g_kiv_use_slow_but_complete_searching = false;
bool g_collective_exclusive = false;

constexpr long kMaxExtensionsPerType = 64;
const t_fourcc kFold = FOUR_CHAR_CODE('f', 'o', 'l', 'd');

struct Saved {
    char text[KIV_PATH_MAX];
    explicit Saved(const char *name) { strncpy_zero(text, name, KIV_PATH_MAX); }
    long restore(char *name) const
    {
        strncpy_zero(name, text, KIV_PATH_MAX);
        return 1;
    }
};

// The one case-insensitive match of a name in a folder, the first in name
// order when there are several; empty when none.
std::string case_insensitive_match(const std::string &folder, const char *name)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return std::string();
    std::vector<std::string> matches;
    while (struct dirent *d = readdir(dir))
        if (d->d_name[0] != '.' && strcasecmp(d->d_name, name) == 0)
            matches.emplace_back(d->d_name);
    closedir(dir);
    if (matches.empty())
        return std::string();
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

bool name_ends_with_wanted_extension(const char *name, const t_fourcc *types, long count)
{
    char ext[256];
    fileformat_typesuffix(name, ext, types, count);
    return *ext != 0;
}

// The extensions a typed search tries for one type: its registered ones in
// registry order, help formats left out, at most 64.
std::vector<std::string> searchable_extensions(t_fourcc type)
{
    std::vector<std::string> out;
    for (long i = 0, n = fileformat_getcount(); i < n && (long)out.size() < kMaxExtensionsPerType;
         i++) {
        t_fileformat_entry *e = fileformat_getentry(i);
        if (e->type == type && !(e->flags & FILEFORMAT_FLAG_HELP))
            out.push_back(e->extension->name);
    }
    return out;
}

// The names of one folder of a list, lower-cased, read once for a lookup that
// tries the name and then many candidate names; a folder that cannot be read
// is probed name by name instead.
struct FolderNames {
    bool read = false;
    bool readable = false;
    std::unordered_set<std::string> lowered;
};

std::string ascii_lowered(const char *text)
{
    std::string out(text);
    lower_string(out.data());
    return out;
}

bool folder_may_hold(FolderNames &names, short folder, const std::string &lowered)
{
    if (!names.read) {
        names.read = true;
        if (DIR *dir = opendir(path_native(folder).c_str())) {
            names.readable = true;
            while (struct dirent *d = readdir(dir))
                names.lowered.insert(ascii_lowered(d->d_name));
            closedir(dir);
        }
    }
    return !names.readable || names.lowered.count(lowered);
}

// The names read in the open batch, by folder (see locatefile_batchbegin).
int g_batch_depth = 0;
std::map<short, FolderNames> g_batch_names;

// The names of every folder of a list, each read at most once for one lookup
// (once for the whole batch while one is open).
struct ListedFolders {
    std::vector<FolderNames *> folders;
    std::deque<FolderNames> own;
    explicit ListedFolders(t_pathlink **list)
    {
        for (t_pathlink *p = list ? *list : nullptr; p; p = p->next)
            folders.push_back(g_batch_depth > 0 ? &g_batch_names[p->id] : &own.emplace_back());
    }
};

// The name as given in each folder of the list in order. A bare name is
// matched against the folder's names in memory first, so only folders that
// hold it (exactly or in another case) are asked on disk.
long search_list_listed(t_pathlink **list, char *name, short *path, t_fourcc *type,
                        const t_fourcc *types, long count, ListedFolders &listed)
{
    if (!name || !*name)
        return -1;
    bool bare = strchr(name, '/') == nullptr;
    std::string lowered = ascii_lowered(name);
    size_t k = 0;
    for (t_pathlink *p = list ? *list : nullptr; p; p = p->next, k++) {
        if (bare && k < listed.folders.size() &&
            !folder_may_hold(*listed.folders[k], p->id, lowered))
            continue;
        if (path_findfile(name, p->id, path, type, types, 0, count, 1) == 0)
            return 0;
    }
    return -1;
}

// For each wanted type in order and each of its extensions, the whole list in
// order; the first file found wins. A bare name is matched against each
// folder's names in memory first, so that only names that exist (exactly or
// in another case) reach the disk.
long search_list_typed(t_pathlink **list, char *name, short *path, t_fourcc *type,
                       const t_fourcc *types, long count, long resolve, ListedFolders &listed)
{
    if (!types || count < 1 || name_ends_with_wanted_extension(name, types, count))
        return -1;
    std::string base(name);
    bool bare = base.find('/') == std::string::npos;
    for (long i = 0; i < count; i++) {
        for (const std::string &ext : searchable_extensions(types[i])) {
            char candidate[KIV_PATH_MAX];
            if (base.size() + ext.size() >= KIV_PATH_MAX)
                continue;
            strncpy_zero(candidate, (base + ext).c_str(), KIV_PATH_MAX);
            std::string lowered = ascii_lowered(candidate);
            size_t k = 0;
            for (t_pathlink *p = list ? *list : nullptr; p; p = p->next, k++) {
                if (bare && k < listed.folders.size() &&
                    !folder_may_hold(*listed.folders[k], p->id, lowered))
                    continue;
                if (path_findfile(candidate, p->id, path, type, nullptr, 0, 0, resolve) == 0) {
                    strncpy_zero(name, candidate, KIV_PATH_MAX);
                    return 0;
                }
            }
        }
    }
    return -1;
}

// The name as given, then with each wanted type's extensions, through one
// list whose folders are read once for both.
long search_list(t_pathlink **list, char *name, short *path, t_fourcc *type, const t_fourcc *types,
                 long count)
{
    ListedFolders listed(list);
    if (search_list_listed(list, name, path, type, types, count, listed) == 0)
        return 0;
    return types && count > 0 ? search_list_typed(list, name, path, type, types, count, 1, listed)
                              : -1;
}

}  // namespace

void locatefile_batchbegin(void) { g_batch_depth++; }

void locatefile_batchend(void)
{
    if (g_batch_depth > 0 && --g_batch_depth == 0)
        g_batch_names.clear();
}

namespace {

bool is_exclusive(long flags) { return g_collective_exclusive || (flags & LOCATEFILE_EXCLUSIVE); }

// A hit in an open collective whose entry prefers the copy on disk: used
// only when no folder and no cached file answers.
struct CollectiveHit {
    bool found = false;
    short vol = 0;
    t_fourcc type = 0;
    char name[KIV_PATH_MAX] = {};
};

// One name in every open collective, or in the one volume `only` when it is
// positive. 0 on a hit to use now; a prefer-disk hit is remembered (the
// first one) and the search goes on.
long search_collectives_named(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                              long count, CollectiveHit &later, short only = 0)
{
    short vol = 0;
    t_fourcc found = 0;
    long low = 0;
    if (xpcoll_filesearch(name, only, &vol, &found, types, count, &low) != 0)
        return -1;
    if (low) {
        if (!later.found) {
            later = {true, vol, found, {}};
            strncpy_zero(later.name, name, KIV_PATH_MAX);
        }
        return -1;
    }
    // The entry's name as written replaces the one asked for (another case).
    if (t_xpcoll *x = xpcoll_fromvolid(vol))
        if (t_xpcentry *e = xpcoll_getnamedentry(x, name); e && e->name)
            strncpy_zero(name, e->name->name, KIV_PATH_MAX);
    if (path)
        *path = vol;
    if (type)
        *type = found;
    return 0;
}

// The typed search over the open collectives: the name plus each wanted
// type's extensions, type by type in list order; the name buffer receives
// the extended name of the hit.
long search_collectives_typed(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                              long count, CollectiveHit &later, short only = 0)
{
    if (!types || count < 1 || name_ends_with_wanted_extension(name, types, count))
        return -1;
    std::string base(name);
    for (long i = 0; i < count; i++)
        for (const std::string &ext : searchable_extensions(types[i])) {
            if (base.size() + ext.size() >= KIV_PATH_MAX)
                continue;
            char candidate[KIV_PATH_MAX];
            strncpy_zero(candidate, (base + ext).c_str(), KIV_PATH_MAX);
            if (search_collectives_named(candidate, path, type, types + i, 1, later, only) == 0) {
                strncpy_zero(name, candidate, KIV_PATH_MAX);
                return 0;
            }
        }
    return -1;
}

// The volume of the collective whose patcher is being loaded on this thread:
// the innermost collective-load context whose patcher has a volume; 0 when
// none. A context whose patcher has none is reported and passed over.
short loading_collective_volume()
{
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous) {
        if (c->kind != EVENTCONTEXT_CLASS_COLLECTIVELOAD || !c->object)
            continue;
        const long vol = object_attr_getlong(c->object, _sym_vol);
        if (vol > 0)
            return (short)vol;
        symbol *file = object_attr_getsym(c->object, _sym_filename);
        cpost("bad trigger of collective load for patcher %s\n", file ? file->name : "");
    }
    return 0;
}

// The collective being loaded answers first: its own entries, by name and
// then by typed name, so an abstraction it carries wins over a file of the
// same name anywhere else. Entries that prefer the disk do not answer here.
long search_loading_collective(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                               long count)
{
    const short vol = loading_collective_volume();
    if (vol <= 0)
        return -1;
    CollectiveHit ignored;
    if (search_collectives_named(name, path, type, types, count, ignored, vol) == 0)
        return 0;
    return search_collectives_typed(name, path, type, types, count, ignored, vol);
}

}  // namespace

// ---- file information --------------------------------------------------------

KIV_EXPORT long path_extendedfileinfo(const char *name, short path, t_path_fileinfo *info,
                                      const t_fourcc *types, long count, long)
{
    if (!name)
        return -1;
    if (path > 0) {
        // A collective volume: the entry's own type, whatever the list.
        t_fourcc type = 0;
        if (xpcoll_filesearch(name, path, nullptr, &type, nullptr, 0, nullptr) != 0)
            return -1;
        if (info)
            *info = {type, 0, 0, 0};
        return 0;
    }
    std::string folder = path_native(path);
    if (folder.empty())
        return -1;
    std::string file = *name ? (fs::path(folder) / name).string() : folder;
    struct stat st, target;
    if (lstat(file.c_str(), &st) != 0)
        return -1;
    bool alias = S_ISLNK(st.st_mode);
    bool resolved = !alias || stat(file.c_str(), &target) == 0;
    if (alias && resolved)
        st = target;
    bool isdir = resolved && S_ISDIR(st.st_mode);
    t_path_fileinfo out = {0, 0, 0, 0};
    std::string leaf = *name ? std::string(name) : fs::path(folder).filename().string();
    if (resolved)
        out.type = filetypes_typeof(fs::path(file).parent_path().string(), leaf, isdir, types,
                                    count, true);
    if (isdir)
        out.flags |= PATH_FILEINFO_FOLDER;
    if (alias)
        out.flags |= PATH_FILEINFO_ALIAS;
    if (isdir && path_ispackagename(leaf))
        out.flags = (out.flags & ~PATH_FILEINFO_FOLDER) | PATH_FILEINFO_PACKAGE;
    if (info)
        *info = out;
    return 0;
}

KIV_EXPORT long path_fileinfo(const char *name, short path, t_path_fileinfo *info)
{
    return path_extendedfileinfo(name, path, info, nullptr, 0, 0);
}

KIV_EXPORT long path_getkivfiletype(const char *name, short path, t_fourcc *type)
{
    static const t_fourcc kTypes[] = {FOUR_CHAR_CODE('k', 'i', 'v', 'b'),
                                      FOUR_CHAR_CODE('T', 'E', 'X', 'T'),
                                      FOUR_CHAR_CODE('M', 'r', 'l', 'X')};
    t_path_fileinfo info;
    if (path_extendedfileinfo(name, path, &info, kTypes, 3, 0) != 0)
        return -1;
    if (type)
        *type = info.type;
    return 0;
}

KIV_EXPORT long iskivfile(const char *name, short path, short *binary)
{
    t_fourcc type = 0;
    if (path_getkivfiletype(name, path, &type) != 0)
        return -1;
    if (type == FOUR_CHAR_CODE('T', 'E', 'X', 'T') || type == FOUR_CHAR_CODE('k', 'i', 'v', 'b')) {
        if (binary)
            *binary = type == FOUR_CHAR_CODE('k', 'i', 'v', 'b');
        return 0;
    }
    return -1;
}

KIV_EXPORT long getfiletype(const char *name, short path, t_fourcc *type)
{
    if (!type)
        return -1;
    if (path > 0)
        return xpcoll_filesearch(name, path, nullptr, type, nullptr, 0, nullptr) == 0 ? 0 : -1;
    return fileformat_filetype(name, path, type, nullptr, 0, 1) ? 0 : -1;
}

KIV_EXPORT long path_fileisresource(const char *, short) { return 0; }

KIV_EXPORT long path_collpathnamefrompath(short, short *, char *) { return -1; }

// ---- one folder, one list ------------------------------------------------------------

KIV_EXPORT long path_findfile(char *name, short folder, short *resolved, t_fourcc *type,
                              const t_fourcc *types, t_fourcc creator, long count, long resolve)
{
    if (!name || !*name)
        return -1;
    t_path_fileinfo info;
    char actual[KIV_PATH_MAX];
    strncpy_zero(actual, name, KIV_PATH_MAX);
    if (path_extendedfileinfo(actual, folder, &info, types, count, 0) != 0) {
        std::string other = case_insensitive_match(path_native(folder), name);
        if (other.empty())
            return -1;
        strncpy_zero(actual, other.c_str(), KIV_PATH_MAX);
        if (path_extendedfileinfo(actual, folder, &info, types, count, 0) != 0)
            return -1;
    }
    short where = folder;
    if (info.flags & PATH_FILEINFO_ALIAS) {
        if (!resolve || path_resolvefile(actual, folder, &where) != 0 ||
            path_extendedfileinfo(actual, where, &info, types, count, 0) != 0)
            return -1;
    }
    if (creator && info.creator != creator)
        return -1;
    if (!typelist_included(info.type, types, count))
        return -1;
    strncpy_zero(name, actual, KIV_PATH_MAX);
    if (resolved)
        *resolved = where;
    if (type)
        *type = info.type;
    return 0;
}

KIV_EXPORT long path_searchfilelist(t_pathlink **list, char *name, short *path, t_fourcc *type,
                                    const t_fourcc *types, t_fourcc creator, long count,
                                    long resolve)
{
    for (t_pathlink *p = list ? *list : nullptr; p; p = p->next)
        if (path_findfile(name, p->id, path, type, types, creator, count, resolve) == 0)
            return 0;
    return -1;
}

KIV_EXPORT long path_pathlistextendedsearch(t_pathlink **list, char *name, short *path,
                                            t_fourcc *type, const t_fourcc *types, long count)
{
    ListedFolders listed(list);
    return search_list_typed(list, name, path, type, types, count, 1, listed);
}

KIV_EXPORT long path_searchanyfile(t_pathlink **list, char *name, short *path)
{
    return path_searchfilelist(list, name, path, nullptr, nullptr, 0, 0, 1);
}

KIV_EXPORT long path_searchpathname(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                    long count)
{
    if (!name || !path_namehasseparators(name, nullptr))
        return -1;
    short folder;
    char file[KIV_PATH_MAX];
    if (path_frompotentialpathname(name, &folder, file) != 0)
        return -1;
    t_path_fileinfo info;
    if (!*file) {
        if (!typelist_included(kFold, types, count))
            return -1;
        *name = 0;
        if (path)
            *path = folder;
        if (type)
            *type = kFold;
        return 0;
    }
    if (path_extendedfileinfo(file, folder, &info, types, count, 0) != 0)
        return -1;
    if ((info.flags & PATH_FILEINFO_ALIAS) &&
        (path_resolvefile(file, folder, &folder) != 0 ||
         path_extendedfileinfo(file, folder, &info, types, count, 0) != 0))
        return -1;
    if (!typelist_included(info.type, types, count))
        return -1;
    strncpy_zero(name, file, KIV_PATH_MAX);
    if (path)
        *path = folder;
    if (type)
        *type = info.type;
    return 0;
}

// ---- the entry points -------------------------------------------------------------------

KIV_EXPORT long locatefile_extended_flags_internal(char *name, short *path, t_fourcc *type,
                                                   const t_fourcc *types, long count, long flags)
{
    if (!name)
        return 1;
    bool exclusive = is_exclusive(flags);
    Saved saved(name);
    if (path_searchpathname(name, path, type, types, count) == 0)
        return 0;
    long fullpath = 0;
    bool reduced = false;
    if (path_namehasseparators(name, &fullpath) && !path_nameisrelative(name, nullptr)) {
        char last[KIV_PATH_MAX];
        path_namefrompathname(name, last);
        strncpy_zero(name, last, KIV_PATH_MAX);
        reduced = true;
    }
    CollectiveHit later;
    const bool collectives = !(flags & LOCATEFILE_NOCOLLECTIVES);
    if (collectives && search_collectives_named(name, path, type, types, count, later) == 0)
        return 0;
    if (!reduced && collectives &&
        search_collectives_typed(name, path, type, types, count, later) == 0)
        return 0;
    if (!reduced) {
        if (!exclusive) {
            if (search_list(&g_path_pathlist_default, name, path, type, types, count) == 0)
                return 0;
            if (t_pathcache_fast *cache = path_getcache())
                if (pathcache_fast_locatefile_noentry(cache, name, path, type, types, count) == 0)
                    return 0;
            if (g_kiv_use_slow_but_complete_searching &&
                search_list(&g_path_pathlist_search, name, path, type, types, count) == 0)
                return 0;
        }
    }
    if (later.found) {
        strncpy_zero(name, later.name, KIV_PATH_MAX);
        if (path)
            *path = later.vol;
        if (type)
            *type = later.type;
        return 0;
    }
    if (!reduced && exclusive) {
        if (search_list(&g_path_pathlist_support, name, path, type, types, count) == 0)
            return 0;
        error("%s: no such file in collective", name);
    }
    return saved.restore(name);
}

KIV_EXPORT long locatefile_extended_flags(char *name, short *path, t_fourcc *type,
                                          const t_fourcc *types, long count, long flags)
{
    if (!name)
        return 1;
    locatefile_conformname(name);
    if (!is_exclusive(flags))
        if (object *project = event_getproject())
            return project_object_locatefile(project, name, path, type, types, count, 0) == 0 ? 0
                                                                                              : -1;
    return locatefile_extended_flags_internal(name, path, type, types, count, flags);
}

KIV_EXPORT long locatefile_extended(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                    long count)
{
    if (!name)
        return 1;
    locatefile_conformname(name);
    if (search_loading_collective(name, path, type, types, count) == 0)
        return 0;
    if (object *project = event_getproject())
        return project_object_locatefile(project, name, path, type, types, count, 0) == 0 ? 0 : -1;
    return locatefile_extended_flags_internal(name, path, type, types, count, 0);
}

KIV_EXPORT long locatefile(char *name, short *path, short *binary)
{
    static const t_fourcc kTypes[] = {FOUR_CHAR_CODE('k', 'i', 'v', 'b'),
                                      FOUR_CHAR_CODE('T', 'E', 'X', 'T')};
    if (!name)
        return 1;
    if (g_collective_exclusive) {
        error("%s: can't find in collective", name);
        return 1;
    }
    t_fourcc type = 0;
    if (path_searchfilelist(&g_path_pathlist_default, name, path, &type, kTypes, 0, 2, 0) != 0 &&
        path_searchfilelist(&g_path_pathlist_search, name, path, &type, kTypes, 0, 2, 0) != 0)
        return 1;
    if (binary)
        *binary = type == kTypes[0];
    return 0;
}

KIV_EXPORT long locatefilelist(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                               long count)
{
    if (!name)
        return 1;
    if (path_searchfilelist(&g_path_pathlist_default, name, path, type, types, 0, count, 0) == 0 ||
        path_searchfilelist(&g_path_pathlist_search, name, path, type, types, 0, count, 0) == 0)
        return 0;
    return 1;
}

KIV_EXPORT long locatefile_pathlist(t_pathlink **list, char *name, short *path, t_fourcc *type,
                                    const t_fourcc *types, long count)
{
    if (!name)
        return 1;
    if (path_searchpathname(name, path, type, types, count) == 0)
        return 0;
    if (g_collective_exclusive) {
        error("%s: no such file in collective", name);
        return 1;
    }
    return path_searchfilelist(list, name, path, type, types, 0, count, 1) == 0 ? 0 : 1;
}

KIV_EXPORT long locatefiletype(char *name, short *path, t_fourcc type, t_fourcc creator)
{
    if (!name || g_collective_exclusive)
        return 1;
    long count = type ? 1 : 0;
    if (path_searchfilelist(&g_path_pathlist_default, name, path, nullptr, &type, creator, count,
                            0) == 0 ||
        path_searchfilelist(&g_path_pathlist_search, name, path, nullptr, &type, creator, count,
                            0) == 0)
        return 0;
    return 1;
}

KIV_EXPORT long locateanyfile(const char *name, char *found, short *path)
{
    if (!name || !found)
        return 1;
    strncpy_zero(found, name, KIV_PATH_MAX);
    if (path_searchpathname(found, path, nullptr, nullptr, 0) == 0)
        return 0;
    strncpy_zero(found, name, KIV_PATH_MAX);
    if (path_namehasseparators(found, nullptr)) {
        char last[KIV_PATH_MAX];
        path_namefrompathname(found, last);
        strncpy_zero(found, last, KIV_PATH_MAX);
    }
    if (path_searchanyfile(&g_path_pathlist_default, found, path) == 0 ||
        path_searchanyfile(&g_path_pathlist_search, found, path) == 0)
        return 0;
    strncpy_zero(found, name, KIV_PATH_MAX);
    return 1;
}

KIV_EXPORT long path_absolutepath(symbol **out, symbol *name, const t_fourcc *types, long count)
{
    if (!out || !name)
        return -1;
    char file[KIV_PATH_MAX], full[KIV_PATH_MAX];
    short path;
    t_fourcc type;
    strncpy_zero(file, name->name, KIV_PATH_MAX);
    if (locatefile_extended(file, &path, &type, types, count) == 0) {
        if (path_fullnameof(path, file, full) != 0)
            return -1;
        *out = gensym(full);
        return 0;
    }
    if (nameinpath(name->name, &path) == 0) {
        if (path_fullnameof(path, nullptr, full) != 0)
            return -1;
        *out = gensym(full);
        return 0;
    }
    if (path_frompotentialpathname(name->name, &path, file) != 0)
        return 1;
    if (path_fullnameof(path, file, full) != 0)
        return -1;
    *out = gensym(full);
    return 0;
}

KIV_EXPORT void locatefile_setslowsearching(long on)
{
    g_kiv_use_slow_but_complete_searching = on != 0;
}

KIV_EXPORT long locatefile_getslowsearching(void) { return g_kiv_use_slow_but_complete_searching; }

KIV_EXPORT void locatefile_setexclusive(long on) { g_collective_exclusive = on != 0; }
