// The search language's probes: what a typed search parses, prints and
// builds as SQL, so that the tests can hold it against the worked texts.

#include "tests/probes/probes.h"

#include "core/filedb/searchterm.h"

#include "kiv/linklist.h"

#include <cstdio>
#include <string>

namespace {

// Parses, prints and then builds the condition from the same tokens. The printed text and the
// elements are dropped here; only the condition and the error code reach the caller.
long build(const char *search, search_condition *condition)
{
    search_list tokens = searchterm_parse(search);
    search_elements elements;
    searchterm_print(tokens, &elements);
    return searchterm_where(tokens, condition, false);
}

}  // namespace

// Joins the where text and the order text with "|". The values belonging to the where text are
// kept apart and read one by one through searchterm_wherevalueprobe.
KIV_EXPORT long searchterm_whereprobe(const char *search, char *text, long size)
{
    search_condition condition;
    long err = build(search, &condition);
    snprintf(text, (size_t)size, "%s|%s", condition.where.text.c_str(), condition.order.c_str());
    return err;
}

KIV_EXPORT long searchterm_wherevalueprobe(const char *search, long index, char *text, long size)
{
    search_condition condition;
    build(search, &condition);
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (index < 0 || (size_t)index >= condition.where.values.size())
        return -1;
    snprintf(text, (size_t)size, "%s", condition.where.values[(size_t)index].c_str());
    return 0;
}

// The text is written even when the parse gives no tokens; the -1 only reports that the list was
// empty.
KIV_EXPORT long searchterm_printprobe(const char *search, char *text, long size)
{
    search_list tokens = searchterm_parse(search);
    search_elements elements;
    snprintf(text, (size_t)size, "%s", searchterm_print(tokens, &elements).c_str());
    return tokens.empty() ? -1 : 0;
}

KIV_EXPORT const char *searchterm_filterprobe(void)
{
    return searchterm_examplesfilter().text.c_str();
}

// Null past the last value lets a caller count up from 0 until it comes.
KIV_EXPORT const char *searchterm_filtervalueprobe(long index)
{
    const std::vector<std::string> &values = searchterm_examplesfilter().values;
    return index >= 0 && (size_t)index < values.size() ? values[(size_t)index].c_str() : nullptr;
}

// Numbers and pointers share one return type, so the caller must know which a field holds. An
// unknown field gives 0, the same as a null pointer.
KIV_EXPORT intptr_t searchterm_tokenprobe(object *token, const char *field)
{
    auto *t = (t_searchterm_token *)token;
    const std::string f = field;
    if (f == "leaf")
        return t->leaf;
    if (f == "parent")
        return (intptr_t)t->parent;
    if (f == "op")
        return t->op;
    if (f == "prefix")
        return (intptr_t)t->prefix;
    if (f == "value")
        return (intptr_t)t->value;
    // Only a group's value is a linklist, so a leaf answers -1 rather than have its value read as
    // one.
    if (f == "children")
        return t->leaf ? -1 : linklist_getsize((t_linklist *)t->value);
    return 0;
}

// The group must not be a leaf, because its value is used as a linklist unchecked. The child's
// parent field is not set here.
KIV_EXPORT void searchterm_tokenadopt(object *group, object *child)
{
    linklist_append((t_linklist *)((t_searchterm_token *)group)->value, child);
}

// The key lives on the stack for this one comparison, with every field but leaf and prefix zeroed.
KIV_EXPORT long searchterm_tokenmatchprobe(object *token, long leaf, const char *prefix)
{
    t_searchterm_token key{};
    key.leaf = leaf;
    key.prefix = (char *)prefix;
    return searchterm_token_match((t_searchterm_token *)token, &key);
}
