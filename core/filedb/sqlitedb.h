// The "sqlite" class's connection as the file database's own modules reach it:
// a SQLite handle and the lock that serialises every statement on it. A
// database object shares its connection with every other object made with the
// same "@db" name; callers hold the lock for one statement, or one batch, at
// a time.

#pragma once

#include "kiv/types.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>

struct sqlitedb_connection {
    std::mutex lock;
    sqlite3 *handle = nullptr;
    std::string name;
    ~sqlitedb_connection();
};

// The connection of a "sqlite" object, or null for anything else.
std::shared_ptr<sqlitedb_connection> sqlitedb_connection_of(object *db);
// Registers "sqlite", "sqlite_result" and "sqlite_view" in "nobox", once.
void sqlitedb_initclasses(void);
