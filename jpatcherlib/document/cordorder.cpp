// Sorting an outlet's cords once per bulk bracket: the boxes whose outlets
// gained cords are noted per patcher, and when the bracket closes every
// outlet of each noted box still in the patcher is sorted once. The noted
// pointers are only compared with the patcher's live boxes, never followed,
// so a box freed inside the bracket is simply not found. Main thread only.

#include "jpatcherlib/document/cordorder.h"

#include "jpatcherlib/document/jpatcher.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/patcher_boxes.h"

#include <unordered_map>
#include <unordered_set>

namespace {

std::unordered_map<object *, std::unordered_set<object *>> g_noted;  // patcher -> boxes

}  // namespace

bool cordorder_defer(object *box)
{
    object *patcher = box ? jbox_get_patcher(box) : nullptr;
    jpatcher_record *p = patcher ? jpatcher_cast(patcher) : nullptr;
    if (!p || p->bulk <= 0)
        return false;
    g_noted[patcher].insert(box);
    return true;
}

void cordorder_flush(object *patcher)
{
    auto found = g_noted.find(patcher);
    if (found == g_noted.end())
        return;
    std::unordered_set<object *> boxes;
    boxes.swap(found->second);
    g_noted.erase(found);
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    for (object *box : jpatcher_items(p->boxes)) {
        if (!boxes.count(box))
            continue;
        for (long i = 0, n = jbox_getnumoutlets(box); i < n; i++)
            if (void *o = jbox_getoutlet(box, i))
                jbox_sortoutlet(box, o);
    }
}
