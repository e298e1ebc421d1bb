// Drawing order of a patcher's boxes: the box list runs from the back
// (drawn first, hit last) to the front; background boxes take the first
// places, so every move keeps a box inside its own layer. Each move tells
// the patcher "zorder". Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"

#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"

#include <string>

namespace {

// The number of background boxes, not counting `except`.
long background_count(jpatcher_record *p, object *except = nullptr)
{
    long count = 0;
    for (object *o : jpatcher_items(p->boxes)) {
        // Counting stops at the first foreground box, so the result is right only while the
        // background boxes fill the start of the list.
        if (!jbox_get_background(o))
            break;
        // Leaving out the box about to move gives an index valid once it has been taken out: with
        // three background boxes, moving one yields 2, the last background place.
        if (o != except)
            count++;
    }
    return count;
}

// The box's patcher and its index there, or null.
jpatcher_record *placed(object *box, long *index)
{
    t_jbox *b = jbox_cast(box);
    jpatcher_record *p = b ? jpatcher_cast(b->b_patcher) : nullptr;
    if (!p)
        return nullptr;
    *index = linklist_objptr2index(p->boxes, box);
    // A box can name a patcher and still be absent from its list; the negative index then counts
    // as not placed.
    return *index < 0 ? nullptr : p;
}

long moved(object *box)
{
    jpatcher_boxnotify(jbox_get_patcher(box), box, _sym_zorder);
    return 0;
}

// The index `at` refers to the list without the box, since the removal comes first and shifts
// later boxes down by one.
long move_to(jpatcher_record *p, object *box, long at)
{
    linklist_chuckobject(p->boxes, box);
    linklist_insertindex(p->boxes, box, at);
    return moved(box);
}

}  // namespace

KIV_EXPORT long jbox_sendtoback(object *box)
{
    long i = 0;
    jpatcher_record *p = placed(box, &i);
    if (!p)
        return -1;
    return move_to(p, box, jbox_get_background(box) ? 0 : background_count(p, box));
}

KIV_EXPORT long jbox_bringtofront(object *box)
{
    long i = 0;
    jpatcher_record *p = placed(box, &i);
    if (!p)
        return -1;
    if (jbox_get_background(box))
        return move_to(p, box, background_count(p, box));
    linklist_chuckobject(p->boxes, box);
    linklist_append(p->boxes, box);
    return moved(box);
}

KIV_EXPORT long jbox_sendbackward(object *box)
{
    long i = 0;
    jpatcher_record *p = placed(box, &i);
    if (!p || i < 1)
        return -1;
    // The rearmost foreground box sits at index background_count and stays there: with two
    // background boxes, index 3 swaps to 2, but index 2 does not move. That case still notifies
    // and returns 0, whereas index 0 returned -1 above.
    if (jbox_get_background(box) || i > background_count(p))
        linklist_swap(p->boxes, i, i - 1);
    return moved(box);
}

KIV_EXPORT long jbox_bringforward(object *box)
{
    long i = 0;
    jpatcher_record *p = placed(box, &i);
    if (!p)
        return -1;
    // The limit is one past the layer's last index, so a box already frontmost in its layer is not
    // swapped, yet the call still notifies and returns 0.
    long limit = jbox_get_background(box) ? background_count(p) : linklist_getsize(p->boxes);
    if (i < limit - 1)
        linklist_swap(p->boxes, i, i + 1);
    return moved(box);
}

KIV_EXPORT long jbox_orderbefore(object *box, object *other)
{
    if (!other)
        return jbox_bringtofront(box);
    long i = 0, j = 0;
    jpatcher_record *p = placed(box, &i);
    // The other box must be in the same patcher's list and differ from the moved one, because it
    // is the anchor for the insertion after the removal.
    if (!p || placed(other, &j) != p || other == box)
        return -1;
    linklist_chuckobject(p->boxes, box);
    linklist_insertbeforeobjptr(p->boxes, box, other);
    return moved(box);
}

KIV_EXPORT long jbox_orderafter(object *box, object *other)
{
    if (!other)
        return jbox_sendtoback(box);
    long i = 0, j = 0;
    jpatcher_record *p = placed(box, &i);
    if (!p || placed(other, &j) != p || other == box)
        return -1;
    linklist_chuckobject(p->boxes, box);
    linklist_insertafterobjptr(p->boxes, box, other);
    return moved(box);
}

KIV_EXPORT long jbox_canmoveforward(object *box)
{
    long i = 0;
    jpatcher_record *p = placed(box, &i);
    if (!p)
        return 0;
    long limit = jbox_get_background(box) ? background_count(p) : linklist_getsize(p->boxes);
    return i < limit - 1 ? 1 : 0;
}

KIV_EXPORT long jbox_canmovebackward(object *box)
{
    long i = 0;
    jpatcher_record *p = placed(box, &i);
    if (!p)
        return 0;
    // This is the condition under which jbox_sendbackward really swaps; its return value alone
    // does not tell.
    return i > 0 && (jbox_get_background(box) || i > background_count(p)) ? 1 : 0;
}

void jbox_layer_changed(t_jbox *b) { jbox_sendtoback(&b->b_ob); }

KIV_EXPORT symbol *jbox_get_boxpath(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return nullptr;
    std::string path = b->b_id ? b->b_id->name : "";
    object *patcher = b->b_patcher;
    // The walk goes outward through the box holding each patcher, prepending ids: box c inside b
    // inside a gives a::b::c. The depth limit ends the loop should the holders form a cycle.
    for (int depth = 0; patcher && depth < 1024; depth++) {
        jpatcher_record *p = jpatcher_cast(patcher);
        object *holder = p ? p->vnewobj : nullptr;
        if (!holder || !jbox_isbox(holder))
            break;
        path = std::string(jbox_get_id(holder)->name) + "::" + path;
        if (path.size() > 2047) {
            // Cutting keeps the outer ids gathered so far and drops the tail, which holds the
            // box's own id.
            path.resize(2047);
            break;
        }
        patcher = jbox_get_patcher(holder);
    }
    return gensym(path.c_str());
}
