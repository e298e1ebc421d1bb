// The search language's parser, its regrouping and printing, and the text
// helpers every search query quotes and escapes with. A search text is items
// separated by white space: terms (a word or a "quoted text") and
// parenthesized groups, each optionally preceded by AND, OR or NOT (upper
// case only) and by a prefix word and a colon. Plain data on the caller's
// thread.

#include "core/filedb/searchterm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A prefix word, its colon, optional white space and then a value: the
// length up to and including the colon, 0 when the text holds no prefix here.
size_t prefix_length(const char *p)
{
    // The first colon ends the prefix; white space or a parenthesis before it means there is none.
    // For "kind: a" n is 4 and 5 is returned. For "kind:" at the end of the text no value follows,
    // so the result is 0 and the parser reads a plain word.
    size_t n = 0;
    while (p[n] && p[n] != '(' && p[n] != ')' && p[n] != ':' && !is_space(p[n]))
        ++n;
    if (n == 0 || p[n] != ':')
        return 0;
    size_t after = n + 1;
    while (p[after] && is_space(p[after]))
        ++after;
    return p[after] ? n + 1 : 0;
}

// The operator word at p ("AND", "NOT", "OR" then white space, "(" or the end).
long operator_at(const char *p, size_t *length)
{
    static const struct {
        const char *word;
        long op;
    } kWords[] = {{"AND", SEARCH_OP_AND}, {"NOT", SEARCH_OP_NOT}, {"OR", SEARCH_OP_OR}};
    for (const auto &w : kWords) {
        size_t n = strlen(w.word);
        // The character after the word decides: AND( and AND before a blank are operators, ANDROID
        // is a term.
        if (strncmp(p, w.word, n) == 0 && (!p[n] || is_space(p[n]) || p[n] == '(')) {
            *length = n;
            return w.op;
        }
    }
    return 0;
}

search_list &list_of(search_token *group, search_list &top)
{
    return group ? group->children : top;
}

// A group of one child is replaced by the child at the group's place.
void collapse(search_token *group, search_list &top)
{
    // The child keeps its own operator and prefix. The first item in a group takes over those
    // typed before it, so NOT (a) becomes the term a with NOT. The group may be gone afterwards,
    // so callers step to its parent first.
    if (group->leaf || group->children.size() != 1)
        return;
    search_list &owner = list_of(group->parent, top);
    for (auto &slot : owner)
        if (slot.get() == group) {
            // Taken out first, because assigning to slot destroys the group that owned the child.
            std::unique_ptr<search_token> child = std::move(group->children.front());
            child->parent = group->parent;
            slot = std::move(child);  // frees the group
            return;
        }
}

void add_element(search_elements *elements, std::string key, const std::string &value)
{
    if (key == "tag" || key == "tags")
        key = "tags";
    std::vector<std::string> values;
    // An existing entry is removed and added again at the end, which gives the order of last
    // extension: a tag:b c gives tags with b, then other with a and c.
    for (auto it = elements->begin(); it != elements->end(); ++it)
        if (it->first == key) {
            values = std::move(it->second);
            elements->erase(it);
            break;
        }
    values.push_back(value);
    elements->emplace_back(key, std::move(values));
}

// Prints one level and recurses into its groups. parent_prefix is null at the top and in groups
// without a prefix; when set, the group has already printed it, so its terms go without. Printing
// also changes the tree, through the regrouping and the operators set below.
void print_level(search_list &list, std::string *out, search_elements *elements,
                 const std::string *parent_prefix)
{
    searchterm_groupbyprefix(list, "kind");
    searchterm_groupbyprefix(list, "package");
    for (size_t i = 0; i < list.size(); ++i) {
        search_token *t = list[i].get();
        if (t->leaf) {
            // Terms in a kind or package group are alternatives, so they are joined by OR. kind:a
            // kind:b is gathered in reverse and prints as kind:(b OR a). The operator is stored in
            // the tree, so a condition built later sees it too.
            if (parent_prefix && (*parent_prefix == "kind" || *parent_prefix == "package") &&
                !t->negated() && t->parent && !t->parent->prefix.empty())
                t->op = SEARCH_OP_OR;
            if (t->negated())
                *out += "NOT ";
            else if (t->op == SEARCH_OP_OR && i > 0)
                *out += "OR ";
            if (!parent_prefix && !t->prefix.empty())
                *out += t->prefix.substr(0, 1024) + ":";
            *out += t->value.substr(0, 1024) + " ";
            // Excluded values aren't reported, whether NOT stands on the term or on the group
            // right around it. The reported value is whole, while the printed one is cut at 1024
            // bytes.
            bool parent_negated = t->parent && t->parent->negated();
            if (!t->negated() && !parent_negated) {
                std::string key = parent_prefix        ? *parent_prefix
                                  : !t->prefix.empty() ? t->prefix
                                                       : "other";
                add_element(elements, key, t->value);
            }
            continue;
        }
        // Empty parentheses stay in the tree as a group without children, since collapse only
        // replaces groups of exactly one.
        if (t->children.empty())
            continue;
        if (t->negated())
            *out += "NOT ";
        else if (t->op == SEARCH_OP_OR)
            *out += "OR ";
        if (!t->prefix.empty())
            *out += t->prefix + ":";
        *out += "(";
        size_t before = out->size();
        print_level(t->children, out, elements, t->prefix.empty() ? nullptr : &t->prefix);
        if (out->size() > before && out->back() == ' ')
            out->pop_back();
        *out += ") ";
    }
}

}  // namespace

// Prefix and operators are collected until a term uses them up, so NOT kind:a and kind:NOT a parse
// alike. current is the innermost open group. Raw parent pointers stay valid while lists grow,
// because the vectors move only the owning pointers, not the tokens.
search_list searchterm_parse(const char *text)
{
    search_list top;
    if (!text)
        return top;
    std::string prefix;
    bool has_prefix = false;
    long flags = 0;
    search_token *current = nullptr;
    long open = 0;
    const char *p = text;
    for (;;) {
        while (*p && is_space(*p))
            ++p;
        if (!*p) {
            // Groups still open at the end of the text are closed here, innermost first, as if
            // their parentheses had been typed.
            while (current) {
                search_token *group = current;
                current = group->parent;
                collapse(group, top);
            }
            return top;
        }
        // Only one prefix is taken per item: a:b:c gives the prefix a and the value b:c.
        if (!has_prefix) {
            if (size_t n = prefix_length(p)) {
                prefix.assign(p, n - 1);
                has_prefix = true;
                p += n;
                continue;
            }
        }
        size_t length = 0;
        if (long op = operator_at(p, &length)) {
            flags |= op;
            p += length;
            continue;
        }
        // Several operators before one item come down to one, NOT before AND before OR: AND NOT a
        // is kept as NOT.
        long op = flags & SEARCH_OP_NOT   ? SEARCH_OP_NOT
                  : flags & SEARCH_OP_AND ? SEARCH_OP_AND
                  : flags & SEARCH_OP_OR  ? SEARCH_OP_OR
                                          : SEARCH_OP_NONE;
        if (*p == '(') {
            // open counts the groups around this point, not those already closed, so 32 nested
            // levels are accepted and a 33rd empties the search.
            if (open >= kSearchMaxDepth)
                return {};  // each level made so far is freed from the top, one at a time
            auto group = std::make_unique<search_token>();
            group->leaf = false;
            group->prefix = has_prefix ? prefix : "";
            group->op = op;
            group->parent = current;
            search_token *made = group.get();
            list_of(current, top).push_back(std::move(group));
            ++open;
            current = made;
            ++p;  // the first item inside inherits the prefix and the operators
            continue;
        }
        if (*p == ')') {
            ++p;
            if (open == 0)
                continue;
            --open;
            search_token *group = current;
            current = group->parent;
            collapse(group, top);
            continue;
        }
        std::string value;
        if (*p == '"') {
            // A quote without a partner takes the rest of the text as its value.
            const char *end = strchr(p + 1, '"');
            value = end ? std::string(p + 1, end) : std::string(p + 1);
            p = end ? end + 1 : p + strlen(p);
        } else {
            const char *start = p;
            while (*p && !is_space(*p) && *p != '(' && *p != ')')
                ++p;
            value.assign(start, p);
        }
        // A quoted empty text adds no token, which keeps term values non-empty, yet it still uses
        // up the prefix and operators before it.
        if (!value.empty()) {
            auto term = std::make_unique<search_token>();
            term->prefix = has_prefix ? prefix : "";
            term->value = value;
            term->op = op;
            term->parent = current;
            list_of(current, top).push_back(std::move(term));
        }
        has_prefix = false;
        prefix.clear();
        flags = 0;
    }
}

void searchterm_groupbyprefix(search_list &list, const char *name)
{
    search_token *target = nullptr;
    for (auto &t : list)
        if (!t->leaf && t->prefix == name) {
            target = t.get();
            break;
        }
    // With no group of this prefix on the level, one is made only for two or more terms; a single
    // term stays as it is. It takes the place of the first of them, so the other items keep their
    // order.
    if (!target) {
        size_t first = list.size(), count = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->leaf && list[i]->prefix == name) {
                if (count++ == 0)
                    first = i;
            }
        if (count < 2)
            return;
        // Terms already inside a prefixed group stay there, without a further group around them.
        search_token *parent = list[first]->parent;
        if (parent && !parent->prefix.empty())
            return;
        auto group = std::make_unique<search_token>();
        group->leaf = false;
        group->prefix = name;
        group->op = SEARCH_OP_AND;
        group->parent = parent;
        target = group.get();
        list.insert(list.begin() + (long)first, std::move(group));
    }
    // Running backwards keeps the remaining indexes valid after an erase, and it is why a, b, c
    // end up in the group as c, b, a.
    for (long i = (long)list.size() - 1; i >= 0; --i) {
        search_token *t = list[(size_t)i].get();
        if (t == target || t->prefix != name)
            continue;
        // A term moves with its own operator. A group is dissolved only if its operator equals the
        // target's; a NOT group beside an AND one stays, as its NOT would be lost with it.
        if (t->leaf) {
            std::unique_ptr<search_token> moved = std::move(list[(size_t)i]);
            list.erase(list.begin() + i);
            moved->parent = target;
            target->children.push_back(std::move(moved));
        } else if (t->op == target->op) {
            for (auto &child : t->children) {
                child->parent = target;
                target->children.push_back(std::move(child));
            }
            list.erase(list.begin() + i);
        }
    }
}

// elements must not be null. Run this before searchterm_where on the same list if the condition is
// to use the regrouped tree.
std::string searchterm_print(search_list &list, search_elements *elements)
{
    std::string out;
    print_level(list, &out, elements, nullptr);
    if (!out.empty())
        out.pop_back();
    return out;
}

namespace {

std::string like_escaped(const std::string &text, bool double_quotes)
{
    std::string out;
    out.reserve(text.size() + 8);
    // a_b% becomes a\_b\%. A backslash is doubled so that it isn't taken for the escape character.
    for (char c : text) {
        if (c == '%' || c == '_')
            out += '\\';
        else if (c == '\\' || (c == '\'' && double_quotes))
            out += c;
        out += c;
    }
    return out;
}

}  // namespace

std::string searchterm_likeescape(const std::string &text) { return like_escaped(text, true); }

// A bound value isn't read as SQL, so a doubled quote in it would be matched as two.
std::string searchterm_likepattern(const std::string &text) { return like_escaped(text, false); }

std::string searchterm_escapeclause(const std::string &escaped)
{
    return escaped.find('\\') != std::string::npos ? " ESCAPE '\\' " : " ";
}

// Leaves % and _ alone, so it suits IS comparisons and not LIKE: o'k_1 becomes o''k_1.
std::string searchterm_sqlquote(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out;
}

// Each end is handled by itself, so an unfinished "ab loses its one quote, and a lone quote gives
// an empty string.
std::string searchterm_stripquotes(const std::string &text)
{
    std::string out = text;
    if (!out.empty() && (out.front() == '"' || out.front() == '\''))
        out.erase(out.begin());
    if (!out.empty() && (out.back() == '"' || out.back() == '\''))
        out.pop_back();
    return out;
}

std::vector<std::string> searchterm_split(const std::string &text, const std::string &delimiter)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    // An empty delimiter would be found at start each time and the loop would never advance.
    if (delimiter.empty())
        return {text};
    size_t start = 0;
    for (;;) {
        size_t at = text.find(delimiter, start);
        std::string part =
            text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!part.empty())
            parts.push_back(part);
        if (at == std::string::npos)
            return parts;
        start = at + delimiter.size();
    }
}

std::string searchterm_lowercase(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

// The three numbers keep their order, so 2021/3/7 becomes 2021-03-07, and the padding makes such
// dates sort correctly as text. Anything after the third number is dropped. On -1 the value is
// unchanged.
int searchterm_normalizedate(std::string *value)
{
    int a, b, c;
    if (sscanf(value->c_str(), "%d-%d-%d", &a, &b, &c) != 3 &&
        sscanf(value->c_str(), "%d/%d/%d", &a, &b, &c) != 3)
        return -1;
    char out[64];
    snprintf(out, sizeof out, "%04d-%02d-%02d", a, b, c);
    *value = out;
    return 0;
}
