// Temporary marks: an editing operation pushes its own mark level (one bit
// of a 64-bit word), marks boxes with it and pops it again, so nested
// operations never see each other's marks. A 65th level is refused. And
// the downstream search that marks every box reachable from some boxes.
// Main thread only.

#include "jpatcherlib/jbox_internal.h"
#include "jpatcherlib/jpatcher.h"
#include "jpatcherlib/jpatchline_internal.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/jpatcher.h"
#include "kiv/sysmem.h"

#include <vector>

KIV_EXPORT long jpatcher_box_pushtemp(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return -1;
    // Shifting the top bit once more would give 0, which means no level at all.
    if (p->markmask == (uint64_t)1 << 63) {
        error("jpatcher_box_pushtemp: more than 64 mark levels");
        return -1;
    }
    // From 0 the mask becomes 1, then 2, then 4: one bit for each nested level.
    p->markmask = p->markmask ? p->markmask << 1 : 1;
    return 0;
}

KIV_EXPORT long jpatcher_box_poptemp(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return -1;
    // The mask goes 4, 2, 1, 0, and an extra pop stays at 0. Marks on the boxes are not touched,
    // so clear the level before popping it, or the next push to the same bit finds them still set.
    p->markmask >>= 1;
    return 0;
}

KIV_EXPORT uint64_t jpatcher_box_gettemp(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->markmask : 0;
}

KIV_EXPORT long jpatcher_box_checktemp(object *patcher, object *box)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    t_jbox *b = jbox_cast(box);
    // With no level pushed the mask is 0, so no box counts as marked.
    return p && b && (b->b_tempmarks & p->markmask) ? 1 : 0;
}

KIV_EXPORT void jpatcher_box_settemp(object *patcher, object *box, long flag)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    t_jbox *b = jbox_cast(box);
    if (!p || !b)
        return;
    if (flag)
        b->b_tempmarks |= p->markmask;
    else
        b->b_tempmarks &= ~p->markmask;
}

KIV_EXPORT void jpatcher_box_cleartemp(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    // Only the current level's bit is cleared; marks of the enclosing levels stay.
    for (object *o : jpatcher_items(p->boxes))
        if (t_jbox *b = jbox_cast(o))
            b->b_tempmarks &= ~p->markmask;
}

// The result holds the starting boxes as well as those reached from them. The search uses the same
// mark words as the levels and resets them all, so it must not run while a pushed level is still
// needed.
KIV_EXPORT long jpatcher_findconnected(object *patcher, long argc, atom *argv, long *count,
                                       atom **out)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !count || !out)
        return -1;
    *count = 0;
    *out = nullptr;
    std::vector<object *> boxes;
    for (object *box : jpatcher_items(p->boxes)) {
        if (t_jbox *b = jbox_cast(box)) {
            b->b_tempmarks = 0;
            boxes.push_back(box);
        }
    }
    std::vector<t_jbox *> todo;
    for (long i = 0; i < argc && argv; i++) {
        t_jbox *b = atom_gettype(argv + i) == ATOM_OBJ ? jbox_cast((object *)atom_getobj(argv + i))
                                                       : nullptr;
        // Boxes of other patchers are skipped, and a box listed twice is queued once because its
        // mark is already set.
        if (b && b->b_patcher == patcher && !b->b_tempmarks) {
            b->b_tempmarks = 1;
            todo.push_back(b);
        }
    }
    std::vector<object *> lines = jpatcher_items(p->lines);
    while (!todo.empty()) {
        t_jbox *from = todo.back();
        todo.pop_back();
        for (object *o : lines) {
            jpatchline_record *l = jpatchline_cast(o);
            t_jbox *to = l && l->box1 == &from->b_ob ? jbox_cast(l->box2) : nullptr;
            if (to && !to->b_tempmarks) {
                // Marking before queueing lets each box in only once, so a loop such as A to B to
                // A ends.
                to->b_tempmarks = 1;
                todo.push_back(to);
            }
        }
    }
    long found = 0;
    for (object *box : boxes)
        found += ((t_jbox *)box)->b_tempmarks ? 1 : 0;
    // With nothing found the call still succeeds, with count 0 and a null array.
    if (found) {
        *out = (atom *)sysmem_newptr((t_ptr_size)(found * (long)sizeof(atom)));
        if (!*out)
            return -1;
    }
    // The answer follows the patcher's box order, not the order of discovery. The marks are
    // cleared in the same pass.
    for (object *box : boxes) {
        t_jbox *b = (t_jbox *)box;
        if (b->b_tempmarks)
            atom_setobj(*out + (*count)++, box);
        b->b_tempmarks = 0;
    }
    p->markmask = 0;
    return 0;
}
