// Layer jpatcherlib/view/frame. The "drawercontroller": one per patcher view that
// sits in a patcher window. It decides which tool view fills the sidebar
// drawer of the view's frame (explorer, inspector, reference page, console,
// lesson browser), makes each the first time it is wanted and remembers what
// is shown; it never touches a component but hands a finished view to its
// owning view ("opendrawerwithpatcherview"). Main thread only.

#pragma once

#include "jpatcherlib/view/patcherview_hooks.h"
#include "kiv/types.h"

void drawercontroller_initclass();
object *drawercontroller_new(object *view);
// A tab was chosen by name ("Explorer", "Inspector", "Reference", "Kiv",
// "Lessons").
void drawercontroller_clicked(object *controller, symbol *tabname);
// The object explorer in the drawer, aimed at the canvas point of the
// owning view: 1 when it is shown, 0 when it could not be made.
long drawercontroller_objectexplorer(object *controller, long indrawer, double x, double y);
void drawercontroller_inspector(object *controller, long indrawer, long select);
void drawercontroller_reference(object *controller, long indrawer);
// The lesson browser, made once per drawer.
void drawercontroller_lessons(object *controller);
// The console, in the drawer (indrawer 1) or its own window; a null
// controller shows the window.
void drawercontroller_kivwindow(object *controller, long indrawer);
symbol *drawercontroller_defaulttab(object *controller);
// Whether a patcher window opens with its drawer shown ("helppatchershowsdrawer"
// for a help file, else "newpatchershowsdrawer").
bool drawercontroller_showsonopen(bool helpfile);
// The width a new drawer takes (the "drawerwidth" preference, 400 at start).
long drawercontroller_getdefaultwidth();
void drawercontroller_setdefaultwidth(long w);
