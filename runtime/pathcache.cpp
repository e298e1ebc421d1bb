// The store of Kiv Runtime's file and documentation database: where its file
// lives, the "sqlite" object that holds it, the schema and its version row,
// the role and type tables, and the one way statements reach it. Statements
// run on the "sqlite" object's own connection with their outside values
// bound as parameters. Locking: see runtime/pathcache.h; the flags are read
// and written under the same lock.

#include "runtime/pathcache.h"
#include "core/internal/filedb.h"
#include "kiv/console.h"
#include "kiv/filedb.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/pathcache_db.h"
#include "kiv/attribute_access.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/commonsyms.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace {

// Keeps one process-wide store holding the database object, its SQLite connection and the known
// roles. pathcache_enable has to come before pathcache_new, which settles the file path, creates
// the object and hands over to pathcache_update. Internal statements go through pc_exec, which
// binds values and returns rows as text, and pc_text and pc_int pick out the first cell.
// pathcache_create_schema compares the stored version with kVersion and replaces the file when
// they differ. Roles live twice, as definitions that survive a rebuild and as ids that belong to
// the current database.
constexpr const char *kVersion = "6.1.0";
constexpr size_t kStatementBytes = 4096;

// The lock is recursive because functions here call each other while holding it, as pathcache_new
// does with pathcache_init. db and conn are set together and cleared together, so testing either
// one tells whether a database is open.
struct Store {
    std::recursive_mutex lock;
    bool enabled = false;
    bool initialised = false;
    bool initialbuild = false;
    bool ready = false;
    long log = 0;    // passed to the database object's "log"
    long depth = 0;  // transactions open on the connection
    object *db = nullptr;
    std::shared_ptr<sqlitedb_connection> conn;
    std::string filepath;
    // Role ids as found in the current database, refilled by pathcache_role_add.
    std::map<std::string, PcRole> roles;
    // Each definition asked for so far, kept even while no database exists so that
    // pathcache_replay_roles can apply them later.
    std::vector<std::pair<std::string, long>> roledefs;
};

Store &store()
{
    static Store *s = new Store;  // lives as long as the process: threads may outlast exit
    return *s;
}

// Gives the folder without trailing slashes, so callers can append "/" and a name. A lone "/" is
// kept, and a failed conversion gives an empty string.
std::string native_folder(short path)
{
    char folder[KIV_PATH_MAX];
    if (path_tonativefolder(path, folder, sizeof folder) != 0)
        return {};
    std::string s(folder);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Each installed copy of the program has a file of its own, named after the
// program's folder.
std::string database_name(const std::string &appfolder)
{
    // For example, "C:/Apps/Kiv" becomes "c--apps-kiv.x64.db3".
    std::string name = appfolder;
    for (char &c : name)
        if (c == '/' || c == ':' || c == '\\')
            c = '-';
    name += ".x64.db3";
    // tolower is undefined for negative values, so the char goes through unsigned char first;
    // folder names may hold bytes above 127.
    for (char &c : name)
        c = (char)std::tolower((unsigned char)c);
    return name;
}

// Needs S.filepath to be set. Ends with both db and conn usable or with both empty.
void make_database_object()
{
    Store &S = store();
    sqlitedb_initclasses();
    atom argv[10];
    atom_setsym(argv + 0, gensym("@log"));
    atom_setlong(argv + 1, S.log);
    atom_setsym(argv + 2, gensym("@rambased"));
    atom_setlong(argv + 3, 0);
    atom_setsym(argv + 4, gensym("@filename"));
    atom_setsym(argv + 5, gensym(S.filepath.c_str()));
    atom_setsym(argv + 6, gensym("@db"));
    atom_setsym(argv + 7, gensym("__kiv5db__"));
    atom_setsym(argv + 8, gensym("@changenotification"));
    atom_setlong(argv + 9, 0);
    S.db = (object *)object_new_typed(_sym_nobox, _sym_sqlite, 10, argv);
    S.conn = S.db ? sqlitedb_connection_of(S.db) : nullptr;
    // An object without an open handle counts as a failure and is freed here, so the rest of the
    // code can take a non-null S.db to mean a working connection.
    if (!S.conn || !S.conn->handle) {
        if (S.db)
            object_free(S.db);
        S.db = nullptr;
        S.conn.reset();
    }
}

void free_database_object()
{
    Store &S = store();
    if (S.db)
        object_free(S.db);
    S.db = nullptr;
    S.conn.reset();
}

// Pairs of table name and column list, joined into CREATE TABLE IF NOT EXISTS. That statement
// leaves an existing table as it is, so a changed column list reaches old files only if kVersion
// changes too and forces a rebuild.
const char *const kTables[][2] = {
    {"paths", "path_id INTEGER PRIMARY KEY NOT NULL, pathname VARCHAR(256), fullpath "
              "VARCHAR(512), date_modified VARCHAR(256), signature VARCHAR(256)"},
    {"files", "file_id INTEGER PRIMARY KEY NOT NULL, path_id_ext INTEGER, type_id_ext INTEGER, "
              "filename VARCHAR(256), date_created VARCHAR(256), date_modified VARCHAR(256), size "
              "INTEGER, validity INTEGER"},
    {"objects", "object_id INTEGER PRIMARY KEY NOT NULL, file_id_ext INTEGER, name VARCHAR(256), "
                "role_id_ext INTEGER, typed_usage_count INTEGER, flags INTEGER, tags TEXT, "
                "description TEXT"},
    {"metadata", "metadata_id INTEGER PRIMARY KEY NOT NULL, object_id_ext INTEGER, class "
                 "VARCHAR(256), data TEXT, object_name VARCHAR(256), object_role_id_ext INTEGER"},
    {"types", "type_id INTEGER PRIMARY KEY NOT NULL, fcc CHAR(4), suffix VARCHAR(64), "
              "description VARCHAR(256)"},
    {"roles", "role_id INTEGER PRIMARY KEY NOT NULL, rolename VARCHAR(256), show_suffix INTEGER"},
    {"docs", "doc_id INTEGER PRIMARY KEY NOT NULL, object_id_ext INTEGER, doc_title VARCHAR(256), "
             "doc_type VARCHAR(256), doc_content INTEGER"},
};

const char *const kSeedTypes[][3] = {{"fold", "", "Folder"},
                                     {"", "", "None"},
                                     {"    ", "", "None"},
                                     {"iLaI", "", "Internal Object"}};

const std::pair<const char *, long> kSeedRoles[] = {{"file", 1}, {"folder", 1}, {"object", 0}};

}  // namespace

std::recursive_mutex &pathcache_lock() { return store().lock; }

// The value is kept for the next database object and also passed to the one that is open, if there
// is one.
void pathcache_setlog(long on)
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    store().log = on;
    if (store().db)
        object_attr_setlong(store().db, _sym_log, on);
}

long pathcache_getlog()
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    return store().log;
}

bool pathcache_hasdb()
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    return store().db != nullptr;
}

// Returns 0 on success and also when there is no connection, otherwise the SQLite code. Rows are
// appended to what the vector already holds, and a NULL column becomes an empty string. Only the
// first statement in sql is run.
long pc_exec(const char *sql, const std::vector<PcValue> &params, PcRows *rows)
{
    Store &S = store();
    std::lock_guard<std::recursive_mutex> guard(S.lock);
    if (!S.conn)
        return 0;
    // The store's lock is taken before the connection's, here and in pc_lastid. Keep that order,
    // since taking them the other way round could deadlock.
    std::lock_guard<std::mutex> conn_guard(S.conn->lock);
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(S.conn->handle, sql, -1, &stmt, nullptr);
    // SQLite numbers parameters from 1, hence i + 1. The first bind that fails ends this loop and
    // also keeps the step loop from starting.
    for (size_t i = 0; rc == SQLITE_OK && i < params.size(); i++) {
        const PcValue &v = params[i];
        rc = v.isint ? sqlite3_bind_int64(stmt, (int)i + 1, v.number)
                     : sqlite3_bind_text(stmt, (int)i + 1, v.text.c_str(), (int)v.text.size(),
                                         SQLITE_TRANSIENT);
    }
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW)
            break;
        if (rows) {
            PcRow row;
            for (int c = 0, n = sqlite3_column_count(stmt); c < n; c++) {
                const unsigned char *t = sqlite3_column_text(stmt, c);
                row.emplace_back(t ? (const char *)t : "");
            }
            rows->push_back(std::move(row));
        }
    }
    // Runs on failure as well; finalizing a null statement does nothing. rc still holds the result
    // of the step, bind or prepare.
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_OK)
        return 0;
    cpost("   ERROR: %i\n", rc);
    cpost("     SQL: %s\n", sql);
    return rc;
}

// The id belongs to the latest insert on the shared connection, so a caller must hold the store's
// lock from its insert to this call, or another thread's insert could come between.
long long pc_lastid()
{
    Store &S = store();
    std::lock_guard<std::recursive_mutex> guard(S.lock);
    if (!S.conn)
        return 0;
    std::lock_guard<std::mutex> conn_guard(S.conn->lock);
    return sqlite3_last_insert_rowid(S.conn->handle);
}

// An empty result can mean an error, no row, a NULL or an empty value; callers here read it as
// "not found".
std::string pc_text(const char *sql, const std::vector<PcValue> &params)
{
    PcRows rows;
    if (pc_exec(sql, params, &rows) != 0 || rows.empty() || rows[0].empty())
        return {};
    return rows[0][0];
}

long long pc_int(const char *sql, const std::vector<PcValue> &params)
{
    return std::atoll(pc_text(sql, params).c_str());
}

// Transactions nest by counting, because SQLite refuses a BEGIN inside another. Going from 0 to 1
// sends BEGIN, an inner one going from 1 to 2 sends nothing, and COMMIT follows when the count is
// back at 0.
PcTransaction::PcTransaction() : guard(store().lock)
{
    if (store().depth++ == 0)
        pc_exec("BEGIN");
}

PcTransaction::~PcTransaction()
{
    if (--store().depth == 0)
        pc_exec("COMMIT");
}

PcRole pathcache_role(const std::string &name)
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    auto it = store().roles.find(name);
    return it == store().roles.end() ? PcRole{} : it->second;
}

// Applies the remembered definitions to the current database, which gives the role map ids that
// are valid there.
void pathcache_replay_roles()
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    for (const auto &[name, showsuffix] : std::vector(store().roledefs))
        pathcache_role_add(name.c_str(), showsuffix);
}

bool pathcache_initialbuild()
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    return store().initialbuild;
}

bool pathcache_ready()
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    return store().ready;
}

void pathcache_finished_update()
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    store().ready = true;
    store().initialbuild = false;
    // The value 1 is only a marker that makes the symbol's pointer non-null. It is no object and
    // must not be dereferenced.
    gensym("###KIV_DB_READY###")->thing = (object *)(intptr_t)1;
}

KIV_EXPORT long pathcache_isenabled(void)
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    return store().enabled ? 1 : 0;
}

// Only sets the flag that pathcache_new checks; a database already open stays open.
KIV_EXPORT void pathcache_enable(long on)
{
    std::lock_guard<std::recursive_mutex> guard(store().lock);
    store().enabled = on != 0;
}

// Empty until pathcache_init has found the preferences folder. The path is assigned once, so the
// pointer stays valid from then on.
KIV_EXPORT const char *pathcache_filepath(void) { return store().filepath.c_str(); }

KIV_EXPORT void pathcache_init(void)
{
    Store &S = store();
    std::lock_guard<std::recursive_mutex> guard(S.lock);
    if (S.initialised)
        return;
    // Set before the folder lookup, so a failed lookup is not tried again and the path stays
    // empty, which makes pathcache_new return early.
    S.initialised = true;
    short prefs = 0;
    if (preferences_path("", 1, &prefs) != 0)
        return;
    S.filepath = native_folder(prefs) + "/" + database_name(native_folder(path_getapppath()));
}

KIV_EXPORT void pathcache_new(void)
{
    Store &S = store();
    std::lock_guard<std::recursive_mutex> guard(S.lock);
    if (S.db || !S.enabled)
        return;
    pathcache_init();
    if (S.filepath.empty())
        return;
    make_database_object();
    if (S.db)
        pathcache_update(nullptr);
}

// Formats like printf and runs the text through the database object. Returns 0 without a database,
// -1 when the text does not fit, and otherwise the query's own code.
KIV_EXPORT long pathcache_sql(object **result, const char *fmt, ...)
{
    Store &S = store();
    std::lock_guard<std::recursive_mutex> guard(S.lock);
    if (!S.db)
        return 0;
    char sql[kStatementBytes];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(sql, sizeof sql, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the whole text needs without its terminator. 4095 characters
    // still fit, while a result of 4096 means the statement was cut and must not run.
    if (n < 0 || (size_t)n >= sizeof sql) {
        cpost("DB: Query Overrun!\n");
        return -1;
    }
    long err = db_query_direct(S.db, result, sql);
    if (err) {
        cpost("   ERROR: %i\n", (int)err);
        cpost("     SQL: %s\n", sql);
        if (err == -1974)
            post("You may need to restart Kiv for full functionality of database features.");
    }
    return err;
}

KIV_EXPORT void pathcache_create_schema(void)
{
    Store &S = store();
    std::lock_guard<std::recursive_mutex> guard(S.lock);
    if (!S.db)
        return;
    // Encoding and page size only shape a database that has no content yet, so they precede the
    // first CREATE TABLE. With synchronous and the journal off, writes are faster, but a crash of
    // the system can damage the file and ROLLBACK cannot be relied on.
    pc_exec("PRAGMA integrity_check");
    pc_exec("PRAGMA encoding = 'UTF-8'");
    pc_exec("PRAGMA synchronous = OFF");
    pc_exec("PRAGMA journal_mode = OFF");
    pc_exec("PRAGMA page_size = 65536");
    pc_exec("PRAGMA cache_size = 8000");
    if (pc_exec("CREATE TABLE IF NOT EXISTS environment (id INTEGER PRIMARY KEY NOT NULL, "
                "key VARCHAR(256), value TEXT)") == 0) {
        PcRows rows;
        pc_exec("SELECT DISTINCT value FROM environment WHERE key = 'version'", {}, &rows);
        if (rows.empty()) {
            // No version row means a new or freshly reset database. It is stamped with the current
            // version and flagged as a first build until pathcache_finished_update clears that.
            pc_exec("INSERT INTO environment (key, value) VALUES ('version', ?)", {kVersion});
            S.initialbuild = true;
        } else if (rows[0][0] != kVersion) {
            cpost("WARNING! Your database is old. We need to toss it.  It will be backed up "
                  "and then we will rebuild a new db for you.\n");
            // The object and the store's hold on the connection are dropped before the file is
            // copied and removed. S.db stays null unless a new object is made below.
            free_database_object();
            std::error_code ec;
            // Replaces an earlier ".old", so one backup is kept at most. The error_code form
            // reports failure without throwing.
            std::filesystem::copy_file(S.filepath, S.filepath + ".old",
                                       std::filesystem::copy_options::overwrite_existing, ec);
            // A file that cannot be removed leaves the process without a
            // database until it starts again.
            if (std::filesystem::remove(S.filepath, ec)) {
                make_database_object();
                // The new file has no version row, so this nested call takes the first-build
                // branch and creates the tables itself; the outer call then has nothing left to
                // do.
                pathcache_create_schema();
            }
            return;
        }
    }
    {
        // Puts all the table and seed statements into one transaction instead of one for each.
        PcTransaction txn;
        for (const auto &table : kTables)
            pc_exec(("CREATE TABLE IF NOT EXISTS " + std::string(table[0]) + " (" + table[1] + ")")
                        .c_str());
        // Looking before inserting keeps the seeds from being doubled, since this runs again on
        // databases that already have them.
        for (const auto &type : kSeedTypes)
            if (pc_text("SELECT type_id FROM types WHERE fcc = ? AND suffix = ?",
                        {type[0], type[1]})
                    .empty())
                pc_exec("INSERT INTO types (fcc, suffix, description) VALUES (?, ?, ?)",
                        {type[0], type[1], type[2]});
        for (const auto &[name, showsuffix] : kSeedRoles)
            pathcache_role_define(name, showsuffix);
    }
    pc_exec("UPDATE files SET validity = 0 WHERE validity = 1");
}

// Looks for the exact pair first, then for a row of the same fcc without regard to the suffix
// passed, and inserts only if both miss. A caller can therefore get the id of a row whose suffix
// differs from its own. Returns 0 without a database or fcc.
KIV_EXPORT long pathcache_gettypekey(const char *fcc, const char *suffix, const char *description)
{
    if (!pathcache_hasdb() || !fcc)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(pathcache_lock());
    std::string id = pc_text("SELECT type_id FROM types WHERE fcc = ? AND suffix = ?",
                             {fcc, suffix ? suffix : ""});
    if (id.empty())
        id = pc_text("SELECT type_id FROM types WHERE fcc = ? AND suffix = ''", {fcc});
    if (!id.empty())
        return std::atol(id.c_str());
    pc_exec("INSERT INTO types (fcc, suffix, description) VALUES (?, ?, ?)",
            {fcc, suffix ? suffix : "", description ? description : ""});
    return (long)pc_lastid();
}

KIV_EXPORT void pathcache_role_define(const char *name, long showsuffix)
{
    if (!name)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(store().lock);
        auto &defs = store().roledefs;
        // Name and flag are compared together, so the same name with another flag becomes a second
        // entry. On replay the later entry decides what the role map holds.
        if (std::find(defs.begin(), defs.end(), std::pair<std::string, long>(name, showsuffix)) ==
            defs.end())
            defs.emplace_back(name, showsuffix);
    }
    if (pathcache_hasdb())
        pathcache_role_add(name, showsuffix);
}

KIV_EXPORT void pathcache_role_add(const char *name, long showsuffix)
{
    if (!name)
        return;
    if (!pathcache_hasdb()) {
        cpost("Kiv: db cannot add role -- db not created yet\n");
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(pathcache_lock());
    std::string id = pc_text("SELECT role_id FROM roles WHERE rolename = ?", {name});
    if (id.empty()) {
        pc_exec("INSERT INTO roles (rolename, show_suffix) VALUES (?, ?)", {name, showsuffix});
        id = std::to_string(pc_lastid());
    }
    // A row that already exists keeps its stored show_suffix; the map takes the value passed in.
    store().roles[name] = PcRole{std::atol(id.c_str()), showsuffix};
}

// Puts "#" before "%", "_" and "#", for LIKE patterns that declare ESCAPE '#'. "a_b#" becomes
// "a#_b##". Every character may double, so dst needs room for twice the length of src plus the
// terminator. A null src gives an empty string.
KIV_EXPORT void pathcache_escape(char *dst, const char *src)
{
    if (!dst)
        return;
    for (; src && *src; src++) {
        if (*src == '%' || *src == '_' || *src == '#')
            *dst++ = '#';
        *dst++ = *src;
    }
    *dst = 0;
}

KIV_EXPORT void pathcache_datetostring(uint64_t seconds, char *buf)
{
    db_util_datetostring(seconds, buf);
}

// Empties the database without deleting its file. Dropping the environment table takes the version
// row along, so the next pathcache_create_schema treats it as a first build.
KIV_EXPORT void pathcache_reset(void)
{
    if (!pathcache_hasdb())
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(pathcache_lock());
        for (const char *table :
             {"docs", "environment", "files", "metadata", "objects", "paths", "roles", "types"})
            pc_exec(("DROP TABLE " + std::string(table)).c_str());
        // The cached ids pointed at rows that are now gone. roledefs is left alone so the roles
        // can be added again.
        store().roles.clear();
    }
    pathcache_update(nullptr);
}
