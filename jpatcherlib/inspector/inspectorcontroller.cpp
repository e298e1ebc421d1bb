// The inspector window: one controller for the process keeps a small
// patcher holding one inspector box for the boxes selected in its target
// view (or that view's patcher when nothing is selected), and makes a new
// box whenever the selection changes. It follows the target view by its
// notifications only: a view that is freed tells the controller so, and the
// controller forgets it there, never later by looking at freed memory.

#include "jpatcherlib/inspector/inspectorcontroller.h"
#include "jpatcherlib/inspector/jinspector_internal.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jclue.h"
#include "kiv/jedit.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/obex.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/patcher.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include "core/internal/attranswer.h"
#include "jpatcherlib/view/frame/SidebarDrawerController.h"
#include "kiv/defer.h"
#include "kiv/patcherview.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct t_inspectorcontroller {
    object ob;
    object *target;   // the patcher view whose selection is shown
    object *patcher;  // the inspector's own patcher, owned
    object *view;     // its first view, or the view made for a drawer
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
    // Sidebar inspectors: one per patcher window (its holder), shown in
    // that window's drawer; "sidebarpatcherinspector" shows the patcher
    // there when nothing is selected.
    char sidebar;
    char showpatcher;
    object *holder;
    object *kiv;  // heard for "activewindow"
    // The tab row above the box chooses its view; a line sets it off.
    object *tab;
    object *line;
    double tabheight;
    // The column widths of the last inspector view hidden, given to the
    // next box made; owned.
    t_dictionary *widths;
};

kivclass *g_class;
t_inspectorcontroller *g_window;
long g_lasttab = -1;
char g_lastshowpatcher = 0;
// The inspector window's place: where the last one closed (width 0: none
// yet, the window opens at 200, 200, 500 × 400).
double g_windowrect[4] = {0, 0, 0, 0};
std::map<object *, t_inspectorcontroller *> *g_sidebars;

t_inspectorcontroller *new_controller(char sidebar)
{
    jinspector_initclass();
    auto *x = (t_inspectorcontroller *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->viewindex = -1;
    x->tabheight = 30.;
    x->sidebar = sidebar;
    x->showpatcher = g_lastshowpatcher;
    if ((x->kiv = _sym_kiv->thing))
        object_attach_byptr_register(x, x->kiv, _sym_nobox);
    return x;
}

t_inspectorcontroller *window_controller()
{
    if (!g_window)
        g_window = new_controller(0);
    return g_window;
}

void free_tabrow(t_inspectorcontroller *x)
{
    if (object *tab = x->tab) {
        x->tab = nullptr;
        object_detach_byptr(x, tab);
        if (x->patcher)
            jpatcher_deleteobj(x->patcher, tab);
    }
    if (object *line = x->line) {
        x->line = nullptr;
        if (x->patcher)
            jpatcher_deleteobj(x->patcher, line);
    }
}

void free_box(t_inspectorcontroller *x)
{
    free_tabrow(x);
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
    const double fallback[4] = {200, 200, 500, 400};
    x->patcher = inspector_makepatcher((object *)x, g_windowrect[2] > 0 ? g_windowrect : fallback,
                                       S(x->sidebar ? "inspector" : "inspectorwindow"));
}

t_inspector *make_inspector(t_inspectorcontroller *x, long boxtarget)
{
    t_inspector *box = inspector_makeinspector((object *)x, x->patcher, x->targets, boxtarget,
                                               jinspector_getshowattrs(), x->tabheight);
    if (box) {
        box->objtype = 1;
        box->showsaveable = 1;
        box->savelasttab = 1;
    }
    return box;
}

void make_tabrow(t_inspectorcontroller *x)
{
    x->tab = inspector_maketab((object *)x, x->patcher, x->box, &x->line, x->tabheight);
    if (x->tab)
        object_attach_byptr_register(x, x->tab, _sym_box);
}

// The tab row answers with the "activetab" change that selects the view. A
// remembered name that is no tab (a category) goes to the box itself, as
// does everything when the tab row could not be made.
void select_first_tab(t_inspectorcontroller *x, symbol *name, long view)
{
    if (name && x->tab) {
        object_method(x->tab, _sym_symbol, name);
        if (object_attr_getsym(x->tab, _sym_activetabname) == name)
            return;
    }
    if (name) {
        object_method(x->box, _sym_selectcategory, name);
    } else if (x->tab) {
        object_method(x->tab, _sym_int, (void *)view);
    } else {
        jinspector_selectview(x->box, view);
    }
}

// A tab chosen in the row: its view, unfiltered (the box's view choice
// keeps the last tab for the next inspector).
void change_view(t_inspectorcontroller *x, long view)
{
    if (!x->box)
        return;
    x->box->filter = _sym_nothing;
    x->viewindex = view;
    jinspector_selectview(x->box, view);
}

void set_title(t_inspectorcontroller *x)
{
    // A sidebar names no "multiple objects": it is the window's own tool.
    symbol *name = objectlist_count(x->targets)
                       ? objectlist_objectname(x->targets, !x->shown_patcher, x->sidebar)
                       : _sym_nothing;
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
    object_attr_getvalueof(x->view, _sym_rect, &count, &atoms);
    if (count >= 4)
        inspector_layout(x->box, x->tab, x->line, x->tabheight, atom_getfloat(atoms + 2),
                         atom_getfloat(atoms + 3));
    if (atoms)
        sysmem_freeptr(atoms);
}

// The object holding the view's window: the key of its sidebar inspector.
object *holder_of(object *view)
{
    object *holder = nullptr;
    if (view && zgetfn(view, _sym_getholder))
        object_method(view, _sym_getholder, &holder);
    return holder;
}

bool drawer_shown(t_inspectorcontroller *x)
{
    return x->view && object_attr_getlong(x->view, _sym_visible);
}

void check_selection(t_inspectorcontroller *x)
{
    if (!x->target || (x->sidebar && !drawer_shown(x)))
        return;
    object *view = x->target;
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(view, _sym_selectedboxes, &count, &atoms);
    if (count > 0) {
        x->shown_patcher = nullptr;
        if (!objectlist_atom_sameorder(x->targets, count, atoms)) {
            inspectorcontroller_setup(view, 0, nullptr, x->sidebar);
            inspectorcontroller_setup(view, count, atoms, x->sidebar);
            layout(x);
        }
    } else {
        object *p = (object *)object_attr_getobj(view, _sym_patcher);
        if (!p || (x->sidebar && !x->showpatcher)) {
            x->shown_patcher = nullptr;
            if (objectlist_count(x->targets) || x->box)
                inspectorcontroller_setup(view, 0, nullptr, x->sidebar);
        } else if (objectlist_getfirst(x->targets) != p || !x->shown_patcher) {
            inspectorcontroller_setup(view, 0, nullptr, x->sidebar);
            atom a;
            atom_setobj(&a, p);
            x->shown_patcher = p;
            inspectorcontroller_setup(view, 1, &a, x->sidebar);
            layout(x);
        }
    }
    if (atoms)
        sysmem_freeptr(atoms);
}

void set_activeview(t_inspectorcontroller *x, object *view)
{
    set_target(x, view);
    check_selection(x);
}

// The sidebars whose window has gone and whose freeing waits in the queue.
std::vector<t_inspectorcontroller *> &releasing()
{
    static std::vector<t_inspectorcontroller *> pending;
    return pending;
}

void release(t_inspectorcontroller *x, symbol *, short, atom *)
{
    std::vector<t_inspectorcontroller *> &pending = releasing();
    pending.erase(std::remove(pending.begin(), pending.end(), x), pending.end());
    object_free(x);
}

void release_later(t_inspectorcontroller *x)
{
    releasing().push_back(x);
    defer_low(x, as_method(release), nullptr, 0, nullptr);
}

// The window made active: its patcher view becomes the target, unless it is
// the inspector's own, locked, the colour panel's, or the inspector is
// modal; a window without a patcher view clears the window's inspector.
void activewindow(t_inspectorcontroller *x, object *window)
{
    object *shown = window ? (object *)object_method(window, _sym_getassoc) : nullptr;
    // A patcher's own window object stands for the patcher's first view.
    if (shown && object_classname(shown) != _sym_patcherview &&
        object_attr_get(shown, _sym_patcher))
        if (object *p = (object *)object_attr_getobj(shown, _sym_patcher))
            if (object *first = jpatcher_get_firstview(p))
                shown = first;
    if (x->sidebar && (!shown || holder_of(shown) != x->holder))
        return;
    if (window && x->box && x->box->inchange) {
        jinspector_value_endchange(x->box, _sym_value, nullptr);
        return;
    }
    if (!x->patcher || !shown || shown == jpatcher_get_firstview(x->patcher) || shown == x->view ||
        shown == x->target)
        return;
    const bool modal = x->box && x->box->modal;
    if (object_classname(shown) != _sym_patcherview) {
        if (!modal && !x->sidebar) {
            set_target(x, nullptr);
            inspectorcontroller_setup(nullptr, 0, nullptr, 0);
        }
        return;
    }
    object *p = (object *)object_attr_getobj(shown, _sym_patcher);
    object *colorpanel = nullptr;
    if (p)
        object_obex_lookup(p, S("colorpanel"), &colorpanel);
    if (patcherview_get_locked(shown) || modal || colorpanel)
        return;
    set_activeview(x, shown);
}

void controller_free(t_inspectorcontroller *x)
{
    if (g_sidebars && x->sidebar)
        g_sidebars->erase(x->holder);
    if (x == g_window)
        g_window = nullptr;
    set_target(x, nullptr);
    if (x->kiv)
        object_detach_byptr(x, x->kiv);
    free_box(x);
    if (object *view = x->view) {
        x->view = nullptr;
        object_detach_byptr(x, view);
        if (x->sidebar)
            object_free(view);
    }
    if (object *p = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    if (x->targets)
        object_free(x->targets);
    x->targets = nullptr;
    if (x->widths)
        object_free(x->widths);
    x->widths = nullptr;
}

void save_windowrect(t_inspectorcontroller *x)
{
    object *view = x->view ? x->view : x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
    long count = 0;
    atom *atoms = nullptr;
    if (!x->sidebar && view && object_attr_getvalueof(view, _sym_rect, &count, &atoms) == 0 &&
        count >= 4 && atom_getfloat(atoms + 2) > 0)
        for (int i = 0; i < 4; i++)
            g_windowrect[i] = atom_getfloat(atoms + i);
    if (atoms)
        sysmem_freeptr(atoms);
}

void *controller_notify(t_inspectorcontroller *x, symbol *, symbol *msg, object *sender, void *data)
{
    symbol *attr =
        msg == _sym_attr_modified && data ? (symbol *)object_method(data, _sym_getname) : nullptr;
    if (msg == _sym_free) {
        if (sender == (object *)x->box) {
            x->box = nullptr;
        } else if (sender == x->tab) {
            x->tab = nullptr;
        } else if (sender == x->patcher && !data) {
            // (With data, the patcher tells of one of its boxes going.)
            save_windowrect(x);
            x->patcher = nullptr;
            x->view = nullptr;
            x->box = nullptr;
            x->tab = nullptr;
            x->line = nullptr;
            set_target(x, nullptr);
        } else if (sender == x->view) {
            // The window closing keeps its place for the next one.
            save_windowrect(x);
            x->view = nullptr;
        } else if (sender == x->target) {
            // The view is going: forget it now, so no command reaches it.
            object_detach_byptr(x, sender);
            x->target = nullptr;
            if (x->sidebar) {
                // Its window's drawer goes with it, and so does this sidebar
                // (after the notification, which is still walking its clients).
                if (g_sidebars)
                    g_sidebars->erase(x->holder);
                x->holder = nullptr;
                release_later(x);
            } else {
                inspectorcontroller_setup(nullptr, 0, nullptr, 0);
            }
        }
    } else if (sender == x->tab && attr == _sym_activetab) {
        change_view(x, (long)object_attr_getlong(x->tab, _sym_activetab));
    } else if (sender == x->kiv && attr == _sym_activewindow) {
        activewindow(x, (object *)object_attr_getobj(x->kiv, _sym_activewindow));
    } else if (sender == x->target && attr == _sym_selectedboxes) {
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
    } else if (sender == x->target && msg == _sym_endtransaction) {
        x->intransaction = 0;
        bool pending = x->pending;
        x->pending = 0;
        if (pending)
            check_selection(x);
    } else if (sender == (object *)x->box && msg == _sym_redraw) {
        jinspector_selectview(x->box, x->viewindex < 0 ? 3 : x->viewindex);
    } else if (sender == x->view && attr == _sym_visible) {
        // The window closing keeps its place for the next one.
        if (object_attr_getlong(x->view, _sym_visible))
            check_selection(x);
        else
            save_windowrect(x);
        layout(x);
    } else if (sender == x->view && attr == _sym_rect) {
        layout(x);
    }
    return nullptr;
}

object *controller_getinspector(t_inspectorcontroller *x) { return (object *)x->box; }

// The inspector's view is hidden: its column widths are kept for the next
// inspector, and a cell being edited there is closed. A box shown in no
// view has no widths to give; the ones kept stay then.
void controller_patcherview_invis(t_inspectorcontroller *x, object *view)
{
    if (!x->box || !x->box->dv)
        return;
    t_dictionary *d = nullptr;
    jdataview_savecolumnwidths(x->box->dv, &d);
    if (d && dictionary_getentrycount(d) > 0) {
        if (x->widths)
            object_free(x->widths);
        x->widths = d;
    } else if (d) {
        object_free(d);
    }
    jdataview_endeditforview(x->box->dv, view);
}

void controller_updatelookandfeel(t_inspectorcontroller *x)
{
    if (x->tab)
        object_attr_setsym(x->tab, _sym_fontname, inspector_systemfont());
}

// The inspector's window asks its owner first whether a command is enabled.
long controller_updatecommand(t_inspectorcontroller *x, symbol *cmd, long *handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(x, cmd);
}

// The sidebar's search field: the text filters the rows of the view shown.
void controller_performsearch(t_inspectorcontroller *x, const char *text)
{
    if (!x->box)
        return;
    x->box->filter = gensym(text ? text : "");
    jinspector_selectview(x->box, x->box->view);
}

long controller_matchinspectees(t_inspectorcontroller *x, long count, object **objects)
{
    return objectlist_matchlist(x->targets, count, objects);
}

// The patcher toggle only means something while a patcher is shown.
long controller_toolbarcommandvisible(t_inspectorcontroller *x, symbol *cmd)
{
    if (cmd != S("sidebarpatcherinspector"))
        return 1;
    object *first = objectlist_getfirst(x->targets);
    return !first || object_classname(first) == _sym_jpatcher;
}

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
    object *patcher = (object *)object_attr_getobj(x->target, _sym_patcher);
    object *ctl = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!ctl)
        return -1;
    if (msg == _sym_undo)
        jpatchercontroller_undo(ctl);
    else
        jpatchercontroller_redo(ctl);
    return 0;
}

long controller_canforward(t_inspectorcontroller *x, symbol *msg)
{
    object *patcher = x->target ? (object *)object_attr_getobj(x->target, _sym_patcher) : nullptr;
    object *ctl = patcher ? jpatcher_get_controller(patcher) : nullptr;
    return ctl &&
           (msg == _sym_undo ? jpatchercontroller_canundo(ctl) : jpatchercontroller_canredo(ctl));
}

void make_class()
{
    kivclass *c = class_new("inspectorcontroller", nullptr, as_method(controller_free),
                            sizeof(t_inspectorcontroller), nullptr, 0, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(controller_notify), ATOM_CANT},
        {"getinspector", as_method(controller_getinspector), ATOM_CANT},
        {"getcommontabname", as_method(controller_getcommontabname), ATOM_CANT},
        {"getfontview", as_method(controller_getfontview), ATOM_CANT},
        {"checkselection", as_method(check_selection), ATOM_CANT},
        {"performsearch", as_method(controller_performsearch), ATOM_CANT},
        {"matchinspectees", as_method(controller_matchinspectees), ATOM_CANT},
        {"toolbarcommandvisible", as_method(controller_toolbarcommandvisible), ATOM_CANT},
        {"patcherview_invis", as_method(controller_patcherview_invis), ATOM_CANT},
        {"updatelookandfeel", as_method(controller_updatelookandfeel), ATOM_CANT},
        {"updatecommand", as_method(controller_updatecommand), ATOM_CANT},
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

KIV_EXPORT object *inspectorcontroller_setup(object *view, long count, atom *atoms, long sidebar)
{
    object *holder = holder_of(view);
    t_inspectorcontroller *x = nullptr;
    if (sidebar) {
        if (!g_sidebars)
            g_sidebars = new std::map<object *, t_inspectorcontroller *>;
        auto found = g_sidebars->find(holder);
        if (found != g_sidebars->end()) {
            x = found->second;
        } else if ((x = new_controller(1))) {
            x->holder = holder;
            (*g_sidebars)[holder] = x;
        }
    } else {
        x = window_controller();
    }
    if (!x)
        return nullptr;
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
        // Nothing inspected: the hover help of rows that went goes too.
        if (x->patcher) {
            jpatcher_set_title(x->patcher, _sym_inspector);
            jclue_clear();
        }
        return (object *)x;
    }
    // Only the patcher itself, given as the one target, is shown as a
    // patcher; any other targets are boxes (a patcher shown before may be
    // gone by now).
    if (count != 1 || (object *)atom_getobj(atoms) != x->shown_patcher)
        x->shown_patcher = nullptr;
    x->targets = objectlist_new_fromatoms(count, atoms, 0);
    x->box = make_inspector(x, !x->shown_patcher);
    if (x->box) {
        make_tabrow(x);
        long view_index = g_lasttab >= 0 ? g_lasttab : x->box->inner ? 1 : 0;
        symbol *tab = nullptr;
        if (objectlist_count(x->targets) == 1)
            object_obex_lookup_symbol(objectlist_getfirst(x->targets), _sym_inspector_tab, &tab);
        if (!tab)
            tab = jinspector_classtab(x->targets);
        x->viewindex = view_index;
        select_first_tab(x, tab, view_index);
    }
    set_title(x);
    if (x->box && x->box->dv && x->widths)
        jdataview_restorecolumnwidths(x->box->dv, x->widths);
    layout(x);
    return (object *)x;
}

KIV_EXPORT object *inspectorcontroller_vis(object *controller, long nameedit)
{
    t_inspectorcontroller *x = (t_inspectorcontroller *)controller;
    if (!x)
        return nullptr;
    if (x->patcher && !x->sidebar) {
        // The window's view asks the controller first about its commands
        // and tells it when it is hidden (the patcher names the owner only
        // of a view it already has, so a first window gets it here).
        object_method(x->patcher, _sym_ownervis, x);
        object *view = jpatcher_get_firstview(x->patcher);
        if (view && object_attr_getobj(view, _sym_owner) != (object *)x)
            object_attr_setobj(view, _sym_owner, (object *)x);
        if (view && view != x->view) {
            x->view = view;
            object_attach_byptr_register(x, view, _sym_nobox);
        }
        layout(x);
    } else if (x->patcher) {
        if (!x->view) {
            atom a[2];
            atom_setobj(a, x->patcher);
            atom_setsym(a + 1, _sym_nothing);
            if ((x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 2, a))) {
                object_attr_setobj(x->view, _sym_owner, x);
                object_attach_byptr_register(x, x->view, _sym_nobox);
            }
        }
        object *root = x->target;
        if (root)
            object_method(root, S("rootpatcherview"), &root);
        // The root of a window made by its patcher is the patcher's window
        // object: the view itself holds the drawer then.
        if (root && object_classname(root) != _sym_patcherview)
            root = x->target;
        if (root && x->view)
            object_method(root, S("opendrawerwithpatcherview"), x->view);
        layout(x);
    }
    if (x->box && nameedit) {
        if (x->tab)
            object_method(x->tab, _sym_int, (void *)3);
        else
            jinspector_selectview(x->box, 3);
        object_method(x->box, S("editattr"), _sym_varname);
    }
    return x->view;
}

// The inspector in the sidebar drawer: the drawer's controller reaches it
// through the view's tool hooks.
[[maybe_unused]] const bool g_drawer_hooks = [] {
    g_view_tool_hooks.inspector_setup = inspectorcontroller_setup;
    g_view_tool_hooks.inspector_vis = inspectorcontroller_vis;
    return true;
}();

void inspectorcontroller_setlasttab(long view) { g_lasttab = view; }

// The commands of the sidebar's own (the patcher shown with nothing
// selected, and the drawer's closing).
long inspectorcontroller_toggleshowpatcher(object *controller)
{
    auto *x = (t_inspectorcontroller *)controller;
    x->showpatcher = !x->showpatcher;
    g_lastshowpatcher = x->showpatcher;
    check_selection(x);
    return x->showpatcher;
}

long inspectorcontroller_showspatcher(object *controller)
{
    return ((t_inspectorcontroller *)controller)->showpatcher;
}

long inspectorcontroller_issidebar(object *controller)
{
    return ((t_inspectorcontroller *)controller)->sidebar;
}

object *inspectorcontroller_target(object *controller)
{
    return ((t_inspectorcontroller *)controller)->target;
}

object *inspectorcontroller_view(object *controller)
{
    return ((t_inspectorcontroller *)controller)->view;
}

// The preferences of the inspector window: its place and its last tab.
void inspectorcontroller_definepreferences(void)
{
    const auto rect_get = [](void *, void *, long *argc, atom **argv) -> long {
        char alloc = 0;
        if (atom_alloc_array(4, argc, argv, &alloc) || *argc < 4)
            return KIV_ERR_OUT_OF_MEM;
        for (int i = 0; i < 4; i++)
            atom_setfloat(*argv + i, g_windowrect[i]);
        *argc = 4;
        return 0;
    };
    const auto rect_set = [](void *, void *, long argc, atom *argv) -> long {
        if (argc < 4 || !argv)
            return KIV_ERR_GENERIC;
        for (int i = 0; i < 4; i++)
            g_windowrect[i] = atom_getfloat(argv + i);
        return 0;
    };
    const auto tab_get = [](void *, void *, long *argc, atom **argv) -> long {
        return attr_answerlong(g_lasttab, argc, argv);
    };
    const auto tab_set = [](void *, void *, long argc, atom *argv) -> long {
        if (argc < 1 || !argv)
            return KIV_ERR_GENERIC;
        g_lasttab = (long)atom_getlong(argv);
        return 0;
    };
    preferences_define("inspectorwindow_rect", "atom", "Inspector Location", "rect", "Inspector", 0,
                       as_method(+rect_get), as_method(+rect_set), 0);
    // The last tab shown is the inspector's own memory, no setting to show.
    preferences_define("inspector_tab", "long", "Inspector Tab", nullptr, "Inspector", 0,
                       as_method(+tab_get), as_method(+tab_set), PREFERENCES_FLAG_INVISIBLE);
}

// At quit the queue is served no more: the sidebars waiting there go now
// (freeing one purges its queued call).
void inspectorcontroller_releasepending(void)
{
    std::vector<t_inspectorcontroller *> pending;
    pending.swap(releasing());
    for (t_inspectorcontroller *x : pending)
        object_free(x);
}
