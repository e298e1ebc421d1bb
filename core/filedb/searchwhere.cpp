// The SQL condition of a parsed search over `_things`. Typed values never
// reach the text: each is a "?" there and a value bound to it (a LIKE
// pattern escaped for ESCAPE '\', a kind, a package, a date, a file name),
// so no search text can change what the statement does; only the LIMIT of
// "lastadded", an integer, is written into it. The whole condition is
// parenthesized, so that a top-level OR stays inside it, and the ORDER BY of
// a "lastadded" term is handed back apart, to follow the WHERE clause. Plain
// data on the caller's thread; the examples filter is built once.

#include "core/filedb/searchterm.h"

#include "core/filedb/collections.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/atomtext.h"
#include "kiv/commonsyms.h"
#include "kiv/compat.h"
#include "kiv/fileops.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/projects.h"
#include "kiv/recent.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

const char *kOtherKinds =
    "(  'object', 'patcher', 'project', 'helpfile', 'java', 'javascript', 'shader', 'pass', "
    "'material', 'model', 'textfile', 'json', 'xmlfile', 'yaml', 'audiofile', 'moviefile', "
    "'imagefile', 'vectorimagefile', 'snippetfile', 'kivfortarsk', 'collective', 'morldsp', "
    "'morlrvl', 'morlexpr', 'morlobject_common', 'morlobject_dsp', 'morlobject_ravlen')";
const char *kReferenceKinds = "('reffile', 'tutorial', 'vignette')";

// Kind words that stand for lists, and the synonyms of single kinds.
struct kind_list {
    const char *word;
    const char *clause_in;  // after "(_kind " and the optional "NOT "
};
const kind_list kKindLists[] = {
    {"code", "IN ('java', 'javascript')) "},
    {"morlobject", "LIKE 'morlobject\\_%' ESCAPE '\\') "},
    {"opengl", "IN ('shader', 'pass', 'material', 'model')) "},
    {"morl", "IN ('morldsp', 'morlrvl', 'morlexpr')) "},
    {"image", "IN ('imagefile', 'vectorimagefile')) "},
    {"picture", "IN ('imagefile', 'vectorimagefile')) "},
    {"text", "IN ('textfile', 'json', 'xmlfile', 'yaml')) "},
};
const std::pair<const char *, const char *> kKindSynonyms[] = {
    {"audio", "audiofile"}, {"sound", "audiofile"},     {"video", "moviefile"},
    {"movie", "moviefile"}, {"snippet", "snippetfile"},
};

// Fills a template into out: {C} the conjunction, {E} the escape clause,
// and each quoted pattern holding {T} a "?" bound to the pattern with the
// escaped value t in place of {T}; other quoted texts are written as they are.
void fill(search_sql *out, const char *templ, const std::string &c, const std::string &t,
          const std::string &e)
{
    for (const char *p = templ; *p; ++p) {
        if (*p == '\'') {
            const char *end = strchr(p + 1, '\'');
            std::string literal(p + 1, end ? (size_t)(end - p - 1) : strlen(p + 1));
            size_t at = literal.find("{T}");
            if (at == std::string::npos)
                *out += "'" + literal + "'";
            else
                out->bind(literal.replace(at, 3, t));
            if (!end)
                break;
            p = end;
        } else if (p[0] == '{' && p[1] && p[2] == '}') {
            *out += p[1] == 'C' ? c : e;
            p += 2;
        } else
            out->text += *p;
    }
}

// The plain-word patterns, chosen by the length the value has LIKE-escaped
// for the text (quotes doubled), as a word's patterns always were.
void plain_word(search_sql *out, const std::string &t, size_t length, const std::string &e)
{
    fill(out, "(_filename LIKE '{T}%'{E}) OR (_name LIKE '{T}%'{E}", "", t, e);
    if (length == 2)
        fill(out,
             " OR _filename LIKE '% {T}%'{E}OR _filename LIKE '%.{T}%'{E}OR _filename "
             "LIKE '%-{T}%'{E}OR _filename LIKE '%\\_{T}%' ESCAPE '\\' OR _name LIKE '% "
             "{T}%'{E}OR _name LIKE '%.{T}%'{E}OR _name LIKE '%-{T}%'{E}OR _name LIKE "
             "'%\\_{T}%' ESCAPE '\\'",
             "", t, e);
    else if (length > 2)
        fill(out,
             " OR (_filename LIKE '%{T}%'{E}) OR (_name LIKE '%{T}%'{E}) OR (_tags LIKE "
             "'{T}%'{E}OR _tags LIKE '% {T}%'{E}) OR (_desc LIKE '{T}%'{E}OR _desc LIKE '% "
             "{T}%'{E}OR _desc LIKE '%.{T}%'{E}OR _desc LIKE '%-{T}%'{E}OR _desc LIKE "
             "'%\\_{T}%' ESCAPE '\\')",
             "", t, e);
}

search_sql kind_clause(const search_token &k)
{
    const std::string &v = k.value;
    const char *neg = k.negated() ? "NOT " : "";
    search_sql out;
    for (const kind_list &row : kKindLists)
        if (v == row.word)
            return out += std::string("(_kind ") + neg + row.clause_in;
    if (v == "other") {
        // Negated, "other" is every kind the search names, the reference kinds too.
        if (k.negated())
            return out += std::string("(_kind IN ") + kOtherKinds + " OR _kind IN " +
                          kReferenceKinds + ") ";
        return out += std::string("(_kind NOT IN ") + kOtherKinds + "AND _kind NOT IN " +
                      kReferenceKinds + ") ";
    }
    std::string w = v;
    for (const auto &synonym : kKindSynonyms)
        if (v == synonym.first)
            w = synonym.second;
    (out += std::string("(_kind IS ") + neg).bind(w);
    return out += ") ";
}

search_sql package_clause(const search_token &p)
{
    search_sql out;
    if (p.value == "NULL")
        return out += p.negated() ? "(_package IS NOT NULL AND _package IS NOT '') "
                                  : "(_package IS NULL OR _package IS '') ";
    (out += std::string("(_package IS ") + (p.negated() ? "NOT " : "")).bind(p.value);
    return out += " COLLATE NOCASE) ";
}

// A "?" for each name, comma-separated, each bound to its name.
void name_list(search_sql *out, const std::vector<std::string> &names)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            *out += ",";
        out->bind(names[i]);
    }
}

// The file names of the recent files and projects.
std::vector<std::string> recent_list(void)
{
    std::vector<std::string> out;
    for (auto getter : {recent_getlist, recent_project_getlist}) {
        long count = 0;
        atom *atoms = nullptr;
        getter(&count, &atoms);
        for (long i = 0; i < count; ++i) {
            symbol *s = atom_getsym(atoms + i);
            if (!s || !*s->name)
                continue;
            std::string full = s->name;
            size_t slash = full.find_last_of('/');
            if (slash == std::string::npos || slash + 1 >= full.size())
                continue;
            out.push_back(full.substr(slash + 1));
        }
        if (atoms)
            sysmem_freeptr(atoms);
    }
    return out;
}

// Saved searches may name collections themselves; one that names itself,
// or a ring of them, stops here instead of recursing without end. Depth
// alone does not bound the work (a search naming one collection ten times
// expands it ten times at each level), so one search expands at most
// kCollectionExpansions saved searches in all; past that a collection adds
// no condition.
constexpr int kCollectionDepth = 8;
constexpr int kCollectionExpansions = 64;
thread_local int t_collection_depth = 0;
thread_local int t_collection_expansions = 0;

// The condition a collection stands for: the files of a file list, or what
// its saved search finds; empty for a collection of another type.
search_sql collection_condition(object *collection)
{
    search_sql out;
    if (!collection)
        return out;
    auto *type = (symbol *)object_method(collection, _sym_gettype);
    auto *contents = (t_atomarray *)object_method(collection, gensym("getcontents"));
    long count = 0;
    atom *atoms = nullptr;
    if (contents)
        atomarray_getatoms(contents, &count, &atoms);
    if (type == gensym("filelist")) {
        std::vector<std::string> list;
        for (long i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (atom_gettype(atoms + i) == ATOM_SYM)
                name = atom_getsym(atoms + i)->name;
            else if (atom_gettype(atoms + i) == ATOM_OBJ && atom_getobj(atoms + i) &&
                     object_classname(atom_getobj(atoms + i)) == _sym_string)
                name = string_getptr((t_string *)atom_getobj(atoms + i));
            if (name && *name)
                list.push_back(name);
        }
        out += " (_filename IN (";
        name_list(&out, list);
        out += ")) ";
    } else if (type == _sym_query && count > 0 && t_collection_depth < kCollectionDepth &&
               t_collection_expansions < kCollectionExpansions) {
        ++t_collection_expansions;
        long size = 0;
        char *text = nullptr;
        atom_gettext(count, atoms, &size, &text, 0);
        search_list tokens = searchterm_parse(text);
        if (text)
            sysmem_freeptr(text);
        search_elements ignored;
        searchterm_print(tokens, &ignored);
        ++t_collection_depth;
        search_condition condition;
        if (searchterm_where(tokens, &condition, true) == 0)
            ((out += " (") += condition.where) += ") ";
        --t_collection_depth;
    }
    if (contents)
        object_free(contents);
    object_free(collection);
    return out;
}

// "NAME", "NAME@user", "NAME@orvane" (the collections the program ships) or
// "NAME@PACKAGE": without an owner the user's collections come first, then
// the shipped ones, then each package's.
search_sql collection_clause(const std::string &value)
{
    std::string v = searchterm_stripquotes(value), owner;
    size_t at = v.find('@');
    if (at != std::string::npos) {
        owner = v.substr(at + 1);
        v = v.substr(0, at);
    }
    symbol *name = gensym(v.c_str());
    if (owner == "orvane")
        return collection_condition(collection_getnamed(name, 2));
    if (owner == "user")
        return collection_condition(collection_getnamed(name, 1));
    if (!owner.empty()) {
        short package = packages_getpackagepath(owner.c_str()), folder = 0;
        if (!package || path_getpath(package, "collections", &folder) != 0 || !folder)
            return {};
        return collection_condition(collection_readnamed(nullptr, folder, v.c_str()));
    }
    for (long flags : {1L, 2L, 4L}) {
        search_sql clause = collection_condition(collection_getnamed(name, flags));
        if (!clause.text.empty())
            return clause;
    }
    return {};
}

// A "NOT" that the parser passed on from a negated group to its first item
// belongs to the group alone.
bool inherited_not(const search_token &t)
{
    return t.negated() && t.parent && t.parent->negated() && !t.parent->children.empty() &&
           t.parent->children.front().get() == &t;
}

}  // namespace

const search_sql &searchterm_examplesfilter(void)
{
    static search_sql filter;
    static std::once_flag once;
    std::call_once(once, [] {
        filter += " (_path NOT LIKE 'OQZ:/%%' AND _path NOT LIKE './%%'";
        auto exclude = [](const std::string &folder) {
            (filter += " AND _path NOT LIKE ").bind(searchterm_likepattern(folder) + "%%");
            filter += " ESCAPE '\\'";
        };
        if (const char *ref = kivdb_getrefpath())
            exclude(ref);
        char examples[2048];
        short shared = path_sharedkivfolder();
        short found = 0;
        if (shared && path_getpath(shared, "Examples", &found) == 0 && found &&
            path_topathname(found, "", examples) == 0) {
            std::string folder = examples;
            if (!folder.empty() && folder.back() == '/')
                folder.pop_back();
            exclude(folder);
        }
        filter += ") ";
    });
    return filter;
}

namespace {

// What one level of a search writes: its condition, and what its terms
// leave for the end of the level (kinds and packages are grouped, the
// "lastadded" condition comes last).
struct level_state {
    search_sql *out;
    std::string *order;
    bool *source;
    std::vector<const search_token *> kinds, packages;
    std::string lastadded;
};

// A term with a prefix: c is its conjunction, tv its value as a LIKE pattern
// and e the escape clause tv needs. True when it wrote a condition.
using prefix_clause = bool (*)(level_state &, const search_token &t, const std::string &prefix,
                               const std::string &c, const std::string &tv, const std::string &e);

struct prefix_row {
    const char *prefix;
    prefix_clause clause;
};

bool name_clause(level_state &s, const search_token &, const std::string &, const std::string &c,
                 const std::string &tv, const std::string &e)
{
    fill(s.out,
         "{C} ((_filename LIKE '{T}%'{E}OR _filename LIKE '% {T}%'{E}OR "
         "_filename LIKE '%.{T}%'{E}OR _filename LIKE '%-{T}%'{E}OR _filename "
         "LIKE '%\\_{T}%' ESCAPE '\\') OR (_name LIKE '{T}%'{E}OR _name LIKE '% "
         "{T}%'{E}OR _name LIKE '%.{T}%'{E}OR _name LIKE '%-{T}%'{E}OR _name "
         "LIKE '%\\_{T}%' ESCAPE '\\')) ",
         c, tv, e);
    return true;
}

bool tag_clause(level_state &s, const search_token &, const std::string &, const std::string &c,
                const std::string &tv, const std::string &e)
{
    fill(s.out,
         "{C} (_tags LIKE '{T}%'{E}OR _tags LIKE '% {T}%'{E}OR _tags LIKE "
         "'%,{T}%'{E}) ",
         c, tv, e);
    return true;
}

bool text_clause(level_state &s, const search_token &, const std::string &, const std::string &c,
                 const std::string &tv, const std::string &e)
{
    fill(s.out, "{C} (_filtertext LIKE '{T}%'{E}OR _filtertext LIKE '% {T}%'{E}) ", c, tv, e);
    return true;
}

bool path_clause(level_state &s, const search_token &, const std::string &, const std::string &c,
                 const std::string &tv, const std::string &e)
{
    fill(s.out, "{C} (_path LIKE '%{T}%'{E}) ", c, tv, e);
    *s.source = true;
    return true;
}

bool date_clause(level_state &s, const search_token &t, const std::string &prefix,
                 const std::string &c, const std::string &, const std::string &)
{
    std::string d = t.value;
    if (searchterm_normalizedate(&d) != 0)
        return false;
    (*s.out += c + " (_modified " + (prefix == "before" ? "<" : ">") + " ").bind(d) += ") ";
    return true;
}

bool recent_clause(level_state &s, const search_token &t, const std::string &, const std::string &c,
                   const std::string &, const std::string &)
{
    *s.out += c + " (_filename " + (t.value == "true" ? "IN" : "NOT IN") + " (";
    name_list(s.out, recent_list());
    *s.out += ")) ";
    *s.source = true;
    return true;
}

bool factory_clause(level_state &s, const search_token &t, const std::string &, const std::string &,
                    const std::string &, const std::string &)
{
    *s.source = t.value == "true";
    return false;
}

bool kind_term(level_state &s, const search_token &t, const std::string &, const std::string &,
               const std::string &, const std::string &)
{
    s.kinds.push_back(&t);
    return false;
}

bool package_term(level_state &s, const search_token &t, const std::string &, const std::string &,
                  const std::string &, const std::string &)
{
    s.packages.push_back(&t);
    *s.source = true;
    return false;
}

bool lastadded_clause(level_state &s, const search_token &t, const std::string &,
                      const std::string &, const std::string &, const std::string &)
{
    long n = strtol(t.value.c_str(), nullptr, 10);
    if (t.value.empty() || t.value[0] < '0' || t.value[0] > '9')
        n = 0;
    s.lastadded = std::string(t.negated() ? "NOT" : "") +
                  " (_added > (SELECT _value from _environment WHERE _key IS "
                  "'builddate')) ";
    *s.order = "ORDER BY _added  DESC ";
    if (n > 0)
        *s.order += "LIMIT " + std::to_string(n) + " ";
    return false;
}

bool collection_term(level_state &s, const search_token &t, const std::string &,
                     const std::string &c, const std::string &, const std::string &)
{
    search_sql clause = collection_clause(t.value);
    if (clause.text.empty())
        return false;
    (*s.out += c) += clause;
    return true;
}

// Other prefixes are words this search does not know: ignored.
const prefix_row kPrefixes[] = {
    {"kind", kind_term},
    {"package", package_term},
    {"name", name_clause},
    {"filename", name_clause},
    {"tag", tag_clause},
    {"tags", tag_clause},
    {"text", text_clause},
    {"path", path_clause},
    {"location", path_clause},
    {"before", date_clause},
    {"after", date_clause},
    {"recent", recent_clause},
    {"factory", factory_clause},
    {"lastadded", lastadded_clause},
    {"collection", collection_term},
};

}  // namespace

int searchterm_buildwhere(const search_list &list, search_sql *out, std::string *order,
                          const std::string &parent_prefix, bool *source, long depth)
{
    // The parser keeps within kSearchMaxDepth; grouping by prefix adds at
    // most one level to each, so a tree deeper than twice that is none of
    // the parser's and is refused before it recurses.
    if (depth > 2 * kSearchMaxDepth + 1)
        return -1;
    bool written = false;
    level_state level{out, order, source, {}, {}, {}};
    for (size_t i = 0; i < list.size(); ++i) {
        const search_token &t = *list[i];
        std::string c = i > 0 && written ? (t.negated()            ? "AND NOT"
                                            : t.op == SEARCH_OP_OR ? "OR"
                                                                   : "AND")
                        : t.negated()    ? "NOT"
                                         : "";
        if (!t.leaf) {
            if (t.children.empty())
                continue;
            search_sql inner;
            // A group whose items write nothing is left out, never "()".
            if (searchterm_buildwhere(t.children, &inner, order, t.prefix, source, depth + 1) != 0)
                continue;
            ((*out += " " + c + " ( ") += inner) += " ) ";
            written = true;
            continue;
        }
        std::string tv = searchterm_likepattern(t.value);
        std::string e = searchterm_escapeclause(tv);
        const std::string &prefix = t.prefix.empty() ? parent_prefix : t.prefix;
        if (prefix.empty()) {
            if (written)
                *out += c;
            else if (t.negated() && !inherited_not(t))
                *out += "NOT";
            *out += "(";
            plain_word(out, tv, searchterm_likeescape(t.value).size(), e);
            *out += ")) ";
            written = true;
            continue;
        }
        for (const prefix_row &row : kPrefixes)
            if (prefix == row.prefix) {
                if (row.clause(level, t, prefix, c, tv, e))
                    written = true;
                break;
            }
    }
    if (!level.kinds.empty()) {
        *out += std::string(written ? "AND" : "") + " (";
        for (size_t j = 0; j < level.kinds.size(); ++j)
            (*out += j > 0 ? "OR " : "") += kind_clause(*level.kinds[j]);
        *out += ") ";
        written = true;
    }
    if (!level.packages.empty()) {
        *out += std::string(written ? "AND" : "") + " (";
        for (size_t j = 0; j < level.packages.size(); ++j)
            (*out += j > 0 ? "OR " : "") += package_clause(*level.packages[j]);
        *out += ") ";
        written = true;
    }
    if (!level.lastadded.empty()) {
        if (written)
            *out += " AND ";
        *out += level.lastadded;
        *source = true;
        written = true;
    }
    return written ? 0 : -1;
}

int searchterm_where(const search_list &list, search_condition *out, bool source)
{
    if (t_collection_depth == 0)
        t_collection_expansions = 0;  // a search of its own, not a collection's
    search_sql level;
    std::string order;
    if (searchterm_buildwhere(list, &level, &order, "", &source) != 0)
        return -1;
    ((out->where += "(") += level) += ")";
    if (!source)
        (out->where += " AND") += searchterm_examplesfilter();
    if (!order.empty())
        out->order = order;
    return 0;
}
