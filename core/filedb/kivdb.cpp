// The file database "__kivdb__": one row of `_things` per file found on the
// search path and in the user's default folders, documents and music (kind,
// name, folder, package, size and dates), filled by a scan
// on a worker thread of our own and kept up to date by inotify watches on
// every scanned folder. The main thread only gathers the search path's
// folders; the worker reads the disk without any lock and takes the
// database's lock for one short batch of rows at a time, so a browser query
// waits at most for one batch. g_state.lock guards the job queue and the
// watch table.
//
// The database file outlives the run: each folder read is stamped with its
// modification time, and the next run's scan reads again only the folders
// whose stamp changed (the others' subfolders are still walked). A headless
// run scans on its first query, not at start; a query waits for the scan of
// the search path to end, so it never sees half of it; quitting stops the
// scan after the folder it is reading and closes the database with its
// write-ahead log merged.

#include "kiv/filedb.h"

#include "core/internal/testcontrol.h"
#include "core/filedb/snippets.h"
#include "core/filedb/sqlitedb.h"
#include "core/files/fileops.h"
#include "core/base/quitrequest.h"
#include "kiv/atomarray.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/pathname.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/variant.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a file is, by its extension (lower case, longest match first).
struct kind_row {
    const char *extension;
    const char *kind;
    const char *type;
};

const kind_row kKinds[] = {
#include "core/filedb/kinds_table.inc"
};

const char *kSchema =
    "CREATE TABLE IF NOT EXISTS _things (_id INTEGER PRIMARY KEY, _name TEXT, _kind TEXT, "
    "_type TEXT, _typedesc TEXT, _filename TEXT, _path TEXT, _package TEXT, _tags TEXT NOT NULL "
    "DEFAULT '', _desc TEXT NOT NULL DEFAULT '', _meta TEXT, _text TEXT, _refs TEXT, "
    "_filtertext TEXT NOT NULL DEFAULT '', _status TEXT NOT NULL "
    "DEFAULT '', _aliasof TEXT, _added TEXT, _created TEXT, _modified TEXT, _icon TEXT, "
    "_size INTEGER, _native TEXT);"
    "CREATE INDEX IF NOT EXISTS _things_folder ON _things (_native);"
    "CREATE TABLE IF NOT EXISTS _environment (_key TEXT PRIMARY KEY, _value TEXT);";

// Each folder a scan read and the stamp it had then (see folder_stamp).
const char kFolderSchema[] =
    "CREATE TABLE IF NOT EXISTS _folders (_native TEXT PRIMARY KEY, _stamp TEXT NOT NULL);";

// Raised whenever what a scan writes for a file changes without the schema
// text changing: a database of an earlier run written otherwise is made anew.
constexpr unsigned kRowsVersion = 1;

// The texts a search matches are never NULL: a negated word's condition over
// a NULL column would be NULL and drop the row it should keep.

// A file as the scan saw it.
struct file_row {
    std::string name, kind, type, filename, folder, native, package, created, modified;
    int64_t size;
    // What the file says of itself: tags ("a, b"), a snippet's metadata
    // (JSON text, empty for none) and the objects it uses (":a::b:").
    std::string tags, meta, refs;
};

// A folder's files, replacing whatever the database held for it.
struct folder_rows {
    std::string native;
    std::vector<file_row> files;
};

// A folder tree to scan. A queued job is one a query waits for; its folders
// whose stamps did not change since they were read are not read again.
struct scan_job {
    std::string folder;
    bool subfolders;
    bool queued;
};

// Rows written in one transaction: small enough that a file saved from the
// main thread never waits long for the scan.
constexpr size_t kBatchRows = 96;

struct scan_state {
    std::mutex lock;
    std::deque<scan_job> jobs;
    std::condition_variable settled;  // no queued scan is left
    long queued = 0;                  // queued scans not yet ended
    bool later = false;               // the search path waits for a query
    bool asked = false;               // the search path was queued
    // The stamps of the folders the database holds, read when it opens, and
    // every folder a scan of this run has read or walked.
    std::map<std::string, std::string> stamps;
    std::set<std::string> visited;
    std::map<int, std::string> watches;  // inotify descriptor -> folder
    std::set<std::string> watched;
    std::thread worker;
    int notify = -1;  // inotify
    int wake = -1;    // eventfd: a job or the stop
    std::atomic<bool> stop{false};
    std::atomic<long> scans{0};
};

scan_state &state()
{
    static auto *s = new scan_state;
    return *s;
}

// Tells a test each folder a scan read (1) or kept unread because it had not
// changed since an earlier scan read it (0): the "filedb_scanned" test hook.
void tell_scanned(const std::string &folder, long read)
{
    if (auto *scanned = (void (*)(const char *, long))testcontrol_hook("filedb_scanned"))
        scanned(folder.c_str(), read);
}

// Whether the scan is asked to end: checked inside a file too, so a quit
// never waits for the rest of a large one.
// A quit asked by a signal stops it too: the main thread may be waiting for
// the scan and so cannot take the quit until the scan ends.
bool stopping() { return state().stop.load() || quitrequest_pending(); }

object *g_db = nullptr;
// Guards opening and closing the database; g_lock_fd holds the lock that
// makes the shared file this run's.
std::mutex g_open_lock;
bool g_opened = false;
int g_lock_fd = -1;

// Set while this thread scans, so the database it writes to never waits for
// the scan itself.
thread_local bool t_scanning = false;

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return s;
}

const kind_row *kind_of(const std::string &filename)
{
    std::string name = lower(filename);
    for (const kind_row &row : kKinds) {
        size_t n = strlen(row.extension);
        if (name.size() > n && name.compare(name.size() - n, n, row.extension) == 0)
            return &row;
    }
    return nullptr;
}

std::string date_text(time_t unix_seconds)
{
    char text[32];
    db_util_datetostring((uint64_t)unix_seconds + SYSTIME_SECONDS_1904_TO_1970, text);
    return text;
}

// Files of one folder mostly share their dates: the last one's text is kept.
struct date_cache {
    time_t seconds = -1;
    std::string text;
    const std::string &of(time_t when)
    {
        if (when != seconds) {
            seconds = when;
            text = date_text(when);
        }
        return text;
    }
};

// The folder in the system's own form ("Root:/home/me/x").
std::string system_form(const std::string &native)
{
    char out[2048];
    if (path_nameconform(native.c_str(), out, PATH_STYLE_SLASH, PATH_TYPE_ABSOLUTE) != 0 || !*out)
        return native;
    std::string s = out;
    if (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The package a folder lies in: the folder just below one named "packages".
std::string package_of(const std::string &native)
{
    std::string low = lower(native);
    size_t at = low.rfind("/packages/");
    if (at == std::string::npos)
        return "";
    size_t start = at + strlen("/packages/");
    size_t end = native.find('/', start);
    return native.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A patcher or snippet file larger than this is listed without its tags:
// no document of boxes comes near it, and the scan never holds much at once.
constexpr std::uintmax_t kHarvestBytes = 16u << 20;
// The most tags, and bytes of tags, one file lists.
constexpr size_t kHarvestTags = 256;
constexpr size_t kHarvestTagBytes = 16u << 10;

const char *text_of(t_dictionary *d, const char *key)
{
    const char *text = nullptr;
    return d && dictionary_getstring(d, gensym(key), &text) == 0 && text ? text : "";
}

t_dictionary *dictionary_of(t_dictionary *d, const char *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, gensym(key), &o) == 0 ? (t_dictionary *)o : nullptr;
}

// The parts of a comma-separated list, trimmed, empty ones dropped.
std::vector<std::string> split_list(const std::string &text)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        std::string part = text.substr(from, comma == std::string::npos ? comma : comma - from);
        size_t a = part.find_first_not_of(" \t\r\n"), b = part.find_last_not_of(" \t\r\n");
        if (a != std::string::npos)
            parts.push_back(part.substr(a, b - a + 1));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return parts;
}

// What the boxes of a patcher show of it, for the tags the browser's
// fixed questions ask for (abstractions of each kind, code-generator
// patchers) and the classes a snippet uses.
struct box_flags {
    bool abstraction = false, pfft = false, poly = false, midi = false, matrix = false,
         audio = false, morl_dsp = false, morl_matrix = false;
    std::vector<std::string> classes;
    std::set<std::string> seen;  // the classes, to find one at once
};

bool begins(const std::string &s, const char *with) { return s.rfind(with, 0) == 0; }

void read_boxes(t_dictionary *patcher, bool top, box_flags *flags, int depth)
{
    object *boxes = nullptr;
    if (!patcher || depth > 64 || dictionary_getatomarray(patcher, _sym_boxes, &boxes) != 0 ||
        !boxes)
        return;
    long n = 0;
    atom *items = nullptr;
    atomarray_getatoms((t_atomarray *)boxes, &n, &items);
    static const std::set<std::string> kMidiNames = {
        "bendout", "bendin",   "pgmout",  "pgmin",   "polyin",   "polyout", "rtin",
        "sysexin", "touchout", "touchin", "xbendin", "xbendout", "sxformat"};
    for (long i = 0; i < n && !stopping(); ++i) {
        if (atom_gettype(items + i) != ATOM_OBJ)
            continue;
        t_dictionary *box = dictionary_of((t_dictionary *)atom_getobj(items + i), "box");
        if (!box)
            continue;
        std::string cls = text_of(box, "kivclass"), text = text_of(box, "text");
        std::string name = cls;
        if (cls == "newobj") {
            name = text.substr(0, text.find_first_of(" \t\r\n"));
            if (begins(text, "fftin~") || begins(text, "fftout~")) {
                flags->pfft = flags->pfft || top;
            } else if (begins(text, "in~") || begins(text, "out~")) {
                flags->poly = flags->poly || top;
            } else if (text.find("midi") != std::string::npos ||
                       text.find("note") != std::string::npos || kMidiNames.count(name)) {
                flags->midi = true;
            }
            flags->matrix = flags->matrix || begins(text, "rvl.");
            flags->audio = flags->audio || text.find('~') != std::string::npos;
            flags->morl_dsp = flags->morl_dsp || name == "morl~";
            flags->morl_matrix = flags->morl_matrix || name == "rvl.morl";
        } else if (cls == "inlet" || cls == "outlet") {
            flags->abstraction = flags->abstraction || top;
        }
        if (!name.empty() && flags->seen.insert(name).second)
            flags->classes.push_back(name);
        read_boxes(dictionary_of(box, "patcher"), false, flags, depth + 1);
    }
}

// A file's tags, each once whatever its case, within kHarvestTags tags and
// kHarvestTagBytes bytes of them: a file of a million tags lists the first
// few hundred, found in a set, so no harvest is quadratic.
struct tag_list {
    std::vector<std::string> tags;
    std::set<std::string> lowered;
    size_t bytes = 0;
    void add(const std::string &tag)
    {
        if (tags.size() >= kHarvestTags || bytes + tag.size() > kHarvestTagBytes ||
            !lowered.insert(lower(tag)).second)
            return;
        bytes += tag.size();
        tags.push_back(tag);
    }
    bool full() const { return tags.size() >= kHarvestTags || bytes >= kHarvestTagBytes; }
};

// Adds the parts of a comma-separated list, trimmed, empty ones dropped,
// until the list is full or the scan is asked to stop.
void add_list(tag_list *tags, const char *text)
{
    const std::string all = text;
    size_t from = 0;
    while (from <= all.size() && !tags->full() && !stopping()) {
        size_t comma = all.find(',', from);
        size_t end = comma == std::string::npos ? all.size() : comma;
        size_t a = all.find_first_not_of(" \t\r\n", from);
        if (a != std::string::npos && a < end) {
            size_t b = all.find_last_not_of(" \t\r\n", end - 1);
            tags->add(all.substr(a, b - a + 1));
        }
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
}

// Reads a patcher, help file or snippet into the row's tags, metadata and
// used objects. A file that cannot be read or parsed keeps its row without them.
void harvest(const std::string &file, std::uintmax_t size, file_row *f)
{
    if (size == 0 || size > kHarvestBytes)
        return;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty())
        return;
    t_jsonreader *reader = jsonreader_new();
    if (!reader)
        return;
    atom parsed;
    atom_setlong(&parsed, 0);
    long err = jsonreader_parse_len(reader, text.c_str(), (long)text.size(), &parsed);
    object_free(reader);
    if (err != 0 || atom_gettype(&parsed) != ATOM_OBJ || !atom_getobj(&parsed))
        return;
    if (stopping()) {
        object_free((object *)atom_getobj(&parsed));
        return;
    }
    auto *root = (object *)atom_getobj(&parsed);
    if (object_classname(root) != _sym_dictionary) {
        object_free(root);
        return;
    }
    t_dictionary *patcher = dictionary_of((t_dictionary *)root, "patcher");
    t_dictionary *info = dictionary_of(patcher, "snippetinfo");
    bool snippet = f->kind == "snippetfile";
    tag_list tags;
    add_list(&tags, text_of(patcher, "tags"));
    if (snippet)
        add_list(&tags, text_of(info, "tags"));
    box_flags flags;
    read_boxes(patcher, true, &flags, 0);
    if (f->kind == "patcher") {
        if (flags.pfft)
            tags.add("pfft");
        else if (flags.poly)
            tags.add("poly");
        else if (flags.abstraction)
            tags.add("abstraction");
        if (flags.midi)
            tags.add("midi");
        if (flags.matrix)
            tags.add("ravlen");
        if (flags.audio && !flags.pfft && !flags.poly)
            tags.add("velk");
        // A patcher built around a code-generator box is one of its patchers.
        if (flags.morl_dsp || flags.morl_matrix)
            tags.add("morl");
        if (flags.morl_dsp)
            tags.add("dsp");
        if (flags.morl_matrix)
            tags.add("ravlen");
    }
    for (const std::string &t : tags.tags)
        f->tags += (f->tags.empty() ? "" : ", ") + t;
    if (snippet) {
        // Only a snippet for a code-generating patcher carries metadata:
        // the browser tells the two kinds apart by it.
        std::string type = text_of(info, "type");
        if (!type.empty()) {
            std::string quoted;
            for (char c : type) {
                if (c == '"' || c == '\\')
                    quoted += '\\';
                quoted += c;
            }
            f->meta = "{ \"type\" : \"" + quoted + "\" }";
        }
        std::vector<std::string> objects = split_list(text_of(info, "objects"));
        if (objects.empty())
            objects = flags.classes;
        for (const std::string &o : objects)
            f->refs += ":" + o + ":";
    }
    object_free(root);
}

// Reads one folder: its files into rows, its subfolders into subfolders.
void read_folder(const std::string &native, folder_rows *rows, std::vector<std::string> *subfolders)
{
    rows->native = native;
    DIR *dir = opendir(native.c_str());
    if (!dir)
        return;
    std::string folder = system_form(native);
    std::string package = package_of(native);
    date_cache modified, created;
    int fd = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        if (stopping())
            break;
        const char *n = entry->d_name;
        if (n[0] == '.')
            continue;  // hidden files and the folder's own links
        struct stat st;
        if (fstatat(fd, n, &st, 0) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (subfolders)
                subfolders->push_back(native + "/" + n);
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        const kind_row *k = kind_of(n);
        file_row f;
        f.filename = n;
        std::string base = n;
        size_t dot = base.find('.');
        f.name = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
        f.kind = k ? k->kind : "file";
        f.type = k ? k->type : "????";
        f.folder = folder;
        f.native = native;
        f.package = package;
        f.size = (int64_t)st.st_size;
        f.modified = modified.of(st.st_mtime);
        f.created = created.of(st.st_ctime < st.st_mtime ? st.st_ctime : st.st_mtime);
        if (f.kind == "patcher" || f.kind == "helpfile" || f.kind == "snippetfile")
            harvest(native + "/" + n, (std::uintmax_t)st.st_size, &f);
        rows->files.push_back(std::move(f));
    }
    closedir(dir);
}

// The text is bound without a copy: it must outlive the statement's step.
void bind_text(sqlite3_stmt *stmt, int index, const std::string &text, bool empty_is_null = false)
{
    if (empty_is_null && text.empty())
        sqlite3_bind_null(stmt, index);
    else
        sqlite3_bind_text(stmt, index, text.c_str(), (int)text.size(), SQLITE_STATIC);
}

// The database's file, written in WAL mode; empty when it lives in memory.
std::string g_db_file;

// Every connection to the file: with the log, a commit waits for no flush
// and a crash loses at most the last batches (whose folders' stamps go with
// them, so the next run reads them again), never the file; its pages are
// read through a mapping and a cache large enough that a search reads them
// about as fast as memory.
const char kConnectionPragmas[] = "PRAGMA synchronous=NORMAL; PRAGMA mmap_size=268435456; "
                                  "PRAGMA cache_size=-65536; PRAGMA temp_store=MEMORY;";

// A writing thread's own connection to the database file: in WAL mode the
// main thread's readers never wait on its batches.
struct writer_connection {
    sqlite3 *handle = nullptr;
    std::string file;
    void close()
    {
        if (handle)
            sqlite3_close_v2(handle);
        handle = nullptr;
    }
    ~writer_connection() { close(); }
};

thread_local writer_connection t_writer;

// The thread's writer, opened on the database file of the moment: one kept
// from before the database was closed and opened again is dropped.
sqlite3 *thread_writer(void)
{
    writer_connection &writer = t_writer;
    if (writer.handle && writer.file != g_db_file)
        writer.close();
    writer.file = g_db_file;
    if (!writer.handle && !g_db_file.empty()) {
        if (sqlite3_open_v2(g_db_file.c_str(), &writer.handle,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(writer.handle);
            writer.handle = nullptr;
        } else {
            // Another writer (a file saved from the main thread) finishes first.
            sqlite3_busy_timeout(writer.handle, 10000);
            sqlite3_exec(writer.handle, kConnectionPragmas, nullptr, nullptr, nullptr);
        }
    }
    return writer.handle;
}

// Writes the folders' rows in one transaction, each folder's old rows out
// first, so a file has one row; every value is a bound parameter. Through
// the thread's own connection when the database is a file, else under the
// shared connection's lock.
void write_folders(const std::vector<folder_rows> &folders)
{
    auto conn = sqlitedb_connection_of((object *)kivdb_getdb());
    if (!conn)
        return;
    std::string now = date_text(time(nullptr));
    sqlite3 *h = thread_writer();
    std::unique_lock<std::mutex> guard(conn->lock, std::defer_lock);
    if (!h) {
        guard.lock();
        h = conn->handle;
    }
    sqlite3_stmt *remove = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(h, "DELETE FROM _things WHERE _native = ?1", -1, &remove, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO _things (_name, _kind, _type, _filename, _path, "
                       "_package, _status, _added, _created, _modified, _size, _native, _tags, "
                       "_meta, _refs) VALUES "
                       "(?1, ?2, ?3, ?4, ?5, ?6, '', ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
                       -1, &insert, nullptr);
    if (remove && insert) {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        for (const folder_rows &folder : folders) {
            bind_text(remove, 1, folder.native);
            sqlite3_step(remove);
            sqlite3_reset(remove);
            for (const file_row &f : folder.files) {
                bind_text(insert, 1, f.name);
                bind_text(insert, 2, f.kind);
                bind_text(insert, 3, f.type);
                bind_text(insert, 4, f.filename);
                bind_text(insert, 5, f.folder);
                bind_text(insert, 6, f.package, true);
                bind_text(insert, 7, now);
                bind_text(insert, 8, f.created);
                bind_text(insert, 9, f.modified);
                sqlite3_bind_int64(insert, 10, f.size);
                bind_text(insert, 11, f.native);
                bind_text(insert, 12, f.tags);
                bind_text(insert, 13, f.meta, true);
                bind_text(insert, 14, f.refs, true);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(remove);
    sqlite3_finalize(insert);
}

// What a folder's modification time and identity were when it was read;
// empty for one changed within the last seconds, whose later changes could
// share its time, so that the next run reads it again.
std::string folder_stamp(const std::string &native)
{
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || time(nullptr) - st.st_mtime < 3)
        return "";
    char text[96];
    snprintf(text, sizeof text, "%llu:%llu:%lld.%09ld", (unsigned long long)st.st_dev,
             (unsigned long long)st.st_ino, (long long)st.st_mtime, (long)st.st_mtim.tv_nsec);
    return text;
}

// The subfolders of a folder whose files are not read again, chosen as
// read_folder chooses them; a file's kind is told by the folder entry, so
// only links are looked up.
void read_subfolders(const std::string &native, std::vector<std::string> *subfolders)
{
    DIR *dir = opendir(native.c_str());
    if (!dir)
        return;
    int fd = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        const char *n = entry->d_name;
        if (n[0] == '.')
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = fstatat(fd, n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder)
            subfolders->push_back(native + "/" + n);
    }
    closedir(dir);
}

// Records the stamps of folders whose rows were just written.
void write_stamps(const std::vector<std::pair<std::string, std::string>> &stamps)
{
    if (stamps.empty())
        return;
    auto conn = sqlitedb_connection_of((object *)kivdb_getdb());
    if (!conn)
        return;
    sqlite3 *h = thread_writer();
    std::unique_lock<std::mutex> guard(conn->lock, std::defer_lock);
    if (!h) {
        guard.lock();
        h = conn->handle;
    }
    sqlite3_stmt *put = nullptr;
    if (sqlite3_prepare_v2(h, "INSERT OR REPLACE INTO _folders (_native, _stamp) VALUES (?1, ?2)",
                           -1, &put, nullptr) == SQLITE_OK) {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto &[native, stamp] : stamps) {
            bind_text(put, 1, native);
            bind_text(put, 2, stamp);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(put);
    scan_state &s = state();
    std::lock_guard<std::mutex> held(s.lock);
    for (const auto &[native, stamp] : stamps)
        s.stamps[native] = stamp;
}

void watch(const std::string &native)
{
    scan_state &s = state();
    if (s.notify < 0)
        return;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.watched.count(native))
        return;
    int wd = inotify_add_watch(s.notify, native.c_str(),
                               IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_ONLYDIR);
    if (wd < 0)
        return;
    s.watches[wd] = native;
    s.watched.insert(native);
}

// Scans a folder (and, with subfolders, the tree below it) into the
// database in batches; returns the number of files recorded. With `keep`,
// a folder whose stamp is the one recorded when it was last read keeps its
// rows and only its subfolders are walked.
long scan_tree(const std::string &root, bool subfolders, bool watching, bool keep = false)
{
    scan_state &s = state();
    const bool outer = !t_scanning;
    t_scanning = true;
    long count = 0;
    std::vector<std::string> pending{root};
    std::set<std::string> seen;
    std::vector<folder_rows> batch;
    std::vector<std::pair<std::string, std::string>> stamps;
    size_t batch_rows = 0;
    // A shutdown does not wait for the rest of a big tree.
    while (!pending.empty() && !stopping()) {
        std::string folder = pending.back();
        pending.pop_back();
        char resolved[PATH_MAX];
        if (!realpath(folder.c_str(), resolved) || !seen.insert(resolved).second)
            continue;  // a link back into the tree is read once
        // Rows and watches name a folder by its resolved path, however it was reached.
        folder = resolved;
        std::vector<std::string> below;
        const std::string stamp = folder_stamp(folder);
        bool kept = false;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            s.visited.insert(folder);
            auto found = keep && !stamp.empty() ? s.stamps.find(folder) : s.stamps.end();
            kept = found != s.stamps.end() && found->second == stamp;
        }
        if (kept) {
            if (subfolders)
                read_subfolders(folder, &below);
            if (watching)
                watch(folder);
            pending.insert(pending.end(), below.begin(), below.end());
            tell_scanned(folder, 0);
            continue;
        }
        folder_rows rows;
        read_folder(folder, &rows, subfolders ? &below : nullptr);
        if (stopping())
            break;  // a folder read in part is read again at the next start
        if (watching)
            watch(folder);
        pending.insert(pending.end(), below.begin(), below.end());
        count += (long)rows.files.size();
        batch_rows += rows.files.size() + 1;
        batch.push_back(std::move(rows));
        stamps.emplace_back(folder, stamp);
        tell_scanned(folder, 1);
        if (batch_rows >= kBatchRows) {
            write_folders(batch);
            write_stamps(stamps);
            batch.clear();
            stamps.clear();
            batch_rows = 0;
        }
    }
    if (!batch.empty()) {
        write_folders(batch);
        write_stamps(stamps);
    }
    t_scanning = !outer;
    return count;
}

// A folder that is gone keeps no rows; its stamp is emptied, so a folder
// made again under its name is read.
void forget_folder(const std::string &native)
{
    write_folders({folder_rows{native, {}}});
    write_stamps({{native, ""}});
}

// Once the whole search path was scanned, the rows of folders an earlier run
// read and this one found nowhere go.
void forget_unvisited(void)
{
    scan_state &s = state();
    std::vector<std::string> gone;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.asked || s.stop.load())
            return;
        for (const auto &[native, stamp] : s.stamps)
            if (!s.visited.count(native))
                gone.push_back(native);
    }
    if (gone.empty())
        return;
    std::vector<folder_rows> empty;
    for (const std::string &native : gone)
        empty.push_back(folder_rows{native, {}});
    write_folders(empty);
    auto conn = sqlitedb_connection_of((object *)kivdb_getdb());
    sqlite3 *h = thread_writer();
    std::unique_lock<std::mutex> guard;
    if (!h && conn) {
        guard = std::unique_lock<std::mutex>(conn->lock);
        h = conn->handle;
    }
    sqlite3_stmt *drop = nullptr;
    if (h && sqlite3_prepare_v2(h, "DELETE FROM _folders WHERE _native = ?1", -1, &drop, nullptr) ==
                 SQLITE_OK) {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        for (const std::string &native : gone) {
            bind_text(drop, 1, native);
            sqlite3_step(drop);
            sqlite3_reset(drop);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(drop);
    std::lock_guard<std::mutex> held(s.lock);
    for (const std::string &native : gone)
        s.stamps.erase(native);
}

void worker_main()
{
    scan_state &s = state();
    t_scanning = true;
    char buffer[8192] __attribute__((aligned(__alignof__(struct inotify_event))));
    while (!s.stop.load()) {
        // The jobs first, so that a search path change is read before events.
        for (;;) {
            scan_job job;
            {
                std::lock_guard<std::mutex> guard(s.lock);
                if (s.jobs.empty())
                    break;
                job = s.jobs.front();
                s.jobs.pop_front();
            }
            scan_tree(job.folder, job.subfolders, true, job.queued);
            bool settled = false;
            if (job.queued) {
                std::lock_guard<std::mutex> guard(s.lock);
                settled = --s.queued == 0;
            }
            if (settled)
                forget_unvisited();
            s.scans.fetch_add(1);
            if (settled)
                s.settled.notify_all();
        }
        pollfd fds[2] = {{s.wake, POLLIN, 0}, {s.notify, POLLIN, 0}};
        if (poll(fds, s.notify >= 0 ? 2 : 1, -1) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            uint64_t n;
            if (read(s.wake, &n, sizeof n) < 0) {
            }
        }
        if (s.notify < 0 || !(fds[1].revents & POLLIN))
            continue;
        ssize_t got = read(s.notify, buffer, sizeof buffer);
        std::set<std::string> changed, gone;
        for (ssize_t at = 0; at < got;) {
            auto *event = (inotify_event *)(buffer + at);
            at += (ssize_t)(sizeof(inotify_event) + event->len);
            std::lock_guard<std::mutex> guard(s.lock);
            auto found = s.watches.find(event->wd);
            if (found == s.watches.end())
                continue;
            if (event->mask & (IN_DELETE_SELF | IN_IGNORED)) {
                gone.insert(found->second);
                s.watched.erase(found->second);
                s.watches.erase(found);
                continue;
            }
            changed.insert(found->second);
            if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && (event->mask & IN_ISDIR) && event->len)
                s.jobs.push_back({found->second + "/" + event->name, true, false});
        }
        for (const std::string &folder : gone)
            forget_folder(folder);
        for (const std::string &folder : changed)
            if (!gone.count(folder)) {
                scan_tree(folder, false, false);
                s.scans.fetch_add(1);
            }
    }
}

void start_worker()
{
    scan_state &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.worker.joinable())
        return;
    s.stop.store(false);
    s.notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    s.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.worker = std::thread(worker_main);
}

object *open_db(void);

void queue_job(const std::string &folder, bool subfolders)
{
    open_db();  // made on the caller's thread, never raced by the worker
    start_worker();
    scan_state &s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.jobs.push_back({folder, subfolders, true});
        ++s.queued;
    }
    uint64_t one = 1;
    if (write(s.wake, &one, sizeof one) < 0) {
    }
}

}  // namespace

namespace {

// A folder only the user may enter: made 0700 (with any missing folder
// above it, as the cache folder is private too), or narrowed to 0700 when it
// is already there as a folder of the user's own.
bool private_folder(const std::string &folder)
{
    size_t from = folder[0] == '/' ? 1 : 0;
    for (size_t cut = folder.find('/', from);; cut = folder.find('/', cut + 1)) {
        std::string part = folder.substr(0, cut);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (cut == std::string::npos)
            break;
    }
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
              ((st.st_mode & 077) == 0 || fchmod(fd, 0700) == 0);
    if (fd >= 0)
        close(fd);
    return ok;
}

// A file made 0600 before the database opens it (its journal files take
// its bits), or narrowed to 0600 when it is already there as a file of the
// user's own; false for anything else.
bool private_file(const std::string &file, bool *had_rows)
{
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              ((st.st_mode & 077) == 0 || fchmod(fd, 0600) == 0);
    if (had_rows)
        *had_rows = ok && st.st_size > 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// The database file in the user's cache folder. It names every file the
// user has, so the folder is the user's alone. The file the earlier runs
// filled is this run's while no other run holds its lock; a run started
// beside one that holds it fills a file of its own, removed once it has
// ended. *reused tells whether the file holds an earlier run's scan.
std::string database_file(bool *reused)
{
    *reused = false;
    const char *cache = getenv("XDG_CACHE_HOME"), *home = getenv("HOME");
    std::string folder = cache && *cache ? cache
                         : home && *home ? std::string(home) + "/.cache"
                                         : "";
    if (folder.empty())
        return "";
    folder += "/kiv";
    std::error_code ignored;
    if (!private_folder(folder))
        return "";
    for (const auto &entry : std::filesystem::directory_iterator(folder, ignored)) {
        std::string name = entry.path().filename().string();
        long pid = 0;
        if (sscanf(name.c_str(), "kivdb-%ld.sqlite", &pid) == 1 && pid > 0 &&
            kill((pid_t)pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove(entry.path(), ignored);
    }
    const std::string shared = folder + "/kivdb-main.sqlite";
    int lock = open((folder + "/kivdb-main.lock").c_str(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0) {
        bool ok = true;
        for (const char *suffix : {"-wal", "-shm"})
            if (std::filesystem::exists(shared + suffix, ignored))
                ok = ok && private_file(shared + suffix, nullptr);
        if (ok && private_file(shared, reused)) {
            g_lock_fd = lock;
            return shared;
        }
    }
    if (lock >= 0)
        close(lock);
    std::string file = folder + "/kivdb-" + std::to_string((long)getpid()) + ".sqlite";
    for (const char *suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file + suffix, ignored);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return "";
    close(fd);
    return file;
}

// What the tables and rows of this build are: a database written by a build
// with other ones is made anew.
long schema_version(void)
{
    uint32_t h = 2166136261u;
    for (const char *text : {kSchema, kFolderSchema})
        for (const char *c = text; *c; ++c)
            h = (h ^ (unsigned char)*c) * 16777619u;
    return (long)((h ^ kRowsVersion) & 0x7fffffff);
}

// One integer a statement answers, under the connection's lock; -1 for none.
long query_long(object *db, const char *sql)
{
    auto conn = sqlitedb_connection_of(db);
    if (!conn)
        return -1;
    std::lock_guard<std::mutex> guard(conn->lock);
    sqlite3_stmt *stmt = nullptr;
    long value = -1;
    if (sqlite3_prepare_v2(conn->handle, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = (long)sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// The stamps of the folders an earlier run read, so the scan can keep them.
void load_stamps(object *db)
{
    auto conn = sqlitedb_connection_of(db);
    if (!conn)
        return;
    std::map<std::string, std::string> stamps;
    {
        std::lock_guard<std::mutex> guard(conn->lock);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(conn->handle, "SELECT _native, _stamp FROM _folders", -1, &stmt,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const char *native = (const char *)sqlite3_column_text(stmt, 0);
                const char *stamp = (const char *)sqlite3_column_text(stmt, 1);
                if (native && stamp)
                    stamps[native] = stamp;
            }
        sqlite3_finalize(stmt);
    }
    scan_state &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.stamps = std::move(stamps);
}

// Opens the database file (or, when none can be had, one in memory) in WAL
// mode with this build's tables.
bool open_file(const std::string &file, object **db)
{
    if (file.empty() || db_open(gensym("__kivdb__"), file.c_str(), db) != 0 ||
        db_query_direct(*db, nullptr, "PRAGMA journal_mode=WAL") != 0) {
        if (*db)
            db_close(db);
        return false;
    }
    return true;
}

object *open_db(void)
{
    std::lock_guard<std::mutex> guard(g_open_lock);
    if (g_opened)
        return g_db;
    g_opened = true;
    db_init();
    object *db = nullptr;
    bool reused = false;
    std::string file = database_file(&reused);
    bool opened = open_file(file, &db);
    if (opened && reused && query_long(db, "PRAGMA user_version") != schema_version()) {
        // Written by another build: read anew rather than half understood.
        db_close(&db);
        std::error_code ignored;
        for (const char *suffix : {"-wal", "-shm", ""})
            std::filesystem::remove(file + suffix, ignored);
        reused = false;
        opened = private_file(file, nullptr) && open_file(file, &db);
    }
    if (!opened) {
        file.clear();
        reused = false;
        if (db_open(gensym("__kivdb__"), nullptr, &db) != 0)
            return nullptr;
    }
    if (!file.empty()) {
        db_query_direct(db, nullptr, kConnectionPragmas);
        // A connection of that name still held elsewhere is joined as it is:
        // the writers open the file it has.
        auto conn = sqlitedb_connection_of(db);
        const char *held = conn ? sqlite3_db_filename(conn->handle, "main") : nullptr;
        file = held ? held : "";
    }
    g_db_file = file;
    db_query_direct(db, nullptr, kSchema);
    db_query_direct(db, nullptr, kFolderSchema);
    const std::string version = "PRAGMA user_version=" + std::to_string(schema_version());
    db_query_direct(db, nullptr, version.c_str());
    char now[32];
    db_util_datetostring(systime_seconds(), now);
    // Everything the scan finds counts as added after the factory content.
    db_query_direct(db, nullptr,
                    "INSERT OR IGNORE INTO _environment (_key, _value) VALUES "
                    "('builddate', '1970-01-01 00:00:00')");
    if (reused)
        load_stamps(db);
    g_db = db;
    return g_db;
}

}  // namespace

// A query waits for the queued scans (the search path's first of all) to
// end; a headless run queues the search path on its first query.
KIV_EXPORT void *kivdb_getdb(void)
{
    object *db = open_db();
    if (!db || t_scanning)
        return db;
    scan_state &s = state();
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        start = s.later && !s.asked;
    }
    if (start)
        kivdb_init();
    std::unique_lock<std::mutex> guard(s.lock);
    // A signal's quit raises no notice here, so the wait looks for it now and
    // then; the scan itself stops for it after the file it is reading.
    while (!s.settled.wait_for(guard, std::chrono::milliseconds(100),
                               [&] { return s.queued == 0 || stopping(); })) {
    }
    return db;
}

namespace {

// A user folder ("DOCUMENTS", "MUSIC"), empty when it is not a folder.
std::string user_folder(const char *key, const char *usual)
{
    std::string folder = fileops_userfolder(key, usual);
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

// The folders the program saves into by default, searched with no setup by
// the user: the documents folder (where a new document's Save As starts and
// the product folder lies), the music folder, where sounds are kept, and
// the user's snippets folder when it lies elsewhere. One
// that names the home folder itself is left out: the whole home is no
// folder to read and watch.
std::vector<std::string> default_folders()
{
    std::vector<std::string> out;
    char home[PATH_MAX] = "";
    if (const char *h = getenv("HOME"); !h || !realpath(h, home))
        home[0] = 0;
    for (const auto &[key, usual] :
         {std::pair<const char *, const char *>{"DOCUMENTS", "Documents"}, {"MUSIC", "Music"}}) {
        char resolved[PATH_MAX];
        std::string folder = user_folder(key, usual);
        if (!folder.empty() && realpath(folder.c_str(), resolved) && strcmp(resolved, home) != 0)
            out.push_back(resolved);
    }
    // The user's own snippets are offered wherever the program keeps them.
    char snippets[2048], resolved[PATH_MAX];
    if (short folder = snippets_folder();
        folder && path_tonativefolder(folder, snippets, sizeof snippets) == 0 &&
        realpath(snippets, resolved) &&
        std::none_of(out.begin(), out.end(), [&](const std::string &above) {
            return strncmp(resolved, (above + "/").c_str(), above.size() + 1) == 0 ||
                   above == resolved;
        }))
        out.push_back(resolved);
    return out;
}

}  // namespace

// The run-only program keeps a database of its own ("__kiv5db__") instead.
KIV_EXPORT void kivdb_init(void)
{
    if (kiv_isrunonly())
        return;
    {
        scan_state &s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        s.asked = true;
    }
    std::vector<std::pair<std::string, bool>> roots;
    for (t_pathlink *link = g_path_pathlist_search; link; link = link->next) {
        if (link->id != link->root)
            continue;  // a walked folder: its top folder's scan reads it
        char native[2048];
        if (path_tonativefolder(link->id, native, sizeof native) == 0 && *native)
            roots.emplace_back(native, link->subfolders != 0);
    }
    for (const std::string &folder : default_folders())
        if (std::none_of(roots.begin(), roots.end(),
                         [&](const auto &root) { return root.first == folder; }))
            roots.emplace_back(folder, true);
    for (const auto &root : roots)
        queue_job(root.first, root.second);
}

KIV_EXPORT void kivdb_initonquery(void)
{
    scan_state &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.later = true;
}

KIV_EXPORT void kivdb_packageschanged(void)
{
    // Before the first query of a headless run, that query reads the new path.
    scan_state &s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.later && !s.asked)
            return;
    }
    kivdb_init();
}

KIV_EXPORT long kivdb_scanfolder(const char *folder)
{
    if (!folder || !*folder || !kivdb_getdb())
        return 0;
    return scan_tree(folder, true, false);
}

KIV_EXPORT void kivdb_watchfolder(const char *folder)
{
    if (folder && *folder)
        queue_job(folder, true);
}

// The folder is read again, so the database holds exactly what is on disk.
// A file saved is no query: it neither waits for the scan nor starts one.
static long record_file(const char *name, short path)
{
    char native[2048];
    if (!name || !*name || path_tonativefolder(path, native, sizeof native) != 0 || !open_db())
        return -1;
    char resolved[PATH_MAX];
    if (!realpath(native, resolved))
        return -1;
    scan_tree(resolved, false, false);
    auto conn = sqlitedb_connection_of(open_db());
    if (!conn)
        return -1;
    std::lock_guard<std::mutex> guard(conn->lock);
    sqlite3_stmt *stmt = nullptr;
    long id = -1;
    if (sqlite3_prepare_v2(conn->handle,
                           "SELECT _id FROM _things WHERE _native = ?1 AND _filename = ?2", -1,
                           &stmt, nullptr) == SQLITE_OK) {
        std::string folder = resolved, file = name;
        bind_text(stmt, 1, folder);
        bind_text(stmt, 2, file);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            id = (long)sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return id;
}

KIV_EXPORT long kivdb_addfile(const char *name, short path) { return record_file(name, path); }

KIV_EXPORT long kivdb_removefile(const char *name, short path)
{
    record_file(name, path);
    return 0;
}

KIV_EXPORT long kivdb_scancount(void) { return state().scans.load(); }

KIV_EXPORT void kivdb_shutdown(void)
{
    // The typed-text history is kept with the file database's other state.
    userhistory_save();
    scan_state &s = state();
    std::thread worker;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.worker.joinable())
            return;
        s.stop.store(true);
        worker = std::move(s.worker);
    }
    uint64_t one = 1;
    if (write(s.wake, &one, sizeof one) < 0) {
    }
    s.settled.notify_all();
    worker.join();
    std::lock_guard<std::mutex> guard(s.lock);
    close(s.notify);
    close(s.wake);
    s.notify = s.wake = -1;
    s.watches.clear();
    s.watched.clear();
    s.jobs.clear();
    s.queued = 0;
    s.stop.store(false);  // scans on the caller's thread go on working
}

// The log is merged into the file and removed, so the file alone holds the
// database; the next open finds it whole.
KIV_EXPORT void kivdb_close(void)
{
    kivdb_shutdown();
    t_writer.close();
    std::lock_guard<std::mutex> guard(g_open_lock);
    if (!g_opened)
        return;
    if (g_db && !g_db_file.empty()) {
        db_query_direct(g_db, nullptr, "PRAGMA wal_checkpoint(TRUNCATE)");
        db_query_direct(g_db, nullptr, "PRAGMA journal_mode=DELETE");
    }
    if (g_db)
        db_close(&g_db);
    g_db = nullptr;
    g_db_file.clear();
    g_opened = false;
    if (g_lock_fd >= 0)
        close(g_lock_fd);
    g_lock_fd = -1;
    scan_state &s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.stamps.clear();
    s.visited.clear();
    s.asked = s.later = false;
}

KIV_EXPORT void kivdb_conformpath(const char *in, char *out)
{
    if (!out)
        return;
    if (!in) {
        *out = 0;
        return;
    }
    // A folder that does not convert is passed on as it stands, never left
    // as whatever the caller's buffer held.
    if (path_nameconform(in, out, PATH_STYLE_SLASH, PATH_TYPE_ABSOLUTE) != 0 || !*out)
        snprintf(out, 2048, "%s", in);
}
