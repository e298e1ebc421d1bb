// The object list's operations that reach through a box to its patcher:
// the objects held by boxes, redrawing, the changes that become undoable
// steps of the patcher's controller, and the queries of style-aware
// attributes (the styles sit above the kernel's object list).

#include "kiv/commonsyms.h"
#include "kiv/dictobjects.h"
#include "kiv/objectlist.h"
#include "kiv/objectlist_edit.h"

#include "jpatcherlib/styles/styleattr_internal.h"
#include "jpatcherlib/view/frame/SidebarDrawerController.h"

#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/jinspector.h"
#include "kiv/attrtable.h"
#include "kiv/eventcontext.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <vector>

namespace {

bool is_class(object *o, const char *name) { return o && object_classname(o) == gensym(name); }

// The top-level patcher of the patcher that holds the member (or of the
// member itself when it is a patcher): the object of the event context the
// change runs in, so that what it triggers knows its document.
object *top_of(object *o)
{
    object *p = is_class(o, "jpatcher") ? o : jbox_get_patcher(o);
    return p ? jpatcher_get_toppatcher(p) : nullptr;
}

// A box's own flag that says it shows a sub-patcher inside itself: its
// object is not what the user inspects then.
constexpr long kEmbedsPatcher = 0x20000;

}  // namespace

KIV_EXPORT t_objectlist *objectlist_fromboxobjectlist(t_objectlist *boxes)
{
    t_objectlist *x = objectlist_new(objectlist_count(boxes), nullptr);
    for (int64_t i = 0; x && i < x->count; i++)
        x->objects[i] = jbox_get_object(boxes->objects[i]);
    return x;
}

KIV_EXPORT void objectlist_redraw(t_objectlist *x)
{
    for (int64_t i = 0; x && i < x->count; i++) {
        object *o = x->objects[i];
        if (is_class(o, "jpatcher"))
            object_method(o, _sym_redraw);
        else if (is_class(o, "jpatchline"))
            object_notify(o, gensym("pathchanged"), nullptr);
        else
            jbox_redraw((t_jbox *)o);
    }
}

KIV_EXPORT long objectlist_attr_setvalueof(t_objectlist *x, symbol *name, long count, atom *atoms)
{
    for (int64_t i = 0; x && i < x->count; i++) {
        object *o = x->objects[i];
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_NONE, 0, top_of(o));
        if (is_class(o, "jpatcher"))
            jpatchercontroller_setpatcherattr(jpatcher_get_controller(jpatcher_get_toppatcher(o)),
                                              name, count, atoms);
        else
            object_attr_setvalueof(o, name, count, atoms);
        eventcontext_end();
    }
    return 0;
}

KIV_EXPORT object *objectlist_styleattr_find(t_objectlist *x, symbol *name)
{
    for (int64_t i = 0; x && i < x->count; i++)
        if (object_attr_isstyleattr(x->objects[i], name))
            return x->objects[i];
    return nullptr;
}

KIV_EXPORT object *objectlist_styleattr_findmapped(t_objectlist *x, symbol *name, symbol **mapped)
{
    for (int64_t i = 0; x && i < x->count; i++) {
        symbol *own = object_attr_attrname_forstylemap(x->objects[i], name);
        if (!object_attr_isstyleattr(x->objects[i], own))
            continue;
        if (mapped)
            *mapped = own;
        return x->objects[i];
    }
    return nullptr;
}

KIV_EXPORT long objectlist_anyhasstyle(t_objectlist *x)
{
    for (int64_t i = 0; x && i < x->count; i++)
        if (object_style_hasinheritab(x->objects[i]))
            return 1;
    return 0;
}

KIV_EXPORT long objectlist_allhavestyle(t_objectlist *x)
{
    for (int64_t i = 0; x && i < x->count; i++)
        if (!object_style_hasinheritab(x->objects[i]))
            return 0;
    return x != nullptr;
}

KIV_EXPORT void objectlist_filter_styleattr(t_objectlist *x, symbol *name, t_objectlist **out)
{
    if (!out)
        return;
    std::vector<object *> keep;
    for (int64_t i = 0; x && i < x->count; i++)
        if (object_attr_inspectable(x->objects[i],
                                    object_attr_attrname_forstylemap(x->objects[i], name)))
            keep.push_back(x->objects[i]);
    *out = keep.empty() ? nullptr : objectlist_new((long)keep.size(), keep.data());
}

KIV_EXPORT void objectlist_attr_setinherited(t_objectlist *x, symbol *name, void *, long inherited)
{
    for (int64_t i = 0; x && i < x->count; i++)
        object_attr_setinherited(x->objects[i], name, inherited, 1);
}

KIV_EXPORT long objectlist_setstyleattr(t_objectlist *x, symbol *name, object *controller,
                                        long count, atom *atoms)
{
    if (!x || x->count == 0 || !controller || !name)
        return KIV_ERR_GENERIC;
    // Members of different classes may carry the key in attributes of
    // different names, so each is its own step.
    long r = 0;
    for (int64_t i = 0; i < x->count; i++) {
        object *member = x->objects[i];
        symbol *own = object_attr_attrname_forstylemap(member, name);
        if (long e = jpatchercontroller_setattr(controller, own, 0, count, atoms, 1, &member))
            r = e;
    }
    return r;
}

KIV_EXPORT long objectlist_setattr(t_objectlist *x, symbol *name, object *controller, long count,
                                   atom *atoms)
{
    if (!x || x->count == 0 || !controller)
        return KIV_ERR_GENERIC;
    if (count == 1 && atoms && atom_gettype(atoms) == ATOM_OBJ &&
        object_classname(atom_getobj(atoms)) == _sym_dictionary) {
        jpatchercontroller_begintransaction(controller, name->name);
        long r = jpatchercontroller_applynamedattrs(controller, name->name,
                                                    (t_dictionary *)atom_getobj(atoms), 0,
                                                    (long)x->count, x->objects);
        jpatchercontroller_endtransaction(controller);
        return r;
    }
    return jpatchercontroller_setattr(controller, name, 0, count, atoms, (long)x->count,
                                      x->objects);
}

KIV_EXPORT long objectlist_apply(t_objectlist *x, symbol *name, t_dictionary *attributes)
{
    object *first = objectlist_getfirst(x);
    if (!first || !name || !attributes)
        return KIV_ERR_GENERIC;
    object *patcher = jbox_get_patcher(first);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller) {
        // Nowhere to record it: the change is made without an undo step.
        for (int64_t i = 0; i < x->count; i++)
            dictionary_applyattributes(attributes, x->objects[i], name);
        return 0;
    }
    long count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(attributes, name, &count, &atoms) != 0 || count <= 0)
        return KIV_ERR_GENERIC;
    jpatchercontroller_begintransaction(controller, str_tr("pasteattr"));
    long r =
        jpatchercontroller_setattr(controller, name, 0, count, atoms, (long)x->count, x->objects);
    jpatchercontroller_endtransaction(controller);
    return r;
}

KIV_EXPORT symbol *jinspector_objectname(object *box, long use_object)
{
    object *inner = use_object ? jbox_get_object(box) : nullptr;
    bool embeds = box && object_attr_get(box, _sym_patching_rect) &&
                  (((t_jbox *)box)->b_flags & kEmbedsPatcher);
    return jinspector_classname(inner && !embeds ? inner : box);
}

KIV_EXPORT symbol *objectlist_objectname(t_objectlist *x, long use_object, long blank)
{
    object *first = objectlist_getfirst(x);
    if (!first)
        return _sym_nothing;
    symbol *name = jinspector_objectname(first, use_object);
    for (int64_t i = 1; i < x->count; i++)
        if (jinspector_objectname(x->objects[i], use_object) != name)
            return blank ? _sym_nothing : gensym_tr("multiple objects");
    return name;
}

// The reveal and its tinge belong to the program's windows, above the
// inspector: reached through the view's tool hooks. The members are copied
// first: bringing a window to the front can make an inspector rebuild and
// free the very list it showed.
KIV_EXPORT void objectlist_show(t_objectlist *x)
{
    if (!x || x->count <= 0 || !g_view_tool_hooks.object_show)
        return;
    std::vector<object *> members(x->objects, x->objects + x->count);
    g_view_tool_hooks.object_show((long)members.size(), members.data(), nullptr);
}
