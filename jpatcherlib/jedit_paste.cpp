// Pasting and duplicating through the edit controller: boxes (and the
// cords between them) pasted from a document dictionary, with the
// controller's paste offset, as one undoable step whose redo makes the
// boxes where they ended up. Main thread only.

#include "jpatcherlib/jedit_internal.h"
#include "jpatcherlib/jpatcher.h"

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <vector>

namespace {

// {"boxes": [...], "lines": [...]} of the boxes and the cords between them.
t_dictionary *copy_of(object *patcher, const std::vector<object *> &boxes)
{
    std::vector<atom> b, l;
    // Walks the patcher instead of the given list, so the copy keeps the patcher's box order, and
    // a box named twice is copied once.
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        if (std::find(boxes.begin(), boxes.end(), box) == boxes.end())
            continue;
        t_dictionary *inner = dictionary_new(), *outer = dictionary_new();
        object_method(box, gensym("appendtodictionary"), inner);
        dictionary_appenddictionary(outer, gensym("box"), &inner->ob);
        atom a;
        atom_setobj(&a, outer);
        b.push_back(a);
    }
    for (object *line = jpatcher_get_firstline(patcher); line;
         line = jpatchline_get_nextline(line)) {
        // A cord is copied only when both of its ends are in the set; one leading to a box outside
        // would have nothing to connect to.
        if (std::find(boxes.begin(), boxes.end(), jpatchline_get_box1(line)) == boxes.end() ||
            std::find(boxes.begin(), boxes.end(), jpatchline_get_box2(line)) == boxes.end())
            continue;
        t_dictionary *inner = dictionary_new(), *outer = dictionary_new();
        jpatchline_appendtodictionary(line, inner);
        dictionary_appenddictionary(outer, gensym("patchline"), &inner->ob);
        atom a;
        atom_setobj(&a, outer);
        l.insert(l.begin(), a);  // oldest first, as documents hold them
    }
    t_dictionary *d = dictionary_new();
    dictionary_appendatoms(d, gensym("boxes"), (long)b.size(), b.data());
    dictionary_appendatoms(d, gensym("lines"), (long)l.size(), l.data());
    return d;
}

}  // namespace

KIV_EXPORT long jpatchercontroller_pastefromdictionary(object *controller, t_dictionary *d,
                                                       long flags)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    jpatcher_record *p = c ? jpatcher_cast(c->patcher) : nullptr;
    if (!p || !d)
        return -1;
    const bool opened = jedit_open_level(c, "pastefromdictionary");
    // When the offset is disabled, the one the caller has already set on the patcher stays in
    // force.
    if (!c->offsetdisabled)
        jpatcher_setoffset(c->patcher, c->pasteoffset[0], c->pasteoffset[1]);
    t_linklist *savedlog = p->newobjlog;
    t_linklist *log = linklist_new();
    // The log only refers to the boxes, so freeing it below leaves them alive in the patcher.
    linklist_flags(log, CONTAINER_FLAG_REFERENCE);
    p->newobjlog = log;
    long result = jpatcher_pastefromdictionary(c->patcher, d);
    // Put back before the new boxes are processed, so that an outer log, if there was one, carries
    // on.
    p->newobjlog = savedlog;
    std::vector<object *> made = jpatcher_items(log);
    object_free(log);
    if (!made.empty()) {
        jedit_processnewobjects(c, made, flags);
        // Recorded after processing, so that redo gets the final positions. Bit 4 is cleared
        // because it would move the boxes to the paste point again: flags of 5 are recorded as 1.
        // Bit 512 leaves the recording out.
        if (opened && !(flags & 512))
            jedit_recordnewboxes(c, made, flags & ~4L);
    }
    jedit_close_level(c, opened);
    if (!c->offsetdisabled)
        jpatcher_setoffset(c->patcher, 0, 0);
    return result;
}

KIV_EXPORT long jpatchercontroller_duplicateboxes(object *controller, long nboxes, object **boxes)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || nboxes < 1 || !boxes)
        return -1;
    std::vector<object *> set(boxes, boxes + nboxes);
    // Taken before anything is pasted, so the copy holds only the original boxes.
    t_dictionary *d = copy_of(c->patcher, set);
    const long wasdisabled = c->offsetdisabled;
    // Keeps the paste below from replacing the 15, 15 shift with the controller's own paste
    // offset.
    c->offsetdisabled = 1;
    if (!wasdisabled)
        jpatcher_setoffset(c->patcher, 15, 15);
    const bool opened = jedit_open_level(c, "dup");
    // 17 includes bit 1, which brings the copies to the front, but neither 4 nor 512: they are not
    // moved to the paste point, and recording is not suppressed.
    long r = jpatchercontroller_pastefromdictionary(controller, d, 17);
    jedit_close_level(c, opened);
    // The paste skipped its own reset while the offset was disabled, so it is done here.
    jpatcher_setoffset(c->patcher, 0, 0);
    // Restores the earlier value instead of 0, so a caller that had disabled the offset finds it
    // still disabled.
    c->offsetdisabled = wasdisabled;
    object_free(d);
    return r;
}
