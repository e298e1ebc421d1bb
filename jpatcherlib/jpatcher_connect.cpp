// Connecting boxes of a patcher: a cord from an outlet of one box to an
// inlet of another, after the checks a user's connection passes (both boxes
// in this patcher, not the same box, the outlet and inlet exist); hidden
// cords; and disconnecting. Main thread only.

#include "jpatcherlib/jbox_internal.h"
#include "jpatcherlib/jpatcher.h"
#include "jpatcherlib/jpatchline_internal.h"

#include "kiv/atom.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/outlet.h"

namespace {

object *connect_cord(object *patcher, object *box1, long outletnum, object *box2, long inletnum)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !jbox_isbox(box1) || !jbox_isbox(box2) || box1 == box2 ||
        jbox_get_patcher(box1) != patcher || jbox_get_patcher(box2) != patcher)
        return nullptr;
    if (!jbox_get_bogus(box1) && !jbox_getoutlet(box1, outletnum))
        return nullptr;
    if (!jbox_get_bogus(box2) && !jbox_getinlet(box2, inletnum))
        return nullptr;
    atom a[5];
    atom_setobj(a, patcher);
    atom_setobj(a + 1, box1);
    atom_setlong(a + 2, outletnum);
    atom_setobj(a + 3, box2);
    atom_setlong(a + 4, inletnum);
    return (object *)object_new_typed(jpatcher_syms().nobox, jpatcher_syms().jpatchline, 5, a);
}

}  // namespace

KIV_EXPORT long jpatcher_connect(object *patcher, object *box1, long outletnum, object *box2,
                                 long inletnum)
{
    return connect_cord(patcher, box1, outletnum, box2, inletnum) ? 0 : -1;
}

KIV_EXPORT long jpatcher_hiddenconnect(object *patcher, object *box1, long outletnum, object *box2,
                                       long inletnum)
{
    object *line = connect_cord(patcher, box1, outletnum, box2, inletnum);
    if (!line)
        return -1;
    jpatchline_set_hidden(line, 1);
    return 0;
}

KIV_EXPORT long jpatcher_disconnect(object *patcher, object *box1, long outletnum, object *box2,
                                    long inletnum)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return -1;
    for (object *o : jpatcher_items(p->lines)) {
        jpatchline_record *l = jpatchline_cast(o);
        if (l && l->box1 == box1 && l->outletnum == outletnum && l->box2 == box2 &&
            l->inletnum == inletnum) {
            object_free(l);
            return 0;
        }
    }
    return -1;
}
