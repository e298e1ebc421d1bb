// A project's items one record at a time, for code that builds or walks a
// project item by item rather than by file name: records made, located,
// added to their category, opened, and removed with the rule that an item
// other items need stays as an implicit one. The records are the project
// module's own items behind an opaque handle. Main thread only.

#include "jpatcherlib/projects/project_record.h"

#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/project.h"

#include <algorithm>
#include <cstdio>

using namespace kivproject;

namespace {

// A handle is the item's own address, so the casts cost nothing and null stays null both ways.
Item *item_of(t_project_dataspec *d) { return reinterpret_cast<Item *>(d); }
t_project_dataspec *handle_of(Item *item) { return reinterpret_cast<t_project_dataspec *>(item); }

bool held(t_project *p, Item *item)
{
    // Only addresses are compared and the item is never read, so this can be asked about a pointer
    // whose item may already have left the lists.
    for (auto &list : p->state->items)
        for (auto &it : list)
            if (it.get() == item)
                return true;
    return false;
}

// Takes the item out of every parents list; implicit items that so lose
// their last parent are removed in turn.
void drop_as_parent(t_project *p, Item *item)
{
    // Orphans are collected first and freed later, because freeing an item changes the lists being
    // walked.
    std::vector<Item *> orphans;
    for (auto &list : p->state->items)
        for (auto &it : list) {
            auto &parents = it->parents;
            const auto end = std::remove(parents.begin(), parents.end(), item);
            if (end == parents.end())
                continue;
            parents.erase(end, parents.end());
            // Explicit items stay without parents. The item itself is left out, since its fate is
            // up to the caller.
            if (parents.empty() && !it->explicit_ && it.get() != item)
                orphans.push_back(it.get());
        }
    for (Item *orphan : orphans)
        if (held(p, orphan)) {
            // The orphan leaves the parents lists before it is freed, so none keeps a pointer to
            // it. If A needs B and B needs C, both implicit, dropping A first frees C and then B.
            drop_as_parent(p, orphan);
            free_item(p, orphan);
        }
}

}  // namespace

KIV_EXPORT t_project_dataspec *project_init_dataspec(object *project, const char *name,
                                                     const char *kind, long isexplicit, long local,
                                                     long toplevel, short folder)
{
    if (!as_project(project) || !name || !*name)
        return nullptr;
    // The item is made without the project, which is only checked here. Until project_add_dataspec
    // takes it, the caller holds it and can release it with project_free_dataspec.
    return handle_of(init_item(name, kind, isexplicit != 0, local != 0, toplevel != 0, folder));
}

KIV_EXPORT t_project_dataspec *project_create_dataspec(object *project, const char *name,
                                                       const char *kind, long isexplicit,
                                                       long local, long toplevel, short folder)
{
    t_project *p = as_project(project);
    if (!p || !name || !*name)
        return nullptr;
    return handle_of(make_item(p, name, kind, isexplicit != 0, local != 0, toplevel != 0, folder));
}

KIV_EXPORT t_project_dataspec *project_create_dataspec_forfile(object *project, const char *name,
                                                               short folder, long isexplicit,
                                                               long local, long toplevel,
                                                               short pinned)
{
    t_project *p = as_project(project);
    // A positive folder is refused. Zero makes the item by name alone, and a negative one requires
    // the file to exist there. The folder stored in the item is pinned, not the one searched.
    if (!p || !name || !*name || folder > 0)
        return nullptr;
    if (folder == 0)
        return project_create_dataspec(project, name, nullptr, isexplicit, local, toplevel, pinned);
    if (!path_exists(folder, name))
        return nullptr;
    symbol *kind = nullptr;
    // A failed lookup, a null kind and an empty kind name all fall back to "file".
    if (filekind_getname(name, folder, &kind) != 0 || !kind || !kind->name[0])
        kind = nullptr;
    return handle_of(init_item(name, kind ? kind->name : "file", isexplicit != 0, local != 0,
                               toplevel != 0, pinned));
}

KIV_EXPORT t_project_dataspec *project_create_dataspec_forjpatcher(object *project, object *patcher)
{
    t_project *p = as_project(project);
    if (!p || !patcher)
        return nullptr;
    // The item takes the project's own name, so adding it is refused when another item already
    // bears that name.
    Item *item = init_item(p->name->name, "patcher", true, true, true, PROJECT_EMBEDDED_FOLDER);
    item->embedded = patcher;
    return handle_of(item);
}

KIV_EXPORT long project_add_dataspec(object *project, t_project_dataspec *item)
{
    t_project *p = as_project(project);
    // Both the same item twice and a second item of the same name are refused, and after such a
    // refusal the caller still owns the item.
    if (!p || !item || held(p, item_of(item)) || find_item(p, item_of(item)->name))
        return -1;
    if (add_item(p, item_of(item), -1) != 0)
        return -1;
    touched(p);
    return 0;
}

KIV_EXPORT void project_free_dataspec(object *project, t_project_dataspec *item)
{
    t_project *p = as_project(project);
    if (!item)
        return;
    if (p && held(p, item_of(item))) {
        free_item(p, item_of(item));  // the list owned it
        // Only a listed item counts as a change to the project; one that was never added is simply
        // deleted.
        touched(p);
    } else
        delete item_of(item);
}

KIV_EXPORT void project_delete_dataspec(object *project, t_project_dataspec *item, long remove)
{
    t_project *p = as_project(project);
    Item *it = item_of(item);
    if (!p || !it || !held(p, it))
        return;
    // Without remove, an item that others need only loses its explicit mark and stays listed. With
    // remove set, or with no parents, it goes entirely.
    if (!remove && !it->parents.empty()) {
        it->explicit_ = false;
        drop_as_parent(p, it);
    } else {
        // The order matters: once freed, the item could no longer be taken out of the parents
        // lists by a valid pointer.
        drop_as_parent(p, it);
        free_item(p, it);
    }
    touched(p);
    request_refresh(p);
}

KIV_EXPORT long project_locate_dataspec(object *project, t_project_dataspec *item, char *name,
                                        short *folder, long *local)
{
    t_project *p = as_project(project);
    if (!p || !item || !name || !folder)
        return -1;
    // local works both ways: its value goes into the search and the outcome is written back, even
    // when the search fails. When it is null, the item's own setting is used and nothing is
    // reported.
    bool is_local = local ? *local != 0 : item_of(item)->local;
    const long r = locate_item(p, item_of(item), name, folder, &is_local);
    if (local)
        *local = is_local ? 1 : 0;
    return r == 0 ? 0 : -1;
}

KIV_EXPORT long project_open_dataspec(object *project, t_project_dataspec *item, long show)
{
    t_project *p = as_project(project);
    // A null project or item gives 0, the same as a failed opening.
    return p && item && item_open(p, item_of(item), show != 0) ? 1 : 0;
}

KIV_EXPORT void project_add_dependencies_forspec(object *project, t_project_dataspec *item)
{
    // Items not in the project's lists are ignored. Unlike the update below, this asks for no
    // refresh, which is left to the caller.
    if (t_project *p = as_project(project); p && item && held(p, item_of(item)))
        gather_dependencies(p, item_of(item));
}

KIV_EXPORT void project_update_dependencies_forspec(object *project, t_project_dataspec *item)
{
    t_project *p = as_project(project);
    if (!p || !item || !held(p, item_of(item)))
        return;
    // Old links go first and are then gathered afresh. Pruning waits until last, so a dependency
    // that is still needed is not taken for an orphan in between.
    drop_parent(p, item_of(item));
    gather_dependencies(p, item_of(item));
    prune_orphans(p);
    request_refresh(p);
}

KIV_EXPORT void project_update_dataspecs(object *project)
{
    if (t_project *p = as_project(project))
        update_locations(p);
}

KIV_EXPORT const char *project_dataspec_getname(t_project_dataspec *item)
{
    // The pointer leads into the item's own string, so it must not be used after the item is freed
    // or renamed.
    return item ? item_of(item)->name.c_str() : nullptr;
}

KIV_EXPORT const char *project_dataspec_getkind(t_project_dataspec *item)
{
    return item ? item_of(item)->kind.c_str() : nullptr;
}

KIV_EXPORT long project_dataspec_getflags(t_project_dataspec *item)
{
    // A null item gives 0, which cannot be told from an item with no flags set.
    return item ? item_of(item)->flags() : 0;
}

KIV_EXPORT short project_dataspec_getfolder(t_project_dataspec *item)
{
    return item ? item_of(item)->folder : 0;
}

KIV_EXPORT t_project_dataspec *project_find_dataspec(object *project, const char *name)
{
    t_project *p = as_project(project);
    // When no item has the name, the null from the search passes through the cast as a null
    // handle. The project still owns an item found here.
    return p && name ? handle_of(find_item(p, name)) : nullptr;
}
