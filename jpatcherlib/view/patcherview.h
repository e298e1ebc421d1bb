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

KIV_BEGIN_C
/* The export render and export of a view's picture (see patcherview_image). */
KIV_EXPORT t_jsurface *patcherview_exportimage_getsize(object *view, long dpi, long count,
                                                       atom *boxes, long selectionOnly, long nofade,
                                                       t_rect *rect);
KIV_EXPORT long patcherview_doexportimage(object *view, const char *filename, long dpi,
                                          t_rect *rect);
/* What the tests ask of a view's components, as numbers in out (at most n;
   some questions read their input from out too); the count written, or -1
   for an unknown question or a missing component. Questions: "boxcount",
   "linecount", "boxbounds" and "linebounds" (about: the box or cord; x y w
   h in world pixels), "visible" (about), "layer" (about: the layer index of
   the box's component), "margin", "hittolerance", "linehit" (about: the
   cord; in: world x y; out: 1 or 0), "gridbrush" (width height driftx
   drifty cellwidth cellheight builds), "cordslayerabove" (1 when cords are
   stacked over the foreground boxes), "paintcount" (about), "framelayer"
   (about: 1 when the box keeps a frame layer), "framelayervalid" (about),
   "animation" (about: 1 while the cord shows the debugger's dot); and one
   action, "setiohilite" (about; in: index, outlet flag). */
KIV_EXPORT long patcherview_probe(object *view, const char *what, object *about, double *out,
                                  long n);
KIV_END_C
