// What the tests of Kiv Runtime's database share: the rows of a query on
// its file, read through a connection of the test's own, opening the
// database as start-up does and scanning folders as an update does.

#pragma once

#include "kiv/pathcache_db.h"

#include <sqlite3.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kivtest {

// Rows of a query on the database file, each row's columns joined by '|'.
inline std::vector<std::string> rows(const std::string &sql)
{
    std::vector<std::string> out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(pathcache_filepath(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); c++) {
            const unsigned char *t = sqlite3_column_text(stmt, c);
            row += (c ? "|" : "") + std::string(t ? (const char *)t : "");
        }
        out.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

inline void open_database()
{
    pathcache_enable(1);
    pathcache_new();
    pathcache_update_wait();
}

// Scans the folders as one update does: every file unconfirmed first.
inline long scan(std::initializer_list<short> folders)
{
    pathcache_create_schema();
    long done = 0, result = 0;
    for (short folder : folders)
        result = result ? result : pathcache_addfolder_do(folder, 0, 1, &done, "<null>");
    return result;
}

}  // namespace kivtest
