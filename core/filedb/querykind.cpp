// Query kinds: the fixed questions the Object Explorer asks the file
// database (all patchers, all abstractions of a kind, images ...), each a
// "querykind" object with a name, a translated label and the function that
// runs its SELECT of file names and kinds. The table below is the list, in
// menu order. Main thread only.

#include "kiv/categoryowner.h"

#include "core/filedb/searchterm.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/filedb.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

namespace {

// A fixed table of questions becomes a list of objects that can each be told to run. Running one
// goes through the function stored in it: either the search of the table for its SQL, or the
// generic query that uses its name as the kind. Both use one database handle, opened on first need
// and then kept. The rows come back as arrays of file name and kind symbols. The class has to be
// registered before a kind is made, which building the list takes care of.
typedef long (*querykind_fn)(object *kind, object **result);

// The record starts with its object header so that it can pass as an object; the query functions
// receive it that way and cast it back.
struct t_querykind {
    object ob;
    symbol *name;
    symbol *label;
    void *data;
    querykind_fn query;
};

// One query kind: label, name, and the SQL as it runs; null SQL for the
// generic query by kind.
struct querykind_def {
    const char *label;
    const char *name;
    const char *sql;
};

// The argument must be a string literal, since it is joined to its neighbours at compile time. A
// condition using OR would need its own parentheses to stay under the AND.
#define PATCHERS_TAGGED(tags)                                                                      \
    "SELECT DISTINCT _filename, _kind FROM _things WHERE _status = '' AND _kind = 'patcher' "      \
    "AND " tags " ORDER BY _filename ASC"

// For the entry with null SQL the name is itself the value compared with _kind. The other names
// serve to find the entry again, so they must be distinct.
const querykind_def kKinds[] = {
    {"Patchers", "patcher", nullptr},
    {"Bpatchers", "bpatchers", PATCHERS_TAGGED("_tags LIKE '%bpatcher%'")},
    {"Abstractions", "abstractions", PATCHERS_TAGGED("_tags LIKE '%abstraction%'")},
    {"pfft~ Abstractions", "pfft_abstractions", PATCHERS_TAGGED("_tags LIKE '%pfft%'")},
    {"poly~ Abstractions", "poly_abstractions", PATCHERS_TAGGED("_tags LIKE '%poly%'")},
    {"MIDI Abstractions", "midi_abstractions", PATCHERS_TAGGED("_tags LIKE '%midi%'")},
    {"Audio Abstractions", "velk_abstractions", PATCHERS_TAGGED("_tags LIKE '%velk%'")},
    {"Ravlen Abstractions", "rvl_abstractions", PATCHERS_TAGGED("_tags LIKE '%ravlen%'")},
    {"morl~ Patchers", "dsp_morl", PATCHERS_TAGGED("_tags LIKE '%dsp%' AND _tags LIKE '%morl%'")},
    {"rvl.morl Patchers", "rvl_morl",
     PATCHERS_TAGGED("_tags LIKE '%ravlen%' AND _tags LIKE '%morl%'")},
    {"Images", "imagefile",
     "SELECT DISTINCT _filename, _kind FROM _things WHERE _status = '' AND _kind IS 'imagefile' "
     "AND _path NOT LIKE 'OQZ:/%' AND _path NOT LIKE '%patches/picts%' AND _path NOT LIKE "
     "'%plenko%' AND _path NOT LIKE '%synths%' ORDER BY _filename ASC"},
    {"Kiv for Tarsk devices", "akvd",
     "SELECT DISTINCT _filename, _kind FROM _things WHERE _status = '' AND _kind IS "
     "'kivfortarsk' ORDER BY _filename ASC"},
};

kivclass *g_class = nullptr;
object *g_db = nullptr;

// Returns 0 at once when the handle exists; after a failure the next call tries again.
long open_db(void) { return g_db ? 0 : db_open(gensym("__kivdb__"), nullptr, &g_db); }

long querykind_fixed(object *kind, object **result)
{
    if (open_db() != 0)
        return -1;
    auto *x = (t_querykind *)kind;
    // Finds the entry by comparing interned name symbols. A name outside the table, or one whose
    // SQL is null, ends in -1.
    for (const querykind_def &d : kKinds)
        if (x->name == gensym(d.name) && d.sql)
            return db_query_direct(g_db, result, d.sql);
    return -1;
}

void *querykind_new(symbol *name, symbol *label, querykind_fn query, void *data)
{
    auto *x = (t_querykind *)object_alloc(g_class);
    if (x) {
        x->name = name;
        x->label = label;
        x->query = query;
        x->data = data;
    }
    return x;
}

void querykind_getlabel(t_querykind *x, symbol **label)
{
    if (label)
        *label = x->label;
}

// Fills two parallel arrays, column 0 into names and column 1 into kinds, allocated for the
// caller. They are written only if there are rows and names is given; kinds may be null. The count
// is 0 when the query fails.
void querykind_execute(t_querykind *x, long *count, symbol ***names, symbol ***kinds)
{
    object *result = nullptr;
    long n = 0;
    if (x->query && x->query((object *)x, &result) == 0 && result) {
        n = db_result_numrecords(result);
        if (n > 0 && names) {
            *names = (symbol **)sysmem_newptr(n * (long)sizeof(symbol *));
            if (kinds)
                *kinds = (symbol **)sysmem_newptr(n * (long)sizeof(symbol *));
            for (long r = 0; r < n; ++r) {
                const char *file = db_result_string(result, r, 0);
                const char *kind = db_result_string(result, r, 1);
                (*names)[r] = gensym(file ? file : "");
                if (kinds)
                    (*kinds)[r] = gensym(kind ? kind : "");
            }
        }
    }
    // Also reached when the query failed but still left a result. The symbols made above do not
    // depend on it.
    if (result)
        object_free(result);
    if (count)
        *count = n;
}

}  // namespace

KIV_EXPORT void querykind_initclass(void)
{
    if (g_class)
        return;
    // There is no free function, as the record holds symbols and plain pointers that it does not
    // own.
    g_class = class_new("querykind", as_method(querykind_new), nullptr, sizeof(t_querykind),
                        nullptr, ATOM_CANT, 0);
    class_addmethod(g_class, as_method(querykind_execute), "execute", ATOM_CANT, 0);
    class_addmethod(g_class, as_method(querykind_getlabel), "getlabel", ATOM_CANT, 0);
    class_register(_sym_nobox, g_class);
}

KIV_EXPORT long querykind_dogeneric(object **result, const char *kind)
{
    if (open_db() != 0)
        return -1;
    // The kind is quoted so that an apostrophe in it stays inside the SQL literal; a null kind is
    // searched as an empty one. The temporary string lives until the call returns.
    return db_query_direct(g_db, result,
                           ("SELECT DISTINCT _filename, _kind FROM _things WHERE _status = '' AND "
                            "_kind = '" +
                            searchterm_sqlquote(kind ? kind : "") + "' ORDER BY _name ASC")
                               .c_str());
}

KIV_EXPORT long querykind_generic(object *kind, object **result)
{
    return querykind_dogeneric(result, kind ? ((t_querykind *)kind)->name->name : "");
}

KIV_EXPORT long querykind_init(t_linklist **list)
{
    // The class must exist before the loop below allocates objects of it; repeated calls do
    // nothing more.
    querykind_initclass();
    if (!list)
        return -1;
    *list = linklist_new();
    // The list has been made by now, so after a database error the caller still holds an empty
    // one.
    if (long err = open_db())
        return err;
    // Labels are translated here, once, and stay as they are in the objects.
    for (const querykind_def &d : kKinds)
        linklist_append(*list, querykind_new(gensym(d.name), gensym_tr(d.label),
                                             d.sql ? querykind_fixed : querykind_generic, nullptr));
    return 0;
}
