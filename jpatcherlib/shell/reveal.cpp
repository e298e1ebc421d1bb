// Revealing objects (see kiv/reveal.h): what the console's rows, the message
// debugger and the object lists use to lead back to an object. The patcher
// an object stands in is the one recorded in its extension; a box, or an
// object without the record, is asked through its box.

#include "kiv/commonsyms.h"
#include "kiv/reveal.h"

#include "core/internal/layerhooks.h"
#include "kiv/atom.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"

#include <vector>

namespace {

object *box_of(object *x)
{
    object *box = nullptr;
    if (object_obex_lookup(x, _sym_pound_B, &box) == 0 && box)
        return box;
    return nullptr;
}

void reveal_hook(object *x, long open) { object_reveal(x, open); }

[[maybe_unused]] const bool g_registered = [] {
    g_layer_hooks.object_reveal = reveal_hook;
    return true;
}();

}  // namespace

KIV_BEGIN_C

KIV_EXPORT object *object_reveal(object *x, long open)
{
    if (!x)
        return nullptr;
    object *p = jbox_get_patcher(x);
    if (!p)
        if (object *box = box_of(x))
            p = jbox_get_patcher(box);
    if (!p)
        return nullptr;
    object *view = jpatcher_get_firstview(p);
    if (!open)
        return view;
    // "vis" opens a window when there is none and brings it to the front
    // otherwise.
    object_method(p, _sym_vis);
    return view ? view : jpatcher_get_firstview(p);
}

KIV_EXPORT void object_tinge(object *view, long count, object **objects, atom *text)
{
    if (!view || count <= 0 || !objects)
        return;
    std::vector<atom> av((size_t)count + 3);
    for (long i = 0; i < count; ++i)
        atom_setobj(&av[(size_t)i], objects[i]);
    if (text)
        av[(size_t)count] = *text;
    else
        atom_setsym(&av[(size_t)count], _sym_nothing);
    atom_setlong(&av[(size_t)count + 1], 1);
    atom_setlong(&av[(size_t)count + 2], 1);
    object_method_typed(view, _sym_tinge, (long)av.size(), av.data(), nullptr);
}

KIV_EXPORT void object_show(long count, object **objects, atom *text)
{
    if (count <= 0 || !objects || !objects[0])
        return;
    object_tinge(object_reveal(objects[0], 1), count, objects, text);
}

KIV_EXPORT void object_show_ifvisible(long count, object **objects, atom *text)
{
    if (count <= 0 || !objects || !objects[0])
        return;
    object_tinge(object_reveal(objects[0], 0), count, objects, text);
}

KIV_EXPORT void object_inspect(long count, object **objects)
{
    if (count <= 0 || !objects || !objects[0])
        return;
    object *view = object_reveal(objects[0], 1);
    if (!view)
        return;
    std::vector<atom> boxes;
    for (long i = 0; i < count; ++i)
        if (object *b = objects[i] ? box_of(objects[i]) : nullptr) {
            boxes.emplace_back();
            atom_setobj(&boxes.back(), b);
        }
    object_method_typed(view, _sym_inspector, (long)boxes.size(), boxes.data(), nullptr);
}

KIV_END_C
