// The inspector window: one controller for the process keeps a small
// patcher holding one inspector box for the boxes selected in its target
// view (or that view's patcher when nothing is selected), and makes a new
// box whenever the selection changes. It follows the target view by its
// notifications only: a view that is freed tells the controller so, and the
// controller forgets it there, never later by looking at freed memory.

#include "jpatcherlib/inspector/jinspector_internal.h"

#include "core/objects/callcast.h"
#include "core/objects/methodtable.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jedit.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/patcher.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>

namespace {

symbol *S(const char *s) { return gensym(s); }

struct t_inspectorcontroller {
    object ob;
    object *target;   // the patcher view whose selection is shown
    object *patcher;  // the inspector's own patcher, owned
    object *view;     // its first view
    t_inspector *box;
    t_objectlist *targets;
    object *shown_patcher;  // the target's patcher, when nothing is selected
    // A controller follows the first selection made by a click: the view
    // does not bracket a click with "startdrag" / "enddrag", so a
    // controller must not begin by waiting for an "enddrag".
    char dragging;
    char intransaction;
    char pending;
    long viewindex;
    double rect[4];
};

kivclass *g_class;
t_inspectorcontroller *g_window;
long g_lasttab = -1;
constexpr double kTabHeight = 0.;  // no tab row box: the tabs are the box's views

t_inspectorcontroller *window_controller()
{
    if (!g_window) {
        jinspector_initclass();
        g_window = (t_inspectorcontroller *)object_alloc(g_class);
        g_window->rect[0] = g_window->rect[1] = 200;
        g_window->rect[2] = 500;
        g_window->rect[3] = 400;
        g_window->viewindex = -1;
    }
    return g_window;
}

void free_box(t_inspectorcontroller *x)
{
    if (!x->box)
        return;
    t_inspector *box = x->box;
    x->box = nullptr;
    object_detach_byptr(x, box);
    if (x->patcher)
        jpatcher_deleteobj(x->patcher, (object *)box);
}

void set_target(t_inspectorcontroller *x, object *view)
{
    if (x->target == view)
        return;
    if (x->target)
        object_detach_byptr(x, x->target);
    x->target = view;
    if (view)
        object_attach_byptr_register(x, view, _sym_nobox);
}

void make_patcher(t_inspectorcontroller *x)
{
    x->patcher = inspector_makepatcher((object *)x, x->rect, S("inspectorwindow"));
}

t_inspector *make_inspector(t_inspectorcontroller *x, long boxtarget)
{
    t_inspector *box = inspector_makeinspector((object *)x, x->patcher, x->targets, boxtarget,
                                               jinspector_getshowattrs());
    if (box) {
        box->objtype = 1;
        box->showsaveable = 1;
        box->savelasttab = 1;
    }
    return box;
}

void set_title(t_inspectorcontroller *x)
{
    symbol *name = objectlist_count(x->targets)
                       ? objectlist_objectname(x->targets, !x->shown_patcher, 0)
                       : gensym("");
    char title[512];
    if (*name->name)
        sprintf_tr(title, sizeof title, "%s inspector", name->name);
    else
        std::snprintf(title, sizeof title, "%s", str_tr("inspector"));
    if (x->patcher)
        jpatcher_set_title(x->patcher, gensym(title));
}

void layout(t_inspectorcontroller *x)
{
    if (!x->box || !x->view)
        return;
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(x->view, S("rect"), &count, &atoms);
    if (count >= 4) {
        t_rect r = {0, kTabHeight, atom_getfloat(atoms + 2), atom_getfloat(atoms + 3) - kTabHeight};
        jbox_set_patching_rect((object *)x->box, &r);
    }
    if (atoms)
        sysmem_freeptr(atoms);
}

void check_selection(t_inspectorcontroller *x)
{
    if (!x->target)
        return;
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(x->target, S("selectedboxes"), &count, &atoms);
    if (count > 0) {
        x->shown_patcher = nullptr;
        if (!objectlist_atom_sameorder(x->targets, count, atoms)) {
            inspectorcontroller_setup(x->target, 0, nullptr, 0);
            inspectorcontroller_setup(x->target, count, atoms, 0);
            layout(x);
        }
    } else {
        object *p = (object *)object_attr_getobj(x->target, S("patcher"));
        if (!p || objectlist_getfirst(x->targets) != p || !x->shown_patcher) {
            inspectorcontroller_setup(x->target, 0, nullptr, 0);
            if (p) {
                atom a;
                atom_setobj(&a, p);
                x->shown_patcher = p;
                inspectorcontroller_setup(x->target, 1, &a, 0);
                layout(x);
            }
        }
    }
    if (atoms)
        sysmem_freeptr(atoms);
}

void *controller_notify(t_inspectorcontroller *x, symbol *, symbol *msg, object *sender, void *data)
{
    symbol *attr =
        msg == _sym_attr_modified && data ? (symbol *)object_method(data, S("getname")) : nullptr;
    if (msg == _sym_free) {
        if (sender == (object *)x->box) {
            x->box = nullptr;
        } else if (sender == x->patcher && !data) {
            // (With data, the patcher tells of one of its boxes going.)
            x->patcher = nullptr;
            x->view = nullptr;
            x->box = nullptr;
            set_target(x, nullptr);
        } else if (sender == x->view) {
            x->view = nullptr;
        } else if (sender == x->target) {
            // The view is going: forget it now, so no command reaches it.
            object_detach_byptr(x, sender);
            x->target = nullptr;
            inspectorcontroller_setup(nullptr, 0, nullptr, 0);
        }
    } else if (sender == x->target && attr == S("selectedboxes")) {
        if (x->dragging)
            return nullptr;
        if (x->intransaction)
            x->pending = 1;
        else
            check_selection(x);
    } else if (sender == x->target && msg == _sym_startdrag) {
        x->dragging = 1;
    } else if (sender == x->target && msg == _sym_enddrag) {
        x->dragging = 0;
        check_selection(x);
    } else if (sender == x->target && msg == S("begintransaction")) {
        x->intransaction = 1;
        x->pending = 0;
    } else if (sender == x->target && msg == S("endtransaction")) {
        x->intransaction = 0;
        bool pending = x->pending;
        x->pending = 0;
        if (pending)
            check_selection(x);
    } else if (sender == (object *)x->box && msg == S("redraw")) {
        jinspector_selectview(x->box, x->viewindex < 0 ? 3 : x->viewindex);
    } else if (sender == x->view && (attr == S("rect") || attr == S("visible"))) {
        layout(x);
    }
    return nullptr;
}

object *controller_getinspector(t_inspectorcontroller *x) { return (object *)x->box; }

symbol *controller_getcommontabname(t_inspectorcontroller *) { return S("Layout"); }

object *controller_getfontview(t_inspectorcontroller *x) { return x->target; }

// "undo" and "redo" go to the patcher whose selection is shown, through a
// target the "free" notification clears.
long controller_forward(t_inspectorcontroller *x, symbol *msg, long, atom *)
{
    if (!x->target)
        return -1;
    // The patcher's edit controller holds the history; a view answers
    // these commands by handing them on, which not every view does.
    object *patcher = (object *)object_attr_getobj(x->target, S("patcher"));
    object *ctl = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!ctl)
        return -1;
    if (msg == S("undo"))
        jpatchercontroller_undo(ctl);
    else
        jpatchercontroller_redo(ctl);
    return 0;
}

long controller_canforward(t_inspectorcontroller *x, symbol *msg)
{
    object *patcher = x->target ? (object *)object_attr_getobj(x->target, S("patcher")) : nullptr;
    object *ctl = patcher ? jpatcher_get_controller(patcher) : nullptr;
    return ctl &&
           (msg == S("undo") ? jpatchercontroller_canundo(ctl) : jpatchercontroller_canredo(ctl));
}

void make_class()
{
    kivclass *c = class_new("inspectorcontroller", nullptr, nullptr, sizeof(t_inspectorcontroller),
                            nullptr, 0, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(controller_notify), ATOM_CANT},
        {"getinspector", as_method(controller_getinspector), ATOM_CANT},
        {"getcommontabname", as_method(controller_getcommontabname), ATOM_CANT},
        {"getfontview", as_method(controller_getfontview), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_addcommand(c, as_method(controller_forward), as_method(controller_canforward), nullptr,
                     "undo");
    class_addcommand(c, as_method(controller_forward), as_method(controller_canforward), nullptr,
                     "redo");
    inspectorcontroller_addcommands(c);
    class_register(_sym_nobox, c);
    g_class = c;
}

}  // namespace

void jinspector_controller_initclass(void)
{
    if (!g_class)
        make_class();
}

KIV_EXPORT object *inspectorcontroller_setup(object *view, long count, atom *atoms, long)
{
    t_inspectorcontroller *x = window_controller();
    if (count && objectlist_atom_sameorder(x->targets, count, atoms))
        return (object *)x;
    free_box(x);
    set_target(x, view);
    if (!x->patcher)
        make_patcher(x);
    if (x->targets)
        object_free(x->targets);
    x->targets = nullptr;
    if (count == 0 || !x->patcher) {
        if (x->patcher)
            jpatcher_set_title(x->patcher, S("inspector"));
        return (object *)x;
    }
    x->targets = objectlist_new_fromatoms(count, atoms, 0);
    x->box = make_inspector(x, !x->shown_patcher);
    if (x->box) {
        long view_index = g_lasttab >= 0 ? g_lasttab : x->box->inner ? 1 : 0;
        symbol *tab = nullptr;
        if (objectlist_count(x->targets) == 1)
            object_obex_lookup_symbol(objectlist_getfirst(x->targets), S("inspector_tab"), &tab);
        x->viewindex = view_index;
        if (tab)
            object_method(x->box, S("selectcategory"), tab);
        else
            jinspector_selectview(x->box, view_index);
    }
    set_title(x);
    layout(x);
    return (object *)x;
}

KIV_EXPORT object *inspectorcontroller_vis(object *controller, long nameedit)
{
    t_inspectorcontroller *x = (t_inspectorcontroller *)controller;
    if (!x)
        return nullptr;
    if (x->patcher) {
        object_method(x->patcher, S("vis"));
        object *view = jpatcher_get_firstview(x->patcher);
        if (view && view != x->view) {
            x->view = view;
            object_attach_byptr_register(x, view, _sym_nobox);
        }
        layout(x);
    }
    if (x->box && nameedit) {
        jinspector_selectview(x->box, 3);
        object_method(x->box, S("editattr"), S("varname"));
    }
    return x->view;
}
