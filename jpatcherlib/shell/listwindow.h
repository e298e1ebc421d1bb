// What the program's table windows share (the Watchpoints and MIDI Setup
// windows): a small locked patcher that does not scroll, holding one box
// that shows a data view and fills the window, owned by one object that
// goes when the window's patcher goes. Each window keeps one record, with
// where the window stood for the next time it opens. Main thread.

#pragma once

#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/types.h"

struct t_listwindow {
    object *patcher;  // null while the window is closed
    object *viewer;   // the box's object, null when it could not be made
    double rect[4];   // left, top, width, height
};

// Makes the window's patcher at the kept rectangle with the translated title
// and the box of the class filling it (its remaining attribute text follows
// the class, rectangle and system font); the owner hears both go. 0, or -1
// when no patcher could be made. A box that cannot be made posts
// "could not make CLASS".
long listwindow_make(t_listwindow *w, object *owner, const char *title, const char *classname,
                     const char *attrs);
// The owner's "free" notices: true when the window's patcher went (where it
// stood is kept; the owner then frees itself).
bool listwindow_gone(t_listwindow *w, object *owner, symbol *msg, void *sender);
// The owner goes: the window's patcher goes with it.
void listwindow_release(t_listwindow *w, object *owner);
// The rectangle of the open window, or the kept one, as four atoms, and its
// setter: the getter and setter of the window's location preference.
long listwindow_getrect(t_listwindow *w, long *count, atom **atoms);
long listwindow_setrect(t_listwindow *w, long count, atom *atoms);

// How every viewer box begins: the box, then the data view it shows.
struct t_listviewer {
    t_jbox box;
    t_jdataview *dv;
};

// The viewer class's messages every viewer answers alike ("notify",
// "newpatcherview", "freepatcherview" and "containersizechange": the box
// takes the window's size, less its own position), its "dv" (read only)
// and "rowheight" attributes at their offsets, and its defaults.
void listwindow_initviewerclass(kivclass *c, long rowheightoffset);
// A colour attribute of the viewer class (four float64 values that repaint
// the box when set) with its default.
void listwindow_addcolour(kivclass *c, const char *name, long offset, const char *def);
// Sets up the viewer's box from its dictionary (the box its own object).
// 0, or what jbox_new answers.
long listwindow_newviewer(t_listviewer *x, t_dictionary *d, long argc, atom *argv);
// The viewer's data view: the box its client, sized with the box's right
// and bottom edges, rows of the row height, the box's font, no dragging.
t_jdataview *listwindow_newdataview(t_listviewer *x, double rowheight);
// A row id of the data view as the row class's object, or null.
void *listwindow_row(void *row, kivclass *rowclass);
// A colour of the program's look by name, or the fallback when the look has
// none of that name.
void listwindow_lookcolour(const char *name, t_jrgba *c, t_jrgba fallback);
// Cell text into the data view's buffer.
void listwindow_copytext(char *dest, long size, const char *src);
