// Remote lessons: the list "remotelessons.json" below the lesson server's
// base address, merged into the catalogue, and the download of a lesson's
// archive into a package of its own. Downloaded files come from outside, so
// nothing of them is trusted: the server is reached over HTTPS only and not
// at all until the user names one in the preferences ("disabled" until
// then; a document cannot name one); ids and file names from the list are
// kept only when they are plain names; an archive is taken only with status
// 200, within a size bound and, when the list gives one, with its SHA-256,
// unpacked into a staging folder (the zip service refuses absolute and ".."
// entries), refused when it holds links or anything but the lesson's own
// folder of lesson files, patchers, media and documents (no externals, no
// start-up files), and moved into "Packages" only where no package of that
// name exists. Every refusal says why on the console.
//
// The transfers run on worker threads, each bounded in time and cancelled
// at quit, so a slow or silent server never holds the windows or the quit;
// what an answer brings is taken in on the main thread, where everything
// else here runs.

#include "jpatcherlib/lessons/lesson_record.h"
#include "jpatcherlib/lessons/remotelessons.h"

#include "core/internal/files.h"
#include "core/internal/callcast.h"
#include "system/cryptolib.h"
#include "system/curl.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/jsonfile.h"
#include "kiv/kivcache.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/project.h"
#include "kiv/projects.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const int64_t kListMax = 1 << 20;         // the remote list
const int64_t kCoverMax = 4 << 20;        // a cover picture
const int64_t kArchiveMax = 256ll << 20;  // a lesson's archive

// What a lesson's package may hold below its own folder.
const std::set<std::string> kLessonFolders = {"lessons", "patchers", "media", "docs", "help"};

std::string native_folder(short path)
{
    char out[KIV_PATH_MAX] = "";
    return path && path_tonativefolder(path, out, sizeof out) == 0 ? out : "";
}

std::string cache_folder() { return native_folder(kivcache_getpath()); }

std::string packages_folder()
{
    std::string user = native_folder(path_userkivfolder());
    return user.empty() ? "" : user + "/Packages";
}

void notify_changed(t_lesson *x)
{
    object_notify(headmaster_get(), gensym("lesson_status_changed"), x);
}

// The server's address, with no trailing "/", or empty when remote lessons
// are off or the address is not https; the reason goes to the console,
// unless the user never set a server and nothing asked for one (`quiet`):
// having none is no mistake.
std::string server(const char *what, bool quiet = false)
{
    std::string base = remotelessons_baseurl();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (base == "disabled") {
        if (!quiet)
            post("%s: no lesson server is set", what);
        return "";
    }
    if (base.compare(0, 8, "https://") != 0) {
        error("%s: the lesson server %s is not an https address; nothing was fetched", what,
              base.c_str());
        return "";
    }
    return base;
}

// A path below the server made of plain names only, or empty.
bool plain_path(const char *path)
{
    if (!path || !*path || strlen(path) > 400)
        return false;
    std::string p = path, part;
    for (size_t at = 0; at <= p.size(); at++)
        if (at == p.size() || p[at] == '/') {
            char safe[256];
            if (part.empty() ||
                strcmp(remotelessons_safename(part.c_str(), safe, sizeof safe), part.c_str()) != 0)
                return false;
            part.clear();
        } else
            part += p[at];
    return true;
}

std::string last_component(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Time bounds of one transfer, in seconds.
const long kListSeconds = 30, kCoverSeconds = 30, kArchiveSeconds = 600;

// One transfer: started on the main thread, performed on a thread of its
// own, its answer taken in by `done` on the main thread.
struct Transfer {
    RemoteRequest request;
    RemoteResponse response;
    std::function<void(const RemoteResponse &)> done;
    std::thread worker;
    bool finished = false;  // guarded by g_lock
};

std::mutex g_lock;
std::list<Transfer> g_transfers;  // guarded by g_lock; main thread adds and removes
std::atomic<bool> g_cancel{false};
t_qelem *g_arrived = nullptr;
bool g_exiting = false;  // guarded by g_lock: the process is ending, nothing is taken in

// A process may end while a transfer runs, with or without the kernel's
// shutdown (which cancels at quit): an exit handler cancels the transfers
// and joins their threads, and no worker touches the queue from then on. It
// must run before the libraries' own clean-up: a worker still starting the
// TLS library while the process's exit tore that library down waited on one
// of its locks for ever, and the exit on the worker. So the download client
// (and the TLS library under it) is started on the main thread before the
// first worker, and the handler is registered after it, which runs it first.
// Cancels every transfer and joins its thread; returns the transfers, whose
// answers the caller may still take in.
// Once `exiting` is set no worker touches the queue again.
std::list<Transfer> cancel_and_join(bool exiting)
{
    g_cancel = true;
    std::list<Transfer> all;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_exiting = g_exiting || exiting;
        all.splice(all.end(), g_transfers);
    }
    for (Transfer &t : all)
        if (t.worker.joinable())
            t.worker.join();
    return all;
}

void join_at_exit() { cancel_and_join(true); }

// Main thread: takes in every finished transfer.
void take_in(void *)
{
    for (;;) {
        std::list<Transfer> finished;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            for (auto it = g_transfers.begin(); it != g_transfers.end();) {
                auto next = std::next(it);
                if (it->finished)
                    finished.splice(finished.end(), g_transfers, it);
                it = next;
            }
        }
        if (finished.empty())
            return;
        for (Transfer &t : finished) {
            t.worker.join();
            t.done(t.response);
        }
    }
}

void cancel_at_quit(void *) { remotelessons_cancel(1); }

void start(const std::string &url, const std::string &file, int64_t max, long seconds,
           std::function<void(const RemoteResponse &)> done)
{
    if (!g_arrived) {
        g_arrived = qelem_new(nullptr, as_method(take_in));
        quittask_install(as_method(cancel_at_quit), nullptr);
        curl_load();
        std::atexit(join_at_exit);
    }
    std::lock_guard<std::mutex> hold(g_lock);
    Transfer &t = g_transfers.emplace_back();
    t.request.url = url;
    t.request.file = file;
    t.request.max = max;
    t.request.timeout = seconds;
    t.request.cancel = &g_cancel;
    t.done = std::move(done);
    Transfer *job = &t;
    t.worker = std::thread([job] {
        remotelessons_get(job->request, &job->response);
        std::lock_guard<std::mutex> marking(g_lock);
        job->finished = true;
        if (!g_exiting)
            qelem_set(g_arrived);
    });
}

std::string sha256_hex(const std::string &file)
{
    const kiv_cryptolib *c = cryptolib_load();
    std::ifstream in(file, std::ios::binary);
    if (!c || !in)
        return "";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned char digest[32];
    unsigned int length = 0;
    if (!c->EVP_Digest(bytes.data(), bytes.size(), digest, &length, c->EVP_sha256(), nullptr) ||
        length != 32)
        return "";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

long archive_links(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return project_archive_countlinks((const unsigned char *)bytes.data(), (long)bytes.size());
}

// Whether the entry is anything the external loader could take: a name
// ending in ".kvo", ".so" or ".so.N" in any case, a folder holding
// "Contents/Info.plist" (a bundle under any name) or a file that is an ELF
// object whatever its name.
bool loadable_code(const fs::path &entry)
{
    std::string lower = entry.filename().string();
    for (char &c : lower)
        c = (char)std::tolower((unsigned char)c);
    auto ends = [&lower](const char *tail) {
        const size_t n = std::strlen(tail);
        return lower.size() >= n && lower.compare(lower.size() - n, n, tail) == 0;
    };
    if (ends(".kvo") || ends(".so") || lower.find(".so.") != std::string::npos)
        return true;
    std::error_code ec;
    if (fs::symlink_status(entry, ec).type() == fs::file_type::directory)
        return fs::exists(fs::symlink_status(entry / "Contents" / "Info.plist", ec));
    char magic[4] = {};
    std::ifstream in(entry, std::ios::binary);
    return in.read(magic, 4) && std::memcmp(magic,
                                            "\x7f"
                                            "ELF",
                                            4) == 0;
}

// Why the unpacked staging folder is not one lesson package named id, or
// empty when it is.
std::string refusal(const fs::path &staging, const std::string &id)
{
    std::error_code ec;
    for (const auto &top : fs::directory_iterator(staging, ec))
        if (top.path().filename() != id || !top.is_directory(ec) || top.is_symlink(ec))
            return "it holds " + top.path().filename().string() + " beside the folder " + id;
    const fs::path root = staging / id;
    if (!fs::is_regular_file(root / "lessons" / (id + ".kivlesson"), ec))
        return "it holds no lessons/" + id + ".kivlesson";
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::path rel = it->path().lexically_relative(root);
        std::string first = rel.begin()->string(), name = it->path().filename().string();
        if (it->is_symlink(ec))
            return rel.string() + " is a link";
        if (!kLessonFolders.count(first))
            return rel.string() + " is not a lesson file";
        if (loadable_code(it->path()))
            return rel.string() + " is code";
    }
    return ec ? "it can't be read" : "";
}

// Unpacks a checked archive into Packages/id; false (with the reason on
// the console) when anything is refused.
bool install(t_lesson *x, const std::string &archive)
{
    const std::string id = x->id->name, packages = packages_folder();
    std::error_code ec;
    if (!packages.empty())
        fs::create_directories(packages, ec);
    if (packages.empty() || !fs::is_directory(packages, ec)) {
        error("lesson download %s: no Packages folder", id.c_str());
        return false;
    }
    const fs::path target = fs::path(packages) / id;
    if (fs::exists(fs::symlink_status(target, ec))) {
        error("lesson download %s: the package %s already exists; it was left as it is", id.c_str(),
              id.c_str());
        return false;
    }
    long links = archive_links(archive);
    if (links != 0) {
        error(links < 0 ? "lesson download %s: the archive is no readable zip archive"
                        : "lesson download %s: the archive holds links",
              id.c_str());
        return false;
    }
    const fs::path staging =
        fs::path(packages) / (".lesson-unpack-" + std::to_string(getpid()) + "-" + id);
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    object *zlib = (object *)object_new(_sym_nobox, gensym("kivzlib"));
    long unzipped =
        zlib ? (long)(intptr_t)object_method(zlib, gensym("unzip"), gensym(archive.c_str()),
                                             gensym(staging.c_str()))
             : -1;
    if (zlib)
        object_free(zlib);
    bool ok = false;
    std::string why;
    if (unzipped != 0)
        error("lesson download %s: the archive was not unpacked", id.c_str());
    else if (!(why = refusal(staging, id)).empty())
        error("lesson download %s: refused, %s", id.c_str(), why.c_str());
    else if (!std::ofstream(staging / id / kLoaderDownloadedMark)) {
        error("lesson download %s: can't mark the lesson as downloaded", id.c_str());
    } else {
        fs::rename(staging / id, target, ec);
        if (ec)
            error("lesson download %s: can't move the lesson into %s", id.c_str(),
                  packages.c_str());
        else
            ok = true;
    }
    fs::remove_all(staging, ec);
    if (!ok)
        return false;
    // From here on it is a local lesson of its own package.
    packages_path_build();
    short where = 0;
    t_dictionary *d = nullptr;
    const std::string file = id + ".kivlesson";
    if (path_fromnativefolder((target / "lessons").c_str(), &where) != 0 ||
        dictionary_read(file.c_str(), where, &d) != 0 || !d) {
        error("lesson %s: can't open", file.c_str());
        return false;
    }
    x->filename = gensym(file.c_str());
    x->path = where;
    lesson_read(x, d, 0);
    return true;
}

void fetch_cover(t_lesson *x, const std::string &base)
{
    if (!x->coverurl)
        return;
    char safe[256];
    std::string name =
        remotelessons_safename(last_component(x->coverurl).c_str(), safe, sizeof safe);
    std::string cache = cache_folder();
    if (name.empty() || !plain_path(x->coverurl) || cache.empty()) {
        error("remote lessons: refusing the cover address \"%s\"", x->coverurl);
        return;
    }
    symbol *cover = gensym(name.c_str());
    auto show = [x, cover] {
        x->coverimage = cover;
        lessoncover_load(x);
        object_notify(headmaster_get(), gensym("lesson_status_changed"), x);
    };
    std::error_code ec;
    const std::string file = cache + "/" + name;
    if (fs::is_regular_file(file, ec)) {
        show();
        return;
    }
    start(base + "/" + x->coverurl, file, kCoverMax, kCoverSeconds,
          [show, name, file](const RemoteResponse &r) {
              if (r.reason.empty() && r.status == 200) {
                  show();
                  return;
              }
              error("remote lessons: the cover %s was not fetched (%s)", name.c_str(),
                    r.reason.empty() ? ("status " + std::to_string(r.status)).c_str()
                                     : r.reason.c_str());
              if (r.reason.empty())
                  remove(file.c_str());
          });
}

// Merges the list's entries into the catalogue; covers are fetched from
// base when it is not empty.
void merge(const std::string &text, const std::string &base)
{
    t_dictionary *list =
        text.find('\0') == std::string::npos ? dictionary_fromjson(text.c_str()) : nullptr;
    if (!list) {
        cpost("remote lesson dictionary is messed up\n");
        error("remote lessons: the list is not a dictionary");
        return;
    }
    long n = 0;
    atom *entries = nullptr;
    dictionary_getatoms(list, gensym("lessons"), &n, &entries);
    for (long i = 0; i < n; i++) {
        auto *entry = (t_dictionary *)atom_getobj(&entries[i]);
        if (atom_gettype(&entries[i]) != ATOM_OBJ || !entry ||
            object_classname(entry) != _sym_dictionary)
            continue;
        // The id decides before the entry is read, so a dropped entry is
        // filed under no topic.
        object *meta = nullptr;
        symbol *id = _sym_nothing;
        if (dictionary_getdictionary(entry, _sym_metadata, &meta) == 0 && meta)
            dictionary_getdefsym((t_dictionary *)meta, _sym_id, &id, id);
        char safe[256];
        if (strcmp(remotelessons_safename(id->name, safe, sizeof safe), id->name) != 0) {
            error(
                "remote lessons: dropping the entry with the id \"%s\", which is not a plain name",
                id->name);
            continue;
        }
        if (lessoncatalog_findid(id))
            continue;  // a lesson with this id is listed already
        t_lesson *x = lesson_alloc();
        lesson_read(x, dictionary_clone(entry), 1);
        lessoncatalog_add(x);
        if (!base.empty())
            fetch_cover(x, base);
    }
    object_free(list);
    if (n > 0)
        notify_changed(nullptr);
}

}  // namespace

KIV_EXPORT const char *remotelessons_safename(const char *text, char *out, long size)
{
    if (!out || size <= 0)
        return "";
    out[0] = 0;
    if (!text || !*text || text[0] == '.' || (long)strlen(text) >= size)
        return out;
    for (const char *p = text; *p; p++)
        if (!isalnum((unsigned char)*p) && !strchr("._-", *p))
            return out;
    strcpy(out, text);
    return out;
}

KIV_EXPORT const char *remotelessons_baseurl(void)
{
    t_dictionary *prefs = simpleprefs_dictionary();
    symbol *url = nullptr;
    const char *text = nullptr;
    if (prefs && dictionary_getsym(prefs, gensym("remotelessonurl"), &url) == 0 && url &&
        *url->name)
        return url->name;
    if (prefs && dictionary_getstring(prefs, gensym("remotelessonurl"), &text) == 0 && text &&
        *text)
        return text;
    return "disabled";
}

KIV_EXPORT void remotelessons_fetchlist(void)
{
    // Asked each time the lesson list opens, whether or not the user wants
    // remote lessons.
    const std::string base = server("remote lessons", true);
    if (base.empty())
        return;
    start(base + "/remotelessons.json", "", kListMax, kListSeconds,
          [base](const RemoteResponse &r) {
              if (!r.reason.empty() || (r.status != 200 && r.status != 304) || r.body.empty()) {
                  error("remote lessons: the list was not fetched (%s)",
                        r.reason.empty() ? ("status " + std::to_string(r.status)).c_str()
                                         : r.reason.c_str());
                  return;
              }
              merge(r.body, base);
          });
}

KIV_EXPORT void remotelessons_mergelist(const char *text, long size)
{
    if (text && size >= 0)
        merge(std::string(text, (size_t)size), "");
}

KIV_EXPORT long remotelesson_download(t_lesson *x)
{
    if (!x || !x->remote || x->downloading || !x->remoteurl)
        return 0;
    const std::string id = x->id->name;
    const std::string base = server(("lesson download " + id).c_str());
    if (base.empty())
        return 0;
    char safe[256];
    std::string cache = cache_folder();
    std::string digest = x->sha256 ? x->sha256 : "";
    for (char &c : digest)
        c = (char)tolower((unsigned char)c);
    if (id.empty() || strcmp(remotelessons_safename(id.c_str(), safe, sizeof safe), id.c_str())) {
        error("lesson download: refusing the id \"%s\"", id.c_str());
        return 0;
    }
    std::string name =
        remotelessons_safename(last_component(x->remoteurl).c_str(), safe, sizeof safe);
    if (name.empty() || !plain_path(x->remoteurl)) {
        error("lesson download %s: refusing the address \"%s\"", id.c_str(), x->remoteurl);
        return 0;
    }
    // The list's own format has no digest; a list that gives one is held to it.
    if (!digest.empty() && (digest.size() != 64 ||
                            digest.find_first_not_of("0123456789abcdef") != std::string::npos)) {
        error("lesson download %s: the list's SHA-256 for it is not one; nothing was fetched",
              id.c_str());
        return 0;
    }
    if (cache.empty()) {
        error("lesson download %s: no cache folder", id.c_str());
        return 0;
    }
    x->pending = gensym(name.c_str());
    x->downloading = 1;
    notify_changed(x);
    const std::string file = cache + "/" + name;
    start(base + "/" + x->remoteurl, file, kArchiveMax, kArchiveSeconds,
          [x, id, file, digest](const RemoteResponse &r) {
              bool installed = false;
              if (!r.reason.empty())
                  error("lesson download %s: %s", id.c_str(), r.reason.c_str());
              else if (r.status != 200)
                  error("lesson download %s: the server answered %ld; only 200 brings the archive",
                        id.c_str(), r.status);
              else if (!digest.empty() && sha256_hex(file) != digest)
                  error("lesson download %s: the archive's SHA-256 does not match the list",
                        id.c_str());
              else
                  installed = install(x, file);
              remove(file.c_str());
              x->downloading = 0;
              if (installed)
                  x->remote = 0;
              notify_changed(x);
          });
    return 1;
}

KIV_EXPORT long remotelessons_busy(void)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return (long)g_transfers.size();
}

KIV_EXPORT void remotelessons_cancel(long closing)
{
    std::list<Transfer> all = cancel_and_join(false);
    g_cancel = false;
    // At quit the catalogue and its views are going: the answers are dropped.
    if (!closing)
        for (Transfer &t : all)
            t.done(t.response);
}
