// A patcher's window messages (jpatcher_windows.cpp) and the calls of the
// shell's patcher window (patcherwindow.cpp) that the document reaches
// through its hook record (jpatcher_hooks.h). Main thread only.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/object.h"

struct jpatcher_record;

// Adds "wclose", "window", "selectbox", "dblclick", "mousedoubleclick",
// "ownervis" and "editobject" to the patcher class.
void jpatcher_addwindowmethods(kivclass *c);
// The patcher is shown: what arrived while it had no window goes to it
// again, its views move onto a display, and "vis" is announced.
void jpatcher_windows_shown(object *patcher);

// The patcher of a window the interface builds for itself (a panel, a
// popup, a tool window), made from the dictionary, which it frees: locked,
// with no scroll bars, the owner attached to it as a client. Null when the
// dictionary makes none.
object *jpatcher_new_toolwindow(t_dictionary *d, object *owner);

// The patcher becomes a client of the object defaults, whose changes its
// boxes at the old default follow ("defaultvaluechanged" in "notify").
void jpatcher_windows_attachdefaults(object *patcher);

// The file name a patcher read from the old text format was loaded from
// (its "filename" stays empty); null for any other patcher.
symbol *jpatcher_getloadfilename(object *patcher);

// The snippet information of a document: read from its "snippetinfo" (or
// made, holding "name", for a snippet file without one), written back with
// the patcher's name and description. "getsnippetinfo" answers it (null
// for a patcher that is no snippet); the read-only attribute "filetype" is
// the patcher's file type.
void jpatcher_snippet_fromdictionary(jpatcher_record *p, t_dictionary *P);
void jpatcher_snippet_todictionary(jpatcher_record *p, t_dictionary *P);
void jpatcher_addfilemethods(kivclass *c);

// The old text format's "window linecount" and "window setfont" (a font
// name, then optionally a size), read back by jpatcher_getboxfont.
void jpatcher_setlinecount(object *patcher, long count);
void jpatcher_setoldfont(object *patcher, long argc, atom *argv);

// The first view of the patcher (or, with flag 4, of a parent) that is
// visible (flag 1) and in a window frame (flag 2); home gets the patcher
// it shows. Null when there is none.
object *jpatcher_findview(object *patcher, long flags, object **home);
// The kernel's obtrusive error about x (a patcher or an object in a box),
// whose console line is already written: listed in the bar of the nearest
// window that shows x's patcher, nothing more when none does.
void jpatcher_kernel_obtrusiveerror(object *x, const char *text);

// The window object of the patcher's window while it shows, or
// null; closing it closes the document.
object *patcherwindow_getwind(object *patcher);
void patcherwindow_close(object *patcher);
