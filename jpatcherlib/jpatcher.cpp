// The least patcher class "jpatcher": a list of boxes, a parent and the box
// that holds it, and the messages the traversal helpers send ("subpatcher",
// "getvnewobj", "getparent", "traverseunique"). The patcher document model
// replaces it and keeps these answers. Main thread only.

#include "jpatcherlib/jpatcher.h"
#include "core/objects/layerhooks.h"
#include "core/objects/callcast.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/hashtab.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

namespace {

kivclass *g_jpatcher_class = nullptr;


void *jpatcher_new(symbol *, long, atom *)
{
    jpatcher_record *p = (jpatcher_record *)object_alloc(g_jpatcher_class);
    if (!p)
        return nullptr;
    p->boxes = linklist_new();
    if (!p->boxes) {
        object_free(p);
        return nullptr;
    }
    return p;
}

void jpatcher_free(jpatcher_record *p)
{
    // The list owns the boxes: freeing it frees them.
    if (p->boxes)
        object_free(p->boxes);
    p->boxes = nullptr;
}

// Index 0 is the patcher itself: a window's patcher is reached this way.
object *jpatcher_subpatcher(jpatcher_record *p, long index, void *)
{
    return index == 0 ? &p->ob : nullptr;
}

object *jpatcher_getvnewobj(jpatcher_record *p) { return p->vnewobj; }
object *jpatcher_getparent(jpatcher_record *p) { return p->parent; }

// Calls fn for the patcher and then for every sub-patcher of its boxes not
// yet in the table, recording each; a non-zero answer sets *stop and ends
// the walk.
void jpatcher_traverseunique(jpatcher_record *p, method fn, void *argument, t_hashtab *seen,
                             long *stop)
{
    object *found = nullptr;
    if (!seen || !stop || *stop || hashtab_lookup(seen, (symbol *)p, &found) == 0)
        return;
    hashtab_storeflags(seen, (symbol *)p, (object *)p, CONTAINER_FLAG_DATA);
    typedef long (*visit_fn)(object *, void *);
    if (fn && reinterpret_cast<visit_fn>(reinterpret_cast<void (*)(void)>(fn))(&p->ob, argument)) {
        *stop = 1;
        return;
    }
    long count = linklist_getsize(p->boxes);
    for (long i = 0; i < count && !*stop; i++) {
        object *box = (object *)linklist_getindex(p->boxes, i);
        long index = 0;
        while (object *sub = object_subpatcher(box, &index, argument)) {
            if (jpatcher_record *q = jpatcher_cast(sub))
                jpatcher_traverseunique(q, fn, argument, seen, stop);
            if (*stop)
                break;
        }
    }
}

}  // namespace

kivclass *jpatcher_initclass(void)
{
    if (g_jpatcher_class)
        return g_jpatcher_class;
    kivclass *c = class_new("jpatcher", as_method(jpatcher_new), as_method(jpatcher_free),
                            sizeof(jpatcher_record), nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    class_addmethod(c, as_method(jpatcher_subpatcher), "subpatcher", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_getvnewobj), "getvnewobj", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_getparent), "getparent", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_traverseunique), "traverseunique", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_jpatcher_class = c;
    return c;
}

jpatcher_record *jpatcher_cast(object *x)
{
    return x && g_jpatcher_class && object_class(x) == g_jpatcher_class ? (jpatcher_record *)x
                                                                         : nullptr;
}

KIV_EXPORT object *jpatcher_get_parentpatcher(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->parent : nullptr;
}

KIV_EXPORT object *jpatcher_get_toppatcher(object *patcher)
{
    object *top = patcher;
    // Parents form a tree; the bound keeps a malformed chain from looping.
    for (int hops = 0; hops < 4096; hops++) {
        object *parent = jpatcher_get_parentpatcher(top);
        if (!parent)
            break;
        top = parent;
    }
    return top;
}

KIV_EXPORT object *jbox_get_patcher(object *x)
{
    object *patcher = nullptr;
    if (!x || object_obex_lookup(x, _sym_pound_P, &patcher) != 0)
        return nullptr;
    return patcher;
}

KIV_EXPORT long jpatcher_addbox(object *patcher, object *box)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !box || box == patcher || !object_class(box))
        return KIV_ERR_INVALID_PTR;
    // A box stands in one patcher, and patchers nest as a tree: anything
    // else would be owned twice.
    jpatcher_record *nested = jpatcher_cast(box);
    if (jbox_get_patcher(box) || (nested && jpatcher_get_toppatcher(patcher) == box))
        return KIV_ERR_INVALID_PTR;
    linklist_append(p->boxes, box);
    object_obex_store(box, _sym_pound_P, patcher);
    if (nested) {
        nested->parent = patcher;
        return 0;
    }
    // The patchers a box holds are sub-patchers of this one.
    long index = 0;
    while (object *sub = object_subpatcher(box, &index, nullptr)) {
        if (jpatcher_record *q = jpatcher_cast(sub)) {
            q->parent = patcher;
            q->vnewobj = box;
        }
    }
    return 0;
}

namespace {

long box_rect(object *box, const char *which, t_rect *r)
{
    if (!box || !r)
        return KIV_ERR_GENERIC;
    double v[4] = {0, 0, 0, 0};
    if (object_attr_getdouble_array(box, gensym(which), 4, v) != 4)
        v[0] = v[1] = v[2] = v[3] = 0;
    *r = {v[0], v[1], v[2], v[3]};
    return 0;
}

}  // namespace

KIV_EXPORT long jbox_get_patching_rect(object *box, t_rect *r)
{
    return box_rect(box, "patching_rect", r);
}

KIV_EXPORT long jbox_get_rect_for_view(object *box, object *view, t_rect *r)
{
    static symbol *const s_presentation = gensym("presentation");
    const bool presenting = view && object_attr_getlong(view, s_presentation) != 0;
    return box_rect(box, presenting ? "presentation_rect" : "patching_rect", r);
}

KIV_EXPORT void jbox_validaterects(object *) {}

KIV_EXPORT void jpatcher_boxnotify(object *patcher, object *box, symbol *name)
{
    if (patcher && box && name)
        object_notify(patcher, name, box);
}

// The kernel makes patchers (vpatcher_new) through its hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.jpatcher_initclass = jpatcher_initclass;
    return true;
}();
}  // namespace
