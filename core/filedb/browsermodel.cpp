// The browser model: the one object between the file browser's windows and
// the category owners. It runs an owner's base queries when a browser opens
// and, 10 ms after the last "query" message, the owner's search, turning the
// accepted records into rows it announces ("results") to every browser
// attached to it. A burst of keystrokes thus runs one search, for the newest
// text. Main thread only: the clock's call is deferred there before it
// touches an owner or the database.

#include "core/filedb/browsermodel.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/categoryowner.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <vector>

namespace {

// Two kinds of message meet in one record of state. "basequery" runs the owner's numbered SQL
// statements at once and feeds every record back to the owner. "query" only stores a copy of the
// request and sets the clock; the clock's call is queued, and browsermodel_runpending then takes
// SQL or ready-made rows from the owner, passes them through its filter and replaces the results
// before notifying. The model owns both dictionaries: pending stays until the next "query",
// results until the next completed run.
struct t_browsermodel {
    object ob;
    t_dictionary *pending;
    t_dictionary *results;
    t_clock *clock;
};

typedef void *(*filter_fn)(object *owner, long record, long count, char **fields,
                           t_dictionary *extra, char **display, char *skip, t_dictionary **metadata,
                           symbol **kind);
typedef void *(*nthresult_fn)(object *owner, long row, char **fields);

kivclass *g_class = nullptr;
object *g_model = nullptr;

// A record's fields as the owners read them: never null.
std::vector<char *> fields_of(object *result, long record, long count)
{
    static char empty[] = "";
    std::vector<char *> fields((size_t)count);
    for (long f = 0; f < count; ++f) {
        // Only pointers are stored, not copies of the text, so callers must finish with the vector
        // before they free the result.
        const char *text = db_result_string(result, record, f);
        fields[(size_t)f] = text ? (char *)text : empty;
    }
    return fields;
}

// A missing dictionary, key or value all give _sym_nothing, so callers can pass the answer on
// without a null test.
symbol *symbol_of(t_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (d)
        dictionary_getsym(d, gensym(key), &s);
    return s ? s : _sym_nothing;
}

void model_clocktask(t_browsermodel *x);

void *model_new(void)
{
    auto *x = (t_browsermodel *)object_alloc(g_class);
    if (x)
        x->clock = clock_new(x, as_method(model_clocktask));
    return x;
}

void model_free(t_browsermodel *x)
{
    if (x->clock)
        clock_free(x->clock);
    for (t_dictionary *d : {x->pending, x->results})
        if (d)
            object_free(d);
}

void model_basequery(t_browsermodel *, symbol *category, symbol *name_space)
{
    object *owner = nullptr;
    categoryowner_get(category, name_space, &owner);
    auto *db = (object *)kivdb_getdb();
    if (!owner || !db)
        return;
    char *sql = nullptr;
    // The comma operator makes sql, not the call's return value, the loop condition. An owner with
    // two statements is asked for n = 0, 1 and 2 and leaves sql null at 2; n also goes back with
    // every record to tell which statement it came from.
    for (long n = 0; object_method(owner, gensym("basequery"), (void *)n, &sql), sql; ++n) {
        object *result = nullptr;
        if (db_query_direct(db, &result, sql) == 0 && result) {
            long records = db_result_numrecords(result), count = db_result_numfields(result);
            for (long r = 0; r < records; ++r) {
                std::vector<char *> fields = fields_of(result, r, count);
                object_method(owner, gensym("baseresult"), (void *)n, (void *)r, (void *)count,
                              fields.data());
            }
        }
        if (result)
            object_free(result);
        // Cleared so that an owner which leaves sql untouched ends the loop; with the old pointer
        // still there, the last statement would run again.
        sql = nullptr;
    }
    object_method(owner, gensym("finalize"));
}

// The request is cloned because it is read only when the clock has fired. A null query drops the
// pending one, and the run that follows then returns at once.
void model_query(t_browsermodel *x, t_dictionary *query)
{
    if (x->pending)
        object_free(x->pending);
    x->pending = query ? dictionary_clone(query) : nullptr;
    clock_delay(x->clock, 10);
}

void model_run(t_browsermodel *x, symbol *, long, atom *) { browsermodel_runpending((object *)x); }

// defer_low queues the run even on the main thread, where defer would call it directly.
void model_clocktask(t_browsermodel *x) { defer_low(x, as_method(model_run), nullptr, 0, nullptr); }

}  // namespace

// With no pending query or no owner, the earlier results stay and nobody is notified. Past those
// two checks a new dictionary is announced even when it has no rows, for instance after a failed
// query.
void browsermodel_runpending(object *model)
{
    auto *x = (t_browsermodel *)model;
    if (!x || !x->pending)
        return;
    object *owner = nullptr;
    categoryowner_get(symbol_of(x->pending, "category"), symbol_of(x->pending, "classnamespace"),
                      &owner);
    if (!owner)
        return;
    object *extra = nullptr;
    dictionary_getdictionary(x->pending, _sym_extra, &extra);
    char *sql = nullptr;
    object_method(owner, _sym_query, symbol_of(x->pending, "text"), extra, &sql);
    object *result = nullptr;
    long records = 0, count = 0;
    auto nth = (nthresult_fn) nullptr;
    // An owner that sets sql has its rows read from the database; one that leaves it null reports
    // its own row and field counts and fills the rows through "nthresult".
    if (sql) {
        auto *db = (object *)kivdb_getdb();
        if (db && db_query_direct(db, &result, sql) == 0 && result) {
            records = db_result_numrecords(result);
            count = db_result_numfields(result);
        }
    } else {
        object_method(owner, gensym("results"), &records, &count);
        nth = as_fn<nthresult_fn>(object_getmethod(owner, gensym("nthresult")));
        // Zero rows keep the loop below from calling a null function.
        if (!nth)
            records = 0;
    }
    auto filter = as_fn<filter_fn>(object_getmethod(owner, _sym_filter));
    std::vector<atom> rows;
    for (long r = 0; r < records && filter; ++r) {
        std::vector<char *> fields;
        if (result) {
            fields = fields_of(result, r, count);
        } else {
            // At least one slot, so that fields[0] can be tested below even when the owner reports
            // no fields. The slots start null, so a row the owner does not fill is passed over.
            fields.assign((size_t)std::max(count, 1L), nullptr);
            nth(owner, r, fields.data());
        }
        if (fields.empty() || !fields[0])
            continue;
        char *display = nullptr, skip = 0;
        t_dictionary *metadata = nullptr;
        symbol *kind = nullptr;
        filter(owner, r, count, fields.data(), (t_dictionary *)extra, &display, &skip, &metadata,
               &kind);
        // The filter may have made metadata before it decided to skip, and no row will take it, so
        // it is freed here.
        if (skip) {
            if (metadata)
                object_free(metadata);
            continue;
        }
        t_dictionary *row = dictionary_new();
        dictionary_appendsym(row, _sym_filename, gensym(fields[0]));
        dictionary_appendsym(row, _sym_kind, kind ? kind : _sym_nothing);
        dictionary_appendsym(row, gensym("displayname"), gensym(display ? display : ""));
        if (metadata)
            dictionary_appenddictionary(row, _sym_metadata, (object *)metadata);
        rows.emplace_back();
        atom_setobj(&rows.back(), row);
    }
    // Not before the loop has ended: the field pointers handed to the filter come from this
    // result.
    if (result)
        object_free(result);
    t_dictionary *made = dictionary_new();
    dictionary_appendatoms(made, gensym("results"), (long)rows.size(), rows.data());
    // A dictionary obtained earlier from browsermodel_results is released here, so a reader must
    // fetch it again after each "results" notification and not keep the old pointer.
    if (x->results)
        object_free(x->results);
    x->results = made;
    object_notify(x, gensym("results"), made);
}

object *browsermodel_get(void)
{
    db_init();
    if (!g_model) {
        g_model = (object *)model_new();
        object_register(_sym_nobox, symbol_unique(), g_model);
    }
    return g_model;
}

t_dictionary *browsermodel_results(object *model)
{
    return model ? ((t_browsermodel *)model)->results : nullptr;
}

// Must run before the first browsermodel_get, because model_new allocates from g_class.
KIV_EXPORT void browsermodel_initclass(void)
{
    if (g_class)
        return;
    g_class = class_new("browsermodel", as_method(model_new), as_method(model_free),
                        sizeof(t_browsermodel), nullptr, 0);
    class_addmethod(g_class, as_method(model_basequery), "basequery", ATOM_CANT, 0);
    class_addmethod(g_class, as_method(model_query), "query", ATOM_CANT, 0);
    class_register(_sym_nobox, g_class);
}
