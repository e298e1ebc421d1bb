// The patcher state that its window, file, collective, error-bar, toolbar and
// device messages keep beside the record: made on first use, freed with the
// patcher (jpatcher_freeextra). Shared by jpatcher_messages*.cpp,
// jpatcher_attrs.cpp and jpatcher_views.cpp. Main thread only.

#pragma once

#include "jpatcherlib/document/jpatcher.h"
#include "kiv/defer.h"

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
void jpatcher_addviewmessages(kivclass *c);

// Passes a notification (kind "boxnotify", "linenotify" or "patchernotify")
// to every view that has a method of that name.
void jpatcher_forwardtoviews(jpatcher_record *p, symbol *kind, symbol *what, object *about);

// The patcher's "arguments" from its dictionary, read before its boxes.
void jpatcher_argumentsfromdictionary(jpatcher_record *p, t_dictionary *d);

// Asks the patcher's redraw queue to run (only while it has views).
void jpatcher_queueredraw(object *patcher);

// Sends a view notification of the patcher ("title", "redraw" ...).
void jpatcher_tellviews(object *patcher, symbol *what);
