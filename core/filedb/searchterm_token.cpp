// The "searchterm_token" class: one term or parenthesized group of a parsed
// search as an object, for callers that build or walk search trees through
// the object model (the browser's own parser keeps its tree as plain data,
// searchterm.h). A term owns its prefix and value texts, a group its child
// list and so its children. Registering the class also publishes the object
// of the day under "##unibrowser_search_ootd##". Main thread.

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

#include <cstring>

namespace {

kivclass *g_class = nullptr;

char *copy_text(const char *text)
{
    if (!text)
        return nullptr;
    const size_t n = strlen(text) + 1;
    char *copy = (char *)sysmem_newptr((long)n);
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

void *token_new(long leaf, t_searchterm_token *parent, const char *prefix, const char *value,
                long op)
{
    if (leaf && (!value || !*value))
        return nullptr;
    auto *x = (t_searchterm_token *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->leaf = leaf ? 1 : 0;
    x->parent = parent;
    x->prefix = prefix && *prefix ? copy_text(prefix) : nullptr;
    if (x->leaf)
        x->value = copy_text(value);
    else
        x->value = linklist_new();
    x->op = op;
    return x;
}

void token_free(t_searchterm_token *x)
{
    if (x->prefix)
        sysmem_freeptr(x->prefix);
    if (x->value) {
        if (x->leaf)
            sysmem_freeptr(x->value);
        else
            object_free(x->value);  // the list frees the children it holds
    }
}

}  // namespace

void searchterm_token_initclass(void)
{
    if (g_class)
        return;
    g_class = class_new("searchterm_token", as_method(token_new), as_method(token_free),
                        (long)sizeof(t_searchterm_token), nullptr, ATOM_CANT, 0);
    class_register(_sym_nobox, g_class);
    for (const char *name : {"searchterm_token", "sqlresult", "tags", "other", "filelist",
                             "getcontents", "optimized", "elements", "snippetinfo", "morlsnippet"})
        gensym(name);
    // Outside callers find the object of the day through this symbol.
    gensym("##unibrowser_search_ootd##")->thing = (object *)(void *)&unibrowser_search_ootd;
}

long searchterm_token_match(t_searchterm_token *token, t_searchterm_token *key)
{
    if (!token || !key || token->leaf != key->leaf)
        return 0;
    if (!key->prefix || !*key->prefix)
        return 1;
    return token->prefix && strcmp(token->prefix, key->prefix) == 0 ? 1 : 0;
}
