// The search language of the file browser: the token tree a typed search
// parses into, its normalized text and the values by prefix, the SQL
// condition built from it, and the quoting and escaping every search query
// uses. Plain data, no lock: each search owns its tree.

#pragma once

#include "core/internal/filedb.h"

#include "kiv/object.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Operator codes of a token.
enum { SEARCH_OP_NONE = 0, SEARCH_OP_NOT = 1, SEARCH_OP_AND = 2, SEARCH_OP_OR = 4 };

struct search_token;
using search_list = std::vector<std::unique_ptr<search_token>>;

// One term (leaf) or parenthesized group of a parsed search.
struct search_token {
    bool leaf = true;
    search_token *parent = nullptr;  // the group that holds it; null at the top
    std::string prefix;              // "kind", "tag" ...; empty for none
    std::string value;               // a term's text, never empty
    search_list children;            // a group's items, in order
    long op = SEARCH_OP_NONE;
    bool negated() const { return op == SEARCH_OP_NOT; }
};

// The values of a search by prefix, in the order their keys were last extended.
using search_elements = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The deepest nesting of groups a search may have. A deeper one is no search
// anyone types (a document or a saved file made it) and would recurse
// through every walk of the tree.
constexpr long kSearchMaxDepth = 32;

// Parses a typed search; an empty list for empty or blank text, and for a
// text whose groups nest deeper than kSearchMaxDepth (nothing to search for).
search_list searchterm_parse(const char *text);
// Gathers the terms (and same-operator groups) with the prefix of one level
// into one group of that prefix, in reverse order.
void searchterm_groupbyprefix(search_list &list, const char *name);
// The normalized text of the list (regrouping kind and package terms in
// place), its values added to elements; no trailing blank.
std::string searchterm_print(search_list &list, search_elements *elements);

// A term or group as an object of class "searchterm_token" (nobox), made
// with object_new and the five fields below as its arguments; a term needs
// a value. value is the term's text, or a group's list of child tokens.
struct t_searchterm_token {
    object ob;
    long leaf;
    t_searchterm_token *parent;
    char *prefix;  // owned; null for none
    void *value;   // owned: char * for a term, t_linklist * for a group
    long op;
};
// searchterm_token_initclass, which start-up calls, is in
// core/internal/filedb.h.
// Match function for linklist searches: the same leaf flag, and the key's
// prefix (when it has one) equal to the token's.
long searchterm_token_match(t_searchterm_token *token, t_searchterm_token *key);

// SQL text with a "?" for each value, and the values to bind to them, in
// order: a typed value never becomes part of the text.
struct search_sql {
    std::string text;
    std::vector<std::string> values;
    search_sql &operator+=(const std::string &more)
    {
        text += more;
        return *this;
    }
    search_sql &operator+=(const search_sql &more)
    {
        text += more.text;
        values.insert(values.end(), more.values.begin(), more.values.end());
        return *this;
    }
    // A "?" in the text, standing for the value.
    search_sql &bind(const std::string &value)
    {
        text += "?";
        values.push_back(value);
        return *this;
    }
};

// A built condition: the text to AND with the caller's conditions and the
// values bound to it, and the ORDER BY/LIMIT tail of a "lastadded" term,
// which must follow the WHERE clause.
struct search_condition {
    search_sql where;
    std::string order;
};

// Builds one level into out; 0 when it wrote a condition, -1 when not (also
// for a tree deeper than a parse can make, which writes nothing).
int searchterm_buildwhere(const search_list &list, search_sql *out, std::string *order,
                          const std::string &parent_prefix, bool *source, long depth = 0);
// The whole condition, parenthesized, with the examples filter when no term
// named where to look; 0, or -1 when the search writes no condition.
int searchterm_where(const search_list &list, search_condition *out, bool source);
// The filter that keeps factory, relative and example files out of ordinary searches.
const search_sql &searchterm_examplesfilter(void);

// Text helpers: LIKE escaping (backslash before % and _, quotes and
// backslashes doubled, for use with ESCAPE '\'), the same for a pattern
// bound as a value (quotes left as they are), quote doubling, removal of one
// enclosing quote at each end, splitting with empty parts dropped, ASCII
// lower case, and "y-m-d" / "y/m/d" dates written "%04d-%02d-%02d".
std::string searchterm_likeescape(const std::string &text);
std::string searchterm_likepattern(const std::string &text);
// The ESCAPE clause a LIKE-escaped text needs: " ESCAPE '\\' " whenever it
// holds the escape character (an escaped "_" or "%", or a doubled
// backslash, which without the clause would match two backslashes), else " ".
std::string searchterm_escapeclause(const std::string &escaped);
std::string searchterm_sqlquote(const std::string &text);
std::string searchterm_stripquotes(const std::string &text);
std::vector<std::string> searchterm_split(const std::string &text, const std::string &delimiter);
std::string searchterm_lowercase(std::string text);
int searchterm_normalizedate(std::string *value);
