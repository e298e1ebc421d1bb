// What the windows that show one patcher's table share (the dependency
// viewer, the conflicts window): the table, the viewer box holding it and
// the controller's lifetime with its window and owner. Main thread.

#pragma once

#include "jpatcherlib/projects/toolwindow.h"

#include "core/internal/methodtable.h"
#include "jpatcherlib/projects/commandtable.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/types.h"

#include <span>

// Register the dependency viewer's classes ("dependencies", "dpviewer",
// "dependencyprefrences") and the conflicts window's ("resolveconflicts",
// "rcviewer", "rcpreferences"); once each, at start-up or first use.
void dependencies_initclass(void);
void resolveconflicts_initclass(void);

// A column of a tool window's table: its name, label (translated when the
// column is made), width and widest width.
struct ToolColumn {
    const char *name, *label;
    long width, maxwidth;
};

// The table of a tool window's viewer box, answering to the client: sized
// with the box on the right and at the bottom (the right-most column takes
// what is left), no dragging, several rows selectable, the row height and
// font given (none: the table's own), every column hideable and at least 35
// wide. Null when no table could be made.
t_jdataview *toolwindow_newtable(object *client, double rowheight, symbol *fontname,
                                 double fontsize, std::span<const ToolColumn> columns);

// The object stored in the owner's extension under the key when it is of
// that class, else null.
object *toolwindow_stored(object *owner, const char *key, kivclass *c);

// The owner's name for a window's title: its own name, else its title or
// its file's name (a document's patcher may have no name of its own).
symbol *toolwindow_ownername(object *owner);

// The window patcher's rectangle as its first view shows it; the rectangle
// is left as it is when the patcher has no view.
void toolwindow_getrect(object *window, double rect[4]);

// The head of the controller of a window that shows one patcher's table
// (the dependency viewer, the conflicts window): its window patcher, owned
// and freed with it, and the patcher shown, heard and not owned. The
// controller is kept in the owner's extension under its key and lives
// until either patcher goes.
struct ToolViewer;
struct ToolController {
    object ob;
    object *window;
    object *owner;
    ToolViewer *viewer;  // the box in the window; null when it could not be made
};

// Registers in "nobox" a controller class of that name and record size (a
// ToolController first): "getviewer", the messages given and the commands.
kivclass *toolwindow_controllerclass(const char *name, method make, method free, long size,
                                     std::span<const class_methodentry> messages,
                                     std::span<const kivproject::Command> commands);
// Gives a new controller its owner, its window (rectangle, toolbar, title)
// and the window's viewer box of that class, and hears the owner. False,
// with nothing heard, when no window could be made.
bool toolwindow_open(ToolController *x, object *owner, const double rect[4], const char *toolbarid,
                     const char *title, const char *viewerclass);

// The owner's controller of that class under the key, made by make when
// there is none (stored then, and made the owner of its window's first
// view); its window shown. Null when none could be made.
ToolController *toolwindow_show(object *owner, const char *key, kivclass *c,
                                ToolController *(*make)(object *owner));
// What the controller's free does: the owner's key emptied, both patchers
// let go, the window freed.
void toolwindow_release(ToolController *x, const char *key);
// The controller's "free" notifications: when its window goes, keep stores
// what the next window is to open with; either way the controller goes.
void toolwindow_freed(ToolController *x, symbol *msg, void *sender,
                      void (*keep)(ToolController *x));
// The viewer box of that class filling a window of the rectangle, made
// from its font and row height; null (reported as "could not make <class>")
// when it cannot be made.
object *toolwindow_newviewer(object *window, const char *boxclass, const double rect[4]);

// A tool window's viewer box: one box filling the window, holding its table
// and answering the table's client messages for the controller.
struct ToolViewer {
    t_jbox box;
    t_jdataview *dv;  // owned
    double rowheight;
    ToolController *controller;
};

// Registers in "box" the viewer class of that name: made from a dictionary
// by make, with the "dv" and "rowheight" attributes, the box and view
// messages every viewer answers and the client messages given.
kivclass *toolwindow_viewerclass(const char *name, method make,
                                 std::span<const class_methodentry> messages);
// What a viewer class's make does first: the box from the dictionary among
// the arguments and its table of the columns; null without a dictionary.
ToolViewer *toolwindow_viewer_new(kivclass *c, long argc, atom *argv,
                                  std::span<const ToolColumn> columns);

// The selected rows of the controller's table: how many, and the first one
// (null when none). The command enabler of commands that want a selection.
long toolwindow_selectedcount(ToolController *x);
void *toolwindow_firstselected(ToolController *x);
long toolwindow_withselection(ToolController *x, symbol *command);
// Shows the file of that folder in the desktop's file browser.
void toolwindow_reveal(short path, symbol *name);
