// The order of class-name matches in the run-only completion popup: names
// the user typed before (history entries of kind "newobj" that begin with
// the typed text) come first, most recent first; the rest keep their order.

#include "jpatcherlib/view/patcherview_hooks.h"

#include "kiv/commonsyms.h"
#include "kiv/filedb.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>
#include <vector>

KIV_EXPORT void jnewobj_sort_results_with_history(const char *typed, long n, symbol **names)
{
    if (!typed || n < 2 || !names)
        return;
    long count = 0;
    t_userhistory_entry *entries = nullptr;
    symbol *newobj = _sym_newobj;
    userhistory_search(newobj, typed, &count, &entries);
    size_t len = strlen(typed);
    std::vector<symbol *> front;
    for (long i = 0; i < count; i++)
        if (entries[i].kind == newobj && !strncmp(entries[i].text->name, typed, len))
            front.push_back(entries[i].text);
    if (count > 0)
        sysmem_freeptr(entries);
    std::vector<symbol *> out;
    std::vector<bool> taken(n, false);
    for (symbol *h : front)
        for (long i = 0; i < n; i++)
            if (!taken[i] && names[i] == h) {
                out.push_back(names[i]);
                taken[i] = true;
                break;
            }
    for (long i = 0; i < n; i++)
        if (!taken[i])
            out.push_back(names[i]);
    std::copy(out.begin(), out.end(), names);
}

namespace {

// The completion popup orders its class names through the view's hooks.
const bool g_hooked = [] {
    g_patcherview_runonly_look_hooks.completion_history = jnewobj_sort_results_with_history;
    return true;
}();

}  // namespace
