// The db_ layer: opens databases of the "sqlite" class by name, formats SQL
// into a fixed buffer, runs it and walks the rows of the result. The methods
// are fetched once, by db_init, into one table that every call goes through,
// so a browsing loop over thousands of rows looks nothing up. db_init runs on
// the first need (a query, a class of the database looked up by name, the
// browser's owners or category data asked for), not at start-up; its lock
// makes a second thread wait for it, and the table is only read afterwards
// (each database serialises its own statements).

#include "kiv/filedb.h"

#include "core/filedb/browsermodel.h"
#include "core/filedb/collections.h"
#include "core/filedb/dbstartup.h"
#include "core/filedb/objdata_load.h"
#include "core/filedb/ownerbase.h"
#include "kiv/categoryowner.h"

#include "core/filedb/snippets.h"
#include "core/filedb/sqlitedb.h"
#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/categoryowner.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/mess.h"
#include "kiv/objdata.h"
#include "kiv/object.h"
#include "kiv/pathname.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kQueryBuffer = 4096;

// The method table, in the order the messages are fetched.
enum db_method {
    M_EXECSTRING,
    M_GETLASTINSERTID,
    M_STARTTRANSACTION,
    M_ENDTRANSACTION,
    M_FLUSH,
    M_CREATEVIEW,
    M_REMOVEVIEW,  // of the database
    M_GETRESULT,   // of a view
    M_NEXTRECORD,
    M_RESET,
    M_CLEAR,
    M_NUMRECORDS,
    M_NUMFIELDS,
    M_FIELDNAMEBYINDEX,
    M_VALUEBYINDEX,  // of a result
    M_COUNT
};

const char *const kMessages[M_COUNT] = {
    "execstring", "getlastinsertid", "starttransaction", "endtransaction",   "flush",
    "createview", "removeview",      "getresult",        "nextrecord",       "reset",
    "clear",      "numrecords",      "numfields",        "fieldnamebyindex", "valuebyindex"};

struct db_methods {
    method fn[M_COUNT];
};

// Fetches the methods [first, last] of the object by their messages.
void fetch(db_methods *m, object *x, int first, int last)
{
    for (int i = first; i <= last; ++i)
        m->fn[i] = zgetfn(x, gensym(kMessages[i]));
}

db_methods g_methods;
std::atomic<bool> g_methods_ready{false};

// db_init's state: done once every part is made; making while this thread
// is inside (the parts call back into the layer). Guarded by g_init_lock.
std::recursive_mutex g_init_lock;
std::atomic<bool> g_init_done{false};
bool g_init_making = false;
// Set once the start-up has deferred the classes: the first need then comes
// in through the registry, whose lock is taken before g_init_lock by a
// lookup on any thread, so that the two are always taken in one order.
std::atomic<bool> g_deferred{false};

void init_database(void) { db_init(); }

// Every class db_init registers, made on the first lookup of its name (or
// when its name space is listed).
const classreg_deferred kDatabaseClasses[] = {
    {nullptr, "sqlite", init_database},
    {nullptr, "sqlite_result", init_database},
    {nullptr, "sqlite_view", init_database},
    {nullptr, "collection", init_database},
    {nullptr, "collectionlist", init_database},
    {nullptr, "collectionmanager", init_database},
    {nullptr, "browsermodel", init_database},
    {nullptr, "objects_categoryowner", init_database},
    {nullptr, "plenko_categoryowner", init_database},
    {nullptr, "tovel_categoryowner", init_database},
    {nullptr, "plugin_categoryowner", init_database},
    {nullptr, "morldsp_categoryowner", init_database},
    {nullptr, "morlrvl_categoryowner", init_database},
    {nullptr, "morlop_dsp_categoryowner", init_database},
    {nullptr, "morlop_rvl_categoryowner", init_database},
    {nullptr, "collections_categoryowner", init_database},
    {nullptr, "audio_categoryowner", init_database},
    {nullptr, "image_categoryowner", init_database},
    {nullptr, "snippet_categoryowner", init_database},
    {nullptr, "video_categoryowner", init_database},
    {"box", "bbbang", init_database},
    {nullptr, "querykind", init_database},
    {nullptr, "objcategory", init_database},
};

// The "kiv" receiver's messages of the database, in the order they have
// always been added; each makes what it needs when it is sent. Once.
void set_handlers(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        snippets_init();
        objects_categoryowner_sethandler(g_layer_hooks.kiv_sethandler);
        objdata_sethandlers();
    });
}

// A method the class lacks does nothing and answers 0 or null.
method or_nothing(method m) { return m ? m : as_method(nullfn); }

void ensure_methods(void)
{
    if (!g_methods_ready.load(std::memory_order_acquire))
        db_init();
}

long run(object *db, object **result, const char *sql)
{
    ensure_methods();
    return (long)(intptr_t)as_fn<void *(*)(object *, const char *, object **)>(
        g_methods.fn[M_EXECSTRING])(db, sql, result);
}

long call_db(method m, object *db)
{
    ensure_methods();
    return (long)(intptr_t)as_fn<void *(*)(object *)>(m)(db);
}

bool read_date(const char *text, t_datetime *date)
{
    unsigned year, month, day, hour, minute, second;
    if (!text ||
        sscanf(text, "%u-%u-%u %u:%u:%u", &year, &month, &day, &hour, &minute, &second) != 6)
        return false;
    *date = t_datetime{year, month, day, hour, minute, second, 0};
    return true;
}

}  // namespace

const classreg_deferred *db_deferredclasses(long *count)
{
    *count = (long)(sizeof kDatabaseClasses / sizeof kDatabaseClasses[0]);
    return kDatabaseClasses;
}

void db_startup(void)
{
    long count = 0;
    const classreg_deferred *rows = db_deferredclasses(&count);
    classreg_defer(rows, count);
    g_deferred = true;
    set_handlers();
    // A user with no "Collections" folder finds it made, with the default
    // collections, after the first start.
    if (path_userkivfolder() && !collections_userfolder(false))
        collections_init();
}

KIV_EXPORT void db_init(void)
{
    if (g_init_done.load(std::memory_order_acquire))
        return;
    // Only db_init registers "browsermodel": while it is deferred, its
    // lookup runs db_init under the registry's lock.
    static thread_local bool entering = false;
    if (g_deferred && !entering) {
        entering = true;
        class_getifloaded(_sym_nobox, gensym("browsermodel"));
        entering = false;
        if (g_init_done.load(std::memory_order_acquire))
            return;
    }
    std::lock_guard<std::recursive_mutex> hold(g_init_lock);
    if (g_init_done || g_init_making)
        return;
    g_init_making = true;
    sqlitedb_initclasses();
    object *templ = nullptr;
    db_methods m{};
    if (db_open(_sym_template, nullptr, &templ) == 0) {
        fetch(&m, templ, M_EXECSTRING, M_REMOVEVIEW);
        if (m.fn[M_CREATEVIEW] && m.fn[M_REMOVEVIEW]) {
            object *view =
                as_fn<object *(*)(object *, symbol *)>(m.fn[M_CREATEVIEW])(templ, _sym_nothing);
            if (view) {
                fetch(&m, view, M_GETRESULT, M_GETRESULT);
                as_fn<void *(*)(object *, object *)>(m.fn[M_REMOVEVIEW])(templ, view);
            }
        }
    }
    if (object *r = (object *)object_new_typed(_sym_nobox, _sym_sqlite_result, 0, nullptr)) {
        fetch(&m, r, M_NEXTRECORD, M_VALUEBYINDEX);
        object_free(r);
    }
    if (templ)
        db_close(&templ);
    for (method &slot : m.fn)
        slot = or_nothing(slot);
    g_methods = m;
    g_methods_ready.store(true, std::memory_order_release);
    set_handlers();
    // The browser's layers over the database: collections before the
    // category owners, whose first lookup builds the collection index.
    collections_init();
    browsermodel_initclass();
    categoryowners_init();
    querykind_initclass();
    objdata_ensure();
    g_init_making = false;
    g_init_done.store(true, std::memory_order_release);
}

KIV_EXPORT long db_open(symbol *name, const char *path, object **db)
{
    if (!db)
        return -1;
    if (*db)
        db_close(db);
    sqlitedb_initclasses();
    atom args[6];
    long count = 0;
    char native[2048];
    if (path) {
        // Any of the system's forms ("Data:/x/y.db", "~/y.db") names the file
        // by its native path; a name that does not convert is used as it stands.
        if (path_nameconform(path, native, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0 || !*native)
            snprintf(native, sizeof native, "%s", path);
        atom_setsym(args + count++, gensym("@rambased"));
        atom_setlong(args + count++, 0);
        atom_setsym(args + count++, gensym("@filename"));
        atom_setsym(args + count++, gensym(native));
    }
    atom_setsym(args + count++, gensym("@db"));
    atom_setsym(args + count++, name ? name : _sym_nothing);
    *db = (object *)object_new_typed(_sym_nobox, _sym_sqlite, count, args);
    return *db ? 0 : -1;
}

KIV_EXPORT long db_close(object **db)
{
    if (db && *db) {
        object_free(*db);
        *db = nullptr;
    }
    return 0;
}

KIV_EXPORT long db_query(object *db, object **result, const char *fmt, ...)
{
    if (!db)
        return 0;
    char sql[kQueryBuffer];
    va_list ap;
    va_start(ap, fmt);
    int needed = vsnprintf(sql, sizeof sql, fmt, ap);
    va_end(ap);
    if (needed < 0 || (size_t)needed >= sizeof sql) {
        cpost("DB: Query Overrun!\n");
        return -1;
    }
    return run(db, result, sql);
}

KIV_EXPORT long db_query_direct(object *db, object **result, const char *sql)
{
    if (!db || !sql)
        return -1;
    return run(db, result, sql);
}

KIV_EXPORT long db_query_silent(object *db, object **result, const char *fmt, ...)
{
    if (!db)
        return 0;
    char sql[kQueryBuffer];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(sql, sizeof sql, fmt, ap);
    va_end(ap);
    symbol *log = _sym_log;
    int64_t was = object_attr_getlong(db, log);
    object_attr_setlong(db, log, 0);
    long err = run(db, result, sql);
    object_attr_setlong(db, log, was);
    return err;
}

KIV_EXPORT long db_query_getlastinsertid(object *db, long *id)
{
    if (id)
        *id = db ? call_db(g_methods.fn[M_GETLASTINSERTID], db) : 0;
    return 0;
}

KIV_EXPORT long db_query_table_new(object *db, const char *table)
{
    char key[256];
    snprintf(key, sizeof key, "%s", table ? table : "");
    size_t len = strlen(key);
    if (len && key[len - 1] == 's')
        key[len - 1] = 0;
    return db_query(db, nullptr,
                    "CREATE TABLE IF NOT EXISTS %s ( %s_id INTEGER PRIMARY KEY NOT NULL )",
                    table ? table : "", key);
}

KIV_EXPORT long db_query_table_addcolumn(object *db, const char *table, const char *column,
                                         const char *type, const char *constraint)
{
    if (constraint)
        return db_query_silent(db, nullptr, "ALTER TABLE %s ADD COLUMN %s %s %s", table, column,
                               type, constraint);
    return db_query_silent(db, nullptr, "ALTER TABLE %s ADD COLUMN %s %s", table, column, type);
}

KIV_EXPORT long db_transaction_start(object *db)
{
    return db ? call_db(g_methods.fn[M_STARTTRANSACTION], db) : 0;
}

KIV_EXPORT long db_transaction_end(object *db)
{
    return db ? call_db(g_methods.fn[M_ENDTRANSACTION], db) : 0;
}

KIV_EXPORT long db_transaction_flush(object *db)
{
    return db ? call_db(g_methods.fn[M_FLUSH], db) : 0;
}

KIV_EXPORT long db_view_create(object *db, const char *sql, object **view)
{
    if (!view)
        return -1;
    *view = nullptr;
    if (!db)
        return -1;
    ensure_methods();
    symbol *text = sql && *sql ? gensym(sql) : nullptr;
    *view = as_fn<object *(*)(object *, symbol *)>(g_methods.fn[M_CREATEVIEW])(db, text);
    return *view ? 0 : -1;
}

KIV_EXPORT long db_view_remove(object *db, object **view)
{
    if (!view)
        return 0;
    if (db && *view) {
        ensure_methods();
        as_fn<void *(*)(object *, object *)>(g_methods.fn[M_REMOVEVIEW])(db, *view);
    }
    *view = nullptr;
    return 0;
}

KIV_EXPORT long db_view_getresult(object *view, object **result)
{
    if (!result)
        return -1;
    ensure_methods();
    *result = view ? as_fn<object *(*)(object *, symbol *)>(g_methods.fn[M_GETRESULT])(
                         view, gensym("getresult"))
                   : nullptr;
    return 0;
}

KIV_EXPORT long db_view_setquery(object *view, const char *sql)
{
    if (!view)
        return -1;
    return object_attr_setsym(view, _sym_query, gensym(sql ? sql : ""));
}

KIV_EXPORT long db_result_numrecords(object *result)
{
    return result ? call_db(g_methods.fn[M_NUMRECORDS], result) : 0;
}

KIV_EXPORT long db_result_numfields(object *result)
{
    return result ? call_db(g_methods.fn[M_NUMFIELDS], result) : 0;
}

KIV_EXPORT void *db_result_nextrecord(object *result)
{
    if (!result)
        return nullptr;
    ensure_methods();
    return as_fn<void *(*)(object *)>(g_methods.fn[M_NEXTRECORD])(result);
}

KIV_EXPORT void db_result_reset(object *result)
{
    if (result)
        call_db(g_methods.fn[M_RESET], result);
}

KIV_EXPORT void db_result_clear(object *result)
{
    if (result)
        call_db(g_methods.fn[M_CLEAR], result);
}

KIV_EXPORT const char *db_result_fieldname(object *result, long field)
{
    if (!result)
        return nullptr;
    ensure_methods();
    return as_fn<const char *(*)(object *, long)>(g_methods.fn[M_FIELDNAMEBYINDEX])(result, field);
}

KIV_EXPORT const char *db_result_string(object *result, long record, long field)
{
    if (!result)
        return nullptr;
    ensure_methods();
    return as_fn<const char *(*)(object *, long, long)>(g_methods.fn[M_VALUEBYINDEX])(
        result, record, field);
}

// The field read with the format; 0 when it is null or does not start with a number.
template <typename T> T field_number(object *result, long record, long field, const char *format)
{
    const char *text = db_result_string(result, record, field);
    T value = 0;
    if (!text || sscanf(text, format, &value) != 1)
        return 0;
    return value;
}

KIV_EXPORT long db_result_long(object *result, long record, long field)
{
    return field_number<long>(result, record, field, "%ld");
}

KIV_EXPORT float db_result_float(object *result, long record, long field)
{
    return field_number<float>(result, record, field, "%f");
}

KIV_EXPORT uint64_t db_result_datetimeinseconds(object *result, long record, long field)
{
    t_datetime date;
    if (!read_date(db_result_string(result, record, field), &date))
        return 0;
    return systime_datetoseconds(&date);
}

KIV_EXPORT long db_util_datetostring(uint64_t seconds, char *text)
{
    t_datetime date;
    systime_secondstodate(seconds, &date);
    return snprintf(text, 20, "%4u-%02u-%02u %02u:%02u:%02u", date.year % 10000, date.month % 100,
                    date.day % 100, date.hour % 100, date.minute % 100, date.second % 100);
}

KIV_EXPORT uint64_t db_util_stringtodate(const char *text, uint64_t *seconds)
{
    t_datetime date;
    uint64_t value = read_date(text, &date) ? systime_datetoseconds(&date) : 0;
    if (seconds)
        *seconds = value;
    return value;
}
