// The fast path cache. Each folder of the search list has a folder entry that
// owns the file entries of its items; two indexes point into them: by
// lower-cased full name and by lower-cased base name, each keeping every entry
// of its key in the order added, so a later duplicate never hides the first
// file and freeing one entry leaves the others indexed. Names are compared
// exactly first; a case-insensitive match answers only when no exact one
// exists, and several of those count as duplicates. Lookups read only the
// candidate files on disk. Main thread, no lock.

#include "core/files/pathcache.h"
#include "core/internal/files.h"
#include "core/values/jsonstring.h"

#include "core/files/filetypes.h"
#include "core/files/path.h"
#include "core/files/pathname.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "core/files/fileops.h"
#include "kiv/fileops.h"
#include "kiv/jcrypto.h"
#include "kiv/filewatcher.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/pathname.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

struct _pathcache_file {
    t_fourcc type;
    std::string name;     // as stored on disk
    std::string fullkey;  // lower-cased name
    std::string basekey;  // lower-cased name without its registered extension
    short path;
    bool missing;
    long flags;  // PATHCACHE_...
    unsigned long moddate;
    unsigned long size;
    t_pathcache_folder *folder;  // null for single files
    t_pathcache_fast *cache;
};

// The object a folder's watcher reports to ("filechanged"); it lives as long
// as its folder entry.
struct t_folderwatch {
    object ob;
    short path;
    t_pathcache_fast *cache;
    t_filewatcher *watcher;
    fileops_stat scanned;  // the folder when its watch was put off
    timespec scanned_at;
};

struct _pathcache_folder {
    std::vector<t_pathcache_file *> files;  // owned, in scan order
    short path;
    unsigned long latest;
    t_pathcache_fast *cache;
    t_folderwatch *watch;
};

struct _pathcache_fast {
    std::unordered_map<short, t_pathcache_folder *> folders;  // owned
    std::unordered_map<std::string, std::vector<t_pathcache_file *>> basenames;
    std::unordered_map<std::string, std::vector<t_pathcache_file *>> names;
    std::vector<t_pathcache_file *> singles;  // owned single-file entries
    pathcache_folderchangedfn changed = nullptr;
    void *changed_arg = nullptr;
};

bool g_kiv_enablepathcache = true;

namespace {

t_pathcache_fast *s_pathcache_fast = nullptr;
kivclass *s_folderwatch_class = nullptr;

// Start-up leaves the search path's cache to its first use: a run that looks
// no file up never reads the search folders. The cache then built holds what
// one built at start-up would: the folders listed then, in their order, less
// those gone since; the remembered files; the folders that joined later.
// Each folder's state is kept from the moment it would have been scanned, so
// its watch catches up on what changed in between as a watch begun then
// would have. Any thread may be the first to ask; the lock is held through
// the build, so a second asker waits for it, and the building thread's own
// calls find the cache as it stands.
struct t_folderseen {
    fileops_stat state;
    timespec at;
};

struct t_cache_later {
    std::recursive_mutex lock;
    std::atomic<bool> pending{false};
    bool building = false;
    std::vector<short> listed;  // the search list at start-up
    std::vector<short> joined;  // folders appended since, in order
    std::unordered_map<short, t_folderseen> seen;
};

t_cache_later &s_later = *new t_cache_later();

// Folders whose watchers fired. They are rescanned from a queue element of
// their own, never from inside the watcher's call: a rescan frees the
// folder's entry and, with it, the watcher that called.
std::vector<std::pair<t_pathcache_fast *, short>> &s_changed =
    *new std::vector<std::pair<t_pathcache_fast *, short>>();
t_qelem *s_changed_qelem = nullptr;

void run_changed(void *)
{
    std::vector<std::pair<t_pathcache_fast *, short>> pending;
    pending.swap(s_changed);
    for (auto &[cache, path] : pending)
        if (cache == s_pathcache_fast && cache->changed)
            cache->changed(cache->changed_arg, path);
}

void folderwatch_filechanged(t_folderwatch *x, const char *, long)
{
    if (!s_changed_qelem)
        s_changed_qelem = qelem_new(nullptr, as_method(run_changed));
    auto item = std::make_pair(x->cache, x->path);
    if (std::find(s_changed.begin(), s_changed.end(), item) == s_changed.end())
        s_changed.push_back(item);
    qelem_set(s_changed_qelem);
}

// The watches of the folders the start-up cache scans begin a while after
// start-up rather than at once. A process that holds folder watches pays
// for them when it ends (the system waits out the watches' release, 5 to 20
// ms), which a run that only does one thing and quits should not; a folder
// changed in between is noticed when its watch begins, by its date.
constexpr std::chrono::milliseconds kStartupWatchDelay{1000};
bool s_watch_later = false;
std::vector<t_folderwatch *> &s_unwatched = *new std::vector<t_folderwatch *>();
t_qelem *s_watch_qelem = nullptr;

// Whether the folder may have changed since it was scanned. Folder dates
// move in the system's clock ticks, so a change made within a tick of the
// scan can leave the date as it was: a folder dated that close to its scan
// counts as changed.
bool changed_since_scan(const t_folderwatch *x)
{
    fileops_stat now = fileops_statpath(path_native(x->path));
    const fileops_stat &then = x->scanned;
    if (now.exists != then.exists || now.modified != then.modified ||
        now.modified_ns != then.modified_ns)
        return true;
    return then.exists && then.modified >= (int64_t)x->scanned_at.tv_sec - 1;
}

void start_watches(void *)
{
    std::vector<t_folderwatch *> pending;
    pending.swap(s_unwatched);
    for (t_folderwatch *x : pending) {
        filewatcher_start(x->watcher);
        if (changed_since_scan(x))
            folderwatch_filechanged(x, "", x->path);
    }
}

// The wait is a thread of its own rather than a scheduler clock, which would
// sit among the patchers' clocks; the watches begin on the main thread. The
// thread is detached (a process that ends first takes it along) and its state
// is never freed; when the program ends it is told so under the lock it sets
// the qelem under, so it never sets it while the kernel is being taken down.
struct t_watchwait {
    std::mutex lock;
    std::condition_variable wake;
    bool ending = false;
    bool waiting = false;
};

t_watchwait &s_watchwait = *new t_watchwait();

struct t_watchwait_end {
    ~t_watchwait_end()
    {
        {
            std::lock_guard<std::mutex> hold(s_watchwait.lock);
            s_watchwait.ending = true;
        }
        s_watchwait.wake.notify_all();
    }
};

void start_watches_later()
{
    if (s_unwatched.empty())
        return;
    if (!s_watch_qelem)
        s_watch_qelem = qelem_new(nullptr, as_method(start_watches));
    static t_watchwait_end end_at_exit;
    std::lock_guard<std::mutex> hold(s_watchwait.lock);
    if (s_watchwait.waiting || s_watchwait.ending)
        return;  // the wait under way starts these too
    s_watchwait.waiting = true;
    t_qelem *q = s_watch_qelem;
    std::thread([q] {
        std::unique_lock<std::mutex> held(s_watchwait.lock);
        bool ending =
            s_watchwait.wake.wait_for(held, kStartupWatchDelay, [] { return s_watchwait.ending; });
        s_watchwait.waiting = false;
        if (!ending)
            qelem_set(q);
    }).detach();
}

void folderwatch_free(t_folderwatch *x)
{
    s_unwatched.erase(std::remove(s_unwatched.begin(), s_unwatched.end(), x), s_unwatched.end());
    if (x->watcher)
        object_free(x->watcher);
}

void folderwatch_makeclass()
{
    if (s_folderwatch_class)
        return;
    s_folderwatch_class = class_new("folder_entry", nullptr, as_method(folderwatch_free),
                                    (long)sizeof(t_folderwatch), nullptr, ATOM_CANT, 0);
    class_addmethod(s_folderwatch_class, as_method(folderwatch_filechanged), "filechanged",
                    ATOM_CANT, 0);
    class_register(_sym_nobox, s_folderwatch_class);
}

t_folderwatch *folderwatch_new(t_pathcache_fast *cache, short path)
{
    folderwatch_makeclass();
    t_folderwatch *x = (t_folderwatch *)object_alloc(s_folderwatch_class);
    if (!x)
        return nullptr;
    x->path = path;
    x->cache = cache;
    x->watcher = filewatcher_new(&x->ob, path, "");
    if (x->watcher && s_watch_later) {
        auto seen = s_later.seen.find(path);
        if (seen != s_later.seen.end()) {
            x->scanned = seen->second.state;
            x->scanned_at = seen->second.at;
        } else {
            clock_gettime(CLOCK_REALTIME, &x->scanned_at);
            x->scanned = fileops_statpath(path_native(path));
        }
        s_unwatched.push_back(x);
    } else if (x->watcher) {
        filewatcher_start(x->watcher);
    }
    return x;
}

std::string lowered(const std::string &s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

void erase_from(std::unordered_map<std::string, std::vector<t_pathcache_file *>> &index,
                const std::string &key, t_pathcache_file *entry)
{
    auto it = index.find(key);
    if (it == index.end())
        return;
    auto &list = it->second;
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    if (list.empty())
        index.erase(it);
    else if (!list.empty())
        list.front()->flags = list.size() > 1 ? (list.front()->flags | PATHCACHE_DUPLICATE)
                                              : (list.front()->flags & ~PATHCACHE_DUPLICATE);
}

// Unindexes and frees an entry; the caller takes it out of its owner's list.
void file_free(t_pathcache_file *entry)
{
    t_pathcache_fast *cache = entry->cache;
    erase_from(cache->names, entry->fullkey, entry);
    erase_from(cache->basenames, entry->basekey, entry);
    delete entry;
}

void folder_free(t_pathcache_folder *folder)
{
    if (folder->watch)
        object_free(folder->watch);
    for (t_pathcache_file *entry : folder->files)
        file_free(entry);
    delete folder;
}

struct DiskInfo {
    bool exists = false;
    bool isdir = false;
    bool islink = false;
    unsigned long moddate = 0;
    unsigned long size = 0;
};

// The file's name in the folder, as a filesystem path's "/" would join them,
// without building one for each of the many files a folder holds.
std::string joined(const std::string &folder, const char *name)
{
    if (folder.empty() || name[0] == '/')
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

DiskInfo disk_info(const std::string &file)
{
    DiskInfo info;
    struct stat st;
    if (lstat(file.c_str(), &st) != 0)
        return info;
    info.exists = true;
    info.islink = S_ISLNK(st.st_mode);
    struct stat target;
    if (info.islink && stat(file.c_str(), &target) == 0)
        st = target;
    info.isdir = S_ISDIR(st.st_mode);
    info.moddate = (unsigned long)st.st_mtime;
    info.size = (unsigned long)st.st_size;
    return info;
}

std::string file_native(const t_pathcache_file *entry)
{
    return path_native(entry->path) + '/' + entry->name;
}

std::string entry_fullname(const t_pathcache_file *entry)
{
    char full[KIV_PATH_MAX];
    return path_fullnameof(entry->path, entry->name.c_str(), full) == 0 ? std::string(full)
                                                                        : entry->name;
}

long type_position(t_fourcc type, const t_fourcc *types, long count)
{
    for (long i = 0; i < count; i++)
        if (types[i] == type)
            return i;
    return -1;
}

// Frees the entries a lookup found gone, last first, out of their owners.
void drop_missing(t_pathcache_fast *cache, std::vector<t_pathcache_file *> &gone)
{
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        t_pathcache_file *entry = *it;
        auto &owner = entry->folder ? entry->folder->files : cache->singles;
        owner.erase(std::remove(owner.begin(), owner.end(), entry), owner.end());
        file_free(entry);
    }
}

// True when the entry was chosen among others of its name: other entries of
// the same exact name, or, for a case-insensitive choice, any other entry.
bool is_duplicate(t_pathcache_fast *cache, t_pathcache_file *entry, bool exact)
{
    auto it = cache->names.find(entry->fullkey);
    if (it == cache->names.end())
        return false;
    if (!exact)
        return it->second.size() > 1;
    long same = 0;
    for (t_pathcache_file *other : it->second)
        same += other->name == entry->name;
    return same > 1;
}

void dump_folder(t_pathcache_folder *folder)
{
    char *signature = nullptr;
    pathcache_fast_getfoldersignature(folder->cache, folder->path, &signature);
    time_t latest = (time_t)folder->latest;
    struct tm t;
    localtime_r(&latest, &t);
    char full[KIV_PATH_MAX];
    if (path_fullnameof(folder->path, nullptr, full) != 0)
        *full = 0;
    cpost("folder: %s    %4lu-%02lu-%02lu %02lu:%02lu:%02lu    %s\n", signature ? signature : "",
          (unsigned long)t.tm_year + 1900, (unsigned long)t.tm_mon + 1, (unsigned long)t.tm_mday,
          (unsigned long)t.tm_hour, (unsigned long)t.tm_min, (unsigned long)t.tm_sec, full);
    sysmem_freeptr(signature);
    for (t_pathcache_file *e : folder->files) {
        time_t when = (time_t)e->moddate;
        localtime_r(&when, &t);
        cpost("%10lu    '%c%c%c%c'    %4u-%02u-%02u %02u:%02u:%02u    %s\n", e->size,
              (char)(e->type >> 24), (char)(e->type >> 16), (char)(e->type >> 8), (char)e->type,
              (unsigned)t.tm_year + 1900, (unsigned)t.tm_mon + 1, (unsigned)t.tm_mday,
              (unsigned)t.tm_hour, (unsigned)t.tm_min, (unsigned)t.tm_sec, e->name.c_str());
    }
    cpost("%s\n", std::string(76, '-').c_str());
}

// ---- "kivfilepaths.json" -----------------------------------------------------
// The file is {"filepaths": [ "full name", ... ]}. Dictionaries and their JSON
// reader live elsewhere; until the path layer can use them, this reads and
// writes exactly that shape and nothing more. A file of any other shape reads
// as an empty list.

constexpr const char *kFilePathsName = "kivfilepaths.json";
constexpr size_t kFilePathsMaxBytes = 16 * 1024 * 1024;

std::string filepaths_file(bool create)
{
    return path_preferences_native(create) + "/" + kFilePathsName;
}

// A JSON string at text[at] (the opening quote), decoded; false when
// malformed. A lone surrogate escape reads as U+FFFD, so one odd character
// does not lose the whole list of names.
bool json_string(const std::string &text, size_t &at, std::string &out)
{
    out.clear();
    return json_read_string(text.data(), text.size(), at, out, JsonLoneSurrogate::replace);
}

void skip_space(const std::string &text, size_t &at)
{
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        at++;
}

std::vector<std::string> filepaths_parse(const std::string &text)
{
    std::vector<std::string> names;
    size_t at = 0;
    std::string key, value;
    skip_space(text, at);
    if (at >= text.size() || text[at++] != '{')
        return {};
    skip_space(text, at);
    if (!json_string(text, at, key) || key != "filepaths")
        return {};
    skip_space(text, at);
    if (at >= text.size() || text[at++] != ':')
        return {};
    skip_space(text, at);
    if (at >= text.size() || text[at++] != '[')
        return {};
    skip_space(text, at);
    if (at < text.size() && text[at] == ']')
        return {};
    while (at < text.size()) {
        skip_space(text, at);
        if (!json_string(text, at, value))
            return {};
        names.push_back(value);
        skip_space(text, at);
        if (at < text.size() && text[at] == ',') {
            at++;
            continue;
        }
        if (at < text.size() && text[at] == ']')
            return names;
        return {};
    }
    return {};
}

std::vector<std::string> filepaths_read()
{
    std::ifstream in(filepaths_file(false), std::ios::binary);
    if (!in)
        return {};
    std::string text;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, (size_t)in.gcount());
        if (text.size() > kFilePathsMaxBytes)
            return {};
    }
    return filepaths_parse(text);
}

bool filepaths_write(const std::vector<std::string> &names)
{
    std::string text = "{\n\t\"filepaths\" : [ ";
    for (size_t i = 0; i < names.size(); i++)
        text += (i ? ", " : "") + json_quote(names[i]);
    text += " ]\n}\n";
    std::string file = filepaths_file(true);
    if (fileops_holds(file, text))
        return true;
    return replacefile_write(file, text) == 0;
}

bool filepaths_contains(const std::string &name)
{
    std::vector<std::string> names = filepaths_read();
    return std::find(names.begin(), names.end(), name) != names.end();
}

void filepaths_add(const std::string &name)
{
    std::vector<std::string> names = filepaths_read();
    if (std::find(names.begin(), names.end(), name) != names.end())
        return;
    names.push_back(name);
    filepaths_write(names);
}

void filepaths_remove(const std::string &name)
{
    std::vector<std::string> names = filepaths_read();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        return;
    names.erase(it);
    filepaths_write(names);
}

t_pathcache_fast *cache_now();

long add_user_file(symbol *name, bool remember)
{
    if (!name || !cache_now())
        return -1;
    short folder;
    char file[KIV_PATH_MAX];
    if (path_frompotentialpathname(name->name, &folder, file) != 0 || !*file) {
        if (remember)
            path_removefilefromsearchpath(name);
        return -1;
    }
    if (pathcache_fast_hasfolder(s_pathcache_fast, folder))
        return 0;
    struct stat st;
    if (lstat((fs::path(path_native(folder)) / file).c_str(), &st) != 0)
        return -1;
    for (t_pathcache_file *single : s_pathcache_fast->singles)
        if (single->path == folder && single->name == file)
            return 0;
    if (pathcache_fast_addsinglefile(s_pathcache_fast, file, folder, 0) != 0)
        return -1;
    char full[KIV_PATH_MAX];
    if (path_fullnameof(folder, file, full) != 0)
        return -1;
    if (remember)
        filepaths_add(full);
    return 0;
}

long walk_update(void *list, t_pathobject *record, short root, short parent)
{
    return path_watch_updatefolder(list, record, root, parent);
}

}  // namespace

// The text as a JSON string: quotes and backslashes escaped, control bytes
// as \u00XX, everything else (UTF-8 included) as it is.
std::string json_quote(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// ---- the search list's side ------------------------------------------------

namespace {

long load_filepaths()
{
    long added = 0;
    for (const std::string &name : filepaths_read())
        if (add_user_file(gensym(name.c_str()), false) == 0)
            added++;
    return added;
}

// The cache of these folders, in this order, replacing the one there was; its
// folders are watched a while later.
void build_from(const std::vector<short> &folders)
{
    if (s_pathcache_fast) {
        cpost("error: s_pathcache_fast is already allocated!\n");
        pathcache_fast_free(s_pathcache_fast);
        s_pathcache_fast = nullptr;
    }
    t_pathcache_fast *cache = pathcache_fast_new();
    if (!cache)
        return;
    pathacache_fast_setfolderchangedcallback(cache, path_pathcache_notifyfolderchanged, nullptr);
    s_watch_later = true;
    for (short id : folders)
        pathcache_fast_addfolder(cache, id);
    s_watch_later = false;
    s_pathcache_fast = cache;
    start_watches_later();
}

std::vector<short> search_folders()
{
    std::vector<short> ids;
    for (t_pathlink *p = g_path_pathlist_search; p; p = p->next)
        ids.push_back(p->id);
    return ids;
}

void note_seen(short pathid)
{
    t_folderseen &seen = s_later.seen[pathid];
    clock_gettime(CLOCK_REALTIME, &seen.at);
    seen.state = fileops_statpath(path_native(pathid));
}

// A search folder of start-up's list, as the walk that put it there read it
// and when, where that reading is kept: start-up's walks have just read
// nearly all of them. The watch then catches up from that reading, a moment
// earlier than a look now, so a change in between counts as one since.
void note_listed(short pathid)
{
    t_folderseen &seen = s_later.seen[pathid];
    std::string native = path_native(pathid);
    struct stat st;
    if (path_listedentry(native, &st, &seen.at))
        seen.state = fileops_statentry(st);
    else
        note_seen(pathid);
}

// The cache, built first when start-up left it for later. A folder that
// joined after start-up was watched from then on: one that changed since is
// rescanned as its watch would have had it.
t_pathcache_fast *cache_now()
{
    if (!s_later.pending.load(std::memory_order_acquire))
        return s_pathcache_fast;
    std::lock_guard<std::recursive_mutex> hold(s_later.lock);
    if (s_later.pending.load(std::memory_order_relaxed) && !s_later.building) {
        s_later.building = true;
        build_from(s_later.listed);
        load_filepaths();
        for (short id : s_later.joined) {
            if (!s_pathcache_fast || pathcache_fast_addfolder(s_pathcache_fast, id) != 0)
                continue;
            t_pathcache_folder *folder = s_pathcache_fast->folders[id];
            auto seen = s_later.seen.find(id);
            if (folder->watch && seen != s_later.seen.end()) {
                folder->watch->scanned = seen->second.state;
                folder->watch->scanned_at = seen->second.at;
                if (changed_since_scan(folder->watch))
                    folderwatch_filechanged(folder->watch, "", id);
            }
        }
        s_later.listed.clear();
        s_later.joined.clear();
        s_later.seen.clear();
        s_later.building = false;
        s_later.pending.store(false, std::memory_order_release);
    }
    return s_pathcache_fast;
}

// While the build waits, the search list's changes are noted for it; true
// when this one was.
bool noted_for_later(short pathid, bool added)
{
    if (!s_later.pending.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::recursive_mutex> hold(s_later.lock);
    if (!s_later.pending.load(std::memory_order_relaxed) || s_later.building)
        return false;
    if (added) {
        s_later.joined.push_back(pathid);
        note_seen(pathid);
    } else {
        for (std::vector<short> *ids : {&s_later.listed, &s_later.joined})
            ids->erase(std::remove(ids->begin(), ids->end(), pathid), ids->end());
    }
    return true;
}

}  // namespace

void pathcache_searchfolderadded(short pathid)
{
    if (!noted_for_later(pathid, true) && s_pathcache_fast)
        pathcache_fast_addfolder(s_pathcache_fast, pathid);
}

void pathcache_searchfolderremoved(short pathid)
{
    if (!noted_for_later(pathid, false) && s_pathcache_fast)
        pathcache_fast_removefolder(s_pathcache_fast, pathid);
}

void path_buildcache_later(void)
{
    if (!g_kiv_enablepathcache)
        return;
    // The class of the folders' watches is there from start-up, as it was
    // when the cache was built then: the classes a run holds do not depend
    // on when the cache is first used.
    folderwatch_makeclass();
    std::lock_guard<std::recursive_mutex> hold(s_later.lock);
    if (s_pathcache_fast || s_later.pending.load(std::memory_order_relaxed)) {
        path_buildcache();
        load_filepaths();
        return;
    }
    s_later.listed = search_folders();
    s_later.joined.clear();
    for (short id : s_later.listed)
        note_listed(id);
    s_later.pending.store(true, std::memory_order_release);
}

KIV_EXPORT t_pathcache_fast *path_getcache(void) { return cache_now(); }

KIV_EXPORT void path_buildcache(void)
{
    if (!g_kiv_enablepathcache)
        return;
    cache_now();  // one left for later is replaced, as one built at start-up is
    build_from(search_folders());
}

KIV_EXPORT void path_dumppathcache(void)
{
    if (t_pathcache_fast *cache = cache_now())
        pathcache_fast_dump(cache);
}

KIV_EXPORT long path_watch_updatefolder(void *list, t_pathobject *record, short root, short parent)
{
    t_pathlink **head = (t_pathlink **)list;
    short id = pathobject_genpath(record);
    if (!id)
        return 1;
    t_pathlink *existing = nullptr;
    t_pathlink *link = pathlink_new(id, root, parent, 1);
    if (!link)
        return 1;
    if (!pathlink_append(head, link, &existing)) {
        pathlink_free(link);
        if (existing)
            existing->mark = 0;
    }
    return 1;
}

KIV_EXPORT void path_pathcache_notifyfolderchanged(void *, short pathid)
{
    std::string native = path_native(pathid);
    struct stat st;
    if (native.empty() || stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        path_remove(&g_path_pathlist_search, pathid, 1);
        return;
    }
    t_pathlink *link = path_topathlink(pathid);
    if (link && link->subfolders) {
        for (t_pathlink *p = g_path_pathlist_search; p; p = p->next)
            p->mark = 0;
        path_settemp(&g_path_pathlist_search, pathid, 1, 1);
        path_eachdo(pathid, walk_update, &g_path_pathlist_search, link->root);
        link->mark = 0;
        for (t_pathlink **p = &g_path_pathlist_search; *p;) {
            if ((*p)->mark) {
                short gone = (*p)->id;
                path_remove(&g_path_pathlist_search, gone, 1);
                p = &g_path_pathlist_search;  // the list changed under us: start over
            } else {
                p = &(*p)->next;
            }
        }
    }
    if (cache_now() && path_topathlink(pathid)) {
        pathcache_fast_removefolder(s_pathcache_fast, pathid);
        pathcache_fast_addfolder(s_pathcache_fast, pathid);
    }
}

// ---- the cache object --------------------------------------------------------

KIV_EXPORT t_pathcache_fast *pathcache_fast_new(void)
{
    return new (std::nothrow) t_pathcache_fast();
}

KIV_EXPORT void pathcache_fast_free(t_pathcache_fast *x)
{
    if (!x)
        return;
    for (auto &[id, folder] : x->folders)
        folder_free(folder);
    x->folders.clear();
    for (t_pathcache_file *entry : x->singles)
        file_free(entry);
    delete x;
}

KIV_EXPORT void pathacache_fast_setfolderchangedcallback(t_pathcache_fast *x,
                                                         pathcache_folderchangedfn fn, void *arg)
{
    if (!x)
        return;
    x->changed = fn;
    x->changed_arg = arg;
}

KIV_EXPORT long pathcache_fast_addfolder(t_pathcache_fast *x, short pathid)
{
    if (!x)
        return -1;
    if (x->folders.count(pathid))
        return 0;
    std::string native = path_native(pathid);
    DIR *dir = native.empty() ? nullptr : opendir(native.c_str());
    if (!dir)
        return -1;
    std::vector<std::string> names;
    while (struct dirent *d = readdir(dir)) {
        if (d->d_name[0] != '.')
            names.emplace_back(d->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    t_pathcache_folder *folder =
        new t_pathcache_folder{{}, pathid, 0, x, folderwatch_new(x, pathid)};
    for (const std::string &name : names) {
        t_pathcache_file *entry = pathcache_fast_addfile(x, folder, name.c_str(), pathid, 0);
        if (!entry)
            continue;
        folder->files.push_back(entry);
        folder->latest = std::max(folder->latest, entry->moddate);
    }
    x->folders.emplace(pathid, folder);
    return 0;
}

KIV_EXPORT void pathcache_fast_removefolder(t_pathcache_fast *x, short pathid)
{
    if (!x)
        return;
    auto it = x->folders.find(pathid);
    if (it == x->folders.end())
        return;
    t_pathcache_folder *folder = it->second;
    x->folders.erase(it);
    folder_free(folder);
}

KIV_EXPORT t_pathcache_file *pathcache_fast_addfile(t_pathcache_fast *x, t_pathcache_folder *folder,
                                                    const char *name, short pathid, t_fourcc type)
{
    if (!x || !name || !*name || name[0] == '.')
        return nullptr;
    std::string folder_native = path_native(pathid);
    DiskInfo info = disk_info(joined(folder_native, name));
    t_pathcache_file *entry = new (std::nothrow) t_pathcache_file();
    if (!entry)
        return nullptr;
    if (!type) {
        if (info.isdir && !path_ispackagename(name))
            type = FOUR_CHAR_CODE('f', 'o', 'l', 'd');
        else
            type = fileformat_suffixtotype(name);
    }
    entry->type = type;
    entry->name = name;
    entry->fullkey = lowered(name);
    char extension[256];
    fileformat_typesuffix(name, extension, &type, 1);
    entry->basekey = entry->fullkey.substr(0, entry->fullkey.size() - strlen(extension));
    entry->path = pathid;
    entry->flags = folder ? 0 : PATHCACHE_SINGLEFILE;
    entry->moddate = info.moddate;
    entry->size = info.size;
    entry->folder = folder;
    entry->cache = x;
    auto &same = x->names[entry->fullkey];
    if (!same.empty())
        same.front()->flags |= PATHCACHE_DUPLICATE;
    same.push_back(entry);
    x->basenames[entry->basekey].push_back(entry);
    return entry;
}

KIV_EXPORT long pathcache_fast_addsinglefile(t_pathcache_fast *x, const char *name, short pathid,
                                             t_fourcc type)
{
    t_pathcache_file *entry = pathcache_fast_addfile(x, nullptr, name, pathid, type);
    if (!entry)
        return -1;
    x->singles.push_back(entry);
    return 0;
}

KIV_EXPORT long pathcache_fast_locatefile(t_pathcache_fast *x, char *name, short *path,
                                          t_fourcc *type, const t_fourcc *types, long count,
                                          t_pathcache_file **entry)
{
    if (entry)
        *entry = nullptr;
    if (!x || !name || !*name)
        return -1;
    bool typed = types && count > 0;
    std::string wanted(name);
    std::string full = lowered(wanted);
    char extension[256] = "";
    if (typed)
        fileformat_typesuffix(name, extension, types, count);
    bool removed = *extension != 0;
    std::string base = full.substr(0, full.size() - strlen(extension));
    std::string wanted_base = wanted.substr(0, wanted.size() - strlen(extension));

    t_pathcache_file *found = nullptr;
    DiskInfo found_info;  // the one disk read of the chosen file
    bool exact = false;
    std::vector<t_pathcache_file *> gone;
    if (!typed || removed) {
        auto it = x->names.find(full);
        while (it != x->names.end() && !found) {
            t_pathcache_file *pick = nullptr;
            for (t_pathcache_file *e : it->second)
                if (e->name == wanted) {
                    pick = e;
                    break;
                }
            exact = pick != nullptr;
            if (!pick)
                pick = it->second.front();
            DiskInfo info = disk_info(file_native(pick));
            if (!info.exists) {
                // Gone from the disk: drop it and answer another file of the name.
                std::vector<t_pathcache_file *> one{pick};
                drop_missing(x, one);
                it = x->names.find(full);
                continue;
            }
            pick->type =
                filetypes_typeof(path_native(pick->path), pick->name, info.isdir, nullptr, 0, true);
            found = pick;
            found_info = info;
        }
    } else {
        auto it = x->basenames.find(base);
        if (it == x->basenames.end())
            return -1;
        long best_rank = 0;
        for (t_pathcache_file *e : it->second) {
            DiskInfo info = disk_info(file_native(e));
            if (!info.exists) {
                e->missing = true;
                gone.push_back(e);
                continue;
            }
            e->type =
                filetypes_typeof(path_native(e->path), e->name, info.isdir, types, count, true);
            long position = type_position(e->type, types, count);
            if (position < 0)
                continue;
            // Exact case first, then a full-name hit, then the type's place in the list.
            bool same_case = e->name.compare(0, wanted_base.size(), wanted_base) == 0;
            bool whole = e->fullkey == full;
            long rank = (same_case ? 0 : 1L << 20) + (whole ? 0 : 1L << 10) + position;
            if (!found || rank < best_rank) {
                found = e;
                found_info = info;
                best_rank = rank;
                exact = same_case;
            }
        }
        drop_missing(x, gone);
    }
    if (!found)
        return -1;
    if (!(found->flags & PATHCACHE_WARNED) && is_duplicate(x, found, exact)) {
        post("Warning: you have multiple files in your search path with the name %s",
             found->name.c_str());
        post("  using this file: %s", entry_fullname(found).c_str());
        found->flags |= PATHCACHE_WARNED;
    }
    strncpy_zero(name, found->name.c_str(), KIV_PATH_MAX);
    short folder = found->path;
    if (found_info.islink) {
        short target = 0;
        if (path_resolvefile(name, folder, &target) == 0)
            folder = target;
    }
    if (path)
        *path = folder;
    if (type)
        *type = found->type;
    if (entry)
        *entry = found;
    return 0;
}

KIV_EXPORT long pathcache_fast_locatefile_noentry(t_pathcache_fast *x, char *name, short *path,
                                                  t_fourcc *type, const t_fourcc *types, long count)
{
    return pathcache_fast_locatefile(x, name, path, type, types, count, nullptr);
}

KIV_EXPORT void pathcache_fast_removefile(t_pathcache_fast *x, const char *lowername, short pathid)
{
    if (!x || !lowername)
        return;
    auto it = x->names.find(lowername);
    if (it == x->names.end())
        return;
    if (pathid == 0) {
        std::vector<t_pathcache_file *> one{it->second.front()};
        drop_missing(x, one);
        return;
    }
    // Only an entry in the given folder is freed; others of the name stay.
    for (t_pathcache_file *e : it->second) {
        if (e->path == pathid) {
            std::vector<t_pathcache_file *> one{e};
            drop_missing(x, one);
            return;
        }
    }
}

KIV_EXPORT long pathcache_fast_getfoldersignature(t_pathcache_fast *x, short pathid, char **out)
{
    if (!x || !out)
        return -1;
    auto it = x->folders.find(pathid);
    if (it == x->folders.end())
        return -1;
    std::string data;
    for (t_pathcache_file *e : it->second->files) {
        char text[1024];
        snprintf(text, sizeof text, "%s%lu%lu", e->name.c_str(), e->moddate, e->size);
        data.append(text, strlen(text) + 1);
    }
    return md5_hash(data.data(), (long)data.size(), out);
}

KIV_EXPORT long pathcache_fast_getfolderlatestmoddate(t_pathcache_fast *x, short pathid,
                                                      unsigned long *date)
{
    t_pathcache_folder *folder = pathcache_fast_getfolderentry(x, pathid);
    if (!folder || !date)
        return -1;
    *date = folder->latest;
    return 0;
}

KIV_EXPORT t_pathcache_folder *pathcache_fast_getfolderentry(t_pathcache_fast *x, short pathid)
{
    if (!x)
        return nullptr;
    auto it = x->folders.find(pathid);
    return it == x->folders.end() ? nullptr : it->second;
}

KIV_EXPORT long pathcache_fast_hasfolder(t_pathcache_fast *x, short pathid)
{
    return pathcache_fast_getfolderentry(x, pathid) ? 1 : 0;
}

KIV_EXPORT long pathcache_fast_getsize(t_pathcache_fast *x)
{
    if (!x)
        return 0;
    long n = 0;
    for (auto &[key, list] : x->names)
        n += (long)list.size();
    return n;
}

KIV_EXPORT long pathcache_fast_getfilecount(t_pathcache_fast *x, short pathid)
{
    t_pathcache_folder *folder = pathcache_fast_getfolderentry(x, pathid);
    return folder ? (long)folder->files.size() : -1;
}

KIV_EXPORT t_linklist *pathcache_fast_getpaths(t_pathcache_fast *x)
{
    t_linklist *list = linklist_new();
    if (!list)
        return nullptr;
    linklist_flags(list, 1);
    if (x)
        for (auto &[id, folder] : x->folders)
            linklist_append(list, (void *)(intptr_t)id);
    return list;
}

KIV_EXPORT void pathcache_fast_dump(t_pathcache_fast *x)
{
    if (!x)
        return;
    cpost("pathcache_fast_dump: %d folders, %d files, and %d basenames\n", (int)x->folders.size(),
          (int)pathcache_fast_getsize(x), (int)x->basenames.size());
    for (auto &[id, folder] : x->folders)
        dump_folder(folder);
}

KIV_EXPORT void pathcache_fast_dumpfolder(t_pathcache_fast *x, short pathid)
{
    if (t_pathcache_folder *folder = pathcache_fast_getfolderentry(x, pathid))
        dump_folder(folder);
}

KIV_EXPORT void pathcache_fast_dumpsignatures(t_pathcache_fast *x)
{
    if (!x)
        return;
    for (auto &[id, folder] : x->folders) {
        char *signature = nullptr;
        char full[KIV_PATH_MAX];
        pathcache_fast_getfoldersignature(x, id, &signature);
        if (path_fullnameof(id, nullptr, full) != 0)
            *full = 0;
        cpost("%s    %s\n", signature ? signature : "", full);
        sysmem_freeptr(signature);
    }
}

// ---- user files ----------------------------------------------------------------

KIV_EXPORT long path_addfiletosearchpath(symbol *name) { return add_user_file(name, true); }

KIV_EXPORT long path_addfiletosearchpath_noremember(symbol *name)
{
    return add_user_file(name, false);
}

KIV_EXPORT long path_removefilefromsearchpath(symbol *name)
{
    if (!name)
        return -1;
    // The list holds the full name the file was added under; the caller may
    // name it in any style.
    short folder;
    char file[KIV_PATH_MAX];
    char full[KIV_PATH_MAX];
    bool resolved = path_frompotentialpathname(name->name, &folder, file) == 0 && *file;
    const char *listed = name->name;
    if (!filepaths_contains(listed)) {
        if (!resolved || path_fullnameof(folder, file, full) != 0 || !filepaths_contains(full))
            return -1;
        listed = full;
    }
    if (resolved) {
        std::string lower = lowered(file);
        pathcache_fast_removefile(cache_now(), lower.c_str(), folder);
    }
    filepaths_remove(listed);
    return 0;
}

namespace {

long add_many(long argc, atom *argv, bool remember)
{
    long added = 0;
    for (long i = 0; i < argc && argv; i++) {
        symbol *name = atom_getsym(argv + i);
        if (name && *name->name && add_user_file(name, remember) == 0)
            added++;
    }
    return added;
}

}  // namespace

KIV_EXPORT long path_addfiles(long argc, atom *argv) { return add_many(argc, argv, true); }

KIV_EXPORT long path_addfiles_noremember(long argc, atom *argv)
{
    return add_many(argc, argv, false);
}

KIV_EXPORT long path_removefiles(long argc, atom *argv)
{
    for (long i = 0; i < argc && argv; i++)
        if (symbol *name = atom_getsym(argv + i))
            path_removefilefromsearchpath(name);
    return 0;
}

KIV_EXPORT long path_loadfilepaths(void)
{
    cache_now();
    return load_filepaths();
}
