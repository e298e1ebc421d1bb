// The user search-folder table, the application's folders by name and the
// path messages. The table holds numbered rows from 1, made with 16 rows on
// first use, grown on demand up to kMaxRows and never shrunk; an empty row
// holds "<none>" in path and label and 0 in flags. Main thread.

#include "core/files/searchpath.h"
#include "core/internal/layerhooks.h"

#include "core/files/path.h"
#include "core/files/pathname.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/mess.h"
#include "kiv/pathcache.h"
#include "kiv/pathname.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns messages that name folders into table rows, and lets other code read those rows back. A
// message goes through set_search_row, which hands the folder to path_makefromsymbol and then
// stores the row with path_setprefstring. Code that indexes the vector calls
// path_expandsearchnames first, because that call makes the table. Emptiness is tested by
// comparing symbol pointers with none(), so path and label must not be left null. The lookups of
// folders by name do not use the table: they ask the support and application folders and walk
// g_path_pathlist_search.
struct Row {
    symbol *path;
    symbol *label;
    long flags;
};

constexpr long kFirstRows = 16;
// Used only when a negative row finds no empty row. A positive row number grows the table to
// exactly that number.
constexpr long kGrowRows = 10;
// Far more rows than anyone keeps, and few enough that a row number from a
// message never sizes a large table.
constexpr long kMaxRows = 4096;

std::vector<Row> s_path_searchpath;  // index 0 is row 1
bool s_table_made = false;
symbol *s_helppath = nullptr;

symbol *none() { return _sym_bracket_none; }

void fill(long from, long to)
{
    for (long r = from; r < to; r++)
        s_path_searchpath[(size_t)r] = Row{none(), none(), 0};
}

// resize() leaves the new rows with null symbols, which would not compare equal to none(), so
// fill() must run on the added range before anyone reads it.
void grow_to(long rows)
{
    long old = (long)s_path_searchpath.size();
    if (rows <= old)
        return;
    s_path_searchpath.resize((size_t)rows);
    fill(old, rows);
}

// Readers get the nearest row instead of a failure: with 16 rows, row 0 reads row 1 and row 40
// reads row 16. The table must exist already, since a count of 0 would give row 0 and an index of
// -1.
long clamp_row(long row)
{
    long count = (long)s_path_searchpath.size();
    if (row < 1)
        return 1;
    return row > count ? count : row;
}

// Null and none() pass through untouched, so the pointer test for an empty row still works on the
// result. A path that cannot be conformed is kept as it was given.
symbol *conformed(symbol *path)
{
    if (!path || path == none())
        return path;
    char out[KIV_PATH_MAX];
    return path_nameconform(path->name, out, PATH_STYLE_DEFAULT, PATH_TYPE_IGNORE) == 0
               ? gensym(out)
               : path;
}

long found(short id, short *pathid)
{
    if (pathid)
        *pathid = id;
    return 0;
}

}  // namespace

// Returns a usable row number from 1, or 0 when there is none, and makes or grows the table on the
// way. A positive row is that very row; a negative one asks for a free row.
KIV_EXPORT long path_expandsearchnames(long row)
{
    bool fresh = !s_table_made;
    if (fresh) {
        s_table_made = true;
        // A first request for row 40 makes 40 rows at once. A request beyond kMaxRows still makes
        // the 16 starting rows, and is then refused below.
        grow_to(row > kFirstRows && row <= kMaxRows ? row : kFirstRows);
    }
    long count = (long)s_path_searchpath.size();
    if (row >= 1 && row <= count)
        return row;
    if (row > kMaxRows)
        return 0;  // beyond the table's bound: no row
    if (row > count) {
        grow_to(row);
        return row;
    }
    if (row < 0) {
        // In a table just made every row is empty, so row 1 is free without a search.
        if (fresh)
            return 1;
        // Only the path decides whether a row is free; a row with a label but no path can be
        // handed out and overwritten.
        for (long r = 0; r < count; r++)
            if (s_path_searchpath[(size_t)r].path == none())
                return r + 1;
        if (count + kGrowRows > kMaxRows)
            return 0;
        grow_to(count + kGrowRows);
        return count + kGrowRows;
    }
    return 0;  // row 0 is not a row of the table
}

KIV_EXPORT long path_getsearchcount(void)
{
    // Asking for row 1 makes the table if needed and otherwise changes nothing, so the count is at
    // least 16.
    path_expandsearchnames(1);
    return (long)s_path_searchpath.size();
}

// Stores one search row or the help folder; other kinds are ignored. A null path or label is
// stored as none(), which is how a row is emptied. The row and label have no effect for the help
// folder.
KIV_EXPORT void path_setprefstring(long kind, long row, symbol *path, long flags, symbol *label,
                                   long)
{
    symbol *value = conformed(path ? path : none());
    if (kind == PATH_LIST_SEARCH) {
        long at = path_expandsearchnames(row);
        if (at < 1)
            return;  // a store into row 0 has no row to go to
        s_path_searchpath[(size_t)(at - 1)] = Row{value, label ? label : none(), flags};
        // Rows from 2 on are shown by the File Preferences window.
        if (at >= 2 && g_layer_hooks.filepreferences_update)
            g_layer_hooks.filepreferences_update();
    } else if (kind == PATH_LIST_HELP) {
        s_helppath = value;
    }
}

// Returns 0 with a real path in *out, or 1 with none() when nothing is set or the kind is unknown.
// A null out also gives 1. The startup kind answers with a fixed folder name, whatever the row.
KIV_EXPORT long path_getprefstring(long kind, long row, symbol **out)
{
    if (!out)
        return 1;
    const char *text;
    if (kind == PATH_LIST_HELP) {
        text = s_helppath ? s_helppath->name : "<none>";
    } else if (kind == PATH_LIST_SEARCH) {
        path_expandsearchnames(1);
        symbol *path = s_path_searchpath[(size_t)(clamp_row(row) - 1)].path;
        if (path == none()) {
            *out = none();
            return 1;
        }
        text = path->name;
    } else if (kind == PATH_LIST_STARTUP) {
        text = "kiv-startup";
    } else {
        *out = none();
        return 1;
    }
    char conformed_text[KIV_PATH_MAX];
    // If conforming fails, the error is posted but the caller still gets the stored text as a
    // symbol.
    if (path_nameconform(text, conformed_text, PATH_STYLE_DEFAULT, PATH_TYPE_IGNORE) != 0) {
        error("path_getprefstring: path_nameconform");
        *out = gensym(text);
    } else {
        *out = gensym(conformed_text);
    }
    return *out == none() ? 1 : 0;
}

KIV_EXPORT void path_getpreflabel(long, long row, symbol **out)
{
    path_expandsearchnames(1);
    if (out)
        *out = s_path_searchpath[(size_t)(clamp_row(row) - 1)].label;
}

KIV_EXPORT void path_getprefflags(long, long row, long *out)
{
    path_expandsearchnames(1);
    if (out)
        *out = s_path_searchpath[(size_t)(clamp_row(row) - 1)].flags;
}

// Gives the number of the last row in use, not how many are used: with only rows 1 and 5 filled,
// last ends at index 4 and the result is 5. Gaps are therefore covered by a loop from 1 to this
// number. An empty table gives 1, as does any other kind.
KIV_EXPORT long path_getprefsize(long kind)
{
    if (kind != PATH_LIST_SEARCH)
        return 1;
    path_expandsearchnames(1);
    long last = 0;
    for (long r = 0; r < (long)s_path_searchpath.size(); r++)
        if (s_path_searchpath[(size_t)r].path != none() ||
            s_path_searchpath[(size_t)r].label != none())
            last = r;
    return last + 1;
}

namespace {

// One search-path row from a message: optional row number, folder, label.
void set_search_row(long argc, atom *argv, long subfolders)
{
    // Without a row number in the message, -1 makes path_expandsearchnames choose a free row.
    long row = -1;
    symbol *path = none();
    symbol *label = none();
    long i = 0;
    if (i < argc && atom_gettype(argv + i) == ATOM_LONG) {
        int64_t given = atom_getlong(argv + i++);
        // Checked on the 64-bit value, before it is narrowed to long, so that a huge number cannot
        // turn into a valid row.
        if (given > kMaxRows) {
            error("setsearchpath: row %lld out of range (1 to %ld)", (long long)given, kMaxRows);
            return;
        }
        row = (long)given;
    }
    if (i < argc && atom_gettype(argv + i) == ATOM_SYM)
        path = atom_getsym(argv + i++);
    if (i < argc && atom_gettype(argv + i) == ATOM_SYM)
        label = atom_getsym(argv + i++);
    if (path != none())
        path_makefromsymbol(PATH_LIST_SEARCH, path, subfolders);
    // The subfolders value, 1 or 0, also becomes the row's flags, so path_getprefflags later tells
    // how the folder was added.
    path_setprefstring(PATH_LIST_SEARCH, row, path, subfolders, label, 0);
}

}  // namespace

KIV_EXPORT void path_setsearchpath(symbol *, long argc, atom *argv)
{
    set_search_row(argc, argv, 1);
}

KIV_EXPORT void path_setsearchpath_nonrecursive(symbol *, long argc, atom *argv)
{
    set_search_row(argc, argv, 0);
}

KIV_EXPORT void path_sethelppath(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *path = atom_getsym(argv);
    if (path != none())
        path_makefromsymbol(PATH_LIST_HELP, path, 1);
    path_setprefstring(PATH_LIST_HELP, 0, path, 0, none(), 0);
}

// Adds each symbol as a search folder with its subfolders, in the first free row since no row
// number is passed. Other atoms are skipped, and nothing happens without a path cache.
KIV_EXPORT void path_addfolders(long argc, atom *argv)
{
    if (!path_getcache())
        return;
    for (long i = 0; i < argc && argv; i++) {
        if (atom_gettype(argv + i) != ATOM_SYM)
            continue;
        symbol *path = atom_getsym(argv + i);
        const char *slash = strrchr(path->name, '/');
        atom args[2];
        atom_setsym(args, path);
        long n = 1;
        if (slash && slash[1])
            atom_setsym(args + n++, gensym(slash + 1));
        path_setsearchpath(gensym("setsearchpath"), n, args);
    }
}

// ---- named folders -----------------------------------------------------------------

KIV_EXPORT long path_nameinpath(const char *name, short parent, short *pathid)
{
    if (!name || !*name)
        return -1;
    for (t_pathlink *p = g_path_pathlist_search; p; p = p->next) {
        // Accepts the parent folder itself as well as its direct children; the first match in list
        // order wins.
        if ((p->parent == parent || p->id == parent) && path_foldername(p->id) == name) {
            if (pathid)
                *pathid = p->id;
            return 0;
        }
    }
    return -1;
}

KIV_EXPORT long nameinpath(const char *name, short *pathid)
{
    if (!name || !*name)
        return -1;
    for (t_pathlink *p = g_path_pathlist_search; p; p = p->next) {
        if (path_foldername(p->id) == name) {
            if (pathid)
                *pathid = p->id;
            return 0;
        }
    }
    return -1;
}

// Tries the narrowest places first: the support folder, the application folder, search folders at
// or under "support", and at last any search folder of that name. The order decides which one wins
// when a name occurs twice. *pathid is written only on a hit, because the earlier steps work on a
// local id.
KIV_EXPORT long path_sysnameinpath(const char *name, short *pathid)
{
    if (!name || !*name)
        return -1;
    short id = 0;
    if (path_getsupportpath() && path_getpath(path_getsupportpath(), name, &id) == 0)
        return found(id, pathid);
    // An installed tree's support folder is the application folder itself,
    // which was just asked.
    if (path_getapppath() && path_getapppath() != path_getsupportpath() &&
        path_getpath(path_getapppath(), name, &id) == 0)
        return found(id, pathid);
    short support = 0;
    if (path_getsupportpath() && path_getpath(path_getsupportpath(), "support", &support) == 0 &&
        path_nameinpath(name, support, &id) == 0)
        return found(id, pathid);
    return nameinpath(name, pathid);
}

KIV_EXPORT void path_printnamed(const char *name)
{
    short id;
    char full[KIV_PATH_MAX];
    // The order matters: id holds a value only once the lookup has succeeded.
    if (path_sysnameinpath(name, &id) == 0 && path_fullnameof(id, nullptr, full) == 0)
        post(" %s", full);
    else
        post(" <no named path>");
}

KIV_EXPORT void path_printpaths(void)
{
    post("-- startup paths:");
    path_printnamed("kiv-startup");
    post("-- search paths:");
    path_printlist(&g_path_pathlist_search);
    post("-- help paths:");
    path_printlist(&g_path_pathlist_help);
    post("-- action paths:");
    path_printlist(&g_path_pathlist_action);
    post("-- current default paths:");
    path_printlist(&g_path_pathlist_default);
}

// The path travels as the message name itself, with no arguments, so the receiver must accept any
// selector. Nothing is sent if no object is bound to the symbol.
KIV_EXPORT void path_sendapppath(symbol *receiver)
{
    char full[KIV_PATH_MAX];
    if (!receiver || !receiver->thing || path_fullnameof(path_getapppath(), nullptr, full) != 0)
        return;
    path_finalseparator(full, PATH_STYLE_DEFAULT);
    typedmess(receiver->thing, gensym(full), 0, nullptr);
}

KIV_EXPORT void path_pathtest(symbol *name)
{
    short id;
    char file[KIV_PATH_MAX], full[KIV_PATH_MAX];
    // A null name counts as a failed lookup and posts -1. id and file are used below only when the
    // result is 0.
    long result = name && path_frompotentialpathname(name->name, &id, file) == 0 ? 0 : -1;
    post("result is %d", (int)result);
    if (result == 0 && path_fullnameof(id, file, full) == 0)
        post("filename is %s and vol is %d", full, 0);
}
