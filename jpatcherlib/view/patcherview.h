// Layer jpatcherlib/view; uses: the document model, the drawing layer, the
// kernel. The "patcherview" object's record and what the view's components
// ask of it. One view shows one patcher; it owns its PatcherComponent and
// keeps the state the attribute table names. Main thread only.

#pragma once

#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/types.h"

class PatcherComponent;

struct t_patcherview {
    object ob;
    void *obex;
    object *patcher;  // shown; set at creation, never changed
    object *owner;    // asked first for the owner-first questions; may be null
    object *window;   // the window showing the view, or null
    long long ownswindow;
    PatcherComponent *component;  // owned; lives as long as the view
    t_jgraphics *paintcontext;    // set only while one of its boxes or cords paints
    symbol *title;
    symbol *toolbarid;
    char visible;
    char locked;
    char unlockedinteraction;
    char presentation;
    char enablehscroll;
    char enablevscroll;
    char listwindow;
    char grid;
    char gridsnap;
    char snaptoobjects;
    char toolbarvisible;
    char active;
    char closing;
    char showcpuusage;
    char fitinwindow;
    char overridelockedcommandenable;
    long drawerwidth;
    double minimumviewspan[4];
    object *keydelegate;
    object *explorertarget;
    object *captionowner;
    object *findmaster;
    object *drawercontroller;
};

// The record of a "patcherview" object, null for anything else.
t_patcherview *patcherview_cast(object *view);
// Registers the class (and the box-layer and GL box classes) once.
void patcherview_initclass();
// The view's "tinge" and "fadetinge" (TingeComponent.cpp).
void patcherview_tinge_addmethods(kivclass *c);
// The "jpatcherholder" palette window class (HolderWindow.cpp).
void jpatcherholder_initclass();
// A view of the patcher without a window (window class ""), or null.
object *patcherview_newheadless(object *patcher);
PatcherComponent *patcherview_getcomponent(object *view);
// Locks or unlocks the view and shows it: boxes, cords and the canvas take
// the new state. The "locked" attribute's setter.
void patcherview_setlocked(object *view, bool locked);

// A new picture of the view's content (all of it, or the canvas rectangle)
// at the zoom, the selection only when asked; the caller destroys it.
t_jsurface *patcherview_render(object *view, const t_rect *rect, bool selectionOnly, double zoom);
// The zoom an export at that resolution is taken at (dpi 0: the preference
// "export_dpi"), never below 1.
double patcherview_export_zoom(long dpi);
