// Folder filters, the log flag, table dumps and the metadata exchange of Kiv
// Runtime's database (kiv/runonly.h). The filters are set on
// the main thread and read by the scanning threads, under their own lock.
// Table and column names come from the program, never from a message;
// every value read back is a bound parameter. A file name from a message is
// held to the database's folder (the preferences folder) and to files this
// exchange writes; only a name the user chose in a save panel goes anywhere.

#include "kiv/runonly.h"
#include "runtime/pathcache.h"
#include "core/internal/files.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/jsonfile.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/pathcache_db.h"
#include "kiv/preferences.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/commonsyms.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Holds the folder filters in two maps, one for folders named outright and one for patterns, and
// turns database tables into dictionary files and metadata files back into rows. An export runs
// from export_table through table_dictionary, which queries the table, to write_dictionary, which
// picks between the database's folder and the user's chosen place. An import runs the other way:
// pathcache_importmetadata reads the text, pathcache_metadata_fromjson finds the columns by name,
// and add_entry hands each complete record to pathcache_addmetadata.
std::mutex g_filter_lock;
// Folder (or pattern folder, its "/*" removed) to its kinds, in order set.
std::map<std::string, PcFilter> g_filters;   // under g_filter_lock
std::map<std::string, PcFilter> g_patterns;  // under g_filter_lock

// Trailing slashes go so that "/a/b//" and "/a/b" make the same map key; a lone "/" stays, and an
// empty name stays empty.
std::string conform(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Each kind stands once in f.kinds, and f.include is true exactly while some kind is marked
// "include". The caller holds g_filter_lock.
void set_kind(PcFilter &f, const std::string &kind, const std::string &mode)
{
    for (auto &[k, m] : f.kinds)
        if (k == kind) {
            m = mode;
            // A changed mode may have been the last "include", so the flag is counted afresh: with
            // patcher set to include and then to ignore, it falls back to false.
            f.include = false;
            for (const auto &entry : f.kinds)
                f.include = f.include || entry.second == "include";
            return;
        }
    f.kinds.emplace_back(kind, mode);
    f.include = f.include || mode == "include";
}

const char *const kDumpTables[] = {"environment", "files", "metadata", "objects",
                                   "paths",       "roles", "types"};

// A table as fields and records; integer columns as numbers.
t_dictionary *table_dictionary(const char *table)
{
    PcRows columns, rows;
    if (pc_exec((std::string("PRAGMA table_info(") + table + ")").c_str(), {}, &columns) != 0 ||
        columns.empty() || pc_exec((std::string("SELECT * FROM ") + table).c_str(), {}, &rows) != 0)
        return nullptr;
    std::vector<atom> fields(columns.size());
    std::vector<bool> integer(columns.size());
    for (size_t i = 0; i < columns.size(); i++) {
        // PRAGMA table_info: cid, name, type, notnull, default, pk.
        atom_setsym(&fields[i], gensym(columns[i].size() > 1 ? columns[i][1].c_str() : ""));
        // SQLite reports the type as declared, so looking for INT covers INTEGER and BIGINT alike;
        // other columns are written as symbols.
        integer[i] = columns[i].size() > 2 && columns[i][2].find("INT") != std::string::npos;
    }
    std::vector<atom> records;
    for (const PcRow &r : rows) {
        // Sized by the columns and not by the row, so a record has as many values as there are
        // fields; the import skips records whose width differs.
        std::vector<atom> values(columns.size());
        for (size_t i = 0; i < values.size(); i++) {
            const std::string v = i < r.size() ? r[i] : "";
            if (integer[i])
                atom_setlong(&values[i], std::atoll(v.c_str()));
            else
                atom_setsym(&values[i], gensym(v.c_str()));
        }
        atom a;
        atom_setobj(&a, atomarray_new((long)values.size(), values.data()));
        records.push_back(a);
    }
    t_dictionary *d = dictionary_new();
    dictionary_appendatoms(d, _sym_fields, (long)fields.size(), fields.data());
    dictionary_appendatoms(d, gensym("records"), (long)records.size(), records.data());
    return d;
}

// The files the exchange writes: dictionaries as this program writes them.
const char *const kExchangeSuffixes[] = {".json", ".kivdbtable", nullptr};
bool is_exchange_file(const std::string &, const std::string &content)
{
    return ownfile_isdictjson(content);
}
const ownfile_kind kExchangeKind = {"database", kExchangeSuffixes, is_exchange_file};

// The database's own folder: where its exchange files go by default.
short database_folder()
{
    short prefs = 0;
    return preferences_path("", 1, &prefs) == 0 ? prefs : 0;
}

// Returns 0 or -1, and takes a null dictionary as a failure so that export_table can pass on
// whatever table_dictionary gave. The dictionary stays the caller's to free.
long write_dictionary(t_dictionary *d, const std::string &file, bool chosen)
{
    if (!d)
        return -1;
    if (!chosen) {
        short folder = database_folder();
        if (!folder)
            return -1;
        auto make = [d](const std::string &, std::string *bytes) {
            t_handle h = nullptr;
            if (dictionary_serializeblob(d, &h) != 0 || !h)
                return false;
            *bytes = *h ? *h : "";
            sysmem_freehandle(h);
            return true;
        };
        return ownfile_write(nullptr, file.c_str(), folder, kExchangeKind, make).empty() ? -1 : 0;
    }
    // The chosen path is split into folder and name: "/tmp/x.json" becomes "/tmp" and "x.json". A
    // bare name goes to the current folder, and a path ending in a slash has no name and is
    // refused.
    const fs::path p(file);
    short folder = 0;
    if (p.filename().empty() ||
        path_fromnativefolder(p.parent_path().empty() ? "." : p.parent_path().c_str(), &folder) !=
            0)
        return -1;
    return dictionary_write(d, p.filename().c_str(), folder) == 0 ? 0 : -1;
}

long export_table(const char *table, const std::string &file, bool chosen)
{
    t_dictionary *d = table_dictionary(table);
    long err = write_dictionary(d, file, chosen);
    if (d)
        object_free(d);
    return err;
}

// The file name is a stem: "kivdb" gives "kivdb.environment.kivdbtable" and so on for each table.
// A table that fails is reported and the rest are still tried, with -1 as the result.
long dump_tables(const char *file, bool chosen)
{
    if (!pathcache_hasdb() || !file || !*file)
        return -1;
    long err = 0;
    for (const char *table : kDumpTables) {
        std::string out = std::string(file) + "." + table + ".kivdbtable";
        if (export_table(table, out, chosen) != 0) {
            error("kiv: could not write the database table %s to %s", table, out.c_str());
            err = -1;
        }
    }
    return err;
}

std::string default_metadata_file()
{
    short prefs = 0;
    char folder[KIV_PATH_MAX];
    if (preferences_path("", 1, &prefs) != 0 ||
        path_tonativefolder(prefs, folder, sizeof folder) != 0)
        return {};
    return conform(folder) + "/exported-metadata.json";
}

// The pointer returned is borrowed from the atom's symbol or string object, or points into buffer
// for an integer, so it lasts no longer than those do. Other atom types give null.
const char *text_of(const atom *a, std::string &buffer)
{
    if (atom_gettype(a) == ATOM_SYM && atom_getsym(a))
        return atom_getsym(a)->name;
    // Texts inside nested arrays stay string objects.
    if (atomisstring(a))
        return string_getptr((t_string *)atom_getobj(a));
    if (atom_gettype(a) == ATOM_LONG) {
        buffer = std::to_string((long long)atom_getlong(a));
        return buffer.c_str();
    }
    return nullptr;
}

bool is_array(const atom *a)
{
    return atom_gettype(a) == ATOM_OBJ && object_classname_compare(atom_getobj(a), _sym_atomarray);
}

void array_entry(t_dictionary *d, const char *key, long *n, atom **v)
{
    *n = 0;
    *v = nullptr;
    dictionary_getatoms(d, gensym(key), n, v);
}

void add_entry(void *, const char *objectname, long roleid, const char *cls, const char *data)
{
    pathcache_addmetadata(objectname, nullptr, roleid, cls, data);
}

}  // namespace

PcFilter pathcache_folderfilter(const std::string &folder)
{
    std::lock_guard<std::mutex> guard(g_filter_lock);
    std::string f = conform(folder);
    auto own = g_filters.find(f);
    if (own != g_filters.end())
        return own->second;
    // A pattern names the folders below its folder, never the folder itself.
    for (size_t cut = f.rfind('/'); cut != std::string::npos && cut > 0;
         cut = f.rfind('/', cut - 1)) {
        // For "/a/b/c" the loop tries "/a/b" and then "/a", so the nearest pattern wins; position
        // 0 ends it, which leaves the root to the lookup below.
        auto p = g_patterns.find(f.substr(0, cut));
        if (p != g_patterns.end())
            return p->second;
    }
    if (f.size() > 1 && f[0] == '/') {
        auto root = g_patterns.find("/");
        if (root != g_patterns.end())
            return root->second;
    }
    return {};
}

// With patcher marked include, patcher is taken and a kind not listed is skipped; with patcher
// marked ignore and no include present, patcher is skipped and a kind not listed is taken.
bool pathcache_filter_skips(const PcFilter &filter, const std::string &kind)
{
    for (const auto &[k, mode] : filter.kinds)
        if (k == kind)
            return filter.include ? mode != "include" : mode == "ignore";
    return filter.include;
}

KIV_EXPORT long pathcache_setfilter(const char *mode, const char *folder, const char *kind)
{
    if (!mode || !folder || !kind || !*kind ||
        (std::strcmp(mode, "include") != 0 && std::strcmp(mode, "ignore") != 0))
        return -1;
    std::string f = folder;
    bool pattern = f.size() > 2 && f.back() == '*';
    if (pattern)
        f.resize(f.size() - 2);
    f = conform(f);
    if (f.empty())
        return -1;
    std::lock_guard<std::mutex> guard(g_filter_lock);
    set_kind((pattern ? g_patterns : g_filters)[f], kind, mode);
    return 0;
}

KIV_EXPORT long pathcache_filterskips(const char *folder, const char *kind)
{
    return folder && kind && pathcache_filter_skips(pathcache_folderfilter(folder), kind) ? 1 : 0;
}

KIV_EXPORT void pathcache_clearfilters(void)
{
    // One hold of the lock covers both maps, so no lookup sees one emptied and the other not.
    std::lock_guard<std::mutex> guard(g_filter_lock);
    g_filters.clear();
    g_patterns.clear();
}

KIV_EXPORT void pathcache_db_log(long on) { pathcache_setlog(on); }

KIV_EXPORT long pathcache_dump(const char *file) { return dump_tables(file, false); }

long pathcache_dump_chosen(const char *native) { return dump_tables(native, true); }

KIV_EXPORT long pathcache_exportmetadata(const char *file)
{
    if (!pathcache_hasdb())
        return -1;
    const std::string out = file && *file ? std::string(file) : default_metadata_file();
    return out.empty() ? -1 : export_table("metadata", out, false);
}

// Calls fn once for each complete record and returns how many there were, or -1 when the text is
// no dictionary or lacks a wanted column. The strings fn gets are good only for that call, so it
// must copy what it keeps; without fn the records are just counted.
KIV_EXPORT long pathcache_metadata_fromjson(const char *text, long length,
                                            void (*fn)(void *, const char *, long, const char *,
                                                       const char *),
                                            void *arg)
{
    if (!text || length < 0)
        return -1;
    t_jsonreader *reader = jsonreader_new();
    atom parsed{};
    long err = reader ? jsonreader_parse_len(reader, text, length, &parsed) : -1;
    if (reader)
        jsonreader_free(reader);
    auto *d = err == 0 && atom_gettype(&parsed) == ATOM_OBJ
                  ? (t_dictionary *)object_dictionaryarg(1, &parsed)
                  : nullptr;
    if (!d) {
        if (err == 0 && atom_gettype(&parsed) == ATOM_OBJ && atom_getobj(&parsed))
            object_free(atom_getobj(&parsed));
        return -1;
    }
    long nfields = 0, nrecords = 0;
    atom *fields = nullptr, *records = nullptr;
    // Where each wanted column stands among the fields.
    const char *const kWanted[] = {"class", "data", "object_name", "object_role_id_ext"};
    // -1 marks a column not found yet, and the first of two equal names wins. Fields object_name,
    // class, data, object_role_id_ext give at = {1, 2, 0, 3}, so column order and extra columns do
    // not matter.
    long at[4] = {-1, -1, -1, -1};
    array_entry(d, "fields", &nfields, &fields);
    for (long i = 0; i < nfields; i++)
        for (int w = 0; w < 4; w++)
            if (atom_gettype(fields + i) == ATOM_SYM &&
                !std::strcmp(atom_getsym(fields + i)->name, kWanted[w]) && at[w] < 0)
                at[w] = i;
    long count = -1;
    if (at[0] >= 0 && at[1] >= 0 && at[2] >= 0 && at[3] >= 0) {
        count = 0;
        array_entry(d, "records", &nrecords, &records);
        for (long r = 0; r < nrecords; r++) {
            if (!is_array(records + r))
                continue;
            long n = 0;
            atom *v = nullptr;
            atomarray_getatoms((t_atomarray *)atom_getobj(records + r), &n, &v);
            // The positions in at were taken from the fields, so a record of another width cannot
            // be read by them.
            if (n != nfields)
                continue;
            std::string b0, b1, b2, b3;
            const char *cls = text_of(v + at[0], b0), *data = text_of(v + at[1], b1),
                       *name = text_of(v + at[2], b2), *role = text_of(v + at[3], b3);
            if (!cls || !data || !name || !role)
                continue;
            if (fn)
                fn(arg, name, std::atol(role), cls, data);
            count++;
        }
    }
    // Freed after the last fn call, since the texts passed to it may point into the dictionary.
    object_free(d);
    return count;
}

KIV_EXPORT long pathcache_importmetadata(const char *file)
{
    const std::string in = file && *file ? std::string(file) : default_metadata_file();
    std::string text;
    if (in.empty())
        return -1;
    BoundedRead read = boundedread_file(in, kMaxImportBytes, &text);
    if (read != BoundedRead::ok) {
        boundedread_report("kiv: db.importmetadata", in, kMaxImportBytes, read);
        return -1;
    }
    // The transactions opened for single records join this one, so the import is committed as a
    // whole instead of row by row.
    PcTransaction txn;
    return pathcache_metadata_fromjson(text.c_str(), (long)text.size(), add_entry, nullptr);
}
