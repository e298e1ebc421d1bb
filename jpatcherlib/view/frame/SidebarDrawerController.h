// Layer jpatcherlib/view. The "drawercontroller": one per patcher view that
// sits in a patcher window. It decides which tool view fills the sidebar
// drawer of the view's frame (explorer, inspector, reference page, console),
// makes each the first time it is wanted and remembers what is shown; it
// never touches a component but hands a finished view to its owning view
// ("opendrawerwithpatcherview"). Main thread only.

#pragma once

#include "kiv/types.h"

void drawercontroller_initclass();
object *drawercontroller_new(object *view);
// A tab was chosen by name ("Explorer", "Inspector", "Reference", "Kiv").
void drawercontroller_clicked(object *controller, symbol *tabname);
void drawercontroller_objectexplorer(object *controller, long indrawer, double x, double y);
void drawercontroller_inspector(object *controller, long indrawer, long select);
void drawercontroller_reference(object *controller, long indrawer);
// The console, in the drawer (indrawer 1) or its own window; a null
// controller shows the window.
void drawercontroller_kivwindow(object *controller, long indrawer);
symbol *drawercontroller_defaulttab(object *controller);
// The width a new drawer takes (the "drawerwidth" preference, 400 at start).
long drawercontroller_getdefaultwidth();
void drawercontroller_setdefaultwidth(long w);

// The drawer's tools and the view's relays to what lives above the view:
// the console (shell), the inspector, the reveal of objects (shell) and the
// tab menu of documentation tabs (reference pages). Each layer fills its
// entries when libkiv.so loads; an unset entry means the tool is missing
// (no view, nothing shown). Written before main runs, only read afterwards.
struct view_tool_hooks {
    // A patcher view showing the console, for a drawer (indrawer 1).
    object *(*console_makeview)(symbol *name, long indrawer);
    // The inspector controller for the view's selection (sidebar 1: the
    // controller of the view's window's drawer) and its showing, which
    // answers the inspector's view.
    object *(*inspector_setup)(object *view, long count, atom *atoms, long sidebar);
    object *(*inspector_vis)(object *controller, long nameedit);
    // Reveals the objects in their patcher, tinging their boxes with the text.
    void (*object_show)(long count, object **objects, atom *text);
    // The action menu of a documentation tab at a screen point.
    void (*tabmenu_popup)(object *view, const char *tabname, long x, long y);
};
extern view_tool_hooks g_view_tool_hooks;
