// Layer jpatcherlib/shell; uses: kernel, document, widgets, kivremote.
// The window object's record, shared by the window object (jwind.cpp) and
// its top-level window component (KivTopLevelWindow.cpp). Main thread.

#pragma once

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/jwind.h"
#include "kiv/object.h"

class KivTopLevelWindow;

struct _jwind {
    object ob;
    void *obex;
    KivTopLevelWindow *window;  // owned
    object *owner;              // observed by attachment
    object *commandtarget;      // the owner at creation
    long refcount;
    symbol *queued[20];  // words of the "window" message family until "jw_exec"
    atom pending[4];     // x, y, width, height
    long queuedcount;
    void *repaint;     // queue element
    char pendingkind;  // 0 none, 1 content ("jw_size"), 2 window ("jw_windowrect")
    char hasmenu;
    char active;
    int limits[4];  // content limits: min width, min height, max width, max height
};

// Whether a window can be shown now: not a headless run, a display named,
// and the application object alive (it starts the toolkit; a program that
// only loaded the library has none, and a window made then fails inside the
// toolkit).
bool jwind_canshow(void);

// Owner look-ups that read as empty when the owner lacks the attribute.
symbol *jwind_owner_getsym(object *owner, const char *name);
long jwind_owner_getlong(object *owner, const char *name);

// The patcher of one of the shell's small fixed windows (the about box, the
// clue window, the table windows): made from the dictionary, which is freed
// here, locked and without scroll bars; null when it cannot be made.
object *jwind_newfixedpatcher(t_dictionary *d);
