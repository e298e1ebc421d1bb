// Object class names from the file database for a typed text: the text is a
// bound parameter, LIKE-escaped, so quotes, "%" and "_" match themselves.
// Main thread only.

#include "core/filedb/objectnames.h"

#include "core/filedb/sqlitedb.h"
#include "kiv/filedb.h"

#include <mutex>

namespace {

// The text as a LIKE pattern of itself with ESCAPE '\': "%", "_" and the
// escape itself each preceded by the escape. No quoting: it is bound.
std::string like_literal(const char *text)
{
    std::string out;
    for (const char *c = text; c && *c; ++c) {
        if (*c == '%' || *c == '_' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out;
}

}  // namespace

long filedb_objectnames(const char *text, long limit, std::vector<std::string> *names)
{
    if (!names)
        return -1;
    names->clear();
    auto conn = sqlitedb_connection_of((object *)kivdb_getdb());
    if (!conn)
        return -1;
    std::string escaped = like_literal(text);
    std::string starts = escaped + "%", inside = "%" + escaped + "%";
    std::lock_guard<std::mutex> guard(conn->lock);
    sqlite3_stmt *stmt = nullptr;
    // Names that start with the text come first.
    if (sqlite3_prepare_v2(conn->handle,
                           "SELECT DISTINCT _name, _name LIKE ?1 ESCAPE '\\' AS head FROM _things "
                           "WHERE _kind = 'object' AND _status = '' AND _name LIKE ?2 ESCAPE '\\' "
                           "ORDER BY head DESC, _name COLLATE NOCASE LIMIT ?3",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return -1;
    }
    sqlite3_bind_text(stmt, 1, starts.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, inside.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 3, limit);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        if (const unsigned char *name = sqlite3_column_text(stmt, 0))
            names->emplace_back((const char *)name);
    sqlite3_finalize(stmt);
    return 0;
}
