// The parts of an Object Explorer as the tests read and press them.

#include "jpatcherlib/explorer/explorer.h"
#include "tests/probes/probes.h"

#include <cstdint>
#include <string>

// What the tests read and press inside an explorer.
KIV_EXPORT object *explorer_probe(object *explorer, const char *what, long index)
{
    t_explorer *x = explorer_cast(explorer);
    if (!x || !what)
        return nullptr;
    const std::string w = what;
    if (w == "patcher")
        return x->patcher;
    if (w == "content")
        return x->content;
    if (w == "details")
        return x->details;
    if (w == "countbox")
        return x->countbox;
    if (w == "search")
        return x->search;
    if (w == "tag" && index >= 0 && index < kExplorerTags)
        return x->tags[index];
    if (w == "tagstate" && index >= 0 && index < kExplorerTags)
        return (object *)(intptr_t)x->tagstate[index];
    if (w == "divider" && index >= 0 && index < 3)
        return x->dividers[index];
    if (w == "target")
        return x->target;
    if (w == "choosecategory")
        explorer_choosecategory(x, index);
    if (w == "choosequery")
        explorer_choosequery(x, index);
    return nullptr;
}
