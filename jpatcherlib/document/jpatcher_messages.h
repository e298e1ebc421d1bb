// The patcher state that its window, file, collective, error-bar, toolbar and
// device messages keep beside the record: made on first use, freed with the
// patcher (jpatcher_freeextra). Shared by jpatcher_messages*.cpp,
// jpatcher_attrs.cpp and jpatcher_views.cpp. Main thread only.

#pragma once

#include "jpatcherlib/document/jpatcher.h"
#include "kiv/class.h"
#include "kiv/defer.h"

#include <cstddef>
#include <vector>

struct jpatcher_extra {
    object *coll;                        // the collective the patcher came from; one reference
    std::vector<t_dictionary *> errors;  // obtrusive error records, oldest first; owned
    std::vector<symbol *> toolbaradditions;
    std::vector<symbol *> toolbarexclusions;
    object *project;   // attached in "nobox"
    object *dspchain;  // not owned
    double deviceheight;
    char noedit;
    char abstraction;
    char editedabstraction;
    char saveaslock;
    char presentation;            // 255 on, 0 off, kept while there are no views
    double scale;                 // "scale" factor
    double fontscale;             // "scalefonts" factor
    t_linklist *boxlisteners;     // made on first use; not owning
    t_qelem *redrawqueue;         // repaints boxes with pending requests; made on first use
    std::vector<atom> arguments;  // the patcher's own arguments ("#1" ...)
    // Default cord colours (plain, signal, matrix) and the inlet and outlet
    // colours when locked and unlocked, as the object defaults give them.
    t_jrgba default_plcolor{0.8, 0.8, 0.8, 0.9};
    t_jrgba default_sigplcolor{0.854, 1.0, 0.514, 1.0};
    t_jrgba default_matrixplcolor{0.5, 0.9, 0.5, 1.0};
    t_jrgba locked_iocolor{0.45, 0.45, 0.45, 1.0};
    t_jrgba unlocked_iocolor{0.33, 0.33, 0.33, 1.0};
    symbol *toolbarid = nullptr;  // null: none
    object *saver = nullptr;      // not owned
    char compiled = 0;            // "getcompiledflag", "setcompiledflag"
};

// The extra state of a patcher, made on first use; null for non-patchers.
jpatcher_extra *jpatcher_extra_get(jpatcher_record *p);
// Releases it (the patcher is being freed).
void jpatcher_freeextra(jpatcher_record *p);

// Registers the window, file, error, toolbar, dictionary and view messages
// on the patcher class; jpatcher_addattributes calls them.
void jpatcher_addmessages(kivclass *c);
void jpatcher_adddictmessages(kivclass *c);
// The device, hub and processing-chain messages (jpatcher_devices.cpp).
void jpatcher_adddevicemessages(kivclass *c);
// True for a device's patcher: its loader stored "##akvd##" on it (any
// value).
bool jpatcher_isdevice(object *patcher);
void jpatcher_addviewmessages(kivclass *c);
// A row of a message table: name, function and its one argument type (0
// for none); jpatcher_addmessagetable registers every row on the class.
struct jpatcher_message {
    const char *name;
    method fn;
    long type;
};
template <size_t N> void jpatcher_addmessagetable(kivclass *c, const jpatcher_message (&rows)[N])
{
    for (const jpatcher_message &m : rows)
        class_addmethod(c, m.fn, m.name, m.type, 0);
}

// The tree walks: "iterate", "traverse", "find", "listfiles", the edit and
// abstraction flags over a tree ("setclass", "allowedit" ...), and the
// "abstraction" and "editedabstraction" attributes.
void jpatcher_addtraversalmessages(kivclass *c);
// The default cord and inlet/outlet colours, the placeholder colour shared
// by every patcher, "toolbarid" and "saver".
void jpatcher_addcolorattributes(kivclass *c);
// The messages over a set of boxes (drawing order, background layer, moves
// and sizes by a delta, scripting names), "brgb" and "brgba".
void jpatcher_addboxordermessages(kivclass *c);
// The small direct queries ("getname", "getlocked", "getnamedbox" ...), the
// compiled flag, the class name space, "filename" from the loader and the
// message stubs that answer 0.
void jpatcher_addquerymessages(kivclass *c);
// "imbed", "helpname", "assist", "gethub", "backtodefault" and
// "releaseresources" (jpatcher_holder.cpp).
void jpatcher_addholdermessages(kivclass *c);

// Passes a notification (kind "boxnotify", "linenotify" or "patchernotify")
// to every view that has a method of that name.
void jpatcher_forwardtoviews(jpatcher_record *p, symbol *kind, symbol *what, object *about);

// The patcher's "arguments" from its dictionary, read before its boxes.
void jpatcher_argumentsfromdictionary(jpatcher_record *p, t_dictionary *d);

// Asks the patcher's redraw queue to run (only while it has views).
void jpatcher_queueredraw(object *patcher);

// Sends a view notification of the patcher ("title", "redraw" ...).
void jpatcher_tellviews(object *patcher, symbol *what);
