// Objects the database holds without a file of their own: classes built
// into the program ("internal"), other names of a class ("alias") and
// classes of an external's file ("external"). Requests wait in a list until
// an update files them; one that arrives after the first update is filed on
// the main thread at its next turn. Each object is filed once, under the
// application's own file row or the external's. The list is guarded by the
// database's lock.

#include "runtime/pathcache.h"

#include "core/internal/callcast.h"
#include "kiv/defer.h"
#include "kiv/pathcache_db.h"

#include <deque>
#include <mutex>
#include <string>

namespace {

struct Virtual {
    std::string kind, name, file;
};

std::deque<Virtual> g_pending;  // under pathcache_lock()
bool g_deferred = false;        // main thread

// The application's own file row, which holds the objects built into it.
const char kApplication[] = "Kiv.app";

const long kRoleObject = 3;

long long application_file()
{
    long long id = pc_int("SELECT file_id FROM files WHERE filename = ?", {kApplication});
    if (!id && pc_exec("INSERT INTO files (path_id_ext, type_id_ext, filename, date_created, "
                       "date_modified, size, validity) VALUES (0, ?, ?, '', '', 0, 1)",
                       {pathcache_gettypekey("iLaI", "", "Internal Object"), kApplication}) == 0)
        id = pc_lastid();
    // The application is present whenever it files its objects.
    pc_exec("UPDATE files SET validity = 1 WHERE file_id = ?", {id});
    return id;
}

void file_one(const Virtual &v, long long application)
{
    long flags = 0;
    long long file = application;
    if (v.kind == "internal") {
        flags = 2;
    } else if (v.kind == "alias" || v.kind == "external") {
        flags = v.kind == "alias" ? 4 : 2;
        if (!v.file.empty())
            if (long long own =
                    pc_int("SELECT file_id FROM files WHERE filename = ?", {v.file + ".kvo"}))
                file = own;
    } else {
        return;
    }
    std::string escaped(v.name.size() * 2 + 1, '\0');
    pathcache_escape(escaped.data(), v.name.c_str());
    escaped.resize(std::char_traits<char>::length(escaped.c_str()));
    if (!pc_text("SELECT object_id FROM objects WHERE file_id_ext = ? AND name LIKE ? ESCAPE '#' "
                 "AND role_id_ext = ?",
                 {file, escaped, kRoleObject})
             .empty())
        return;
    pc_exec("INSERT INTO objects (file_id_ext, name, role_id_ext, typed_usage_count, flags, tags, "
            "description) VALUES (?, ?, ?, 0, ?, '', '')",
            {file, v.name, kRoleObject, flags});
}

void file_deferred(void *, symbol *, short, atom *)
{
    g_deferred = false;
    pathcache_object_addvirtual_qfn();
}

}  // namespace

KIV_EXPORT void pathcache_object_addvirtual_qfn(void)
{
    std::lock_guard<std::recursive_mutex> guard(pathcache_lock());
    if (!pathcache_hasdb() || g_pending.empty())
        return;
    PcTransaction txn;
    const long long application = application_file();
    while (!g_pending.empty()) {
        const Virtual v = g_pending.front();
        g_pending.pop_front();
        if (!v.name.empty())
            file_one(v, application);
    }
}

KIV_EXPORT void pathcache_addvirtual(const char *kind, const char *name, const char *file)
{
    if (!kind || !name)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(pathcache_lock());
        g_pending.push_back({kind, name, file ? file : ""});
    }
    // Before the first update has finished, that update files it.
    if (pathcache_ready() && !g_deferred) {
        g_deferred = true;
        defer_low(nullptr, as_method(file_deferred), nullptr, 0, nullptr);
    }
}
