// The searches over snippet records: one snippet file's information, snippets
// by id or by words, whether an object has an example snippet, and the object
// of the day. Texts reach the SQL only LIKE-escaped or quote-doubled between
// single quotes. Main thread.

#include "core/filedb/searchterm.h"
#include "core/filedb/snippets.h"
#include "kiv/commonsyms.h"
#include "kiv/compat.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/jsonfile.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Looked for as plain text in a record's _meta, so the blanks around the colon have to match too.
// No closing quote follows morl, so longer type names beginning with it also match.
const char *kMorlMarker = "\"type\" : \"morl";

// Runs a finished statement with nothing bound, so each text in sql must be quoted or escaped
// before it gets here. The callers check kivdb_getdb first and free the result.
object *query(const std::string &sql)
{
    object *result = nullptr;
    if (db_query_direct((object *)kivdb_getdb(), &result, sql.c_str()) != 0) {
        if (result)
            object_free(result);
        return nullptr;
    }
    return result;
}

// The "snippetinfo" of a snippet file, copied; null when the file has none.
t_dictionary *read_info(const char *filename, short folder)
{
    t_dictionary *d = nullptr;
    if (dictionary_read(filename, folder, &d) != 0 || !d)
        return nullptr;
    object *patcher = nullptr, *info = nullptr;
    t_dictionary *copy = nullptr;
    if (dictionary_getdictionary(d, _sym_patcher, &patcher) == 0 && patcher &&
        dictionary_getdictionary((t_dictionary *)patcher, gensym("snippetinfo"), &info) == 0 &&
        info)
        copy = dictionary_clone((t_dictionary *)info);
    // info lies inside d, so the copy has to be taken before d is freed. The caller owns the copy.
    object_free(d);
    return copy;
}

// Matches the word at the start of _name or after a blank, ., - or _, and in _refs after :, ., -
// or _. The text closes a parenthesis that it doesn't open, so the caller writes the "(" before
// it. The patterns with an escaped underscore of their own carry a fixed ESCAPE clause; the others
// take e.
std::string word_group(const std::string &word)
{
    std::string t = searchterm_likeescape(word);
    std::string e = searchterm_escapeclause(t);
    return "_name LIKE '" + t + "%'" + e + "OR _name LIKE '% " + t + "%'" + e +
           "OR _name LIKE '%." + t + "%'" + e + "OR _name LIKE '%-" + t + "%'" + e +
           "OR _name LIKE '%\\_" + t + "%' ESCAPE '\\' OR _refs LIKE '%:" + t + "%'" + e +
           "OR _refs LIKE '%." + t + "%'" + e + "OR _refs LIKE '%-" + t + "%'" + e +
           "OR _refs LIKE '%\\_" + t + "%' ESCAPE '\\') ";
}

}  // namespace

// Locates the file, copies its info and adds what its database record tells. A readable file
// without a matching record still gives null. The caller frees the returned dictionary.
KIV_EXPORT t_dictionary *unibrowser_search_getsnippetdictionary(const char *filename)
{
    // strcpy below fills a buffer of 2048 bytes, so 2047 plus the final zero is the longest name
    // that fits.
    if (!filename || strlen(filename) > 2047)
        return nullptr;
    char name[2048];
    strcpy(name, filename);
    short folder = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &folder, &type, nullptr, 0) != 0)
        return nullptr;
    t_dictionary *info = read_info(name, folder);
    char full[2048], conformed[2048];
    if (!info || path_topathname(folder, "", full) != 0 || !kivdb_getdb()) {
        if (info)
            object_free(info);
        return nullptr;
    }
    kivdb_conformpath(full, conformed);
    std::string path = conformed;
    // _path is compared whole, so the ending counts: /a/b/ is looked up as /a/b, while a lone /
    // stays.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    object *result = query("SELECT DISTINCT _id, _meta FROM _things WHERE _status IS '' AND "
                           "_kind IS 'snippetfile' AND _filename IS '" +
                           searchterm_sqlquote(name) + "' COLLATE NOCASE AND _path IS '" +
                           searchterm_sqlquote(path) + "' COLLATE NOCASE");
    if (!result || db_result_numrecords(result) == 0) {
        if (result)
            object_free(result);
        object_free(info);
        return nullptr;
    }
    dictionary_appendlong(info, _sym_identifier, db_result_long(result, 0, 0));
    if (snippets_isoutsidefolder(folder))
        dictionary_appendlong(info, _sym_readonly, 1);
    const char *meta = db_result_string(result, 0, 1);
    if (meta && strstr(meta, kMorlMarker))
        dictionary_appendlong(info, gensym("morlsnippet"), 1);
    object_free(result);
    return info;
}

// A nonzero identifier wins over text; without one, text must not be empty. Returns 0 only when at
// least one snippet was stored, so matches that can't be read give -1 like no match at all.
KIV_EXPORT long unibrowser_search_snippets_dosearch(long identifier, const char *text,
                                                    t_dictionary *results, long exact)
{
    if (!results || (identifier == 0 && (!text || !*text)))
        return -1;
    if (!kivdb_getdb()) {
        error("browser error: can't open the database.");
        return -1;
    }
    std::string condition;
    if (identifier)
        condition = "_id IS " + std::to_string(identifier);
    else if (exact) {
        // The text goes in twice in two forms: quote-doubled for the IS comparison and
        // LIKE-escaped for _refs. a_b stays as it is in the first and becomes a\_b in the second.
        // The colons on both sides make a reference match whole.
        std::string t = searchterm_likeescape(text);
        std::string e = searchterm_escapeclause(t);
        condition = "(_name IS '" + searchterm_sqlquote(text) +
                    "' COLLATE NOCASE OR _refs LIKE '%:" + t + ":%'" + e + ") ";
    } else {
        // A phrase is tried whole and then word by word, joined by OR: low pass also finds names
        // with only low or only pass at a word start. Each "(" written here is closed by the end
        // of word_group's text.
        condition = "(" + word_group(text);
        if (strchr(text, ' '))
            for (const std::string &word : searchterm_split(text, " "))
                condition += " OR (" + word_group(word);
    }
    object *result = query("SELECT _filename, _path, _id, _meta, _native FROM _things WHERE "
                           "_kind IS 'snippetfile' AND _status IS '' AND (" +
                           condition + ")");
    if (!result)
        return -1;
    long stored = 0;
    for (long r = 0, n = db_result_numrecords(result); r < n; ++r) {
        const char *filename = db_result_string(result, r, 0);
        const char *native = db_result_string(result, r, 4);
        short folder = 0;
        // A row whose folder can't be resolved, or whose file gives no info below, is skipped and
        // the search goes on.
        if (!filename || !native || path_fromnativefolder(native, &folder) != 0)
            continue;
        t_dictionary *info = read_info(filename, folder);
        if (!info)
            continue;
        if (snippets_isoutsidefolder(folder))
            dictionary_appendlong(info, _sym_readonly, 1);
        dictionary_appendlong(info, _sym_identifier, db_result_long(result, r, 2));
        const char *meta = db_result_string(result, r, 3);
        if (meta && strstr(meta, kMorlMarker))
            dictionary_appendlong(info, gensym("morlsnippet"), 1);
        dictionary_appenddictionary(results, gensym(filename), (object *)info);
        ++stored;
    }
    object_free(result);
    return stored ? 0 : -1;
}

// True when a snippet record is named after the object plus " Example", as gate Example for gate,
// and the record's folder can be resolved. The file itself isn't opened. A missing name or
// database also gives 0.
KIV_EXPORT long snippet_hasexample(const char *name)
{
    if (!name || !kivdb_getdb())
        return 0;
    std::string example = searchterm_sqlquote(std::string(name) + " Example");
    object *result = query("SELECT _native FROM _things WHERE _kind IS 'snippetfile' AND "
                           "_status IS '' AND _name IS '" +
                           example + "'");
    long found = 0;
    for (long r = 0, n = result ? db_result_numrecords(result) : 0; r < n && !found; ++r) {
        short folder = 0;
        const char *native = db_result_string(result, r, 0);
        found = native && path_fromnativefolder(native, &folder) == 0 ? 1 : 0;
    }
    if (result)
        object_free(result);
    return found;
}

// Returns 0 once the database is there, even if the query fails or no object qualifies. d then
// gets no name, so a caller has to look for that key.
KIV_EXPORT long unibrowser_search_ootd(t_dictionary *d)
{
    if (!d)
        return -1;
    std::string sql =
        "SELECT _name, _desc FROM _things WHERE _status IS '' AND _kind IS 'object' AND "
        "_aliasof IS NULL AND _name IN (SELECT _name from _things WHERE _kind IS 'reffile' AND "
        "_status IS '' AND _package in ('Kiv', 'Velk', 'Ravlen', 'Kiv for Tarsk') AND (_path "
        "LIKE 'OQZ:/docs%'";
    // Adds a second place for the pages when a reference path is set, escaped so that a _ or % in
    // it matches literally. The "))" after it closes the _path group and the IN subquery.
    if (const char *ref = kivdb_getrefpath())
        sql += " OR _path LIKE '" + searchterm_likeescape(ref) +
               "/kivvelk-misc/k5-docs/refpages/%' ESCAPE '\\'";
    sql += "))";
    if (!kivdb_getdb()) {
        error("browser error: can't open the database.");
        return -1;
    }
    object *result = query(sql);
    long n = result ? db_result_numrecords(result) : 0;
    if (n > 0) {
        // The day's own generator, seeded with its local midnight, so every call
        // of one day picks the same object; each record is tried once, so a
        // database without examples ends the draw with nothing picked.
        t_datetime today;
        systime_datetime(&today);
        today.hour = today.minute = today.second = today.millisecond = 0;
        std::mt19937_64 draw(systime_datetoseconds(&today));
        std::vector<long> order((size_t)n);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), draw);
        for (long r : order) {
            const char *name = db_result_string(result, r, 0);
            // Each of these checks is a query of its own, so it is made only for the records the
            // draw reaches, up to the first hit.
            if (name && snippet_hasexample(name)) {
                const char *desc = db_result_string(result, r, 1);
                dictionary_appendstring(d, _sym_name, name);
                dictionary_appendstring(d, _sym_description, desc ? desc : "");
                break;
            }
        }
    }
    if (result)
        object_free(result);
    return 0;
}
