// The two search entry points of the file browser: a typed search run over
// the file database, with its normalized text and values by prefix, and the
// completions of the search field. Both take the database from kivdb_getdb
// and run one statement, every typed value bound to a parameter of it.
// Main thread (the database serialises the statement itself).

#include "kiv/filedb.h"

#include "core/filedb/searchterm.h"
#include "core/filedb/sqlitedb.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/commonsyms.h"

#include <set>

namespace {

// " OR _status IS ?" for each open project, bound to "project:<name>".
search_sql open_projects(void)
{
    search_sql out;
    object *thing = gensym("##currently_open_projects##")->thing;
    if (!thing || object_classname(thing) != gensym("linklist"))
        return out;
    auto *list = (t_linklist *)thing;
    for (long i = 0, n = linklist_getsize(list); i < n; ++i) {
        auto *project = (object *)linklist_getindex(list, i);
        symbol *name = project ? object_attr_getsym(project, _sym_name) : nullptr;
        if (name)
            (out += " OR _status IS ").bind(std::string("project:") + name->name);
    }
    return out;
}

// The outer parentheses keep the OR of the open projects inside, so a caller can append AND. With
// one open project named demo the text holds _status IS '' OR _status IS ? and its value is
// project:demo. Values bound later must follow the order of their question marks.
search_sql base_condition(void)
{
    search_sql out;
    ((out += "(_filename IS NOT NULL AND (_status IS ''") += open_projects()) +=
        ") AND _kind NOT IN ('folder', 'application'))";
    return out;
}

// Runs the statement with its values bound; the result object, or null
// (after the report of a missing database).
object *run_statement(const search_sql &sql)
{
    auto *db = (object *)kivdb_getdb();
    if (!db) {
        error("browser error: can't open the database.");
        return nullptr;
    }
    object *result = nullptr;
    // A failed call may still have set result, so it is freed here. A non-null return belongs to
    // the caller, which frees it with object_free.
    if (sqlitedb_execbound(db, sql.text.c_str(), sql.values, &result) != 0 || !result) {
        if (result)
            object_free(result);
        return nullptr;
    }
    return result;
}

// Stores the rows under "sqlresult" as an array of dictionaries keyed by column name. A null field
// becomes an empty string, so a row has a key for each column, and a result without rows still
// stores an empty array.
void result_to_dictionary(object *result, t_dictionary *results)
{
    t_atomarray *rows = atomarray_new(0, nullptr);
    // Lets the array free its row dictionaries along with itself; the loop keeps no other pointer
    // to them.
    atomarray_flags(rows, ATOMARRAY_FLAG_FREECHILDREN);
    long records = db_result_numrecords(result), fields = db_result_numfields(result);
    for (long r = 0; r < records; ++r) {
        t_dictionary *row = dictionary_new();
        for (long f = 0; f < fields; ++f) {
            const char *text = db_result_string(result, r, f);
            dictionary_appendstring(row, gensym(db_result_fieldname(result, f)), text ? text : "");
        }
        atom a;
        atom_setobj(&a, row);
        atomarray_appendatom(rows, &a);
    }
    dictionary_appendatomarray(results, gensym("sqlresult"), (object *)rows);
}

t_dictionary *elements_to_dictionary(const search_elements &elements)
{
    t_dictionary *d = dictionary_new();
    for (const auto &entry : elements) {
        t_atomarray *values = atomarray_new(0, nullptr);
        for (const std::string &v : entry.second) {
            atom a;
            atom_setsym(&a, gensym(v.c_str()));
            atomarray_appendatom(values, &a);
        }
        dictionary_appendatomarray(d, gensym(entry.first.c_str()), (object *)values);
    }
    return d;
}

std::string trim(const std::string &s)
{
    size_t start = s.find_first_not_of(" \t\r\n\v\f");
    if (start == std::string::npos)
        return "";
    size_t end = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(start, end - start + 1);
}

}  // namespace

// Returns 0 with results filled, or -1 with results untouched, since each failing exit comes
// before the first append. The tree is printed before the condition is built because printing
// regroups it in place, and the condition has to see the regrouped form.
KIV_EXPORT long unibrowser_search_dosearch(const char *text, t_dictionary *results)
{
    if (!results)
        return -1;
    search_list tokens = searchterm_parse(text);
    if (tokens.empty())
        return -1;
    search_elements elements;
    std::string normalized = searchterm_print(tokens, &elements);
    search_sql sql;
    ((sql += "SELECT DISTINCT _filename, _kind, _type, _typedesc, _added, _created, _modified, "
             "_tags, _path, _name, _desc, _package, _icon FROM _things WHERE ") +=
     base_condition()) += " AND ";
    // These three kinds stay out of an ordinary search. The test reads the printed text, so a
    // prefix after NOT or inside a group counts as well: reverb gets the filter, kind:tutorial
    // reverb does not.
    if (normalized.find("kind:") == std::string::npos &&
        normalized.find("collection:") == std::string::npos &&
        normalized.find("lastadded:") == std::string::npos)
        sql += " (_kind NOT IN ('reffile', 'tutorial', 'vignette')) AND ";
    search_condition condition;
    // The statement already ends in AND, so a search that yields no condition can't be run. The
    // order text goes last because ORDER BY and LIMIT must follow the WHERE clause.
    if (searchterm_where(tokens, &condition, false) != 0)
        return -1;
    (sql += condition.where) += " " + condition.order;
    object *result = run_statement(sql);
    if (!result)
        return -1;
    result_to_dictionary(result, results);
    object_free(result);
    dictionary_appendstring(results, gensym("optimized"), normalized.c_str());
    dictionary_appenddictionary(results, _sym_elements, (object *)elements_to_dictionary(elements));
    return 0;
}

// The last comma-separated part of text is the word being completed; the parts before it are
// finished terms that narrow the result. Mode 0 completes file names, 1 tags, and 2 is passed on
// to the collection completion. Another mode gives -1 before a statement runs.
KIV_EXPORT long unibrowser_search_autocomplete_dosearch(long mode, const char *text,
                                                        t_dictionary *results)
{
    if (!results || !text)
        return -1;
    std::vector<std::string> parts = searchterm_split(text, ",");
    // Splitting drops empty parts, so commas alone end here and parts.back() below has something
    // to read. A trailing comma therefore starts no new word: "a," still completes a.
    if (parts.empty())
        return -1;
    std::string rebuilt;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string &part = parts[i];
        if (!rebuilt.empty())
            rebuilt += " ";
        // A part with a blank would parse as several terms, so its value is quoted and its prefix
        // left outside: tag:drum loop,re is rebuilt as tag:"drum loop" re.
        if (part.find(' ') == std::string::npos) {
            rebuilt += part;
            continue;
        }
        size_t colon = part.find(':');
        std::string head = colon == std::string::npos ? "" : part.substr(0, colon + 1);
        std::string value = colon == std::string::npos ? part : part.substr(colon + 1);
        if (value.empty() || value[0] == '"' || value[0] == '(')
            rebuilt += part;
        else
            rebuilt += head + "\"" + value + "\"";
    }
    std::string word = searchterm_lowercase(trim(parts.back()));
    rebuilt += " " + word;
    if (mode == 2)
        return unibrowser_search_collection_autocomplete(word.c_str(), results);
    // l goes into bound patterns, so its quotes aren't doubled. e ends in a blank, which is why
    // most OR pieces below can follow it directly.
    std::string l = searchterm_likepattern(searchterm_stripquotes(word));
    std::string e = searchterm_escapeclause(l);
    // The patterns' lengths are the word's LIKE-escaped for the text (quotes
    // doubled), as they always were.
    size_t length = searchterm_likeescape(searchterm_stripquotes(word)).size();
    search_list tokens = searchterm_parse(rebuilt.c_str());
    if (tokens.empty())
        return -1;
    search_condition condition;
    // The return code isn't used: an empty where text is what leaves out the extra AND further
    // down.
    searchterm_where(tokens, &condition, false);
    search_sql sql;
    if (mode == 0) {
        ((sql += "SELECT _filename, _desc, _kind FROM _things WHERE ") += base_condition()) +=
            " AND (_filename LIKE ";
        sql.bind(l + "%") += e;
        // A shorter word is matched more strictly. Length three or more matches anywhere, two only
        // at the start or after a blank, -, . or _, and one only at the start: re lets my-reverb
        // through but not core. The underscore pattern escapes its own _, so its ESCAPE clause is
        // fixed instead of e.
        if (length >= 3)
            (sql += " OR _filename LIKE ").bind("%" + l + "%") += e;
        else if (length == 2) {
            (sql += " OR _filename LIKE ").bind("% " + l + "%") += e;
            (sql += "OR _filename LIKE ").bind("%-" + l + "%") += e;
            (sql += "OR _filename LIKE ").bind("%." + l + "%") += e;
            (sql += "OR _filename LIKE ").bind("%\\_" + l + "%") += " ESCAPE '\\'";
        }
        sql += ")";
    } else if (mode == 1) {
        (sql += "SELECT DISTINCT _tags FROM _things WHERE (_tags LIKE ").bind(l + "%") += e;
        (sql += "OR _tags LIKE ").bind("% " + l + "%") += e;
        (sql += "OR _tags LIKE ").bind("%," + l + "%") += e + ")";
    } else
        return -1;
    if (!condition.where.text.empty())
        ((sql += " AND (") += condition.where) += ")";
    object *result = run_statement(sql);
    if (!result)
        return -1;
    if (mode == 0)
        result_to_dictionary(result, results);
    else {
        // A matched row holds a whole tag list, so the list is split and tested again tag by tag.
        // For the word ba, the row Drum,bass,sub bass gives bass and sub bass. The comparison uses
        // a trimmed lower-case copy; the tag is returned as stored.
        std::string bare = searchterm_stripquotes(word);
        std::vector<std::string> tags;
        std::set<std::string> seen;
        for (long r = 0, n = db_result_numrecords(result); r < n; ++r) {
            const char *field = db_result_string(result, r, 0);
            for (const std::string &part : searchterm_split(field ? field : "", ",")) {
                std::string low = searchterm_lowercase(trim(part));
                if ((low.compare(0, bare.size(), bare) == 0 ||
                     low.find(" " + bare) != std::string::npos) &&
                    seen.insert(part).second)
                    tags.push_back(part);
            }
        }
        t_atomarray *list = atomarray_new(0, nullptr);
        for (const std::string &tag : tags) {
            atom a;
            atom_setsym(&a, gensym(tag.c_str()));
            atomarray_appendatom(list, &a);
        }
        dictionary_appendatomarray(results, gensym("sqlresult"), (object *)list);
    }
    object_free(result);
    return 0;
}
