// The path table and the search lists. The table maps path ids to folder
// records: slot n holds id -n, is filled once and never emptied, so an id stays
// valid while the process runs. Lookup and registration run under one mutex
// (s_path_table_mutex), so two threads registering one folder get one id. The
// lists (search, startup, help, default, support) are singly linked, changed
// on the main thread only; appending to the search list also indexes the
// folder in the fast cache. Walks keep each folder's reading for the next
// asker (under s_listing_mutex; see "listings kept between walks").

#include "core/files/path.h"

#include "core/files/pathcache.h"
#include "core/files/pathname.h"
#include "core/files/projects.h"
#include "core/files/searchpath.h"
#include "core/internal/layerhooks.h"
#include "system/ownlibrary.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/legacy.h"
#include "kiv/locatefile.h"
#include "kiv/pathname.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

t_pathlink *g_path_pathlist_search = nullptr;
t_pathlink *g_path_pathlist_startup = nullptr;
t_pathlink *g_path_pathlist_action = nullptr;
t_pathlink *g_path_pathlist_help = nullptr;
t_pathlink *g_path_pathlist_default = nullptr;
t_pathlink *g_path_pathlist_support = nullptr;
short g_kiv_path = 0;

namespace {

constexpr long kInitialSlots = 1024;
constexpr long kGrowSlots = 512;

// Slot 0 is never used; every filled slot holds a record that is never freed.
// Held through never-destroyed containers: records live until the process ends.
std::vector<t_pathobject *> &s_path_table = *new std::vector<t_pathobject *>();
long s_path_maxindex = 0;
std::unordered_map<symbol *, short> &s_path_index =
    *new std::unordered_map<symbol *, short>();  // folder symbol -> id, for the lookup scan
t_systhread_mutex s_path_table_mutex = nullptr;

short s_path_oqzpath = 0;
short s_path_contents = 0;
std::string s_path_oqzname = "resources";
long s_path_builddepth = 0;

std::unordered_set<std::string> s_path_skiptab;
bool s_path_enableskiplist = false;

short g_pref_resnum = 0;

// The volume that holds "/". Linux has no volume names, so the root file
// system carries this fixed one in every canonical name.
const char *const s_boot_vol_string = "Root";

struct TableLock {
    TableLock() { systhread_mutex_newlock(&s_path_table_mutex, 0); }
    ~TableLock() { systhread_mutex_unlock(s_path_table_mutex); }
};

long allocate_locked(long count)
{
    if (count > PATH_TABLE_LIMIT + 1)
        count = PATH_TABLE_LIMIT + 1;
    if (count <= s_path_maxindex)
        return -1;
    s_path_table.resize((size_t)count, nullptr);
    return 0;
}

// Registers under the held mutex: the existing id of an equal folder, else the
// first empty slot, growing the table in steps of 512 up to the id limit.
short register_locked(t_pathobject *record)
{
    auto found = s_path_index.find(record->folder);
    if (found != s_path_index.end())
        return record->id = found->second;
    long slot =
        s_path_maxindex + 1;  // slots are never emptied: the first free one follows the highest
    if (slot >= (long)s_path_table.size()) {
        if ((long)s_path_table.size() > PATH_TABLE_LIMIT ||
            allocate_locked((long)s_path_table.size() + kGrowSlots) != 0 ||
            slot >= (long)s_path_table.size())
            return 0;
    }
    t_pathobject *copy = new t_pathobject{(short)-slot, record->folder};
    s_path_table[(size_t)slot] = copy;
    s_path_index.emplace(record->folder, copy->id);
    s_path_maxindex = slot;
    return record->id = copy->id;
}

}  // namespace

// The native name of `name` inside the folder `native`.
static std::string child_native(const std::string &native, const char *name)
{
    size_t length = strlen(name);
    std::string child;
    child.reserve(native.size() + 1 + length);
    child.append(native);
    if (native != "/")
        child.push_back('/');
    return child.append(name, length);
}

bool path_sameentry(const struct stat &a, const struct stat &b)
{
    auto same = [](const timespec &x, const timespec &y) {
        return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
    };
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode &&
           a.st_nlink == b.st_nlink && a.st_size == b.st_size && same(a.st_mtim, b.st_mtim) &&
           same(a.st_ctim, b.st_ctim);
}

bool path_settledentry(const struct stat &st)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    auto before = [&now](const timespec &t) {
        return t.tv_sec < now.tv_sec || (t.tv_sec == now.tv_sec && t.tv_nsec < now.tv_nsec);
    };
    return before(st.st_mtim) && before(st.st_ctim);
}

// ---- listings kept between walks -------------------------------------------

namespace {

// What one reading of a folder found: its plain subfolders (no links) in the
// order the file system gave them and the names of its links, beside the
// folder's own entry as it was read. Start-up walks the application folder's
// tree twice (its support folders, then the whole tree) and the packages'
// folders once more after that, and asks for many subfolders that are not
// there: each folder is read once and later askers take what was kept.
// Within one walk a listing stands as it was read. Outside it, or in a later
// walk, it stands while the folder's entry is as it was, which any addition,
// removal or rename in the folder changes; but only when the folder's times
// were behind the clock at the reading, since a change in the same tick could
// leave them as they were.
struct Listing {
    struct stat seen {
    };
    timespec read_at{};  // the clock just before the entry was taken
    bool settled = false;
    unsigned long walk = 0;  // the walk it was read in or last found standing in
    std::vector<std::string> folders;
    std::vector<std::string> links;
    bool links_known = true;  // false: a folder without subfolders left unread
};

std::mutex &s_listing_mutex = *new std::mutex();
std::unordered_map<std::string, Listing> &s_listings =
    *new std::unordered_map<std::string, Listing>();
long s_walk_depth = 0;
unsigned long s_walk = 0;  // the walk under way; 0 outside any
unsigned long s_walks = 0;

// Whether the file system holding the folder counts a folder's subfolders
// in its link count (two, "." and the parent's entry, plus one for each
// subfolder's ".."), as ext2 to ext4, XFS and tmpfs do. Others (btrfs,
// overlays, network and FUSE file systems) may not, and their folders are
// always read. Each device is asked once; under s_listing_mutex.
bool counts_subfolders(int fd, dev_t device)
{
    struct Known {
        dev_t device;
        bool counts;
    };
    static std::vector<Known> &known = *new std::vector<Known>();
    for (const Known &k : known)
        if (k.device == device)
            return k.counts;
    struct statfs fs {
    };
    if (fstatfs(fd, &fs) != 0)
        return false;
    const bool counts =
        fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == XFS_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC;
    known.push_back({device, counts});
    return counts;
}

// One reading of the folder; false when it cannot be opened. The entries are
// read straight from the descriptor whose entry is kept: a directory stream
// would look at the folder again for itself. An entry whose type the file
// system does not give is looked at once. Unless `whole`, a folder its link
// count shows to have no subfolders is not read (walks only look for
// subfolders, and start-up walks the application's whole tree, whose largest
// folders hold only files): its links stay unknown.
bool read_listing(const std::string &native, Listing &out, bool whole = false)
{
    int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    clock_gettime(CLOCK_REALTIME, &out.read_at);
    if (fstat(fd, &out.seen) != 0) {
        close(fd);
        return false;
    }
    if (!whole && out.seen.st_nlink == 2 && counts_subfolders(fd, out.seen.st_dev)) {
        close(fd);
        out.links_known = false;
        out.settled = path_settledentry(out.seen);
        return true;
    }
    constexpr size_t kBuffer = 32768;
    std::unique_ptr<char[]> buffer(new char[kBuffer]);
    ssize_t got;
    while ((got = getdents64(fd, buffer.get(), kBuffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const struct dirent64 *d = (const struct dirent64 *)(buffer.get() + at);
            at += d->d_reclen;
            const char *name = d->d_name;
            if (!strcmp(name, ".") || !strcmp(name, ".."))
                continue;
            unsigned char type = d->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (lstat(child_native(native, name).c_str(), &st) != 0)
                    continue;  // gone since it was listed
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type == DT_DIR)
                out.folders.emplace_back(name);
            else if (type == DT_LNK)
                out.links.emplace_back(name);
        }
    }
    close(fd);
    out.settled = path_settledentry(out.seen);
    return got == 0;
}

// The kept listing of the folder while it stands, else null (and it is
// dropped). Under s_listing_mutex.
Listing *standing_locked(const std::string &native)
{
    auto found = s_listings.find(native);
    if (found == s_listings.end())
        return nullptr;
    Listing &kept = found->second;
    if (s_walk && kept.walk == s_walk)
        return &kept;
    struct stat now;
    if (!kept.settled || stat(native.c_str(), &now) != 0 || !path_sameentry(kept.seen, now)) {
        s_listings.erase(found);
        return nullptr;
    }
    kept.walk = s_walk;
    return &kept;
}

// The folder's listing, kept or read now into `scratch`; null when it cannot
// be read. A reading is kept for later askers in this walk, and past it when
// settled. Under s_listing_mutex.
Listing *listing_locked(const std::string &native, Listing &scratch)
{
    if (Listing *kept = standing_locked(native))
        return kept;
    if (!read_listing(native, scratch))
        return nullptr;
    if (!s_walk && !scratch.settled)
        return &scratch;
    scratch.walk = s_walk;
    return &(s_listings[native] = std::move(scratch));
}

// The plain subfolders of a folder in the file system's order.
std::vector<std::string> listed_folders(const std::string &native)
{
    std::lock_guard<std::mutex> hold(s_listing_mutex);
    Listing scratch;
    Listing *listing = listing_locked(native, scratch);
    return listing ? listing->folders : std::vector<std::string>();
}

}  // namespace

bool path_listedentry(const std::string &native, struct stat *st, timespec *at)
{
    std::lock_guard<std::mutex> hold(s_listing_mutex);
    auto found = s_listings.find(native);
    if (found == s_listings.end())
        return false;
    *st = found->second.seen;
    *at = found->second.read_at;
    return true;
}

bool path_plainsubfolders(const std::string &native, std::vector<std::string> &names)
{
    std::lock_guard<std::mutex> hold(s_listing_mutex);
    Listing scratch;
    Listing *listing = listing_locked(native, scratch);
    // A folder left unread may still hold links: it is read now, once.
    if (listing && !listing->links_known) {
        Listing whole;
        if (!read_listing(native, whole, true))
            return false;
        whole.walk = listing->walk;
        *listing = std::move(whole);
    }
    if (!listing || !listing->links.empty())
        return false;
    names = listing->folders;
    return true;
}

namespace {

enum class Listed { Folder, Link, Other, Unknown };

// What a walk under way already knows of the name inside the folder, from a
// listing it kept: Other for anything neither a folder nor a link, present or
// not. Unknown outside a walk, where one look at the name costs no more than
// checking a listing.
Listed listed_entry(const std::string &native, const char *name)
{
    std::lock_guard<std::mutex> hold(s_listing_mutex);
    if (!s_walk)
        return Listed::Unknown;
    Listing *kept = standing_locked(native);
    if (!kept)
        return Listed::Unknown;
    auto holds = [name](const std::vector<std::string> &names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (holds(kept->folders))
        return Listed::Folder;
    if (!kept->links_known)
        return Listed::Unknown;
    return holds(kept->links) ? Listed::Link : Listed::Other;
}

// The folder's entry: within a walk, the one its kept listing was read with
// (looked at again when that listing is from an earlier walk, as any asker
// would), else a look at it now. A walk asks whether a folder is a root just
// before it reads the folder and after it read the parent.
bool folder_entry(const std::string &native, struct stat *st)
{
    {
        std::lock_guard<std::mutex> hold(s_listing_mutex);
        if (s_walk)
            if (Listing *kept = standing_locked(native)) {
                *st = kept->seen;
                return true;
            }
    }
    return stat(native.c_str(), st) == 0;
}

}  // namespace

KIV_EXPORT void path_walkbegin(void)
{
    std::lock_guard<std::mutex> hold(s_listing_mutex);
    if (s_walk_depth++ == 0)
        s_walk = ++s_walks;
}

KIV_EXPORT void path_walkend(void)
{
    std::lock_guard<std::mutex> hold(s_listing_mutex);
    if (s_walk_depth > 0 && --s_walk_depth == 0)
        s_walk = 0;
}

namespace {

bool is_directory(const std::string &native)
{
    struct stat st;
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

t_pathlink **find_link(t_pathlink **list, short id)
{
    for (t_pathlink **p = list; *p; p = &(*p)->next)
        if ((*p)->id == id)
            return p;
    return nullptr;
}

void dropped_from_search(t_pathlink **list, short id)
{
    if (list == &g_path_pathlist_search)
        pathcache_searchfolderremoved(id);
}

void unlink_at(t_pathlink **list, t_pathlink **at)
{
    t_pathlink *gone = *at;
    *at = gone->next;
    dropped_from_search(list, gone->id);
    pathlink_free(gone);
}

long walk_add(void *arg, t_pathobject *sub, short root, short parent)
{
    pathlink_add((t_pathlink **)arg, sub, root, parent);
    return 1;
}

std::string full_name(short id)
{
    std::string native = path_native(id);
    return native.empty() ? std::string() : pathname_fromnative(native, true);
}

}  // namespace

const std::string &path_ownlibrary(void)
{
    static const std::string lib = [] {
        const char *own = ownlibrary_path();
        return *own ? path_canonical(own) : std::string();
    }();
    return lib;
}

namespace {

// The installed tree: <root>/lib/libkiv.so, resources in <root>/share/kiv.
std::string install_root()
{
    if (const std::string &lib = path_ownlibrary(); !lib.empty()) {
        fs::path root = fs::path(lib).parent_path().parent_path();
        if (!root.empty())
            return root.string();
    }
    return path_canonical(fs::current_path().string());
}

short subfolder(short parent, const char *name)
{
    short out = 0;
    return path_getpath(parent, name, &out) == 0 ? out : 0;
}

// The support folder: the bundle chain from the application folder, else its
// "resources" subfolder, else the application folder itself.
void find_support_folder()
{
    short id = 0;
    short bundle = subfolder(g_kiv_path, "kiv");
    short contents = bundle ? subfolder(bundle, "Contents") : 0;
    short resources = contents ? subfolder(contents, "Resources") : 0;
    if (resources) {
        id = subfolder(resources, "OQZ");
        if (!id)
            id = subfolder(resources, "resources");
    }
    if (!id)
        id = subfolder(g_kiv_path, "resources");
    s_path_oqzpath = id ? id : g_kiv_path;
    char name[KIV_PATH_MAX];
    short parent;
    s_path_oqzname = path_getname(s_path_oqzpath, name, &parent) == 0 && *name ? name : "resources";
}

void support_subpaths()
{
    static const char *const kStandard[] = {
        "examples",   "extensions",   "externals",    "patchers",    "help",
        "interfaces", "java-classes", "jsextensions", "jsui",        "media",
        "misc",       "docs",         "lessons",      "clippings",   "javascript",
        "code",       "extras",       "tours",        "object-icons"};
    if (!s_path_oqzpath)
        return;
    t_pathlink *existing;
    t_pathlink *top = pathlink_new(s_path_oqzpath, s_path_oqzpath, 0, 1);
    if (!pathlink_append(&g_path_pathlist_search, top, &existing))
        pathlink_free(top);
    path_addtoskiplist("unibrowser");
    path_enableskiplist(1);  // path_init turns it off after its own walk
    // Most of the names are not there: one reading of the folder answers for
    // all of them, and the walk of the application folder takes it again.
    listed_folders(path_native(s_path_oqzpath));
    for (const char *name : kStandard) {
        short id = subfolder(s_path_oqzpath, name);
        if (!id)
            continue;
        t_pathobject record;
        pathobject_frompath(&record, id);
        pathlink_add(&g_path_pathlist_search, &record, s_path_oqzpath, s_path_oqzpath);
        path_eachdo(id, walk_add, &g_path_pathlist_search, s_path_oqzpath);
    }
}

}  // namespace

// ---- native folders ----------------------------------------------------

namespace {

// The kernel's own resolution of an existing file or folder: one open, one
// read of the descriptor's link and one close, where realpath() reads the
// link of every component in turn (start-up resolves a few dozen deep paths).
// False, leaving realpath() to answer, wherever the descriptor's name is not
// a plain absolute path.
bool resolve_by_descriptor(const char *native, char *resolved)
{
    int fd = open(native, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    char link[32];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, resolved, PATH_MAX - 1);
    close(fd);
    if (n <= 0 || n >= PATH_MAX - 1 || resolved[0] != '/')
        return false;
    resolved[n] = 0;
    // A file removed meanwhile is named with this mark.
    static constexpr char kGone[] = " (deleted)";
    return !(n >= (ssize_t)sizeof kGone - 1 &&
             memcmp(resolved + n - (sizeof kGone - 1), kGone, sizeof kGone - 1) == 0);
}

// An absolute name with no empty, "." or ".." component, but for one slash
// at its end: the form the kernel names a descriptor by, once that slash is
// taken off.
bool is_plain_absolute(const std::string &native)
{
    if (native.size() < 2 || native[0] != '/')
        return native == "/";
    size_t end_of_name = native.size() - (native.back() == '/' ? 1 : 0);
    for (size_t start = 1; start <= end_of_name;) {
        size_t end = native.find('/', start);
        if (end == std::string::npos || end > end_of_name)
            end = end_of_name;
        size_t len = end - start;
        if (len == 0 || (len == 1 && native[start] == '.') ||
            (len == 2 && native[start] == '.' && native[start + 1] == '.'))
            return false;
        start = end + 1;
    }
    return true;
}

// True when a plain absolute name reaches an existing file or folder through
// no link at all: the kernel would name it as it stands (a slash at its end
// asks for a folder, and goes), so reading the descriptor's link back is not
// needed. Any link on the way (or a kernel without the call) answers false
// and the name is resolved in full.
bool names_itself(const std::string &native, int flags = 0)
{
    if (!is_plain_absolute(native))
        return false;
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC | (unsigned)flags;
    how.resolve = RESOLVE_NO_SYMLINKS;
    int fd = (int)syscall(SYS_openat2, AT_FDCWD, native.c_str(), &how, sizeof how);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::string without_end_slash(const std::string &native)
{
    return native.size() > 1 && native.back() == '/' ? native.substr(0, native.size() - 1) : native;
}

enum class FolderName { Itself, None, Unsure };

// What one open of the name tells of the folder it names: Itself for an
// existing folder reached through no link, which is then its own canonical
// name and needs no look at its kind; None when nothing or no folder is
// there (a missing or plain-file component met before any link, which
// following links could not change); Unsure for a link on the way, a name
// not plain and absolute, or a kernel without the call, which the full
// resolution answers.
FolderName folder_name(const std::string &native)
{
    if (!is_plain_absolute(native))
        return FolderName::Unsure;
    if (names_itself(native, O_DIRECTORY))
        return FolderName::Itself;
    return errno == ENOENT || errno == ENOTDIR ? FolderName::None : FolderName::Unsure;
}

}  // namespace

std::string path_canonical(const std::string &native)
{
    if (native.empty())
        return std::string();
    if (names_itself(native))
        return without_end_slash(native);
    char resolved[PATH_MAX];
    if (resolve_by_descriptor(native.c_str(), resolved) || realpath(native.c_str(), resolved))
        return resolved;
    std::error_code ec;
    fs::path absolute = fs::absolute(native, ec);
    std::string out = (ec ? fs::path(native) : absolute).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool path_ispackagename(const std::string &name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    return ext == ".kvo" || ext == ".app";
}

std::string path_native(short pathid)
{
    t_pathobject *record = path_indexlookup(pathid);
    return record && record->folder ? std::string(record->folder->name) : std::string();
}

short path_register_native(const std::string &folder)
{
    t_pathobject record;
    if (pathobject_fromnative(&record, folder.c_str()) != 0)
        return 0;
    return pathobject_genpath(&record);
}

short path_register_canonical(const std::string &canonical)
{
    if (canonical.empty() || !is_directory(canonical))
        return 0;
    return path_register_knownfolder(canonical);
}

short path_register_knownfolder(const std::string &canonical)
{
    if (canonical.empty())
        return 0;
    t_pathobject record{0, gensym(canonical.c_str())};
    return pathobject_genpath(&record);
}

KIV_EXPORT long pathobject_fromnative(t_pathobject *out, const char *folder)
{
    if (!out || !folder || !*folder)
        return -1;
    switch (folder_name(folder)) {
    case FolderName::Itself:
        out->id = 0;
        out->folder = gensym(without_end_slash(folder).c_str());
        return 0;
    case FolderName::None:
        return -1;
    case FolderName::Unsure:
        break;
    }
    std::string canonical = path_canonical(folder);
    if (!is_directory(canonical))
        return -1;
    out->id = 0;
    out->folder = gensym(canonical.c_str());
    return 0;
}

KIV_EXPORT long path_fromnativefolder(const char *folder, short *pathid)
{
    short id = folder ? path_register_native(folder) : 0;
    if (pathid)
        *pathid = id;
    return id ? 0 : -1;
}

KIV_EXPORT long path_tonativefolder(short pathid, char *out, long size)
{
    if (!out || size <= 0)
        return -1;
    std::string native = path_native(pathid);
    if (native.empty() || (long)native.size() >= size) {
        *out = 0;
        return -1;
    }
    strncpy_zero(out, native.c_str(), size);
    return 0;
}

std::string path_preferences_native(bool create)
{
    const char *config = getenv("XDG_CONFIG_HOME");
    std::string base =
        config && *config ? config : std::string(getenv("HOME") ? getenv("HOME") : "") + "/.config";
    // Joined as a path's "/" joins them, without splitting it into parts.
    std::string folder = base;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += "Orvane/Kiv 7";
    if (create) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    return folder;
}

// ---- the table -----------------------------------------------------------

KIV_EXPORT t_pathobject *path_indexlookup(short pathid)
{
    if (pathid == 0) {
        pathid = path_getdefault();
        if (pathid == 0)
            return nullptr;
    }
    if (pathid > 0)
        return nullptr;
    long slot = -(long)pathid;
    TableLock lock;
    if (slot < 1 || slot >= (long)s_path_table.size())
        return nullptr;
    t_pathobject *record = s_path_table[(size_t)slot];
    if (!record)
        cpost("path_indexlookup: NULL pointer at %d\n", (int)slot);
    return record;
}

KIV_EXPORT long pathobject_frompath(t_pathobject *out, short pathid)
{
    t_pathobject *record = path_indexlookup(pathid);
    if (!record || !out)
        return -1;
    *out = *record;
    return 0;
}

KIV_EXPORT t_pathobject *pathobject_newfrompath(short pathid)
{
    t_pathobject *record = path_indexlookup(pathid);
    if (!record)
        return nullptr;
    t_pathobject *copy = (t_pathobject *)sysmem_newptr(sizeof(t_pathobject));
    if (copy)
        *copy = *record;
    return copy;
}

KIV_EXPORT short path_newfrompathobject(t_pathobject *record)
{
    if (!record || !record->folder)
        return 0;
    TableLock lock;
    return register_locked(record);
}

KIV_EXPORT short pathobject_lookup(t_pathobject *record)
{
    if (!record || !record->folder)
        return 0;
    TableLock lock;
    auto found = s_path_index.find(record->folder);
    if (found == s_path_index.end())
        return 0;
    return record->id = found->second;
}

KIV_EXPORT short pathobject_genpath(t_pathobject *record)
{
    if (!record || !record->folder)
        return 0;
    if (record->id)
        return record->id;
    TableLock lock;
    return register_locked(record);
}

KIV_EXPORT short pathobject_genpath_dir(t_pathobject *record) { return pathobject_genpath(record); }

KIV_EXPORT short pathobject_genpath_pack(t_pathobject *record, long)
{
    return pathobject_genpath(record);
}

KIV_EXPORT long path_allocate(long count) { return path_allocate_internal(count, 1); }

KIV_EXPORT long path_allocate_internal(long count, long lock)
{
    if (!lock)
        return allocate_locked(count);
    TableLock held;
    return allocate_locked(count);
}

KIV_EXPORT long path_tablesize(void)
{
    TableLock lock;
    return (long)s_path_table.size();
}

// ---- folders by relation -------------------------------------------------

KIV_EXPORT long path_isroot(short pathid)
{
    std::string native = path_native(pathid);
    struct stat self, up;
    if (native.empty() || !folder_entry(native, &self))
        return 1;
    if (native == "/")
        return 1;
    std::string parent = fs::path(native).parent_path().string();
    if (!folder_entry(parent, &up))
        return 1;
    return self.st_dev != up.st_dev || self.st_ino == up.st_ino;
}

// A name in the form the table registers folders under: absolute, no empty,
// "." or ".." component, no trailing slash. Checked on the characters, since
// building a filesystem path to normalise it costs more than the lstat it saves.
static bool is_canonical_form(const std::string &native)
{
    if (native.empty() || native[0] != '/')
        return false;
    if (native.size() == 1)
        return true;
    if (native.back() == '/')
        return false;
    for (size_t at = 0; at < native.size();) {
        size_t next = native.find('/', at + 1);
        size_t len = (next == std::string::npos ? native.size() : next) - at - 1;
        const char *part = native.c_str() + at + 1;
        if (len == 0 || (len == 1 && part[0] == '.') ||
            (len == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        at = next == std::string::npos ? native.size() : next;
    }
    return true;
}

enum class PlainSubfolder { Found, Missing, Unsure };

// A registered folder's name is its canonical form, so a subfolder reached by
// a plain name that is no link is its own: one lstat instead of resolving
// every component of the path again. A plain name that names nothing, or names
// something other than a folder or a link, can resolve to no folder either.
static PlainSubfolder plain_subfolder(const std::string &native, const char *name, short *id)
{
    if (!is_canonical_form(native) || strchr(name, '/') || !strcmp(name, ".") ||
        !strcmp(name, ".."))
        return PlainSubfolder::Unsure;
    Listed listed = listed_entry(native, name);
    if (listed == Listed::Other)
        return PlainSubfolder::Missing;  // most names asked for in a walk are not there
    if (listed == Listed::Link)
        return PlainSubfolder::Unsure;
    std::string child = child_native(native, name);
    if (listed == Listed::Unknown) {
        struct stat st;
        if (lstat(child.c_str(), &st) != 0)
            return errno == ENOENT ? PlainSubfolder::Missing : PlainSubfolder::Unsure;
        if (S_ISLNK(st.st_mode))
            return PlainSubfolder::Unsure;
        if (!S_ISDIR(st.st_mode))
            return PlainSubfolder::Missing;
    }
    t_pathobject record{0, gensym(child.c_str())};
    *id = pathobject_genpath(&record);
    return *id ? PlainSubfolder::Found : PlainSubfolder::Unsure;
}

KIV_EXPORT long path_getpath(short pathid, const char *name, short *out)
{
    std::string native = path_native(pathid);
    if (native.empty() || !name || !*name)
        return -1;
    short id = 0;
    if (plain_subfolder(native, name, &id) == PlainSubfolder::Unsure)
        id = path_register_native((fs::path(native) / name).string());
    if (out)
        *out = id;
    return id ? 0 : -1;
}

KIV_EXPORT long path_getpath_pack(short pathid, const char *name, short *out, long)
{
    return path_getpath(pathid, name, out);
}

// A folder's own name: the last part of its native name, or the boot
// volume's name for the root.
static std::string own_name(const std::string &native)
{
    if (native == "/")
        return s_boot_vol_string;
    // What the name's filename() is, without splitting it into parts: what
    // follows the last slash (nothing after a trailing one).
    const size_t slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

std::string path_foldername(short pathid)
{
    std::string native = path_native(pathid);
    return native.empty() ? std::string() : own_name(native);
}

KIV_EXPORT long path_getname(short pathid, char *name, short *parent)
{
    std::string native = path_native(pathid);
    if (native.empty())
        return -1;
    if (name)
        strncpy_zero(name, own_name(native).c_str(), KIV_PATH_MAX);
    if (native == "/") {
        if (parent)
            *parent = 0;
        return -1;
    }
    fs::path p(native);
    // The parent of a folder registered in canonical form is canonical too.
    std::string above = p.parent_path().string();
    short up =
        is_canonical_form(native) ? path_register_canonical(above) : path_register_native(above);
    if (parent)
        *parent = up;
    return up ? 0 : -1;
}

// ---- lists -----------------------------------------------------------------

KIV_EXPORT long path_getnext(t_pathlink **list, short *pathid)
{
    if (!list || !pathid)
        return -1;
    t_pathlink *link = *list;
    if (*pathid != 0) {
        t_pathlink **at = find_link(list, *pathid);
        link = at ? (*at)->next : nullptr;
    }
    if (!link)
        return -1;
    *pathid = link->id;
    return 0;
}

KIV_EXPORT long path_getnextlink(t_pathlink **list, t_pathlink **link)
{
    if (!list || !link)
        return -1;
    t_pathlink *next = *link ? (*link)->next : *list;
    if (!next)
        return -1;
    *link = next;
    return 0;
}

KIV_EXPORT long path_listcount(t_pathlink **list)
{
    long n = 0;
    for (t_pathlink *p = list ? *list : nullptr; p; p = p->next)
        n++;
    return n;
}

KIV_EXPORT t_pathlink *path_topathlink(short pathid)
{
    t_pathlink **at = find_link(&g_path_pathlist_search, pathid);
    return at ? *at : nullptr;
}

KIV_EXPORT short path_getdefault(void)
{
    return g_path_pathlist_default ? g_path_pathlist_default->id : 0;
}

KIV_EXPORT void path_setdefault(short pathid, long subfolders)
{
    if (pathid >= 0)
        return;
    path_freelist(&g_path_pathlist_default);
    path_build(&g_path_pathlist_default, pathid, subfolders);
}

KIV_EXPORT void path_restoredefault(short pathid) { path_setdefault(pathid, 0); }

KIV_EXPORT void path_setdefaultlist(t_pathlink **list)
{
    if (list == &g_path_pathlist_default)
        return;
    path_freelist(&g_path_pathlist_default);
    path_copylist(&g_path_pathlist_default, list);
}

KIV_EXPORT void path_copylist(t_pathlink **dest, t_pathlink **src)
{
    if (!dest || !src)
        return;
    t_pathlink **tail = dest;
    while (*tail)
        tail = &(*tail)->next;
    for (t_pathlink *p = *src; p; p = p->next) {
        if (find_link(dest, p->id))
            continue;
        *tail = pathlink_new(p->id, p->root, p->parent, p->subfolders);
        tail = &(*tail)->next;
    }
}

KIV_EXPORT void path_freelist(t_pathlink **list)
{
    if (!list)
        return;
    while (*list)
        unlink_at(list, list);
}

KIV_EXPORT t_pathlink *pathlink_new(short id, short root, short parent, short subfolders)
{
    t_pathlink *link = (t_pathlink *)sysmem_newptrclear(sizeof(t_pathlink));
    if (link) {
        link->id = id;
        link->root = root;
        link->parent = parent;
        link->subfolders = subfolders;
    }
    return link;
}

KIV_EXPORT void pathlink_free(t_pathlink *link) { sysmem_freeptr(link); }

// path_build once the folder is known to be no root.
static void build_below_root(t_pathlink **list, short pathid, long subfolders)
{
    t_pathlink *existing;
    t_pathlink *top = pathlink_new(pathid, pathid, 0, subfolders ? 1 : 0);
    if (!top)
        return;
    if (!pathlink_append(list, top, &existing))
        pathlink_free(top);
    if (subfolders) {
        s_path_builddepth++;
        path_eachdo(pathid, walk_add, list, pathid);
        s_path_builddepth--;
    }
}

KIV_EXPORT void path_build(t_pathlink **list, short pathid, long subfolders)
{
    if (!list || pathid == 0)
        return;
    if (subfolders && path_isroot(pathid)) {
        error("cannot build search path from root directory");
        return;
    }
    build_below_root(list, pathid, subfolders);
}

KIV_EXPORT long pathlink_append(t_pathlink **list, t_pathlink *link, t_pathlink **existing)
{
    if (!list || !link)
        return 0;
    t_pathlink **tail = list;
    for (; *tail; tail = &(*tail)->next) {
        if ((*tail)->id == link->id) {
            if (existing)
                *existing = *tail;
            return 0;
        }
    }
    if (list == &g_path_pathlist_search)
        pathcache_searchfolderadded(link->id);
    link->next = nullptr;
    *tail = link;
    if (existing)
        *existing = nullptr;
    // A peer keeping its search path in step hears of top folders only.
    if (list == &g_path_pathlist_search && link->id == link->root)
        if (g_layer_hooks.pathsync_notify)
            g_layer_hooks.pathsync_notify(link->id, gensym("addpath"), link->subfolders);
    return 1;
}

KIV_EXPORT long pathlink_add(t_pathlink **list, t_pathobject *record, short root, short parent)
{
    short id = pathobject_genpath(record);
    if (!id)
        return 0;
    t_pathlink *existing;
    t_pathlink *link = pathlink_new(id, root, parent, 1);
    if (!link)
        return 0;
    if (pathlink_append(list, link, &existing))
        return 1;
    pathlink_free(link);
    return 0;
}

KIV_EXPORT void path_addsearchpath(short pathid, short parent)
{
    short root = g_path_pathlist_search ? g_path_pathlist_search->id : 0;
    t_pathlink *existing;
    t_pathlink *link = pathlink_new(pathid, root, parent, 0);
    if (link && !pathlink_append(&g_path_pathlist_search, link, &existing))
        pathlink_free(link);
}

KIV_EXPORT void path_addpath(short pathid, long subfolders, long row)
{
    path_build(&g_path_pathlist_search, pathid, subfolders);
    if (row) {
        std::string name = full_name(pathid);
        if (!name.empty())
            path_setprefstring(PATH_LIST_SEARCH, row, gensym(name.c_str()), subfolders,
                               _sym_bracket_none, 0);
    }
}

KIV_EXPORT t_pathlink **path_namedlist(long kind)
{
    switch (kind) {
    case PATH_LIST_STARTUP:
    case PATH_LIST_ACTION:
        return &g_path_pathlist_startup;
    case PATH_LIST_SEARCH:
        return &g_path_pathlist_search;
    case PATH_LIST_HELP:
        return &g_path_pathlist_help;
    default:
        return nullptr;
    }
}

KIV_EXPORT void path_addnamed(long kind, const char *name, long subfolders, long)
{
    if (kind == PATH_LIST_ACTION)
        return;
    t_pathlink **list = path_namedlist(kind);
    std::string native;
    if (!list || !name || !pathname_tonative(name, native))
        return;
    short id = path_register_native(native);
    if (id)
        path_build(list, id, subfolders);
}

KIV_EXPORT void path_makefromsymbol(long kind, symbol *name, long subfolders)
{
    t_pathlink **list = path_namedlist(kind);
    std::string native;
    if (!list || !name || !pathname_tonative(name->name, native))
        return;
    short id = path_register_native(native);
    if (id)
        path_build(list, id, subfolders);
}

KIV_EXPORT void path_removefromlist(t_pathlink **list, short root)
{
    if (!list)
        return;
    // The peer hears first, before the walk below: its answer may take
    // requests on this thread that change the list.
    t_pathlink **top = list == &g_path_pathlist_search ? find_link(list, root) : nullptr;
    if (top && (*top)->root == root)
        if (g_layer_hooks.pathsync_notify)
            g_layer_hooks.pathsync_notify(root, gensym("removepath"), 0);
    for (t_pathlink **p = list; *p;) {
        if ((*p)->root == root)
            unlink_at(list, p);
        else
            p = &(*p)->next;
    }
}

KIV_EXPORT void path_removepath(short pathid)
{
    path_removefromlist(&g_path_pathlist_search, pathid);
}

KIV_EXPORT void path_removenamed(long, const char *name)
{
    std::string native;
    if (!name || !pathname_tonative(name, native))
        return;
    short id = path_register_native(native);
    if (id)
        path_removepath(id);
}

KIV_EXPORT void path_removechildren(t_pathlink **list, short pathid)
{
    if (!list)
        return;
    std::vector<short> children;
    for (t_pathlink *p = *list; p; p = p->next)
        if (p->parent == pathid && p->id != pathid)
            children.push_back(p->id);
    for (short child : children)
        path_remove(list, child, 1);
}

KIV_EXPORT void path_remove(t_pathlink **list, short pathid, long children)
{
    if (!list)
        return;
    if (children)
        path_removechildren(list, pathid);
    if (t_pathlink **at = find_link(list, pathid))
        unlink_at(list, at);
}

KIV_EXPORT void path_settemp(t_pathlink **list, short pathid, long children, short value)
{
    if (!list)
        return;
    if (t_pathlink **at = find_link(list, pathid))
        (*at)->mark = value;
    if (children)
        path_settemp_children(list, pathid, 1, value);
}

KIV_EXPORT void path_settemp_children(t_pathlink **list, short pathid, long recursive, short value)
{
    if (!list)
        return;
    for (t_pathlink *p = *list; p; p = p->next) {
        if (p->parent != pathid || p->id == pathid)
            continue;
        p->mark = value;
        if (recursive)
            path_settemp_children(list, p->id, 1, value);
    }
}

// ---- walks -----------------------------------------------------------------

KIV_EXPORT void path_getsubdirectories(t_pathobject *record, path_walkfn fn, void *arg, short root)
{
    if (!record || !fn)
        return;
    short folder = pathobject_genpath(record);
    if (!folder)
        return;
    // Names are gathered and sorted first: the walk is the same on every run,
    // and no folder stays open while the walk goes deeper. Symbolic links are
    // never entered (they are aliases, not folders), so no walk can loop.
    std::string base = record->folder->name;
    std::vector<std::string> names = listed_folders(base);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string &name) {
                                   return name[0] == '.' || path_ispackagename(name) ||
                                          path_checkskiplist(name.c_str());
                               }),
                names.end());
    std::sort(names.begin(), names.end());
    // A canonical folder's subfolder that is no link is canonical as it is.
    bool canonical = is_canonical_form(base);
    for (const std::string &name : names) {
        std::string child = child_native(base, name.c_str());
        t_pathobject sub;
        if (canonical)
            sub = {0, gensym(child.c_str())};
        else if (pathobject_fromnative(&sub, child.c_str()) != 0)
            continue;
        if (fn(arg, &sub, root, folder)) {
            s_path_builddepth++;
            path_getsubdirectories(&sub, fn, arg, root);
            s_path_builddepth--;
        }
    }
}

KIV_EXPORT void path_eachdo(short pathid, path_walkfn fn, void *arg, short root)
{
    t_pathobject record;
    if (pathobject_frompath(&record, pathid) == 0)
        path_getsubdirectories(&record, fn, arg, root);
}

KIV_EXPORT void path_addtoskiplist(const char *name)
{
    if (name)
        s_path_skiptab.insert(name);
}

KIV_EXPORT long path_checkskiplist(const char *name)
{
    return s_path_enableskiplist && name && s_path_skiptab.count(name) ? 1 : 0;
}

KIV_EXPORT void path_enableskiplist(long on)
{
    s_path_enableskiplist = on != 0;
    if (!on)
        s_path_skiptab.clear();
}

// ---- printing and context ------------------------------------------------------

KIV_EXPORT void path_printlist(t_pathlink **list)
{
    for (t_pathlink *p = list ? *list : nullptr; p; p = p->next)
        post(" %s", full_name(p->id).c_str());
}

KIV_EXPORT char **path_tobuffer(t_pathlink **list)
{
    std::string text;
    for (t_pathlink *p = list ? *list : nullptr; p; p = p->next)
        text += full_name(p->id) + "\n";
    t_handle handle = sysmem_newhandle((t_ptr_size)text.size() + 1);
    if (handle)
        sysmem_copyptr(text.c_str(), *handle, (t_ptr_int)text.size() + 1);
    return handle;
}

KIV_EXPORT long path_getsearchpath_forcontext(long *count, short **ids)
{
    if (count)
        *count = 0;
    if (ids)
        *ids = nullptr;
    // Without event contexts (and so without projects or collectives being
    // loaded) no context supplies a search path.
    return 0;
}

KIV_EXPORT void path_setpermanent(void) {}
KIV_EXPORT void path_saveprefpaths(void) {}
KIV_EXPORT long path_setactionpath(void) { return 0; }
KIV_EXPORT void path_buildpackages(void) { packages_path_build(); }

// ---- well-known folders --------------------------------------------------

KIV_EXPORT short path_getapppath(void) { return g_kiv_path; }
KIV_EXPORT short defvolume(void) { return path_getdefault(); }
KIV_EXPORT short path_getsupportpath(void) { return s_path_oqzpath; }
KIV_EXPORT short path_contentspath(void) { return s_path_contents; }
KIV_EXPORT const char *path_getsupportname(void) { return s_path_oqzname.c_str(); }
KIV_EXPORT const char *path_getbootvolume(void) { return s_boot_vol_string; }

KIV_EXPORT void path_init(void)
{
    if (g_layer_hooks.pathsync_initclass)
        g_layer_hooks.pathsync_initclass();
    gensym("addpath");
    gensym("removepath");
    gensym("<none>");
    gensym("##temppath##")->thing = (object *)(void *)path_tempfolder;
    s_path_oqzpath = 0;
    {
        TableLock lock;
        if (s_path_table.empty())
            allocate_locked(kInitialSlots);
    }
    path_walkbegin();
    // The application folder: <root>/share/kiv when the tree has one, else
    // the root of the tree; the contents folder is the root itself (the parent
    // of the program's "bin" folder).
    std::string root = install_root();
    std::string app = (fs::path(root) / "share" / "kiv").string();
    // Registering looks at the name as a folder already.
    g_kiv_path = path_register_native(app);
    if (!g_kiv_path)
        g_kiv_path = path_register_native(root);
    s_path_contents = path_register_native(root);
    path_setdefault(g_kiv_path, 0);
    find_support_folder();
    // The skip list stays on through the application folder's walk, which
    // reaches the support folder again when that lies inside it.
    support_subpaths();
    if (g_kiv_path && !path_isroot(g_kiv_path))
        build_below_root(&g_path_pathlist_search, g_kiv_path, 1);
    // The externals that ship with the program sit in <root>/lib/kiv: the
    // folder itself is searched, not the frameworks and drivers inside it.
    std::string shipped = (fs::path(root) / "lib" / "kiv").string();
    if (short id = path_register_native(shipped)) {
        t_pathobject record;
        pathobject_frompath(&record, id);
        pathlink_add(&g_path_pathlist_search, &record, id, id);
    }
    path_enableskiplist(0);
    path_walkend();
    gensym("__pathlist_search__")->thing = (object *)(void *)&g_path_pathlist_search;
    gensym("__pathlist_startup__")->thing = (object *)(void *)&g_path_pathlist_startup;
    gensym("__pathlist_help__")->thing = (object *)(void *)&g_path_pathlist_help;
    gensym("__pathlist_default__")->thing = (object *)(void *)&g_path_pathlist_default;
    gensym("__pref_resfile__")->thing = (object *)(void *)&g_pref_resnum;
    gensym("__locatefile_extended_flags__")->thing = (object *)(void *)&locatefile_extended_flags;
    gensym("__path_getsearchpath_forcontext__")->thing =
        (object *)(void *)&path_getsearchpath_forcontext;
}
