// Layer jpatcherlib/view; uses: the document model, the drawing layer, the
// kernel. The "patcherview" object's record and what the view's components
// ask of it. One view shows one patcher; it owns its PatcherComponent and
// keeps the state the attribute table names. Main thread only.

#pragma once

#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/types.h"

#include <vector>

class PatcherComponent;
class PatcherviewFrame;
class FindBarHost;
typedef struct _dictionary t_dictionary;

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
    char bookmarksbarvisible;  // run-only program: its window's bookmarks bar
    long drawerwidth;
    double minimumviewspan[4];
    object *keydelegate;
    object *explorertarget;
    object *captionowner;
    object *findmaster;
    object *drawercontroller;
    // Window life and frame (patcherview_window.cpp).
    PatcherviewFrame *frame;  // owned; made with a window the view made, or for a drawer
    char skipnextactivation;
    char suppressclosebang;
    std::vector<object *> *tempwindows;  // owns none of the windows
    object *formatpaletteview;           // the format palette's view shown along this one
};

// The record of a "patcherview" object, null for anything else.
t_patcherview *patcherview_cast(object *view);
// Registers the class (and the box-layer and GL box classes) once.
void patcherview_initclass();
// Gives the class the run-only program's window bar attributes,
// "statusbarvisible" (the patcher's) and "bookmarksbarvisible"; the class
// made in the run-only program has them already. A second call does nothing.
void patcherview_runonly_addattrs();
// Adds the services' messages (patcherview_services.cpp) to the class.
void patcherview_services_addmethods(kivclass *c);
// The view's "tinge" and "fadetinge" (TingeComponent.cpp).
void patcherview_tinge_addmethods(kivclass *c);
// The view's box progress bar messages (BoxComponentKeys.cpp).
void patcherview_boxevents_addmethods(kivclass *c);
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
// patcherview_doexportimage for a name that came in a message: written as a
// file a document names (core/internal/files.h) in the folder of the view's
// document, refusals posted on x. 0, or -1.
long patcherview_exportimage_named(object *x, object *view, const char *filename, long dpi,
                                   t_rect *rect);

// Window life, frame and geometry (patcherview_window.cpp).
void patcherview_window_addmethods(kivclass *c);
// The right-click menu of the interface definition by that name (box, cord
// or canvas) at a screen point, for the view's window.
void patcherview_popupcontextmenu(object *view, const char *name, int sx, int sy);
// Makes the drawer controller and the frame when the view makes its own
// window of that class.
void patcherview_window_newframe(t_patcherview *x, symbol *windowclass, object *givenwindow);
void patcherview_window_free(t_patcherview *x);
// Puts a view made without a window into a frame for a window that its
// caller makes and owns: rect (x, y, width, height) is the content's and
// becomes the window's.
void patcherview_window_attachframe(object *view, double rect[4]);
// The view's title: its own, else built from the patcher.
symbol *patcherview_title(t_patcherview *x);
// The title of a patcher window: the window title unchanged for a locked
// view out of presentation; else, when empty, the translated "sub patch";
// a sub-patcher of a box whose title was not set is shown in brackets.
symbol *patcherview_buildtitle(symbol *windowtitle, bool explicitTitle, bool inBox, bool allowmod,
                               bool locked, bool presentation);
// The unpinned toolbars of the view's frame as the patcher's
// "toolbars_unpinned_last_save" bits (1 left, 2 top, 4 right, 8 bottom).
void patcherview_savetoolbarpins(object *view);
// Lets go of one hold of the frame's toolbar of that side bit: the hold
// count left, 0 without such a toolbar.
long patcherview_releasetoolbar(object *view, long sideflag);
// Registers the kernel classes of the frame's toolbar controls and captions
// ("viewzoommenu", "caption") once.
void toolbaritems_initclasses();
// Shows the window the view is in, in front, with the view's tab current:
// 0, or -1 without a window, tabs or a tab for the view.
long patcherview_revealintab(object *view);
// The object kept under "##mixerpatcherowner##" by the view's top-level
// patcher, or null.
object *patcherview_getmixerpatcherowner(object *view);
// The "rect" attribute where the owner or the window answers: the owner's
// rectangle, or the content's on screen; and setting it through them (the
// window then takes the frame around that content). False when neither
// answers, so that the view's component alone is asked.
bool patcherview_window_getrect(t_patcherview *x, double r[4]);
bool patcherview_window_setrect(t_patcherview *x, const double r[4]);
// The zoom menu's steps in percent: count 9, the list at least that long.
void patcherview_getzoompercentages(object *view, long *count, double *list);
// ---- Find (patcherview_find.cpp) ----
// The find bar's messages on the view class.
void patcherview_find_addmethods(kivclass *c);
// The frame showing the view registers the host of its find bar (null when
// it goes).
void patcherview_setfindhost(object *view, FindBarHost *host);
// Lets go of the host when it is still the view's (a host that goes first).
void patcherview_releasefindhost(object *view, FindBarHost *host);
// Shows the find bar for the view: the view searches while unlocked, its
// "findmaster" (when it agrees to "showfind") while locked.
void patcherview_find(object *view);
// The view goes: its find results and queue element go with it.
void patcherview_find_free(object *view);

// The reference command: "reference" to every selected box; with none
// selected, the reference of the class in the text being typed into a box
// (editedText, null when no box is being edited); with neither, the
// introduction ("docintro" to the "kiv" object).
void patcherview_menu_reference(object *view, const char *editedText);
// Scrolling, the disable screen and the reference and tab-menu relays
// (patcherview_scroll.cpp). Canvas units; an animated scroll glides.
void patcherview_scroll_addmethods(kivclass *c);
void patcherview_scrollto(PatcherComponent *pc, double cx, double cy, bool animate);
void patcherview_scrolltoshow(PatcherComponent *pc, const t_rect &r, bool animate);
void patcherview_scrollselectionintoview(PatcherComponent *pc, bool animate);
void patcherview_setdisabled(PatcherComponent *pc, bool on);
bool patcherview_isdisabled(PatcherComponent *pc);
// The commands, enablers and insertion messages (patcherview_commands.cpp).
void patcherview_commands_addmethods(kivclass *c);
// The toolbar and menu services (patcherview_commands_menus.cpp).
void patcherview_menus_addmethods(kivclass *c);
// Makes the box of the dictionary through the edit controller, one step,
// and opens its text editor when it has one.
void patcherview_doinsert(object *view, t_dictionary *box);
// A new object box at the canvas point, opened for typing with the text
// of the first atom (none: empty); the new box, or null.
object *patcherview_inserttextobj_autocomplete(object *view, long argc, atom *argv, double x,
                                               double y, bool completion);
// The same without text, at the centre of the visible canvas for (0, 0).
object *patcherview_newobjectboxat(object *view, double x, double y);
