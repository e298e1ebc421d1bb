// The documents a project opens for its items: each is heard, so the item
// knows while it is open, and folder operations that move files close them
// first and open them again afterwards. Main thread only.

#include "jpatcherlib/projects/project_record.h"

#include "core/internal/callcast.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/globalsymbol.h"
#include "kiv/docloader.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/project.h"
#include "kiv/recent.h"
#include "kiv/registry.h"

namespace kivproject {

object *item_open(t_project *p, Item *item, bool show)
{
    if (item->opendoc) {
        object_method(item->opendoc, _sym_front);
        return item->opendoc;
    }
    char name[KIV_PATH_MAX];
    short folder = 0;
    bool local = false;
    object *doc = item->embedded;
    if (!doc && locate_item(p, item, name, &folder, &local) == 0)
        doc = onecopy_fileload(name, folder);
    if (!doc)
        return nullptr;
    if (!item->embedded)
        object_attr_setobj(doc, S("project"), &p->ob);
    if (show)
        object_method(doc, _sym_vis);
    object_attach_byptr_register(p, doc, _sym_nobox);
    item->opendoc = doc;
    p->state->opendocs++;
    return doc;
}

bool item_documentfreed(t_project *p, object *sender)
{
    for (auto &list : p->state->items)
        for (auto &it : list)
            if (it->opendoc && it->opendoc == sender) {
                it->opendoc = nullptr;
                p->state->opendocs--;
                return true;
            }
    return false;
}

void item_forgetdocument(t_project *p, Item *item)
{
    if (!item->opendoc)
        return;
    object_detach_byptr(p, item->opendoc);
    item->opendoc = nullptr;
    p->state->opendocs--;
}

bool items_closedocuments(t_project *p)
{
    for (auto &list : p->state->items)
        for (auto &it : list) {
            if (!it->opendoc || it->embedded)
                continue;
            // The project still hears the document, so a close that frees it
            // clears the item (item_documentfreed); one still set refused.
            object_method(it->opendoc, _sym_wclose);
            if (it->opendoc)
                return false;
            it->reopen = true;
        }
    return true;
}

namespace {

bool unused(const t_project *p)
{
    return p->state && !p->state->window && p->state->opendocs == 0 && p->state->reopening == 0;
}

// Queued calls on an object are dropped when it is freed, so this never
// runs on a project that went another way.
void free_if_unused(t_project *p, symbol *, long, atom *)
{
    if (unused(p))
        object_free(&p->ob);
}

void reopen_named(t_project *p, symbol *name, long, atom *)
{
    p->state->reopening--;
    if (Item *item = find_item(p, name->name))
        item_open(p, item, true);
    // The file may have gone with the folder operation.
    project_freewhenunused(p);
}

}  // namespace

void project_freewhenunused(t_project *p)
{
    if (unused(p))
        defer_low(p, as_method(free_if_unused), nullptr, 0, nullptr);
}

void item_reopenlater(t_project *p, Item *item)
{
    if (!item->reopen)
        return;
    item->reopen = false;
    p->state->reopening++;
    defer_low(p, as_method(reopen_named), gensym(item->name.c_str()), 0, nullptr);
}

}  // namespace kivproject

using namespace kivproject;

KIV_EXPORT object *project_openpatcheritem(object *project, const char *name, long show)
{
    t_project *p = as_project(project);
    Item *item = p && name ? find_item(p, name) : nullptr;
    if (!item || category_of(item->kind) != category_of("patcher"))
        return nullptr;
    return item_open(p, item, show != 0);
}
