// Layer jpatcherlib/view. The records through which the view object, its
// canvas and its gestures reach what sits a layer above them: the frame
// around a view (view/frame/) and the popups over it (view/popups/), and the
// tools of the drawer and the tab menus (inspector, shell). Each layer fills
// its entries when libkiv.so loads; an unset entry means the part is missing
// (no frame, no popup, nothing shown). Written before main runs and only read
// afterwards: no lock.

#pragma once

#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BoxComponent;
class PatcherviewFrame;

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
    // A new format palette for the view: its own view, for the frame to show.
    object *(*formatpalette_show)(object *view);
    // The palette popup of a toolbar command under the view's button: 1
    // when it opened.
    long (*palettepopup_open)(object *view, symbol *command, symbol *file);
    // The run-only program's object palette over the view, aimed at a
    // canvas point (where the new box goes): 1 when it opened.
    long (*objectpalette_open)(object *view, double x, double y);
    // Whether the object explorer is set to make object boxes (its option
    // "explorer_option_createobjectbox"): non-zero when it is.
    long (*explorer_makesobjectboxes)();
    // A drag has become active in the view: the browser panel open on it,
    // if any, shrinks out of the way.
    void (*browserpanel_shrink)(object *view);
    // The messages by which the view lists an inlet menu's items and takes
    // the choice, added to the view class when it is made.
    void (*inletmenu_addmethods)(kivclass *viewclass);
};
extern view_tool_hooks g_view_tool_hooks;

// The frame's part (view/frame/frame_hooks.cpp).
struct patcherview_frame_hooks {
    // Registers the frame's kernel classes (the toolbar search bar, the
    // toolbar controls and captions) once.
    void (*initclasses)();
    // A new frame for the view, owned by the caller.
    PatcherviewFrame *(*frame_new)(object *view);
    // The zoom at which the canvas rectangle fills the viewport of that size
    // (scroll bars shown or not, of that thickness), within the view's span.
    double (*zoomtoshow)(juce::Rectangle<double> r, juce::Rectangle<double> span, double width,
                         double height, bool hscroll, bool vscroll, double thickness);
    // The view's drawer controller and what the view asks of it.
    object *(*drawer_new)(object *view);
    void (*drawer_clicked)(object *controller, symbol *tabname);
    // The drawer's object explorer aimed at a canvas point: 1 when shown.
    long (*drawer_objectexplorer)(object *controller, double x, double y);
    void (*drawer_reference)(object *controller, long indrawer);
    void (*drawer_kivwindow)(object *controller, long indrawer);
    symbol *(*drawer_defaulttab)(object *controller);
};
extern patcherview_frame_hooks g_patcherview_frame_hooks;

// The popups' part (view/popups/popups_hooks.cpp).
struct patcherview_popup_hooks {
    // Registers the popup holders' and the holder windows' kernel classes once.
    void (*initclasses)();
    // The toolkit has started (the magnifier's handler goes in) and is about
    // to stop (the magnifier goes).
    void (*toolkit_started)();
    void (*toolkit_stopping)();
    // The circle menu of an inlet of the box, for the view.
    void (*inlet_menu)(BoxComponent &box, object *view, long inlet);
    // The dependency viewer of the patcher (jpatcherlib/projectwindows/).
    void (*dependencies_show)(object *patcher);
};
extern patcherview_popup_hooks g_patcherview_popup_hooks;

// The run-only program's editor pieces (runtime/editor/): the preferences
// it defines with the view class.
struct patcherview_runonly_hooks {
    void (*definepreferences)();
    // Adds the run-only program's own commands to the view class.
    void (*addcommands)(kivclass *c);
    // Where the menu button of a cord with those points goes (an empty
    // rectangle when there is no room); without it no button shows.
    void (*cordbuttonrect)(long npoints, const double *xy, t_rect *r);
};
extern patcherview_runonly_hooks g_patcherview_runonly_hooks;

// What the run-only program draws and shows in its own way (runtime/editor/).
// Each is used only in the run-only program; unset, the main program's way
// stands.
struct patcherview_runonly_look_hooks {
    // The frame of a box w by h after its own painting: border, ports and
    // the presentation mark.
    void (*box_paintframe)(object *box, object *view, t_jgraphics *g, double w, double h,
                           double cornersize, double borderthickness, const t_jrgba *bordercolor,
                           long locked, long presentation);
    // The box caption bubble: shown for the box at its top-left on the
    // screen, or hidden.
    void (*box_showcaption)(object *box, juce::Point<int> screentopleft);
    void (*box_hidecaption)();
    // A toolbar button's caption bubble below the button's screen
    // rectangle, and its text changing; the bubble belongs to the caller.
    juce::Component *(*toolbar_caption)(const juce::String &text, juce::Rectangle<int> anchor,
                                        bool enabled, bool statusbarvisible);
    void (*toolbar_captiontext)(juce::Component *caption, const juce::String &text);
    // The hover help while a drag with actions moves over the receiver.
    void (*drag_hoverhelp)(t_jdrag *drag, object *receiver, bool option);
    // The class names matching the typed text, reordered by the user's
    // typing history.
    void (*completion_history)(const char *typed, long n, symbol **names);
    // Where a popup holder goes on the monitor: the first time centred
    // under its toolbar button (the anchor, empty for none), then kept on
    // the monitor and off the button.
    void (*popup_placement)(const t_rect *anchor, long first, const t_rect *monitor, t_rect *popup);
};
extern patcherview_runonly_look_hooks g_patcherview_runonly_look_hooks;
