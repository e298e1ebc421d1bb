// Where the run-only program's patcher document differs from the main
// program's, given to the "jpatcher" class by the run-only start-up:
// "statusbarvisible" takes only 0, 1 or 2, and its context menu offers only
// "Open Original". Main thread.

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"
#include "core/internal/callcast.h"

#include <cstring>

namespace {

// A status bar is hidden (0), shown (1) or left to the window (2); any
// other value hides it.
long statusbar_filter(void *, void *, long argc, atom *argv)
{
    if (argc > 0 && argv && kiv_isrunonly()) {
        const long v = (long)atom_getlong(argv);
        atom_setlong(argv, v >= 0 && v <= 2 ? v : 0);
    }
    return 0;
}

method g_main_contextmenu;

void main_contextmenu(object *patcher, long *count, char ***texts)
{
    as_fn<void (*)(object *, long *, char ***)>(g_main_contextmenu)(patcher, count, texts);
}

void free_items(long count, char **texts)
{
    for (long i = 0; texts && i < count; i++)
        sysmem_freeptr(texts[i]);
    sysmem_freeptr(texts);
}

bool offers_original(object *patcher)
{
    long count = 0;
    char **texts = nullptr;
    main_contextmenu(patcher, &count, &texts);
    const bool original =
        count > 0 && texts && texts[0] && !std::strncmp(texts[0], "Open Original ", 14);
    free_items(count, texts);
    return original;
}

// Choice 0 asks for the items: "Open Original" alone, where the main
// program offers it; any other choice opens the original.
void contextmenu(object *patcher, long *count, char ***texts)
{
    if (!count || !g_main_contextmenu)
        return;
    if (!kiv_isrunonly()) {
        main_contextmenu(patcher, count, texts);
        return;
    }
    if (*count != 0) {
        if (offers_original(patcher)) {
            long one = 1;
            main_contextmenu(patcher, &one, nullptr);
        }
        return;
    }
    long n = 0;
    char **items = nullptr;
    main_contextmenu(patcher, &n, &items);
    if (n > 0 && items && items[0] && !std::strncmp(items[0], "Open Original ", 14) && texts) {
        for (long i = 1; i < n; i++)
            sysmem_freeptr(items[i]);
        *texts = items;
        *count = 1;
        return;
    }
    free_items(n, items);
}

}  // namespace

KIV_EXPORT void runonly_patcher_init(void)
{
    static bool done = false;
    kivclass *c = class_findbyname(_sym_nobox, _sym_jpatcher);
    if (done || !c)
        return;
    done = true;
    if (object *status = class_attr_get(c, gensym("statusbarvisible")))
        object_method(status, _sym_filterset, attr_filter_proc_new(as_method(statusbar_filter)));
    g_main_contextmenu = class_method(c, _sym_contextmenu);
    if (g_main_contextmenu)
        class_addmethod(c, as_method(contextmenu), "contextmenu", ATOM_CANT, 0);
}
