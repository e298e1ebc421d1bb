// The files of a folder from the file database, for the menus that list a
// folder from the database rather than from the disk. The folder and the
// types are bound parameters; only a condition of the calling code is
// placed into the statement. Main thread only.

#include "core/filedb/foldermenu.h"

#include "core/filedb/sqlitedb.h"
#include "kiv/categoryowner.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/strings.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

long foldermenu_files(short path, const t_fourcc *types, short typecount, const char *condition,
                      std::vector<folder_file> *files)
{
    if (!files)
        return -1;
    files->clear();
    char folder[KIV_PATH_MAX];
    if (long err = path_tonativefolder(path, folder, sizeof folder))
        return err;
    // The scan names each folder's rows by its resolved native path.
    char resolved[PATH_MAX];
    if (!realpath(folder, resolved))
        return -1;
    std::string native = resolved;
    std::string sql = "SELECT DISTINCT _filename, _type FROM _things WHERE _status = '' AND "
                      "_native = ?1";
    if (types && typecount > 0) {
        sql += " AND _type IN (";
        for (short i = 0; i < typecount; ++i)
            sql += (i ? ", ?" : "?") + std::to_string(i + 2);
        sql += ")";
    } else if (condition && *condition) {
        sql += std::string(" AND (") + condition + ")";
    }
    sql += " ORDER BY _filename COLLATE NOCASE";
    auto conn = sqlitedb_connection_of((object *)kivdb_getdb());
    if (!conn)
        return -1;
    std::lock_guard<std::mutex> guard(conn->lock);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(conn->handle, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return -1;
    }
    sqlite3_bind_text(stmt, 1, native.c_str(), -1, SQLITE_TRANSIENT);
    for (short i = 0; types && i < typecount; ++i)
        sqlite3_bind_text(stmt, i + 2, OSTypeString(types[i]), 4, SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int column) {
            const unsigned char *t = sqlite3_column_text(stmt, column);
            return std::string(t ? (const char *)t : "");
        };
        files->push_back({text(0), text(1)});
    }
    sqlite3_finalize(stmt);
    return 0;
}

KIV_EXPORT long kivdb_addfavorite(object *) { return -1; }
