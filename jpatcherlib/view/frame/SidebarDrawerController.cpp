// The sidebar drawer controller (see SidebarDrawerController.h). The tool
// classes it makes by name ("explorer", "refbarwindow") may be missing from a
// build; a missing tool is handed on as no view, which the owning view treats
// as nothing to show. The lesson browser of the "Lessons" tab belongs to the
// drawer: made the first time the tab is chosen, freed with the drawer.

#include "jpatcherlib/view/frame/SidebarDrawerController.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/internal/layerhooks.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/attrtable.h"
#include "kiv/lesson.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstddef>

namespace {

// State of one sidebar drawer. A tab click reaches drawercontroller_clicked, which picks the
// function that makes or finds the tool view, stores it here through keep and has it shown by the
// owning view. activeview is set separately, through its attribute, and may repeat a tool view or
// be some other view.
struct t_drawercontroller {
    object ob;
    object *owningview;
    object *explorerview;
    object *consoleview;
    object *inspectorview;
    object *referenceview;
    object *lessonview;  // the lesson browser's view; its owner is the browser
    object *activeview;
    symbol *activeviewname;
    long drawerwidth;
};

kivclass *g_class = nullptr;
// The names in drawercontroller_initclass, the branches of drawercontroller_clicked and the
// default tab all rely on this order. The symbols are translated and compared by pointer, so
// callers must pass the same symbols that these entries hold.
symbol *g_tabs[5];  // Explorer, Inspector, Reference, Kiv (the console), Lessons
long g_defaultwidth = 400;
char g_newshowsdrawer = 1;
char g_helpshowsdrawer = 1;

// Answers null for a null pointer, an object of another class, or before the class is registered.
// The public functions test for that before they use a field.
t_drawercontroller *cast(object *x)
{
    return x && g_class && object_class(x) == g_class ? (t_drawercontroller *)x : nullptr;
}

void open_in_drawer(t_drawercontroller *x, object *view)
{
    object_method(x->owningview, S("opendrawerwithpatcherview"), view);
}

object *patcher_of(object *view)
{
    return view ? (object *)object_attr_getobj(view, _sym_patcher) : nullptr;
}

// The object the owning view's patcher gives for getassoc, or null. It comes first in two places:
// get_tabs asks it for the tab list and drawercontroller_clicked offers it each click.
object *assoc_of(t_drawercontroller *x)
{
    object *p = patcher_of(x->owningview);
    return p ? (object *)object_method(p, _sym_getassoc) : nullptr;
}

// The controller stays attached to every tool view it keeps, so that a view
// freed elsewhere is forgotten at once (attachment is by client: once each).
bool is_tool(t_drawercontroller *x, object *v)
{
    return v && (v == x->explorerview || v == x->consoleview || v == x->inspectorview ||
                 v == x->referenceview || v == x->lessonview);
}

void keep(t_drawercontroller *x, object **field, object *v)
{
    object *old = *field;
    *field = v;
    // The field already holds v here, so is_tool finds old only if another field still has it. If
    // the inspector goes from view A to B while A is the active view, A stays attached until
    // set_activeview lets it go; otherwise activeview would not be cleared when A is freed.
    if (old && old != v && !is_tool(x, old) && old != x->activeview)
        object_detach_byptr(x, old);
    if (v)
        object_attach_byptr(x, v);
}

long set_activeview(t_drawercontroller *x, void *, long argc, atom *argv)
{
    object *view = argc > 0 && argv ? (object *)atom_getobj(argv) : nullptr;
    object *old = x->activeview;
    x->activeview = view;
    // A replaced view is detached only if no tool field holds it. Moving on from the console view
    // keeps that attachment, so consoleview is still cleared when the view is freed.
    if (old && old != view && !is_tool(x, old))
        object_detach_byptr(x, old);
    if (view) {
        object_attach_byptr(x, view);
        // A view without this attribute, or with a null name, leaves the earlier name in place. So
        // does clearing the active view.
        if (object_attr_get(view, S("drawerviewname")))
            if (symbol *name = object_attr_getsym(view, S("drawerviewname")))
                x->activeviewname = name;
    }
    return 0;
}

long get_activeview(t_drawercontroller *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(x->activeview, argc, argv);
}

long get_activeviewname(t_drawercontroller *x, void *, long *argc, atom **argv)
{
    return attr_answersym(x->activeviewname ? x->activeviewname : _sym_nothing, argc, argv);
}

long set_activeviewname(t_drawercontroller *x, void *, long argc, atom *argv)
{
    x->activeviewname = argc > 0 && argv ? atom_getsym(argv) : nullptr;
    return 0;
}

// A view's own width comes first, except in the run-only program, where
// every window shares the one width the drawer was last given.
long own_width(t_drawercontroller *x)
{
    if (kiv_isrunonly())
        return 0;
    return x->owningview ? (long)object_attr_getlong(x->owningview, S("drawerwidth")) : 0;
}

long get_drawerwidth(t_drawercontroller *x, void *, long *argc, atom **argv)
{
    // Zero means no width of its own: a view with 250 answers 250, one with 0 answers
    // g_defaultwidth, which is 400 until something changes it.
    const long own = own_width(x);
    return attr_answerlong(own ? own : g_defaultwidth, argc, argv);
}

long set_drawerwidth(t_drawercontroller *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    // Only the shared default is written here. Where the view has no width of its own, setting 320
    // also changes the answer for other views without one.
    if (own_width(x) == 0)
        g_defaultwidth = (long)atom_getlong(argv);
    return 0;
}

// The "kiv" object's "drawerwidth": the width drawers open with where the
// view has none of its own.
long get_defaultwidth_pref(object *, void *, long *argc, atom **argv)
{
    return attr_answerlong(g_defaultwidth, argc, argv);
}

long set_defaultwidth_pref(object *, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    g_defaultwidth = (long)atom_getlong(argv);
    return 0;
}

long get_tabs(t_drawercontroller *x, void *, long *argc, atom **argv)
{
    // The associated object's list wins, but only if it has the attribute and its getter returns
    // 0. Otherwise the five standard tabs are answered.
    if (object *assoc = assoc_of(x))
        if (object_attr_get(assoc, S("drawertabs")) &&
            object_attr_getvalueof(assoc, S("drawertabs"), argc, argv) == 0)
            return 0;
    char alloc = 0;
    if (atom_alloc_array(5, argc, argv, &alloc))
        return -1;
    for (int i = 0; i < 5; i++)
        atom_setsym(*argv + i, g_tabs[i]);
    *argc = 5;
    return 0;
}

void *notify(t_drawercontroller *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != _sym_free)
        return nullptr;
    // All six fields are checked without stopping at the first match, because the active view can
    // also be a tool view. A cleared tool field makes the next click on its tab build a new view.
    for (object **v : {&x->activeview, &x->explorerview, &x->consoleview, &x->inspectorview,
                       &x->referenceview, &x->lessonview})
        if (*v == sender)
            *v = nullptr;
    return nullptr;
}

void *drawercontroller_alloc() { return object_alloc(g_class); }

void drawercontroller_free(t_drawercontroller *x)
{
    // The tool views were given the owning view's window, which goes
    // before them: they must not reach it while they are closed.
    object **all[] = {&x->activeview,    &x->explorerview,  &x->consoleview,
                      &x->inspectorview, &x->referenceview, &x->lessonview};
    for (object **v : all)
        if (*v) {
            // If the active view is the owning view itself, it keeps its window.
            if (t_patcherview *tool = patcherview_cast(*v); tool && *v != x->owningview)
                tool->window = nullptr;
            // Every view is detached before the first close below, so closing a tool cannot bring
            // a free notice back to this half-freed controller.
            object_detach_byptr(x, *v);
        }
    // These two are only forgotten, not closed here.
    x->activeview = x->inspectorview = nullptr;
    for (object **v : {&x->explorerview, &x->consoleview, &x->referenceview})
        if (object *tool = *v) {
            *v = nullptr;
            // The field is already empty at this point, so code run by the close finds no pointer
            // to a view on its way out.
            object_method(tool, _sym_close);
        }
    // The browser takes its view and patcher with it.
    if (object *view = x->lessonview) {
        x->lessonview = nullptr;
        if (object *browser = (object *)object_attr_getobj(view, _sym_owner))
            object_free(browser);
    }
}

const class_methodentry kMethods[] = {
    {"notify", as_method(notify), ATOM_CANT},
};

}  // namespace

void drawercontroller_initclass()
{
    if (g_class)
        return;
    kivclass *c =
        class_new("drawercontroller", as_method(drawercontroller_alloc),
                  as_method(drawercontroller_free), sizeof(t_drawercontroller), nullptr, 0);
    const struct {
        const char *name, *type;
        method get, set;
    } attrs[] = {
        {"activeview", "object", as_method(get_activeview), as_method(set_activeview)},
        {"activeviewname", "symbol", as_method(get_activeviewname), as_method(set_activeviewname)},
        {"tabs", "symbol", as_method(get_tabs), as_method(attr_setreadonly)},
        {"drawerwidth", "long", as_method(get_drawerwidth), as_method(set_drawerwidth)},
    };
    for (const auto &a : attrs)
        class_addattr(c, (object *)attribute_new(a.name, S(a.type), 0, a.get, a.set));
    class_addmethods(c, kMethods);
    class_register(_sym_nobox, c);
    const char *const names[] = {"Explorer", "Inspector", "Reference", "Kiv", "Lessons"};
    for (int i = 0; i < 5; i++)
        g_tabs[i] = gensym_tr(names[i]);
    g_class = c;
    // Kept out of the preferences window: the drawer itself sets it.
    preferences_define("drawerwidth", "long", "Patcher Drawer Width", nullptr, "Drawer", 0,
                       as_method(get_defaultwidth_pref), as_method(set_defaultwidth_pref), 0);
    class_attr_addattr_parse(preferences_class(), S("drawerwidth"), "invisible", _sym_long, 0, "1");
    preferences_defineoption("newpatchershowsdrawer", "New Patcher Shows Sidebar", "Interface",
                             &g_newshowsdrawer, nullptr, PREFERENCES_FLAG_INVISIBLE);
    preferences_defineoption("helppatchershowsdrawer", "Help Patcher Shows Sidebar", "Interface",
                             &g_helpshowsdrawer, nullptr, PREFERENCES_FLAG_INVISIBLE);
}

bool drawercontroller_showsonopen(bool helpfile)
{
    return (helpfile ? g_helpshowsdrawer : g_newshowsdrawer) != 0;
}

// Registers the class itself, so callers need no earlier call to drawercontroller_initclass. The
// view is stored without attaching to it, so it must stay valid for as long as the controller is
// used.
object *drawercontroller_new(object *view)
{
    drawercontroller_initclass();
    auto *x = (t_drawercontroller *)object_alloc(g_class);
    if (x)
        x->owningview = view;
    return &x->ob;
}

long drawercontroller_getdefaultwidth() { return g_defaultwidth; }
void drawercontroller_setdefaultwidth(long w) { g_defaultwidth = w; }

// Inspector where the owning view has its "dialog" command enabled, otherwise the console, which
// is also the answer for an invalid controller.
symbol *drawercontroller_defaulttab(object *controller)
{
    t_drawercontroller *x = cast(controller);
    return x && x->owningview && object_commandenabled(x->owningview, S("dialog")) ? g_tabs[1]
                                                                                   : g_tabs[3];
}

void drawercontroller_clicked(object *controller, symbol *tabname)
{
    t_drawercontroller *x = cast(controller);
    if (!x)
        return;
    if (object *assoc = assoc_of(x)) {
        // Set before the message goes out, so the name is already current if the associated object
        // asks for it. A non-zero handled means the click was dealt with, and the standard tabs
        // below are skipped.
        x->activeviewname = tabname;
        long handled = 0;
        object_method(assoc, S("drawertabclicked"), x->owningview, tabname, &handled);
        if (handled)
            return;
    }
    if (tabname == g_tabs[0])
        drawercontroller_objectexplorer(controller, 1, 0, 0);
    else if (tabname == g_tabs[1])
        drawercontroller_inspector(controller, 1, 0);
    else if (tabname == g_tabs[2])
        drawercontroller_reference(controller, 1);
    else if (tabname == g_tabs[3])
        drawercontroller_kivwindow(controller, 1);
    else if (tabname == g_tabs[4])
        drawercontroller_lessons(controller);
}

void drawercontroller_lessons(object *controller)
{
    t_drawercontroller *x = cast(controller);
    if (!x)
        return;
    x->activeviewname = g_tabs[4];
    // If no view can be had the field stays null, so a later click tries again.
    if (!x->lessonview)
        if (object *view = lessonbrowser_getview(_sym_nothing)) {
            keep(x, &x->lessonview, view);
            if (object *browser = (object *)object_attr_getobj(view, _sym_owner))
                object_attr_setobj(browser, S("ownerpatcherview"), x->owningview);
        }
    open_in_drawer(x, x->lessonview);
}

// Returns 1 when the explorer's view was sent to the drawer, 0 otherwise. x0 and y0 are passed to
// the explorer, with the owning view, as its target.
long drawercontroller_objectexplorer(object *controller, long, double x0, double y0)
{
    t_drawercontroller *x = cast(controller);
    if (!x)
        return 0;
    x->activeviewname = g_tabs[0];
    object *explorer = nullptr;
    if (x->explorerview) {
        // Only the view is stored. The explorer object is found again as its owner, so clearing
        // one field forgets both.
        explorer = (object *)object_attr_getobj(x->explorerview, _sym_owner);
    } else if ((explorer = (object *)object_new_typed(_sym_box, S("explorer"), 0, nullptr))) {
        keep(x, &x->explorerview, (object *)object_method(explorer, _sym_show, (void *)1));
        atom a;
        atom_setobj(&a, x->owningview);
        object_attr_setvalueof(explorer, S("ownerpatcherview"), 1, &a);
    }
    // Runs for a kept explorer as well as a new one, since the point can differ from call to call.
    if (explorer) {
        double pt[2] = {x0, y0};
        object_method(explorer, S("settarget"), x->owningview, pt);
    }
    if (!x->explorerview)
        return 0;
    open_in_drawer(x, x->explorerview);
    return 1;
}

void drawercontroller_inspector(object *controller, long indrawer, long select)
{
    t_drawercontroller *x = cast(controller);
    if (!x)
        return;
    // Starts as the owning view, which stays the answer if the message leaves the pointer alone.
    // Otherwise the inspector works on the view of the current tab.
    object *tabview = x->owningview;
    object_method(x->owningview, S("currenttabpatcherview"), &tabview);
    if (indrawer == 1)
        x->activeviewname = g_tabs[1];
    const view_tool_hooks &h = g_view_tool_hooks;
    if (!h.inspector_setup || !h.inspector_vis || !tabview)
        return;
    long count = 0;
    // Null asks the attribute to allocate the array. It is freed at the end, after the inspector
    // has been set up from it.
    atom *boxes = nullptr;
    object_attr_getvalueof(tabview, _sym_selectedboxes, &count, &boxes);
    // In the drawer the inspector sends the drawer its view itself.
    object *inspector = h.inspector_setup(tabview, count, boxes, indrawer);
    if (inspector) {
        // Unlike the other tools, the inspector's view is fetched anew on each call, and keep
        // replaces the earlier one.
        keep(x, &x->inspectorview, h.inspector_vis(inspector, select));
        if (count == 0)
            object_method(inspector, S("checkselection"));
    }
    if (boxes)
        sysmem_freeptr(boxes);
}

void drawercontroller_reference(object *controller, long)
{
    t_drawercontroller *x = cast(controller);
    if (!x)
        return;
    x->activeviewname = g_tabs[2];
    if (!x->referenceview) {
        // The documentation window follows the view's current tab and its
        // selection from here on; a build without it shows nothing.
        atom a[4];
        atom_setsym(a, _sym_nothing);
        atom_setsym(a + 1, _sym_nothing);
        atom_setlong(a + 2, 0);
        atom_setobj(a + 3, x->owningview);
        if (object *w = (object *)object_new_typed(_sym_nobox, S("refbarwindow"), 4, a))
            keep(x, &x->referenceview, (object *)object_method(w, S("makepatcherview"), (void *)0));
    }
    // Without a view, the owning view is told to deactivate its drawer view rather than being sent
    // a null one.
    if (x->referenceview)
        open_in_drawer(x, x->referenceview);
    else
        object_method(x->owningview, S("deactivatedrawerview"), x->owningview);
}

// An invalid controller, or an indrawer other than 1, goes straight to the console's own window if
// that hook is set.
void drawercontroller_kivwindow(object *controller, long indrawer)
{
    t_drawercontroller *x = cast(controller);
    if (x && indrawer == 1) {
        x->activeviewname = g_tabs[3];
        // The console view is reused while it lives. Once notify has cleared the field, the next
        // call makes another.
        if (!x->consoleview && g_view_tool_hooks.console_makeview)
            keep(x, &x->consoleview, g_view_tool_hooks.console_makeview(_sym_nothing, 1));
        // Without a console view (no display, no shell) the console shows
        // in its own window, as it can.
        if (x->consoleview) {
            open_in_drawer(x, x->consoleview);
            return;
        }
    }
    if (g_layer_hooks.console_show)
        g_layer_hooks.console_show();
}
