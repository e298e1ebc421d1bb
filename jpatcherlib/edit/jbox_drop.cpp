// A box as a drop target: what it offers for a drag (a message box or an
// attribute's editor joined to it for a dragged attribute or message, a
// prototype of its class, the colour attributes of the box for a colour,
// else its object's own answer), the hilite while a drag with actions is
// over it, and the drop actions it carries out. The box component of each
// view sends these with the view.

#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/edit/jedit_internal.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/translation.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The object that answers for the box: its "dragtarget", else the box's
// object (the box itself for a user-interface box).
object *drag_target(object *box)
{
    object *o = jbox_get_object(box);
    if (o && zgetfn(o, _sym_dragtarget))
        if (object *t = (object *)object_method(o, _sym_dragtarget))
            return t;
    return o ? o : box;
}

bool view_locked(object *box, object *view)
{
    if (view && zgetfn(view, S("getlocked")))
        return object_method(view, S("getlocked")) != nullptr;
    object *patcher = jbox_get_patcher(box);
    return patcher && jpatcher_get_locked(patcher);
}

symbol *attr_attr_sym(object *o, symbol *attr, const char *which)
{
    long n = 0;
    atom *a = nullptr;
    symbol *s = nullptr;
    if (object_attr_attr_getvalueof(o, attr, S(which), &n, &a) == 0 && n > 0 && a &&
        atom_gettype(a) == ATOM_SYM)
        s = atom_getsym(a);
    if (a)
        sysmem_freeptr(a);
    return s;
}

// One "Set <label>" action per colour attribute the box shows, the one the
// colour was picked for first; without it the user chooses from a menu.
long offer_colours(object *box, t_jdrag *drag)
{
    symbol *label = nullptr;
    if (object *item = jdrag_getobject(drag, 0))
        label = object_attr_getsym(item, _sym_label);
    long n = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(box, &n, &names) != 0 || !names)
        return 0;
    std::vector<symbol *> order(names, names + n);
    sysmem_freeptr(names);
    auto at = std::find(order.begin(), order.end(), label);
    if (label && at != order.end())
        std::rotate(order.begin(), at, at + 1);
    else
        object_attr_setchar(drag, S("forcemenu"), 1);
    long offered = 0;
    for (symbol *name : order) {
        if (attr_attr_sym(box, name, "style") != _sym_rgba ||
            object_attr_attr_getlong(box, name, _sym_invisible) ||
            attr_attr_sym(box, name, "alias"))
            continue;
        symbol *shown = attr_attr_sym(box, name, "label");
        std::string text = translation_checkedformat("Set %s");
        const size_t pos = text.find("%s");
        if (pos != std::string::npos)
            text.replace(pos, 2, (shown ? shown : name)->name);
        jdrag_add(drag, box, S("drag_applycolor"), text.c_str(), name);
        offered++;
    }
    return offered;
}

// A dragged attribute or message the box takes: as an attribute when the
// target (or, for an object box, the box) has every name the drag offers,
// else as a message when the target answers the first name the last test
// failed on.
long offer_connectmessage(object *box, object *target, t_jdrag *drag)
{
    long n = 0;
    atom *names = nullptr;
    jdrag_attribute_getnames(drag, &n, &names);
    if (n <= 0 || !names) {
        sysmem_freeptr(names);
        return 0;
    }
    symbol *failed = nullptr;
    auto all_attributes = [&](object *o) {
        for (long i = 0; i < n; i++)
            if (!object_attr_get(o, atom_getsym(names + i))) {
                failed = atom_getsym(names + i);
                return false;
            }
        return true;
    };
    const bool attributes = all_attributes(target) || (target != box && all_attributes(box));
    sysmem_freeptr(names);
    const char *description = translation_checkedformat("Connect a message box to this object");
    if (attributes) {
        jdrag_add(drag, box, S("drag_attr_connectmessage"), description, nullptr);
        return 1;
    }
    if (failed && failed != _sym_nothing && zgetfn(target, failed)) {
        jdrag_add(drag, box, S("drag_connectmessage"), description, nullptr);
        return 1;
    }
    return 0;
}

// The dragged prototype file's name, without folder and suffix, when the
// target's class has a prototype of that name.
long offer_prototype(object *box, object *target, t_jdrag *drag)
{
    symbol *name = jdrag_getitemsymbol(drag, 0);
    long n = 0;
    atom *protos = nullptr;
    bool found = false;
    if (name && prototype_getlist(object_classname(target), &n, &protos) == 0)
        for (long i = 0; i < n && !found; i++)
            found = atom_getsym(protos + i) == name;
    sysmem_freeptr(protos);
    if (!found)
        return 0;
    std::string text = translation_checkedformat("Apply the %s prototype to this object");
    if (const size_t pos = text.find("%s"); pos != std::string::npos)
        text.replace(pos, 2, name->name);
    jdrag_add(drag, box, S("drag_applyprototype"), text.c_str(), nullptr);
    return 1;
}

long box_acceptsdrag(object *box, t_jdrag *drag, object *view)
{
    object *target = drag_target(box);
    if (view_locked(box, view)) {
        method m = zgetfn(target, _sym_acceptsdrag_locked);
        return m ? (long)(intptr_t)as_fn<void *(*)(object *, t_jdrag *, object *)>(m)(target, drag,
                                                                                      view)
                 : 0;
    }
    if (jdrag_matchdragrole(drag, _sym_attribute, 0) || jdrag_matchdragrole(drag, _sym_message, 0))
        return offer_connectmessage(box, target, drag);
    if (jdrag_matchdragrole(drag, _sym_prototype, 0))
        return offer_prototype(box, target, drag);
    if (jdrag_matchdragrole(drag, _sym_color, 0))
        return offer_colours(box, drag) > 0 ? 1 : 0;
    method m = zgetfn(target, _sym_acceptsdrag_unlocked);
    return m ? (long)(intptr_t)as_fn<void *(*)(object *, t_jdrag *, object *)>(m)(target, drag,
                                                                                  view)
             : 0;
}

void set_hilite(object *box, char on)
{
    if (t_jbox *b = jbox_cast(box); b && b->b_draghilite != on) {
        b->b_draghilite = on;
        jbox_redraw(b);
    }
}

void box_dragenter(object *box, t_jdrag *, object *) { set_hilite(box, 1); }
void box_dragexit(object *box, t_jdrag *, object *) { set_hilite(box, 0); }
void box_dragmove(object *, t_jdrag *, object *) {}

void box_dragdrop(object *box, t_jdrag *drag, object *view, void *source, long x, long y)
{
    // The action may replace the box (a prototype applied to it), so the
    // hilite is taken off first.
    set_hilite(box, 0);
    jdrag_process_drop(drag, box, view, _sym_dropaction, source, (double)x, (double)y);
}

// The dragged colour, set on the box through the edit controller: undo
// takes it back.
void *box_applycolor(object *box, t_jdrag *drag, void *, object *view, symbol *attr)
{
    object *item = jdrag_getobject(drag, 0);
    t_jrgba c{};
    object *patcher = jbox_get_patcher(box);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!item || !attr || !controller || object_attr_getjrgba(item, _sym_color, &c) != 0)
        return nullptr;
    atom v[4];
    atom_setfloat(v, c.red);
    atom_setfloat(v + 1, c.green);
    atom_setfloat(v + 2, c.blue);
    atom_setfloat(v + 3, c.alpha);
    jpatchercontroller_setpatcherview(controller, view);
    jpatchercontroller_setattr(controller, attr, 0, 4, v, 1, &box);
    jpatchercontroller_setpatcherview(controller, nullptr);
    return box;
}

// Each item's name, as one symbol, in the chosen message to the object.
void *box_message(object *box, t_jdrag *drag, void *, object *, symbol *message)
{
    object *o = jbox_get_object(box);
    if (!o || !message)
        return nullptr;
    for (long i = 0; i < jdrag_itemcount(drag); i++) {
        atom a;
        atom_setsym(&a, gensym(jdrag_getitemstring(drag, i, 0, 0)));
        typedmess(o, message, 1, &a);
    }
    return box;
}

// Per item, a message box "<message> <item>" above the box, its outlet
// joined to the box's first inlet; all of it one undo step.
void *box_connect(object *box, t_jdrag *drag, void *, object *view, symbol *message)
{
    object *patcher = jbox_get_patcher(box);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    const jpatcher_hooks &h = g_jpatcher_hooks;
    if (!controller || !message || !h.drag_createobject)
        return nullptr;
    jpatchercontroller_begintransaction(controller, jedit_keytext("insertobject"));
    object *last = nullptr;
    for (long i = 0; i < jdrag_itemcount(drag); i++) {
        std::string text = std::string(message->name) + " " + jdrag_getitemstring(drag, i, 1, 0);
        t_dictionary *d = dictionary_new();
        dictionary_appendsym(d, _sym_kivclass, _sym_message);
        dictionary_appendstring(d, _sym_text, text.c_str());
        jdrag_setboxlocation(drag, box);
        object *made = h.drag_createobject(drag, patcher, view, d, i);
        object_free(d);
        if (!made)
            continue;
        jpatchercontroller_setpatcherview(controller, view);
        jpatchercontroller_connectobjects(controller, made, 0, box, 0, nullptr);
        jpatchercontroller_setpatcherview(controller, nullptr);
        last = made;
    }
    jpatchercontroller_endtransaction(controller);
    return last;
}

// A box the patcher makes for the first dragged item with its drop
// message ("drag_message", "drag_attr_attrui"), placed beside this box and
// joined to its first inlet; all of it one undo step.
void *connect_made_by(object *box, t_jdrag *drag, object *view, const char *maker)
{
    object *patcher = jbox_get_patcher(box);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller || !zgetfn(patcher, S(maker)))
        return nullptr;
    jpatchercontroller_begintransaction(controller, jedit_keytext("insertobject"));
    jdrag_setboxlocation(drag, box);
    object *made = (object *)object_method(patcher, S(maker), drag, (void *)0, view);
    // Unused when the patcher made nothing: the next box is not placed here.
    jdrag_takeboxlocation(drag);
    if (made) {
        jpatchercontroller_setpatcherview(controller, view);
        jpatchercontroller_connectobjects(controller, made, 0, box, 0, nullptr);
        jpatchercontroller_setpatcherview(controller, nullptr);
    }
    jpatchercontroller_endtransaction(controller);
    return made;
}

void *box_connectmessage(object *box, t_jdrag *drag, void *, object *view, void *)
{
    return connect_made_by(box, drag, view, "drag_message");
}

void *box_attr_connectmessage(object *box, t_jdrag *drag, void *, object *view, void *)
{
    return connect_made_by(box, drag, view, "drag_attr_attrui");
}

void *box_applyprototype(object *box, t_jdrag *drag, void *, object *, void *)
{
    object *patcher = jbox_get_patcher(box);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    symbol *name = jdrag_getitemsymbol(drag, 0);
    if (!controller || !name || name == _sym_nothing)
        return nullptr;
    // The box is replaced by the prototype's: nothing of it to hand back.
    jpatchercontroller_applyboxprototype(controller, box, name, 0);
    return nullptr;
}

void add_drag_messages(kivclass *c)
{
    class_addmethod(c, as_method(box_acceptsdrag), "acceptsdrag", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_dragenter), "dragenter", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_dragmove), "dragmove", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_dragexit), "dragexit", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_dragdrop), "dragdrop", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_applycolor), "drag_applycolor", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_message), "drag_jbox_message", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_message), "drag_newobj_message", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_connect), "drag_jbox_connect", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_connectmessage), "drag_connectmessage", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_attr_connectmessage), "drag_attr_connectmessage", ATOM_CANT,
                    0);
    class_addmethod(c, as_method(box_applyprototype), "drag_applyprototype", ATOM_CANT, 0);
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.box_adddragmessages = add_drag_messages;
    return true;
}();

}  // namespace
