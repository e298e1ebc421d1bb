// The table of what the patcher's editing services keep per patcher, and
// the patcher class's calls into them. Entries are made on first need and
// dropped when the patcher is freed. Main thread only.

#include "jpatcherlib/document/jpatcher_services.h"

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "kiv/jpatcher_services.h"
#include "kiv/object.h"

#include <unordered_map>

namespace {

std::unordered_map<object *, jpatcher_services> &table()
{
    static std::unordered_map<object *, jpatcher_services> t;
    return t;
}

}  // namespace

jpatcher_services *jpatcher_services_get(object *patcher, bool make)
{
    if (!patcher)
        return nullptr;
    auto &t = table();
    auto it = t.find(patcher);
    if (it != t.end())
        return &it->second;
    if (!make)
        return nullptr;
    return &t[patcher];
}

void jpatcher_services_initclass(kivclass *c)
{
    jpatcher_depend_initclass(c);
    jpatcher_watch_initclass(c);
    jpatcher_snapshot_initclass(c);
    jpatcher_tabs_initclass(c);
    jpatcher_drop_initclass(c);
}

void jpatcher_services_free(jpatcher_record *p)
{
    object *patcher = &p->ob;
    jpatcher_services *e = jpatcher_services_get(patcher, false);
    if (!e)
        return;
    jpatcher_tabs_free(patcher, e);
    jpatcher_snapshot_free(patcher, e);
    if (e->watchclient)
        object_free(e->watchclient);
    e->watchclient = nullptr;
    jpatcher_cleardependencies(patcher);
    table().erase(patcher);
}

void jpatcher_services_todictionary(jpatcher_record *p, t_dictionary *P)
{
    jpatcher_appendsnapshottodictionary(&p->ob, P);
    jpatcher_savedependencies(&p->ob, P);
    jpatcher_snippet_todictionary(p, P);
}

void jpatcher_services_fromdictionary(jpatcher_record *p, t_dictionary *P)
{
    jpatcher_getsnapshotfromdictionary(&p->ob, P);
    jpatcher_restoredependencies(&p->ob, P);
    jpatcher_snippet_fromdictionary(p, P);
    // A patcher read from its file watches that file from now on.
    jpatcher_filewatch_update(&p->ob);
}
