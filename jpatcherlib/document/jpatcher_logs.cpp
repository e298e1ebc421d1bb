// The patcher's logs during a paste or load: the id-change log (old id to
// new id, the paste map id claims write to) and the log of the boxes made.
// Main thread only.

#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatchline_internal.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/defaults.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <string>
#include <vector>

// The log is the paste map the id claims write to: old id -> new id.
KIV_EXPORT void jpatcher_beginlognamechanges(object *patcher)
{
    // Opens the map for one paste or load. A map that is already open is kept with its entries, so
    // a second begin neither empties it nor nests: the first end closes it for both.
    jpatcher_record *p = jpatcher_cast(patcher);
    if (p && !p->pastemap)
        p->pastemap = dictionary_new();
}

KIV_EXPORT void jpatcher_appendnamechange(object *patcher, symbol *old_id, symbol *new_id)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !p->pastemap || !old_id || !new_id)
        return;
    // The old entry goes first so that each old id has one answer, the latest. After a to b and
    // then a to c, a maps to c.
    dictionary_deleteentry(p->pastemap, old_id);
    dictionary_appendsym(p->pastemap, old_id, new_id);
}

KIV_EXPORT symbol *jpatcher_getnamechange(object *patcher, symbol *id)
{
    return jpatcher_mappedid(patcher, id);
}

KIV_EXPORT void jpatcher_endlognamechanges(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (p && p->pastemap) {
        // The pointer must be null again after the free: it is what tells the other calls that no
        // log is open, so later changes are ignored until a new begin.
        object_free(p->pastemap);
        p->pastemap = nullptr;
    }
}

// ---- The new-object log ----

KIV_EXPORT void jpatcher_beginlognewobjects(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (p && !p->newobjlog) {
        p->newobjlog = linklist_new();
        // The log only refers to the boxes. Freeing it at the end of the log must leave the boxes
        // in their patcher.
        linklist_flags(p->newobjlog, CONTAINER_FLAG_REFERENCE);
    }
}

KIV_EXPORT void jpatcher_endlognewobjects(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (p && p->newobjlog) {
        object_free(p->newobjlog);
        p->newobjlog = nullptr;
    }
}

KIV_EXPORT long jpatcher_getnewobjectssize(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p && p->newobjlog ? linklist_getsize(p->newobjlog) : 0;
}

KIV_EXPORT long jpatcher_getnewobjects(object *patcher, long *count, atom **atoms)
{
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    // The outputs are cleared before this test, so a failing call leaves count 0 and a null array.
    // An empty log counts as a failure here and answers -1, as do a missing log and a null output
    // pointer. On success the array comes from sysmem and passes to the caller.
    long n = jpatcher_getnewobjectssize(patcher);
    if (n <= 0 || !count || !atoms)
        return -1;
    atom *out = (atom *)sysmem_newptrclear(n * (long)sizeof(atom));
    if (!out)
        return -1;
    jpatcher_record *p = jpatcher_cast(patcher);
    std::vector<object *> boxes = jpatcher_items(p->newobjlog);
    for (size_t i = 0; i < boxes.size() && (long)i < n; i++)
        atom_setobj(out + i, boxes[i]);
    *count = std::min(n, (long)boxes.size());
    *atoms = out;
    return 0;
}
