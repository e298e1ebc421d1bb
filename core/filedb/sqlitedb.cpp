// The database classes over SQLite: "sqlite" holds a database (a file, or
// memory with "@rambased" 1), "sqlite_result" the rows one statement returned,
// copied out so that they outlive the statement and its lock, and
// "sqlite_view" a standing query. Objects made with the same "@db" name share
// one connection while any of them lives; its lock serialises the statements,
// so a connection is never used by two threads at once.

#include "core/filedb/sqlitedb.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace {

// Rows copied out of a statement as text. The cells lie in one flat array, so cells.size() must
// stay records times names.size(), and isnull must grow in step with cells.
struct result_rows {
    std::vector<std::string> names;
    std::vector<std::string> cells;  // row-major, names.size() per row
    // Parallel to cells: 1 marks an SQL NULL, whose cell holds an empty string. Without it a NULL
    // and an empty text would look the same.
    std::vector<unsigned char> isnull;
    long records = 0;
};

// The object header comes first in this struct and the two below, because pointers to them are
// cast to object pointers and back.
struct t_sqlite {
    object ob;
    long rambased;
    symbol *filename;
    symbol *dbname;
    long log;
    // Held through a pointer because object_alloc hands out raw storage that the methods fill by
    // hand; sqlite_free deletes it, which drops this object's share of the connection.
    std::shared_ptr<sqlitedb_connection> *conn;
};

struct t_sqlite_result {
    object ob;
    result_rows *rows;
    // Number of records nextrecord has stepped over, from 0 to rows->records. Access by index
    // ignores it.
    long cursor;
};

struct t_sqlite_view {
    object ob;
    symbol *query;
    std::shared_ptr<sqlitedb_connection> *conn;
    // Owned by the view: the next getresult, or freeing the view, frees it, so a caller must not
    // keep it or free it.
    t_sqlite_result *current;
};

kivclass *g_db_class = nullptr;
kivclass *g_result_class = nullptr;
kivclass *g_view_class = nullptr;

// Live connections by "@db" name; guarded by registry_lock().
std::map<std::string, std::weak_ptr<sqlitedb_connection>> &registry()
{
    // Allocated once and never destroyed, so it stays usable while other static objects are torn
    // down at exit. The weak pointers do not keep a connection open.
    static auto *table = new std::map<std::string, std::weak_ptr<sqlitedb_connection>>;
    return *table;
}

std::mutex &registry_lock()
{
    static auto *m = new std::mutex;
    return *m;
}

// Returns the live connection of that name, or opens a new one. When a live one is found, file and
// inmemory are ignored, so the first object made with a name decides what the others share. An
// empty name gives a private connection that is never registered.
std::shared_ptr<sqlitedb_connection> open_connection(const std::string &name,
                                                     const std::string &file, bool inmemory)
{
    // Held across both the lookup and the opening; otherwise two threads asking for the same new
    // name could each open a connection.
    std::lock_guard<std::mutex> guard(registry_lock());
    if (!name.empty()) {
        auto found = registry().find(name);
        if (found != registry().end())
            if (auto live = found->second.lock())
                return live;
    }
    auto conn = std::make_shared<sqlitedb_connection>();
    conn->name = name;
    // inmemory wins over a file name, and an empty file name also means a database in memory.
    const char *target = inmemory || file.empty() ? ":memory:" : file.c_str();
    // SQLite can hand back a handle even when opening fails; conn's destructor closes it on the
    // early return.
    if (sqlite3_open_v2(target, &conn->handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        return nullptr;
    // A busy file waits a little for another process rather than failing at once.
    sqlite3_busy_timeout(conn->handle, 2000);
    // Replaces an entry whose connection has expired, if there is one.
    if (!name.empty())
        registry()[name] = conn;
    return conn;
}

// Binds the values, as text, to the statement's parameters in order: SQLITE_RANGE when
// their counts differ or text other than white space follows the statement.
int bind_values(sqlite3_stmt *stmt, const std::vector<std::string> &values, const char *tail)
{
    for (const char *p = tail; p && *p; ++p)
        if (!strchr(" \t\r\n\f\v", *p))
            return SQLITE_RANGE;
    // SQLite numbers parameters from 1, hence i + 1. With SQLITE_TRANSIENT it takes its own copy,
    // so the values need not outlive the call. For two parameters, three values fail here at index
    // 3, while one value passes here and is caught below, where binding index 2 succeeds.
    for (size_t i = 0; i < values.size(); ++i) {
        // A value past the last parameter is SQLITE_RANGE.
        int rc = sqlite3_bind_text(stmt, (int)i + 1, values[i].data(), (int)values[i].size(),
                                   SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            return rc;
    }
    // A parameter past the last value would be NULL: the counts differ.
    if (sqlite3_bind_null(stmt, (int)values.size() + 1) == SQLITE_OK)
        return SQLITE_RANGE;
    return SQLITE_OK;
}

// Takes ownership of rows, even on failure, when it deletes them. A null argument gives an empty
// set of rows.
t_sqlite_result *result_new(result_rows *rows)
{
    auto *r = (t_sqlite_result *)object_alloc(g_result_class);
    if (!r) {
        delete rows;
        return nullptr;
    }
    r->rows = rows ? rows : new (std::nothrow) result_rows;
    r->cursor = 0;
    return r;
}

// Runs every statement of the text; the rows of the last one that has
// columns go into *rows. With values, the text is one statement and the
// values are bound to its parameters in order. The caller holds the
// connection's lock.
int run_text(sqlite3 *handle, const char *sql, result_rows *rows, std::string *message,
             const std::vector<std::string> *values = nullptr)
{
    // Each pass compiles one statement and moves on to the text SQLite left over: "COMMIT; BEGIN"
    // runs COMMIT first, then " BEGIN". A failure stops the loop, but statements already run are
    // not undone here.
    const char *next = sql;
    while (next && *next) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        int rc = sqlite3_prepare_v2(handle, next, -1, &stmt, &tail);
        if (rc != SQLITE_OK) {
            *message = sqlite3_errmsg(handle);
            return rc;
        }
        next = tail;
        if (!stmt)
            continue;  // white space or a comment
        if (values) {
            rc = bind_values(stmt, *values, tail);
            if (rc != SQLITE_OK) {
                *message = rc == SQLITE_RANGE ? "the values do not match the statement's parameters"
                                              : sqlite3_errmsg(handle);
                sqlite3_finalize(stmt);
                return rc;
            }
            // The values serve one statement only; bind_values has already made sure that just
            // white space follows it.
            values = nullptr;
        }
        int columns = sqlite3_column_count(stmt);
        // Starting afresh drops the rows of an earlier statement: "SELECT 1; SELECT 2" keeps only
        // the 2. A later statement without columns leaves the rows as they are.
        if (columns > 0 && rows) {
            *rows = result_rows();
            for (int c = 0; c < columns; ++c) {
                const char *n = sqlite3_column_name(stmt, c);
                rows->names.emplace_back(n ? n : "");
            }
        }
        // Stepping goes on to the end even when no rows are wanted, so that the statement
        // completes its work.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!rows || columns <= 0)
                continue;
            for (int c = 0; c < columns; ++c) {
                // The pointer is valid only until the next step, so the text is copied at once. It
                // is null for an SQL NULL.
                const unsigned char *text = sqlite3_column_text(stmt, c);
                rows->isnull.push_back(text ? 0 : 1);
                rows->cells.emplace_back(text ? (const char *)text : "");
            }
            rows->records++;
        }
        // The message is copied before the statement is finalized, since it belongs to the
        // connection and later calls may change it.
        if (rc != SQLITE_DONE) {
            *message = sqlite3_errmsg(handle);
            sqlite3_finalize(stmt);
            return rc;
        }
        sqlite3_finalize(stmt);
    }
    return SQLITE_OK;
}

// The common path of all statements: runs the text under the connection's lock and wraps the rows
// in a new result if out is given. Returns 0, -1 when there is no connection or text, or SQLite's
// error code. On failure *out is not written, so a caller that reads it must set it beforehand.
long execute(std::shared_ptr<sqlitedb_connection> *conn, object *reporter, long log,
             const char *sql, t_sqlite_result **out,
             const std::vector<std::string> *values = nullptr)
{
    if (!conn || !*conn || !sql)
        return -1;
    auto *rows = out ? new (std::nothrow) result_rows : nullptr;
    std::string message;
    int rc;
    {
        // The lock covers only the SQLite work. Reporting and creating the result object happen
        // after its release, using the copied message and rows.
        std::lock_guard<std::mutex> guard((*conn)->lock);
        rc = run_text((*conn)->handle, sql, rows, &message, values);
    }
    if (rc != SQLITE_OK) {
        delete rows;
        if (log)
            object_error(reporter, "%s", message.c_str());
        return rc;
    }
    if (out)
        *out = result_new(rows);
    return 0;
}

// ---- "sqlite" ----

void *sqlite_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_sqlite *)object_alloc(g_db_class);
    if (!x)
        return nullptr;
    // Every field is set before anything can fail, because object_free below leads to sqlite_free,
    // which needs conn to be null or valid.
    x->rambased = 0;
    x->filename = _sym_nothing;
    x->dbname = _sym_nothing;
    x->log = 0;
    x->conn = nullptr;
    // Arguments are read as pairs of key and value; a last key without a value is ignored. With
    // five arguments, the pairs at 0 and 2 are read and the fifth is skipped.
    for (long i = 0; i + 1 < argc; i += 2) {
        symbol *key = atom_getsym(argv + i);
        if (key == gensym("@rambased"))
            x->rambased = (long)atom_getlong(argv + i + 1);
        else if (key == gensym("@filename"))
            x->filename = atom_getsym(argv + i + 1);
        else if (key == gensym("@db"))
            x->dbname = atom_getsym(argv + i + 1);
        else if (key == gensym("@log"))
            x->log = (long)atom_getlong(argv + i + 1);
    }
    // Opened only after all the arguments are read, since name, file and rambased together decide
    // which connection is used.
    auto conn = open_connection(x->dbname->name, x->filename->name, x->rambased != 0);
    if (!conn) {
        object_free(x);
        return nullptr;
    }
    x->conn = new (std::nothrow) std::shared_ptr<sqlitedb_connection>(std::move(conn));
    if (!x->conn) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void sqlite_free(t_sqlite *x)
{
    delete x->conn;
    x->conn = nullptr;
}

long sqlite_execstring(t_sqlite *x, const char *sql, t_sqlite_result **out)
{
    return execute(x->conn, (object *)x, x->log, sql, out);
}

// The id belongs to the connection, so an insert made through another object with the same "@db"
// name counts too.
long sqlite_getlastinsertid(t_sqlite *x)
{
    std::lock_guard<std::mutex> guard((*x->conn)->lock);
    return (long)sqlite3_last_insert_rowid((*x->conn)->handle);
}

// The transaction is the connection's: statements from every object sharing it fall inside until
// endtransaction.
long sqlite_starttransaction(t_sqlite *x)
{
    return execute(x->conn, (object *)x, x->log, "BEGIN", nullptr);
}

long sqlite_endtransaction(t_sqlite *x)
{
    return execute(x->conn, (object *)x, x->log, "COMMIT", nullptr);
}

// Commits what a transaction has written so far and goes on in a new one.
long sqlite_flush(t_sqlite *x)
{
    bool open;
    {
        // Released before execute below, which takes the same lock; std::mutex is not recursive,
        // so holding it would deadlock. Autocommit is off, 0, exactly while a transaction is open.
        std::lock_guard<std::mutex> guard((*x->conn)->lock);
        open = sqlite3_get_autocommit((*x->conn)->handle) == 0;
    }
    if (!open)
        return 0;
    // BEGIN runs only if COMMIT succeeded, as run_text stops at the first error.
    return execute(x->conn, (object *)x, x->log, "COMMIT; BEGIN", nullptr);
}

t_sqlite_view *sqlite_createview(t_sqlite *x, symbol *sql)
{
    auto *v = (t_sqlite_view *)object_alloc(g_view_class);
    if (!v)
        return nullptr;
    v->query = sql ? sql : _sym_nothing;
    v->current = nullptr;
    // The view has its own share of the connection, which therefore stays open even if the
    // database object is freed first.
    v->conn = new (std::nothrow) std::shared_ptr<sqlitedb_connection>(*x->conn);
    return v;
}

long sqlite_removeview(t_sqlite *, t_sqlite_view *v)
{
    if (v)
        object_free(v);
    return 0;
}

// ---- "sqlite_view" ----

void sqlite_view_free(t_sqlite_view *v)
{
    if (v->current)
        object_free(v->current);
    delete v->conn;
}

// The view runs its query anew; the rows belong to the view until the next call.
t_sqlite_result *sqlite_view_getresult(t_sqlite_view *v, symbol *)
{
    // The old result goes first and the pointer is cleared, so a query that fails or is empty
    // returns null rather than stale rows. Errors are not reported, as log is passed as 0.
    if (v->current) {
        object_free(v->current);
        v->current = nullptr;
    }
    if (v->query && *v->query->name)
        execute(v->conn, (object *)v, 0, v->query->name, &v->current);
    return v->current;
}

// ---- "sqlite_result" ----

// A result made by name holds no rows.
void *result_new_empty_entry(void) { return result_new(nullptr); }

void sqlite_result_free(t_sqlite_result *r)
{
    delete r->rows;
    r->rows = nullptr;
}

// Returns the result itself as a sign that a record was there, and null at the end. With two
// records, the first two calls return r and the third returns null, until reset.
void *sqlite_result_nextrecord(t_sqlite_result *r)
{
    if (!r->rows || r->cursor >= r->rows->records)
        return nullptr;
    r->cursor++;
    return r;
}

long sqlite_result_reset(t_sqlite_result *r)
{
    r->cursor = 0;
    return 0;
}

// Empties the field names along with the records, so numfields is 0 afterwards. Pointers obtained
// from the two lookups by index become invalid.
long sqlite_result_clear(t_sqlite_result *r)
{
    if (r->rows)
        *r->rows = result_rows();
    r->cursor = 0;
    return 0;
}

long sqlite_result_numrecords(t_sqlite_result *r) { return r->rows ? r->rows->records : 0; }

long sqlite_result_numfields(t_sqlite_result *r)
{
    return r->rows ? (long)r->rows->names.size() : 0;
}

const char *sqlite_result_fieldnamebyindex(t_sqlite_result *r, long field)
{
    if (!r->rows || field < 0 || field >= (long)r->rows->names.size())
        return nullptr;
    return r->rows->names[(size_t)field].c_str();
}

// Null stands for an SQL NULL as well as for an index out of range; an empty text gives "". The
// pointer lives as long as the rows do.
const char *sqlite_result_valuebyindex(t_sqlite_result *r, long record, long field)
{
    result_rows *rows = r->rows;
    if (!rows)
        return nullptr;
    long columns = (long)rows->names.size();
    if (record < 0 || record >= rows->records || field < 0 || field >= columns)
        return nullptr;
    // Row-major position: with 3 columns, record 2 and field 1 are at 2 * 3 + 1 = 7.
    size_t at = (size_t)(record * columns + field);
    return rows->isnull[at] ? nullptr : rows->cells[at].c_str();
}

// Binds an attribute directly to a struct field by its offset. The class takes the attribute over
// on success; one it refuses is freed here.
void add_attr(kivclass *c, const char *name, symbol *type, long offset)
{
    if (t_attr *a = attr_offset_new(name, type, 0, nullptr, nullptr, offset))
        if (class_addattr(c, (object *)a) != 0)
            object_free(a);
}

}  // namespace

// Runs when the last shared pointer goes, whether a database object, a view or a caller of
// sqlitedb_connection_of held it.
sqlitedb_connection::~sqlitedb_connection()
{
    if (handle)
        sqlite3_close_v2(handle);
}

// The class check must precede the cast, as any object may be passed. The returned share keeps the
// connection open, but its lock is not taken: the caller does that.
std::shared_ptr<sqlitedb_connection> sqlitedb_connection_of(object *db)
{
    if (!db || !g_db_class || object_class(db) != g_db_class)
        return nullptr;
    auto *x = (t_sqlite *)db;
    return x->conn ? *x->conn : nullptr;
}

long sqlitedb_execbound(object *db, const char *sql, const std::vector<std::string> &values,
                        object **result)
{
    if (!db || !g_db_class || object_class(db) != g_db_class)
        return -1;
    auto *x = (t_sqlite *)db;
    // A null result makes execute discard the rows.
    return execute(x->conn, db, x->log, sql, (t_sqlite_result **)result, &values);
}

void sqlitedb_initclasses(void)
{
    if (g_db_class)
        return;
    kivclass *c = class_new("sqlite", as_method(sqlite_new), as_method(sqlite_free),
                            sizeof(t_sqlite), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(sqlite_execstring), "execstring", ATOM_CANT, 0);
    class_addmethod(c, as_method(sqlite_getlastinsertid), "getlastinsertid", ATOM_CANT, 0);
    class_addmethod(c, as_method(sqlite_starttransaction), "starttransaction", ATOM_CANT, 0);
    class_addmethod(c, as_method(sqlite_endtransaction), "endtransaction", ATOM_CANT, 0);
    class_addmethod(c, as_method(sqlite_flush), "flush", ATOM_CANT, 0);
    class_addmethod(c, as_method(sqlite_createview), "createview", ATOM_CANT, 0);
    class_addmethod(c, as_method(sqlite_removeview), "removeview", ATOM_CANT, 0);
    // The log field is read at each call, while the other three matter only in sqlite_new, when
    // the connection is chosen.
    add_attr(c, "log", _sym_long, offsetof(t_sqlite, log));
    add_attr(c, "rambased", _sym_long, offsetof(t_sqlite, rambased));
    add_attr(c, "filename", _sym_symbol, offsetof(t_sqlite, filename));
    add_attr(c, "db", _sym_symbol, offsetof(t_sqlite, dbname));
    class_register(_sym_nobox, c);

    kivclass *r = class_new("sqlite_result", as_method(result_new_empty_entry),
                            as_method(sqlite_result_free), sizeof(t_sqlite_result), nullptr, 0);
    class_addmethod(r, as_method(sqlite_result_nextrecord), "nextrecord", ATOM_CANT, 0);
    class_addmethod(r, as_method(sqlite_result_reset), "reset", ATOM_CANT, 0);
    class_addmethod(r, as_method(sqlite_result_clear), "clear", ATOM_CANT, 0);
    class_addmethod(r, as_method(sqlite_result_numrecords), "numrecords", ATOM_CANT, 0);
    class_addmethod(r, as_method(sqlite_result_numfields), "numfields", ATOM_CANT, 0);
    class_addmethod(r, as_method(sqlite_result_fieldnamebyindex), "fieldnamebyindex", ATOM_CANT, 0);
    class_addmethod(r, as_method(sqlite_result_valuebyindex), "valuebyindex", ATOM_CANT, 0);
    class_register(_sym_nobox, r);

    kivclass *v = class_new("sqlite_view", nullptr, as_method(sqlite_view_free),
                            sizeof(t_sqlite_view), nullptr, 0);
    class_addmethod(v, as_method(sqlite_view_getresult), "getresult", ATOM_CANT, 0);
    add_attr(v, "query", _sym_symbol, offsetof(t_sqlite_view, query));
    class_register(_sym_nobox, v);

    // g_db_class is set last because it is the sign that all three classes exist: the check at the
    // top and the functions that take an object test it.
    g_result_class = r;
    g_view_class = v;
    g_db_class = c;
}
