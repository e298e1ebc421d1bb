// The "sqlite" class's connection as the file database's own modules reach it:
// a SQLite handle and the lock that serialises every statement on it. A
// database object shares its connection with every other object made with the
// same "@db" name; callers hold the lock for one statement, or one batch, at
// a time.

#pragma once

#include "core/internal/filedb.h"

#include "kiv/types.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Runs one statement of a "sqlite" object with the values bound, as text, to
// its parameters in order, so that no value can change what the statement
// does; its rows, when result is given, in a new "sqlite_result" there. 0, or
// -1 for anything but a database, or SQLite's error (reported as
// "execstring" reports it) for a statement that fails or whose parameters
// the values do not match.
long sqlitedb_execbound(object *db, const char *sql, const std::vector<std::string> &values,
                        object **result);
// The connection's record, sqlitedb_connection_of and sqlitedb_initclasses
// are in core/internal/filedb.h.
