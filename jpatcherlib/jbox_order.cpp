// Drawing order of a patcher's boxes: the box list runs from the back
// (drawn first, hit last) to the front; background boxes take the first
// places, so every move keeps a box inside its own layer. Main thread only.

#include "jpatcherlib/jbox_internal.h"
#include "jpatcherlib/jpatcher.h"

#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/symbol.h"

namespace {

// The index of the first foreground box (the number of background boxes).
long background_count(jpatcher_record *p)
{
    long n = linklist_getsize(p->boxes), at = 0;
    while (at < n && jbox_get_background((object *)linklist_getindex(p->boxes, at)))
        at++;
    return at;
}

void box_tell_order(t_jbox *b)
{
    if (b->b_patcher && (b->b_boxstate & 1))
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("zorder"));
}

}  // namespace

void jbox_orderbefore(t_jbox *b, object *other)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    if (!p || !other || other == &b->b_ob || jbox_get_background(other) != b->b_background)
        return;
    if (linklist_chuckobject(p->boxes, b) != 0)
        return;
    linklist_insertbeforeobjptr(p->boxes, b, other);
    box_tell_order(b);
}

void jbox_bringtofront(t_jbox *b)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    // A box not yet linked takes its place when it is.
    if (!p || linklist_chuckobject(p->boxes, b) != 0)
        return;
    if (b->b_background)
        linklist_insertindex(p->boxes, b, background_count(p));
    else
        linklist_append(p->boxes, b);
    box_tell_order(b);
}

void jbox_sendtoback(t_jbox *b)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    // A box not yet linked takes its place when it is.
    if (!p || linklist_chuckobject(p->boxes, b) != 0)
        return;
    if (b->b_background)
        linklist_insertindex(p->boxes, b, 0);
    else
        linklist_insertindex(p->boxes, b, background_count(p));
    box_tell_order(b);
}

void jbox_layer_changed(t_jbox *b)
{
    // A box that changes layers goes to the back of its new layer.
    jbox_sendtoback(b);
}
